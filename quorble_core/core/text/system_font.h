#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The font used when a text layer names none.

namespace quorble::core::text {

// Font files tried first, in order. They name the system fonts of the
// platform that older projects were made on; on this one they exist only
// where someone installed them under these paths.
inline constexpr std::string_view kFallbackFontFiles[] = {
    "/System/Library/Fonts/Hiragino Sans GB.ttc",
    "/System/Library/Fonts/Helvetica.ttc",
    "/System/Library/Fonts/HelveticaNeue.ttc",
    "/System/Library/Fonts/SFNSDisplay.ttf",
    "/System/Library/Fonts/Supplemental/Arial.ttf",
    "/Library/Fonts/Arial.ttf",
};

// The first candidate at which something exists (a file-status query
// succeeds); the files are not opened.
std::optional<std::string> first_existing_font(std::span<const std::string_view> candidates);

// A font reference for text without a font: the first existing file of
// kFallbackFontFiles, else fontconfig's best match for a sans-serif face
// covering Japanese (or the best sans-serif face when none covers it).
// Absent when neither exists. The fontconfig answer is looked up once per
// process; whether its file still exists is checked on every call.
std::optional<std::string> find_system_font();

}  // namespace quorble::core::text
