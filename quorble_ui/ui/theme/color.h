#pragma once

// A colour of the user interface: four 8-bit channels with premultiplied
// alpha, the form the theme tokens hold. The UI toolkit shim converts to
// straight alpha once, when it installs a theme.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorble::ui::theme {

struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;
  friend constexpr bool operator==(const Color32&, const Color32&) = default;
};

namespace detail {

constexpr int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Channel × alpha ÷ 255 to the nearest integer; 255 is odd, so the exact
// quotient never ends in one half.
constexpr std::uint8_t premultiply(std::uint8_t channel, std::uint8_t alpha) noexcept {
  return static_cast<std::uint8_t>((2U * channel * alpha + 255U) / 510U);
}

}  // namespace detail

// Why a colour text was refused.
enum class HexColorError : std::uint8_t {
  // Not six or eight bytes after the "#".
  Length,
  // A pair that is not two hexadecimal digits.
  Digit,
};

struct HexColorResult {
  Color32 color;
  std::optional<HexColorError> error;
};

// "RRGGBB" (opaque) or "RRGGBBAA" (straight alpha, premultiplied here),
// optionally after one "#"; digits in either case. No trimming: the caller
// trims. Pairs are read left to right and the first bad pair fails.
constexpr HexColorResult decode_hex_color(std::string_view text) noexcept {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return {{}, HexColorError::Length};
  std::uint8_t channel[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < text.size() / 2; ++i) {
    const int high = detail::hex_digit(text[2 * i]);
    const int low = detail::hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return {{}, HexColorError::Digit};
    channel[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  const std::uint8_t a = channel[3];
  if (a == 255) return {{channel[0], channel[1], channel[2], 255}, std::nullopt};
  if (a == 0) return {{0, 0, 0, 0}, std::nullopt};
  return {{detail::premultiply(channel[0], a), detail::premultiply(channel[1], a), detail::premultiply(channel[2], a), a},
          std::nullopt};
}

}  // namespace quorble::ui::theme
