#pragma once

// The parts of the property JSON readers and writers that do not depend on
// the value type, compiled once: keyframe fields, the failure message with
// its debug rendering, and the JSON-to-Lua conversion of the last lenient
// reading. Included by property_json_impl.h only.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/base/function_ref.h"
#include "core/base/json_read.h"
#include "core/property/interpolation.h"
#include "core/types/vec.h"

struct lua_State;

namespace quorble::core {

class JsonWriter;

namespace property_json_detail {

// Debug rendering of a JSON value: Null, Bool(true), Number(2.5),
// String("a\"b"), Array [Number(1), Null], Object {"k": Null}. Nothing when
// the value nests deeper than kJsonMaxDepth containers.
std::optional<std::string> debug_rendering(const Json& v);

// "failed to deserialize Property from JSON: " and the debug rendering.
JsonError property_failure(const Json& v);

// Converts `v` into a Lua value in a fresh state that opens no libraries and
// hands it to `use` (stack index of the value). False, without calling
// `use`, when the state cannot be made, the conversion raises (memory) or
// the value nests deeper than kJsonMaxDepth containers. The state is
// collected and closed before returning.
bool with_lua_value(const Json& v, FunctionRef<void(lua_State* L, int index)> use);

// Everything of a keyframe but its value.
struct KeyframeFrame {
  double time = 0.0;
  Vec2 ease_in{1.0f, 1.0f};
  Vec2 ease_out{0.0f, 0.0f};
  InterpolationType interpolation = InterpolationType::Linear;
  // The stored time was null (an older file's NaN): the keyframe is left out.
  bool time_missing_number = false;
};

// Reads one keyframe (keyed or positional form); `read_value` reads and
// keeps the keyframe's value. Errors carry the key or index on their path.
JsonResult<KeyframeFrame> read_keyframe_frame(const Json& v,
                                              FunctionRef<JsonResult<void>(const Json&)> read_value);

// Logs that a keyframe (or tangent) with a null time was left out.
void warn_time_null(std::string_view what);

// Writers of the keyframe fields that are not the value.
Json interpolation_to_tree(InterpolationType t);
void write_interpolation(JsonWriter& w, InterpolationType t);

}  // namespace property_json_detail
}  // namespace quorble::core
