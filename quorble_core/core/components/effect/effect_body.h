#pragma once

// The JSON body of one effect kind (the value under its tag in an effect
// entry): "is_enabled", then "display_name" only when not empty, then the
// kind's fields in declaration order. A body is read as an object by key
// (unknown keys skipped, absent keys at the kind's defaults) or as an array
// of its values in the same order; anything else is "invalid type: ...,
// expected struct <Record>".

#include "core/base/json_read.h"

namespace quorble::core {

class JsonWriter;

template <class K>
JsonResult<K> read_effect_body(const Json& value);
template <class K>
JsonResult<Json> write_effect_body(const K& record);
// The same body straight into a streaming writer (members in declaration
// order). On an error the writer holds a partial object: check with the
// value-tree form first when that matters.
template <class K>
JsonResult<void> stream_effect_body(JsonWriter& writer, const K& record);

#define QUORBLE_DECLARE_EFFECT_BODY(K)                                    \
  template <>                                                             \
  JsonResult<K> read_effect_body<K>(const Json& value);                   \
  template <>                                                             \
  JsonResult<Json> write_effect_body<K>(const K& record);                 \
  template <>                                                             \
  JsonResult<void> stream_effect_body<K>(JsonWriter & writer, const K& record)

namespace effect_body_detail {
// Copies a value tree into the streaming writer. Numbers that are exactly
// an f32 print in the f32's shortest form, as the stored files have them;
// times (members named "time") are f64 and print in the f64's.
void emit_tree(JsonWriter& writer, const Json& value);
}  // namespace effect_body_detail

}  // namespace quorble::core
