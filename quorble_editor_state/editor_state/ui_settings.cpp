#include "editor_state/ui_settings.h"

namespace quorble::editor_state {

std::string_view ui_language_key(UiLanguage language) noexcept {
  return language == UiLanguage::English ? "english" : "japanese";
}

std::string_view ui_language_debug_name(UiLanguage language) noexcept {
  return language == UiLanguage::English ? "English" : "Japanese";
}

std::optional<UiLanguage> find_ui_language(std::string_view key) noexcept {
  if (key == "japanese") return UiLanguage::Japanese;
  if (key == "english") return UiLanguage::English;
  return std::nullopt;
}

std::string_view ui_scale_mode_key(UiScaleMode mode) noexcept {
  return mode == UiScaleMode::Manual ? "manual" : "auto";
}

std::string_view ui_scale_mode_debug_name(UiScaleMode mode) noexcept {
  return mode == UiScaleMode::Manual ? "Manual" : "Auto";
}

std::optional<UiScaleMode> find_ui_scale_mode(std::string_view key) noexcept {
  if (key == "auto") return UiScaleMode::Auto;
  if (key == "manual") return UiScaleMode::Manual;
  return std::nullopt;
}

}  // namespace quorble::editor_state
