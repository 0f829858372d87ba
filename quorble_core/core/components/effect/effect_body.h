#pragma once

// The JSON body of one effect kind (the value under its tag in an effect
// entry): "is_enabled", then "display_name" only when not empty, then the
// kind's fields in declaration order. A body is read as an object by key
// (unknown keys skipped, absent keys at the kind's defaults) or as an array
// of its values in the same order; anything else is "invalid type: ...,
// expected struct <Record>".

#include "core/base/json_read.h"

namespace quorble::core {

template <class K>
JsonResult<K> read_effect_body(const Json& value);
template <class K>
JsonResult<Json> write_effect_body(const K& record);

#define QUORBLE_DECLARE_EFFECT_BODY(K)                          \
  template <>                                                   \
  JsonResult<K> read_effect_body<K>(const Json& value);         \
  template <>                                                   \
  JsonResult<Json> write_effect_body<K>(const K& record)

}  // namespace quorble::core
