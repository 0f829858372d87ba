#include "core/components/content/text.h"

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/components/content/color_hash.h"
#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"

namespace quorble::core {

QUORBLE_DEFINE_COMPONENT_OPS(TextContent)

namespace {

// Style runs and the path a text follows are whole values the expression
// engine never produces; they are taken from their keyframes at the exact
// time so run boundaries and path shapes do not jump to frame edges.
template <class T>
concept OwnKeyframesValue = std::same_as<T, TextStyleRuns> || std::same_as<T, Path>;

template <class T>
T evaluate_text_field(const Property<T>& p, const EvaluationContext& ctx, EntityId entity,
                      std::string_view name, double time) {
  if constexpr (OwnKeyframesValue<T>) {
    return p.evaluate(time);
  } else {
    return field_ops::evaluate_in_context(p, ctx, entity, name, time);
  }
}

// The bytes of one evaluated value. They key the layer's content version
// (and through it cached render data), so each type's encoding is fixed.
template <class T>
void feed(const T& v, Hasher& h) {
  if constexpr (std::same_as<T, std::string>) {
    h.write_str(v);
  } else if constexpr (std::same_as<T, float>) {
    h.write_f32(v);
  } else if constexpr (std::same_as<T, bool>) {
    h.write_bool(v);
  } else if constexpr (std::same_as<T, GradientType>) {
    h.write_u32(static_cast<std::uint32_t>(v));
  } else if constexpr (ClosedEnum<T>) {
    h.write_u64(static_cast<std::uint64_t>(enum_index(v)));
  } else if constexpr (std::same_as<T, Color>) {
    hash_into(v, h);
  } else if constexpr (std::same_as<T, Vec2>) {
    h.write_f32(v.x);
    h.write_f32(v.y);
  } else if constexpr (std::same_as<T, ColorValue>) {
    hash_into(v, h);
  } else {
    static_assert(std::same_as<T, TextStyleRuns> || std::same_as<T, Path>);
    hash_content(v, h);
  }
}

}  // namespace

TextContent TextContent::default_with(std::string text, float font_size, std::string font_path,
                                      TextAlign align, float line_height) {
  TextContent c;
  c.text = Property<std::string>(std::move(text));
  // A non-finite size or line height never enters the model: the default stays.
  c.font_size.set_base(font_size);
  c.font_path = Property<std::string>(std::move(font_path));
  c.align = Property<TextAlign>(align);
  c.line_height.set_base(line_height);
  return c;
}

JsonResult<TextContent> TextContent::deserialize(const Json& value) {
  return read_component_json<TextContent>(value);
}

JsonResult<Json> TextContent::serialize() const { return write_component_json(*this); }

void TextContent::apply_cached_values(EntityId entity, const EvaluationContext& ctx, double time) {
  field_ops::any_field<TextContent>([&](const auto& d) {
    auto& p = this->*d.member;
    using T = typename field_ops::PropertyTraits<std::remove_cvref_t<decltype(p)>>::value_type;
    T value = evaluate_text_field(p, ctx, entity, d.name, time);
    // Texts, runs and paths keep their keyframes: the text tools re-evaluate
    // the frozen copy (run remapping compares against the keyed text).
    if constexpr (!OwnKeyframesValue<T> && !std::same_as<T, std::string>) p.clear_keyframes();
    p.set_base(std::move(value));
    return false;
  });
}

void TextContent::compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId entity,
                                                  Hasher& hasher, double time) const {
  field_ops::any_field<TextContent>([&](const auto& d) {
    feed(evaluate_text_field(this->*d.member, ctx, entity, d.name, time), hasher);
    return false;
  });
}

}  // namespace quorble::core
