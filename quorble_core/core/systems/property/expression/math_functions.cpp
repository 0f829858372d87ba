#include "core/systems/property/expression/math_functions.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace quorble::core::expression {
namespace {

constexpr std::array<std::string_view, 39> kNames = {
    "ln", "sin", "cos", "tan", "abs", "exp", "log", "pow", "min", "max",
    "asin", "acos", "atan", "sinh", "cosh", "tanh", "sign", "ceil", "sqrt", "cbrt", "exp2", "log2",
    "lerp", "step", "floor", "round", "trunc", "fract", "log10", "atan2", "hypot", "clamp",
    "signum", "linear", "radians", "degrees", "smoothstep", "degreesToRadians", "radiansToDegrees",
};

// Fixed argument count; 0 marks min and max (two or more).
std::size_t arity(MathFunction f) noexcept {
  switch (f) {
    case MathFunction::Pow:
    case MathFunction::Atan2:
    case MathFunction::Hypot:
    case MathFunction::Step: return 2;
    case MathFunction::Lerp:
    case MathFunction::Clamp:
    case MathFunction::Smoothstep: return 3;
    case MathFunction::Linear: return 5;
    case MathFunction::Min:
    case MathFunction::Max: return 0;
    default: return 1;
  }
}

float clamp01(float t) noexcept {
  if (t < 0.0f) return 0.0f;
  if (t > 1.0f) return 1.0f;
  return t;
}

// min/max where a NaN operand loses to a number and -0 is below +0.
float fold_min(float a, float b) noexcept {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  if (a == b) return std::signbit(a) ? a : b;
  return a < b ? a : b;
}
float fold_max(float a, float b) noexcept {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  if (a == b) return std::signbit(a) ? b : a;
  return a > b ? a : b;
}

}  // namespace

std::optional<MathFunction> math_function_by_name(std::string_view name) noexcept {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<MathFunction>(i);
  }
  return std::nullopt;
}

std::string_view math_function_name(MathFunction function) noexcept {
  return kNames[static_cast<std::size_t>(function)];
}

namespace {

// The function's value for arguments that passed the checks.
float raw_value(MathFunction f, const float* a, std::size_t n) noexcept {
  const float x = a[0];
  switch (f) {
    case MathFunction::Sin: return std::sin(x);
    case MathFunction::Cos: return std::cos(x);
    case MathFunction::Tan: return std::tan(x);
    case MathFunction::Asin: return std::asin(x);
    case MathFunction::Acos: return std::acos(x);
    case MathFunction::Atan: return std::atan(x);
    case MathFunction::Sinh: return std::sinh(x);
    case MathFunction::Cosh: return std::cosh(x);
    case MathFunction::Tanh: return std::tanh(x);
    case MathFunction::Exp: return std::exp(x);
    case MathFunction::Exp2: return std::exp2(x);
    case MathFunction::Ln:
    case MathFunction::Log: return std::log(x);
    case MathFunction::Log2: return std::log2(x);
    case MathFunction::Log10: return std::log10(x);
    case MathFunction::Sqrt: return std::sqrt(x);
    case MathFunction::Cbrt: return std::cbrt(x);
    case MathFunction::Abs: return std::fabs(x);
    case MathFunction::Floor: return std::floor(x);
    case MathFunction::Ceil: return std::ceil(x);
    case MathFunction::Round: return std::round(x);
    case MathFunction::Trunc: return std::trunc(x);
    case MathFunction::Fract: return x - std::trunc(x);
    case MathFunction::Sign:
    case MathFunction::Signum: return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
    case MathFunction::Radians:
    case MathFunction::DegreesToRadians: return x * 0.017453292f;
    case MathFunction::Degrees:
    case MathFunction::RadiansToDegrees: return x * 57.29578f;
    case MathFunction::Pow: return std::pow(x, a[1]);
    case MathFunction::Atan2: return std::atan2(x, a[1]);
    case MathFunction::Hypot: return std::hypot(x, a[1]);
    case MathFunction::Step: return a[1] < x ? 0.0f : 1.0f;
    case MathFunction::Lerp: return x + (a[1] - x) * clamp01(a[2]);
    case MathFunction::Clamp: return x < a[1] ? a[1] : (x > a[2] ? a[2] : x);
    case MathFunction::Smoothstep: {
      const float u = clamp01((a[2] - a[0]) / (a[1] - a[0]));
      return (u * u) * (3.0f - (u + u));
    }
    case MathFunction::Linear: {
      const float u = std::fabs(a[2] - a[1]) < 1e-6f ? 0.0f : clamp01((x - a[1]) / (a[2] - a[1]));
      return a[3] + (a[4] - a[3]) * u;
    }
    case MathFunction::Min:
    case MathFunction::Max: {
      float r = x;
      for (std::size_t i = 1; i < n; ++i) r = f == MathFunction::Min ? fold_min(r, a[i]) : fold_max(r, a[i]);
      return r;
    }
  }
  return x;
}

bool count_ok(MathFunction f, std::size_t n) noexcept {
  const std::size_t want = arity(f);
  return want == 0 ? n >= 2 : n == want;
}

bool clamp_bounds_ok(const float* a) noexcept { return std::isfinite(a[1]) && std::isfinite(a[2]) && !(a[1] > a[2]); }
bool smooth_edges_ok(const float* a) noexcept { return !(std::fabs(a[1] - a[0]) < 1.1920929e-7f); }

}  // namespace

std::optional<float> try_math_function_value(MathFunction f, const float* args, std::size_t n) noexcept {
  if (!count_ok(f, n)) return std::nullopt;
  if (f == MathFunction::Clamp && !clamp_bounds_ok(args)) return std::nullopt;
  if (f == MathFunction::Smoothstep && !smooth_edges_ok(args)) return std::nullopt;
  const float r = raw_value(f, args, n);
  if (!std::isfinite(r)) return std::nullopt;
  return r;
}

Result<float> apply_math_function(MathFunction f, std::size_t n,
                                  FunctionRef<Result<float>(std::size_t)> arg) {
  const std::string_view name = math_function_name(f);
  const std::size_t want = arity(f);
  if (want == 0 && n < 2) return fail(fmt::format("{} requires at least 2 arguments", name));
  if (want != 0 && n != want) {
    return fail(fmt::format("{} requires {} argument{}", name, want, want == 1 ? "" : "s"));
  }
  std::vector<float> a(n);
  // step evaluates x before the edge; every other function in order.
  const bool step = f == MathFunction::Step;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = step ? 1 - k : k;
    const auto v = arg(i);
    if (!v) return v;
    a[i] = *v;
  }
  if (f == MathFunction::Clamp && !clamp_bounds_ok(a.data())) {
    return fail("clamp requires finite bounds with min <= max");
  }
  if (f == MathFunction::Smoothstep && !smooth_edges_ok(a.data())) {
    return fail("smoothstep requires different edge values");
  }
  const float r = raw_value(f, a.data(), n);
  if (!std::isfinite(r)) return fail(fmt::format("{} produced a non-finite result", name));
  return r;
}

}  // namespace quorble::core::expression
