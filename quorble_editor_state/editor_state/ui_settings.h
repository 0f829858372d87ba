#pragma once

// The two user-interface settings that several screens read: the language
// of every UI text and how the UI scale is chosen. Settings files spell them
// in lower case ("japanese", "auto"); debug output uses the variant names.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorble::editor_state {

enum class UiLanguage : std::uint8_t { Japanese = 0, English = 1 };

enum class UiScaleMode : std::uint8_t { Auto = 0, Manual = 1 };

// "japanese" / "english".
std::string_view ui_language_key(UiLanguage language) noexcept;
// "Japanese" / "English".
std::string_view ui_language_debug_name(UiLanguage language) noexcept;
// Exactly one of the lower-case keys; nothing for any other text.
std::optional<UiLanguage> find_ui_language(std::string_view key) noexcept;

// "auto" / "manual".
std::string_view ui_scale_mode_key(UiScaleMode mode) noexcept;
// "Auto" / "Manual".
std::string_view ui_scale_mode_debug_name(UiScaleMode mode) noexcept;
std::optional<UiScaleMode> find_ui_scale_mode(std::string_view key) noexcept;

}  // namespace quorble::editor_state
