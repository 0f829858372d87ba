#include "core/systems/property/expression/math_functions.h"

#include <array>
#include <cmath>
#include <string>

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

Result<float> apply_math_function(MathFunction f, std::size_t n,
                                  FunctionRef<Result<float>(std::size_t)> arg) {
  const std::string_view name = math_function_name(f);
  const std::size_t want = arity(f);
  if (want == 0 && n < 2) return fail(fmt::format("{} requires at least 2 arguments", name));
  if (want != 0 && n != want) {
    return fail(fmt::format("{} requires {} argument{}", name, want, want == 1 ? "" : "s"));
  }
  float r = 0.0f;
  if (f == MathFunction::Step) {
    // x first, then the edge.
    const auto x = arg(1);
    if (!x) return x;
    const auto edge = arg(0);
    if (!edge) return edge;
    r = *x < *edge ? 0.0f : 1.0f;
  } else if (f == MathFunction::Min || f == MathFunction::Max) {
    auto first = arg(0);
    if (!first) return first;
    r = *first;
    for (std::size_t i = 1; i < n; ++i) {
      const auto v = arg(i);
      if (!v) return v;
      r = f == MathFunction::Min ? fold_min(r, *v) : fold_max(r, *v);
    }
  } else {
    std::array<float, 5> a{};
    for (std::size_t i = 0; i < n; ++i) {
      const auto v = arg(i);
      if (!v) return v;
      a[i] = *v;
    }
    const float x = a[0];
    switch (f) {
      case MathFunction::Sin: r = std::sin(x); break;
      case MathFunction::Cos: r = std::cos(x); break;
      case MathFunction::Tan: r = std::tan(x); break;
      case MathFunction::Asin: r = std::asin(x); break;
      case MathFunction::Acos: r = std::acos(x); break;
      case MathFunction::Atan: r = std::atan(x); break;
      case MathFunction::Sinh: r = std::sinh(x); break;
      case MathFunction::Cosh: r = std::cosh(x); break;
      case MathFunction::Tanh: r = std::tanh(x); break;
      case MathFunction::Exp: r = std::exp(x); break;
      case MathFunction::Exp2: r = std::exp2(x); break;
      case MathFunction::Ln:
      case MathFunction::Log: r = std::log(x); break;
      case MathFunction::Log2: r = std::log2(x); break;
      case MathFunction::Log10: r = std::log10(x); break;
      case MathFunction::Sqrt: r = std::sqrt(x); break;
      case MathFunction::Cbrt: r = std::cbrt(x); break;
      case MathFunction::Abs: r = std::fabs(x); break;
      case MathFunction::Floor: r = std::floor(x); break;
      case MathFunction::Ceil: r = std::ceil(x); break;
      case MathFunction::Round: r = std::round(x); break;
      case MathFunction::Trunc: r = std::trunc(x); break;
      case MathFunction::Fract: r = x - std::trunc(x); break;
      case MathFunction::Sign:
      case MathFunction::Signum: r = x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); break;
      case MathFunction::Radians:
      case MathFunction::DegreesToRadians: r = x * 0.017453292f; break;
      case MathFunction::Degrees:
      case MathFunction::RadiansToDegrees: r = x * 57.29578f; break;
      case MathFunction::Pow: r = std::pow(x, a[1]); break;
      case MathFunction::Atan2: r = std::atan2(x, a[1]); break;
      case MathFunction::Hypot: r = std::hypot(x, a[1]); break;
      case MathFunction::Lerp: r = x + (a[1] - x) * (std::isnan(a[2]) ? a[2] : clamp01(a[2])); break;
      case MathFunction::Clamp: {
        const float lo = a[1], hi = a[2];
        if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) {
          return fail("clamp requires finite bounds with min <= max");
        }
        r = x < lo ? lo : (x > hi ? hi : x);
        break;
      }
      case MathFunction::Smoothstep: {
        const float e0 = a[0], e1 = a[1], v = a[2];
        if (std::fabs(e1 - e0) < 1.1920929e-7f) return fail("smoothstep requires different edge values");
        const float u = clamp01((v - e0) / (e1 - e0));
        r = (u * u) * (3.0f - (u + u));
        break;
      }
      case MathFunction::Linear: {
        const float t = a[0], t0 = a[1], t1 = a[2], lo = a[3], hi = a[4];
        const float u = std::fabs(t1 - t0) < 1e-6f ? 0.0f : clamp01((t - t0) / (t1 - t0));
        r = lo + (hi - lo) * u;
        break;
      }
      default: break;
    }
  }
  if (!std::isfinite(r)) return fail(fmt::format("{} produced a non-finite result", name));
  return r;
}

}  // namespace quorble::core::expression
