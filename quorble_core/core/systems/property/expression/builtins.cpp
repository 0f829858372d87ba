// Built-in functions of the scalar language met as call texts: values at
// the current time, the math functions, noise, wiggle, random, loopOut and
// loopIn. Their randomness is stateless (layer key, length of the property
// name, time), so a frame evaluated again gives the same values.

#include <cmath>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/numeric.h"
#include "core/systems/property/expression/context_reads.h"
#include "core/systems/property/expression/parse.h"
#include "core/systems/property/expression/scalar_eval.h"
#include "core/systems/property/expression/script_eval.h"

namespace quorble::core::expression {
namespace {

float lattice(std::int32_t j) {
  auto n = static_cast<std::uint32_t>(j);
  n = n ^ (n << 13);
  const std::uint32_t h = (n * (n * (n * 15731u + 789221u) + 1376312589u)) & 0x7fffffffu;
  return static_cast<float>(h) * -9.313225746154785e-10f + 1.0f;
}

Result<float> eval_arg(std::string_view text, const Frame& frame) { return eval_expr(text, frame); }

std::string_view builtins_strip_quotes(std::string_view s) {
  while (!s.empty() && s.front() == '"') s.remove_prefix(1);
  while (!s.empty() && s.back() == '"') s.remove_suffix(1);
  while (!s.empty() && s.front() == '\'') s.remove_prefix(1);
  while (!s.empty() && s.back() == '\'') s.remove_suffix(1);
  return s;
}

// A call of exactly this name with nothing after its closing parenthesis.
std::optional<std::string_view> call_args(std::string_view text, std::string_view name) {
  const auto call = parse_function_call(text, name);
  if (!call || !trim(call->rest).empty()) return std::nullopt;
  return call->args;
}

Result<float> wiggle(std::string_view args_text, const Frame& frame) {
  const auto args = split_function_args(args_text);
  if (args.size() < 2) return fail("wiggle requires at least 2 arguments (freq, amp)");
  const auto freq = eval_arg(args[0], frame);
  if (!freq) return freq;
  const auto amp = eval_arg(args[1], frame);
  if (!amp) return amp;
  std::uint32_t octaves = 1;
  if (args.size() >= 3) {
    const auto o = eval_arg(args[2], frame);
    if (!o) return o;
    // Every octave is one pass over the noise, so the count is capped.
    octaves = std::min(saturating_cast<std::uint32_t>(std::fmax(*o, 1.0f)), kMaxWiggleOctaves);
  }
  const float s = static_cast<float>(frame.name.size()) * 0.1f +
                  static_cast<float>(frame.entity.version() ^ frame.entity.index()) * 0.001f;
  const float x = *freq * static_cast<float>(frame.time) + s;
  return frame.value + *amp * perlin_noise(octaves, x);
}

Result<float> random_value(std::string_view args_text, const Frame& frame) {
  const std::uint64_t key = (static_cast<std::uint64_t>(frame.entity.version()) << 32) | frame.entity.index();
  float s = static_cast<float>(frame.name.size()) * 0.1f + static_cast<float>(key) * 0.001f;
  s = s + static_cast<float>(frame.time);
  const float a = s * 12.9898f;
  const float b = s * 78.233f;
  const float g = std::sin(a + b) * 43758.547f;
  const float r = g - std::floor(g);
  if (trim(args_text).empty()) return r;
  const auto args = split_function_args(args_text);
  if (args.size() != 2) return fail("random requires 0 or 2 arguments");
  const auto lo = eval_arg(args[0], frame);
  if (!lo) return lo;
  const auto hi = eval_arg(args[1], frame);
  if (!hi) return hi;
  return *lo + r * (*hi - *lo);
}

Result<float> loop(std::string_view args_text, bool out, const Frame& frame) {
  const auto args = split_function_args(args_text);
  const std::string_view type = args.empty() ? std::string_view("cycle") : builtins_strip_quotes(args[0]);
  const bool ping_pong = type == "pingpong";
  const std::vector<double> times = keyframe_times(frame.ctx, frame.entity, frame.name);
  if (times.size() < 2) return frame.value;
  const double t0 = times.front();
  const double t1 = times.back();
  if (out ? !(frame.time > t1) : !(frame.time < t0)) return frame.value;
  double cycle = t1 - t0;
  if (args.size() >= 2) {
    const auto d = eval_arg(args[1], frame);
    if (!d) return d;
    cycle = static_cast<double>(*d);
  }
  if (!(cycle > 1e-8)) return frame.value;
  const double d = out ? frame.time - t1 : t0 - frame.time;
  const double m = std::fmod(d, cycle);
  const std::int64_t k = saturating_cast<std::int64_t>(d / cycle);
  const bool even = k % 2 == 0;
  double source = 0.0;
  if (out) {
    source = ping_pong && even ? t1 - m : t0 + m;
  } else {
    source = ping_pong && even ? t0 + m : t1 - m;
  }
  return evaluate_property_base_value_at_time(frame.ctx, frame.entity, frame.name, source).value_or(frame.value);
}

}  // namespace

float perlin_noise(std::uint32_t octaves, float x) {
  if (octaves == 0) return std::numeric_limits<float>::quiet_NaN();
  float amplitude = 1.0f, frequency = 1.0f, sum = 0.0f, total = 0.0f;
  for (std::uint32_t o = 0; o < octaves; ++o) {
    const float c = x * frequency;
    const float fl = std::floor(c);
    const std::int32_t i = saturating_cast<std::int32_t>(fl);
    const float f = c - fl;
    const float v0 = lattice(i);
    const float v1 = lattice(static_cast<std::int32_t>(static_cast<std::uint32_t>(i) + 1u));
    const float w = (f * f) * (3.0f - (f + f));
    sum = sum + amplitude * (v0 + w * (v1 - v0));
    total = amplitude + total;
    amplitude = amplitude * 0.5f;
    frequency = frequency + frequency;
  }
  return sum / total;
}

Attempt<float> try_eval_function(std::string_view text, const Frame& frame) {
  if (auto at = try_eval_current_value_at_time_top_level(text, frame)) {
    if (!*at) return Result<float>(fail(std::move(at->error())));
    return Result<float>(json_value_to_f32(**at, frame.name));
  }
  if (auto math = try_eval_pure_numeric_function(text, [&](std::string_view arg) { return eval_arg(arg, frame); })) {
    return math;
  }
  if (const auto args = call_args(text, "noise")) {
    const auto x = eval_arg(*args, frame);
    if (!x) return Result<float>(x);
    return Result<float>(perlin_noise(1, *x));
  }
  if (const auto args = call_args(text, "wiggle")) return wiggle(*args, frame);
  if (const auto args = call_args(text, "random")) return random_value(*args, frame);
  if (auto posterized = try_eval_posterize_time_top_level(text, frame)) {
    if (!*posterized) return Result<float>(fail(std::move(posterized->error())));
    return Result<float>(json_value_to_f32(**posterized, frame.name));
  }
  for (std::string_view name : {"loopOut", "loopout"}) {
    if (const auto args = call_args(text, name)) return loop(*args, true, frame);
  }
  for (std::string_view name : {"loopIn", "loopin"}) {
    if (const auto args = call_args(text, name)) return loop(*args, false, frame);
  }
  return std::nullopt;
}

Attempt<float> try_eval_pure_numeric_function(std::string_view text,
                                              FunctionRef<Result<float>(std::string_view)> arg) {
  const auto call = parse_complete_function_call(text);
  if (!call) return std::nullopt;
  const auto function = math_function_by_name(call->name);
  if (!function) return std::nullopt;
  const auto args = split_function_args(call->args);
  return apply_math_function(*function, args.size(), [&](std::size_t i) { return arg(args[i]); });
}

}  // namespace quorble::core::expression
