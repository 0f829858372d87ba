#pragma once

// Operations on script values: arithmetic between numbers, vectors (arrays
// of numbers) and texts, and the path data form of the "path_data"
// property (an array of segment objects {"type": "M"|"L"|"Q"|"C"|"Z", "p",
// "cp", "cp1", "cp2"} with points as [x, y]).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/systems/property/expression/value.h"

namespace quorble::core::expression {

// One of + - * / % applied to two values (64-bit arithmetic); a result that
// is not finite becomes null.
Result<Json> apply_script_binary(char op, Json left, Json right);

namespace apply_script_binary_detail {
Result<double> scalar_op(char op, double a, double b);
std::optional<std::vector<double>> numeric_array(const Json& elements);
}  // namespace apply_script_binary_detail

// The debug notation of a value in error messages: Null, Bool(true),
// Number(1.5), String("a"), Array [..], Object {..}.
std::string debug_notation(const Json& value);

// For the property "path_data" a string holding JSON text becomes that
// value; everything else is returned unchanged.
Json coerce_path_data_json_value(std::string_view property_name, Json value);
// Segments written as objects or tuple arrays, in their normal form.
Result<Json> normalize_path_script_value(Json value);
Result<Json> normalize_segment(Json segment);
Result<Json> as_vec2(const Json& point);

}  // namespace quorble::core::expression
