#include "core/components/layer_component_records.h"

#include <type_traits>

#include "core/components/content/content_visit.h"
#include "core/components/effect/effect_visit.h"

namespace quorble::core::layer_component_detail {

namespace {

template <class C, class Fn>
bool on_content_record(C& content, Fn&& fn) {
  return content_detail::visit_content(content, [&](auto& record) -> bool {
    return fn(record, component_ops<std::remove_cvref_t<decltype(record)>>());
  });
}

template <class E, class Fn>
bool on_effect_record(E& effect, std::string_view name, Fn&& fn) {
  const std::string normalised = effect.normalize_property_name(name);
  return visit_effect(effect, [&](auto& record) -> bool {
    return fn(record, component_ops<std::remove_cvref_t<decltype(record)>>(),
              std::string_view(normalised));
  });
}

}  // namespace

#define QUORBLE_CONTENT_ACCESS(FN, OP, T)                                                 \
  bool FN(Content& c, std::string_view name, FunctionRef<void(Property<T>&)> fn) {        \
    return on_content_record(c, [&](auto& r, const auto& ops) { return ops.OP(r, name, fn); }); \
  }
#define QUORBLE_EFFECT_ACCESS(FN, OP, T)                                                  \
  bool FN(Effect& e, std::string_view name, FunctionRef<void(Property<T>&)> fn) {         \
    return on_effect_record(e, name, [&](auto& r, const auto& ops, std::string_view n) {  \
      return ops.OP(r, n, fn);                                                            \
    });                                                                                   \
  }

QUORBLE_CONTENT_ACCESS(access_u32, access_property_u32, std::uint32_t)
QUORBLE_CONTENT_ACCESS(access_bool, access_property_bool, bool)
QUORBLE_CONTENT_ACCESS(access_vec2, access_property_vec2, Vec2)
QUORBLE_CONTENT_ACCESS(access_color, access_property_color, Color)
QUORBLE_CONTENT_ACCESS(access_color_value, access_property_color_value, ColorValue)
QUORBLE_CONTENT_ACCESS(access_string, access_property_string, std::string)

QUORBLE_EFFECT_ACCESS(access_u32, access_property_u32, std::uint32_t)
QUORBLE_EFFECT_ACCESS(access_bool, access_property_bool, bool)
QUORBLE_EFFECT_ACCESS(access_vec2, access_property_vec2, Vec2)
QUORBLE_EFFECT_ACCESS(access_color, access_property_color, Color)
QUORBLE_EFFECT_ACCESS(access_color_value, access_property_color_value, ColorValue)
QUORBLE_EFFECT_ACCESS(access_string, access_property_string, std::string)

#undef QUORBLE_EFFECT_ACCESS
#undef QUORBLE_CONTENT_ACCESS

}  // namespace quorble::core::layer_component_detail
