#pragma once

// Reading the theme text's TOML into a ThemeColorConfig. The TOML reader is
// heavy to compile, so it lives in this one file.

#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "ui/theme/color_config.h"

namespace quorble::ui::theme {

// The configuration, or the reader's description of the first fault: for a
// fault with a place in the text, the frame
//   TOML parse error at line L, column C
//     |
//   L | the offending line
//     |     ^^^^
//   message
// and otherwise the message followed by "in `dotted.path`". Structure
// faults use the record messages ("missing field `x`", "invalid type: ...,
// expected ...", "invalid length ..., expected ...").
tl::expected<ThemeColorConfig, std::string> read_theme_toml(std::string_view text);

}  // namespace quorble::ui::theme
