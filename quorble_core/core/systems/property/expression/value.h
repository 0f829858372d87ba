#pragma once

// The structured values of the expression language and their conversions.
// Scripts, layer objects and values at other times produce JSON values
// (nlohmann's tree, whose objects keep their keys in ascending byte order):
// arrays of numbers are vectors and colours, objects may carry named
// channels. A property takes from such a value the number of its channel,
// chosen by the last two characters of its name ("_x", ".y", "_a", ...).

#include <array>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>
#include <tl/expected.hpp>

namespace quorble::core::expression {

using Json = nlohmann::json;

// Every failure of the language is a message text.
template <class T>
using Result = tl::expected<T, std::string>;

inline tl::unexpected<std::string> fail(std::string message) {
  return tl::unexpected(std::move(message));
}

// The number the value stands for in the property `name`.
Result<float> json_value_to_f32(const Json& value, std::string_view name);

// Never fail: whatever is missing comes from the default.
std::array<float, 2> json_value_to_vec2(const Json& value, std::array<float, 2> fallback);
std::array<float, 3> json_value_to_vec3(const Json& value, std::array<float, 3> fallback);

// A string's own text; anything else its compact JSON text.
Result<std::string> json_value_to_string(const Json& value);

// Whole numbers without a fraction ("3", "-2"), others with at most six
// decimals and no trailing zeros ("0.5", "12.345679").
std::string number_to_string(float x);

// A number value for an f64 result: null when it is not finite, since the
// value model holds no infinities.
Json finite_number(double v);

}  // namespace quorble::core::expression
