#pragma once

// The fixed list of 39 pure numeric functions of the expression language
// (sin, pow, clamp, smoothstep, ...): numbers in, one f32 out, nothing of the
// composition read. Compiled calls and calls met in text share this table.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/base/function_ref.h"
#include "core/systems/property/expression/value.h"

namespace quorble::core::expression {

enum class MathFunction : std::uint8_t {
  Ln, Sin, Cos, Tan, Abs, Exp, Log, Pow, Min, Max,
  Asin, Acos, Atan, Sinh, Cosh, Tanh, Sign, Ceil, Sqrt, Cbrt, Exp2, Log2, Lerp, Step,
  Floor, Round, Trunc, Fract, Log10, Atan2, Hypot, Clamp,
  Signum, Linear, Radians, Degrees, Smoothstep, DegreesToRadians, RadiansToDegrees,
};

// Byte-exact, case-sensitive.
std::optional<MathFunction> math_function_by_name(std::string_view name) noexcept;
std::string_view math_function_name(MathFunction function) noexcept;

// Checks the argument count, evaluates the arguments through `arg` (by
// index, in the order the function states, the first error ending the
// call), computes, and refuses a result that is not finite.
// The same for arguments already evaluated; nothing whenever
// apply_math_function would fail. The frame loop's fast path.
std::optional<float> try_math_function_value(MathFunction function, const float* args,
                                             std::size_t arg_count) noexcept;

Result<float> apply_math_function(MathFunction function, std::size_t arg_count,
                                  FunctionRef<Result<float>(std::size_t)> arg);

}  // namespace quorble::core::expression
