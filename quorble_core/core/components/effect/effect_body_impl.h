#pragma once

// Defines a kind's body reader and writer from its field list. Include only
// from the .cpp that instantiates the kind (it pulls in nlohmann-json).

#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "core/base/json_write.h"
#include "core/component/field_json_impl.h"
#include "core/components/effect/effect_body.h"
#include "core/property/property_json.h"

namespace quorble::core::effect_body_detail {

template <class K>
JsonResult<void> stream_body(JsonWriter& w, const K& record) {
  JsonResult<void> status;
  w.begin_object();
  std::apply(
      [&](const auto&... d) {
        auto one = [&](const auto& desc) {
          if (!status) return;
          const auto& member = record.*desc.member;
          using M = std::remove_cvref_t<decltype(member)>;
          if constexpr (std::is_same_v<M, std::string>) {
            if (!member.empty()) w.member(desc.name, std::string_view(member));
          } else {
            auto tree = write_property(member);
            if (!tree) {
              status = tl::unexpected(std::move(tree.error()));
              return;
            }
            w.key(desc.name);
            emit_tree(w, *tree);
          }
        };
        (one(d), ...);
      },
      K::fields());
  w.end_object();
  return status;
}

}  // namespace quorble::core::effect_body_detail

#define QUORBLE_DEFINE_EFFECT_BODY(K)                                      \
  template <>                                                              \
  JsonResult<K> read_effect_body<K>(const Json& value) {                   \
    return read_component_json<K>(value);                                  \
  }                                                                        \
  template <>                                                              \
  JsonResult<Json> write_effect_body<K>(const K& record) {                 \
    auto out = write_component_json(record);                               \
    if (out && record.display_name.empty()) out->erase("display_name");    \
    return out;                                                            \
  }                                                                        \
  template <>                                                              \
  JsonResult<void> stream_effect_body<K>(JsonWriter & w, const K& record) { \
    return effect_body_detail::stream_body(w, record);                     \
  }
