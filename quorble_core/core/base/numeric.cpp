#include "core/base/numeric.h"

#include <charconv>
#include <cstdlib>
#include <system_error>

namespace quorble::core {
namespace {

template <class F>
std::string to_chars_text(F v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Turns the scientific shortest form ("d.ddde±x") into positional digits.
template <class F>
std::string plain_text_impl(F v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  std::string out;
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
  // Drop trailing zeros of the mantissa (to_chars gives the shortest form,
  // but "0e+00" keeps its single digit).
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // Value = 0.digits * 10^(exponent + 1); point after `point` digits.
  const int point = exponent + 1;
  const int n = static_cast<int>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= n) {
    out += digits;
    out.append(static_cast<std::size_t>(point - n), '0');
  } else {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point), std::string::npos);
  }
  return out;
}

template <class U>
std::optional<U> parse_unsigned(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  U value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

float lerp_f32_wide(float a, float b, float t) noexcept {
  // A NaN progress is the caller's fault and stays visible (properties
  // refuse a non-finite result); only finite inputs are kept finite.
  if (std::isnan(t)) return std::numeric_limits<float>::quiet_NaN();
  const double wide =
      static_cast<double>(a) + (static_cast<double>(b) - static_cast<double>(a)) * static_cast<double>(t);
  return finite_f32(wide, a);
}

float finite_f32(double v, float nan_fallback) noexcept {
  if (std::isnan(v)) return nan_fallback;
  constexpr double kMax = static_cast<double>(std::numeric_limits<float>::max());
  return static_cast<float>(std::fmin(std::fmax(v, -kMax), kMax));
}

float narrow_f32_saturating(double v) noexcept {
  constexpr double kMax = static_cast<double>(std::numeric_limits<float>::max());
  if (std::isfinite(v)) {
    if (v > kMax) return std::numeric_limits<float>::max();
    if (v < -kMax) return -std::numeric_limits<float>::max();
  }
  return static_cast<float>(v);
}

std::string shortest_text(float v) { return to_chars_text(v); }
std::string shortest_text(double v) { return to_chars_text(v); }

std::string plain_text(double v) { return plain_text_impl(v); }
std::string plain_text(float v) { return plain_text_impl(v); }

std::optional<std::uint32_t> parse_u32(std::string_view text) noexcept {
  return parse_unsigned<std::uint32_t>(text);
}
std::optional<std::uint64_t> parse_u64(std::string_view text) noexcept {
  return parse_unsigned<std::uint64_t>(text);
}

}  // namespace quorble::core
