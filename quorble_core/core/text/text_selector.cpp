#include "core/text/text_selector.h"

#include <bit>
#include <cmath>
#include <numeric>

#include "core/base/numeric.h"
#include "core/components/effect/impls/time_text_control.h"

namespace quorble::core::text {

namespace {

constexpr float kEpsilon = 0.00001f;

// SplitMix64 finaliser.
std::uint64_t text_selector_mix(std::uint64_t z) noexcept {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// z / 2^64 in f64, rounded to f32 (can give exactly 1).
float fraction(std::uint64_t z) noexcept {
  return static_cast<float>(static_cast<double>(z) / 18446744073709551616.0);
}

// Plain comparisons, so a NaN passes through instead of being asserted on.
float clamp(float v, float lo, float hi) noexcept {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

std::uint64_t time_term(const TextSelectorRuntimeParams& p) noexcept {
  if (!p.random_dynamic) return 0;
  float speed = p.random_speed;
  if (std::isnan(speed) || speed < 0.0f) speed = 0.0f;
  // Speed 0 freezes the randomness: no time term at all (time x 0 could
  // still be -0 or NaN, whose bit patterns are not 0).
  if (speed == 0.0f) return 0;
  const double d = static_cast<double>(p.time) * static_cast<double>(speed);
  return std::bit_cast<std::uint64_t>(d) * 0x9e3779b97f4a7c15ULL;
}

std::uint64_t unit_count_floor(std::uint64_t n, float f) noexcept {
  return saturating_cast<std::uint64_t>(std::floor(static_cast<double>(n) * static_cast<double>(f)));
}

std::uint64_t rank_of(const TextSelectorRuntimeParams& p, std::uint64_t i, std::uint64_t n, std::uint64_t seed,
                      std::uint64_t term) noexcept {
  switch (p.order) {
    case TextAnimatorOrder::Forward: return i;
    case TextAnimatorOrder::Reverse: return n - 1 - i;
    case TextAnimatorOrder::FromCenter: {
      if (n == 1) return 0;
      const std::uint64_t h = n / 2;
      if (n % 2 == 1) {
        if (i == h) return 0;
        return i > h ? 2 * (i - h) : 2 * (h - i) - 1;
      }
      if (i == h - 1) return 0;
      if (i == h) return 1;
      return i < h - 1 ? 2 * (h - 1 - i) : 2 * (i - h) + 1;
    }
    case TextAnimatorOrder::Random:
    default: {
      const std::uint64_t hash = seed ^ 0xa53c9e47d1f234b9ULL ^ term;
      if (n == 1) return 0;
      std::uint64_t c = unit_count_floor(n, fraction(text_selector_mix(hash ^ 0x9e3779b9a1c3e5d7ULL)));
      if (c <= 1) c = 1;
      std::uint64_t step = 1;
      for (;;) {
        std::uint64_t s = c % n;
        if (s <= 1) s = 1;
        if (std::gcd(s, n) == 1) {
          step = s;
          break;
        }
        c = s + 1;
      }
      const std::uint64_t shift = unit_count_floor(n, fraction(text_selector_mix(hash ^ 0x216f3ed463ae99acULL))) % n;
      return (step * i + shift) % n;
    }
  }
}

bool outside(float c, float lo, float hi) noexcept { return c < lo || c > hi; }

float edge_factor(float sigma, float width, float c, float lo, float hi) noexcept {
  if (sigma <= 0.0001f) return 1.0f;
  float w = width;
  if (w < 0.0f || std::isnan(w)) w = 0.0f;
  if (w <= kEpsilon) return 0.0f;
  if (outside(c, lo, hi)) return 0.0f;
  const float band = std::fmax(w * sigma * 0.5f, kEpsilon);
  if (band <= kEpsilon) return 1.0f;
  float q = std::fmax(std::fmin(c - lo, hi - c), 0.0f) / band;
  if (q > 1.0f) q = 1.0f;
  return q * q * (3.0f - 2.0f * q);
}

}  // namespace

TextSelectorRuntimeParams runtime_params(const TextAnimatorEffect& a, double time) {
  TextSelectorRuntimeParams p;
  p.unit = a.unit.evaluate(time);
  p.include_spaces = a.include_spaces.evaluate(time);
  p.range_units = a.range_units.evaluate(time);
  p.mode = a.mode.evaluate(time);
  p.range_start = a.range_start.evaluate(time);
  p.range_end = a.range_end.evaluate(time);
  p.offset = a.offset.evaluate(time);
  p.ease_low = a.ease_low.evaluate(time);
  p.ease_high = a.ease_high.evaluate(time);
  p.weight_min = a.weight_min.evaluate(time);
  p.weight_max = a.weight_max.evaluate(time);
  p.shape = a.shape.evaluate(time);
  p.order = a.order.evaluate(time);
  p.random_seed = a.random_seed.evaluate(time);
  p.random_dynamic = a.random_dynamic.evaluate(time);
  p.random_speed = a.random_speed.evaluate(time);
  p.smoothness = a.smoothness.evaluate(time);
  p.time = static_cast<float>(time);
  return p;
}

float calculate_selector_influence(const TextSelectorRuntimeParams& p, std::uint64_t i,
                                   std::uint64_t n) noexcept {
  if (n == 0) return 0.0f;
  const std::uint64_t seed = saturating_cast<std::uint64_t>(p.random_seed);
  const std::uint64_t term = time_term(p);
  const std::uint64_t r = rank_of(p, i, n, seed, term);

  float a = p.range_start + p.offset;
  float b = p.offset + p.range_end;
  if (p.range_units != TextSelectorRangeUnits::Index) {
    const float nf = static_cast<float>(n);
    a = a * nf / 100.0f;
    b = b * nf / 100.0f;
  }
  const float lo = a > b ? b : a;
  const float hi = a > b ? a : b;
  const float width = hi - lo;
  const float rho = static_cast<float>(r);
  const float c = rho + 0.5f;
  float sigma = p.smoothness / 100.0f;
  if (sigma < 0.0f) sigma = 0.0f;
  if (sigma > 1.0f) sigma = 1.0f;
  const float t = clamp(0.5f / width + (rho - lo) / width, 0.0f, 1.0f);

  float shaped = 0.0f;
  switch (p.shape) {
    case TextAnimatorShape::Linear: {
      float v = 0.0f;
      if (width <= kEpsilon || outside(c, lo, hi)) {
        v = 0.0f;
      } else if (sigma <= 0.001f) {
        v = 1.0f;
      } else {
        v = clamp(std::fmin(c - lo, hi - c) / std::fmax(width * sigma * 0.5f, kEpsilon), 0.0f, 1.0f);
      }
      shaped = clamp(v, 0.0f, 1.0f);
      break;
    }
    case TextAnimatorShape::Square: {
      float v = 0.0f;
      if (std::floor(lo) > rho) {
        v = 0.0f;
      } else if (lo <= rho) {
        v = clamp(hi - rho, 0.0f, 1.0f);
      } else {
        v = rho - lo + 1.0f;
      }
      shaped = clamp(v, 0.0f, 1.0f) * edge_factor(sigma, width, c, lo, hi);
      break;
    }
    case TextAnimatorShape::RampUp:
      if (width <= kEpsilon) {
        shaped = hi > rho ? 1.0f : 0.0f;
      } else {
        shaped = clamp(1.0f - t, 0.0f, 1.0f);
      }
      break;
    case TextAnimatorShape::RampDown:
      if (width <= kEpsilon) {
        shaped = hi > rho ? 0.0f : 1.0f;
      } else {
        shaped = clamp(t, 0.0f, 1.0f);
      }
      break;
    case TextAnimatorShape::Triangle: {
      float v = 0.0f;
      if (!(width <= kEpsilon)) v = t < 0.5f ? 2.0f * t : 1.0f - 2.0f * (t - 0.5f);
      shaped = clamp(v, 0.0f, 1.0f) * edge_factor(sigma, width, c, lo, hi);
      break;
    }
    case TextAnimatorShape::Round: {
      float v = 0.0f;
      // A NaN width gives no range to lay a half circle over.
      if (!(width <= kEpsilon || width / 2.0f <= kEpsilon) && !std::isnan(width)) {
        const float x = clamp(c - lo, 0.0f, width);
        const float m = width / 2.0f;
        v = std::sqrt(std::fmax(1.0f - (x - m) * (x - m) / (m * m), 0.0f));
      }
      shaped = clamp(v, 0.0f, 1.0f) * edge_factor(sigma, width, c, lo, hi);
      break;
    }
    case TextAnimatorShape::Smooth: {
      float v = 0.0f;
      if (!(width <= kEpsilon) && !std::isnan(width)) {
        const float x = clamp(c - lo, 0.0f, width);
        v = (std::cos(x * 6.2831855f / width + 3.1415927f) + 1.0f) * 0.5f;
      }
      shaped = clamp(v, 0.0f, 1.0f) * edge_factor(sigma, width, c, lo, hi);
      break;
    }
    case TextAnimatorShape::Random:
    default: {
      if (outside(c, lo, hi)) {
        shaped = 0.0f;
        break;
      }
      const std::uint64_t key = p.order == TextAnimatorOrder::Random ||
                                        static_cast<std::uint8_t>(p.order) > 3
                                    ? i
                                    : r;
      const std::uint64_t z = (key * 0x9e3779b97f4a7c15ULL) ^ seed ^ 0x1cb720ad18ee5a77ULL ^ term;
      const float v = std::fmin(fraction(text_selector_mix(z)), 1.0f);
      shaped = v * edge_factor(sigma, width, c, lo, hi);
      break;
    }
  }

  float x = clamp(shaped, 0.0f, 1.0f);
  const float ease_low = clamp(p.ease_low / 100.0f, 0.0f, 1.0f);
  const float ease_high = clamp(p.ease_high / 100.0f, 0.0f, 1.0f);
  if (ease_low > 0.0f) x = std::pow(x, 1.0f + 3.0f * ease_low);
  if (ease_high > 0.0f) x = 1.0f - std::pow(1.0f - x, 1.0f + 3.0f * ease_high);
  x = clamp(x, 0.0f, 1.0f);
  return p.weight_min + (p.weight_max - p.weight_min) * x;
}

float combine_selector_influence(const TextSelectorRuntimeParams& p, const CharLayout& ch,
                                 std::size_t visible_number, std::size_t character_count,
                                 std::size_t visible_count, std::size_t word_count,
                                 std::size_t line_count) noexcept {
  std::size_t index = 0;
  std::size_t count = 0;
  switch (p.unit) {
    case TextAnimatorUnit::Lines:
      index = ch.line_index;
      count = line_count;
      break;
    case TextAnimatorUnit::Words:
      if (!ch.word_index) return 0.0f;
      index = *ch.word_index;
      count = word_count;
      break;
    case TextAnimatorUnit::Characters:
    default:
      if (p.include_spaces) {
        index = ch.char_index;
        count = character_count;
      } else {
        if (ch.is_whitespace) return 0.0f;
        index = visible_number;
        count = visible_count;
      }
      break;
  }
  if (count == 0) return 0.0f;
  const float influence = calculate_selector_influence(p, index, count);
  return p.mode == TextSelectorMode::Subtract ? -influence : influence;
}

}  // namespace quorble::core::text
