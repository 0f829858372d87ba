#pragma once

// Defines a kind's body reader and writer from its field list. Include only
// from the .cpp that instantiates the kind (it pulls in nlohmann-json).

#include <nlohmann/json.hpp>

#include "core/base/json_write.h"
#include "core/component/field_json_impl.h"
#include "core/components/effect/effect_body.h"
#include "core/property/property_json.h"

namespace quorble::core::effect_body_detail {

// The body straight into a streaming writer, every field in declaration
// order (effect_json.cpp).
JsonResult<void> stream_body(JsonWriter& w, const JsonFieldTable& table, const void* record);

}  // namespace quorble::core::effect_body_detail

#define QUORBLE_DEFINE_EFFECT_BODY(K)                                       \
  template <>                                                               \
  JsonResult<K> read_effect_body<K>(const Json& value) {                    \
    return read_component_json<K>(value);                                   \
  }                                                                         \
  template <>                                                               \
  JsonResult<Json> write_effect_body<K>(const K& record) {                  \
    auto out = write_component_json(record);                                \
    if (out && record.display_name.empty()) out->erase("display_name");     \
    return out;                                                             \
  }                                                                         \
  template <>                                                               \
  JsonResult<void> stream_effect_body<K>(JsonWriter & w, const K& record) { \
    return effect_body_detail::stream_body(w, json_field_table<K>(), &record); \
  }
