#pragma once

// The icon font's file, compiled into the program (Tabler Icons at the
// version scripts/fetch-icon-font.sh pins). Its glyphs sit in the
// private-use area; the UI fonts register it as "TablerIcons".

#include <cstdint>
#include <span>
#include <string_view>

namespace quorble::ui::icons {

// The font data name under which the UI fonts register the icon font.
inline constexpr std::string_view kIconFontName = "TablerIcons";

// The whole TTF file.
std::span<const std::uint8_t> icon_font_bytes() noexcept;

}  // namespace quorble::ui::icons
