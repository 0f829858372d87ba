#pragma once

// The user's preferences: thirteen settings that outlive a run, kept in
// "preferences.json" in the configuration folder. Every change is a
// read-modify-write: the file is loaded afresh, the writer's own fields are
// replaced and the whole record saved, so a writer keeps what the file
// holds for the others.

#include <cstdint>

#include <tl/expected.hpp>

#include "api/diagnostics/app_error.h"
#include "api/storage/app_paths.h"
#include "core/base/function_ref.h"
#include "editor_state/ui_settings.h"

namespace quorble::editor_state {

struct EditorState;

struct UserPreferences {
  static constexpr float kMinUiScale = 0.85f;
  static constexpr float kMaxUiScale = 2.0f;
  static constexpr float kMinRowDensity = 0.5f;
  static constexpr float kMaxRowDensity = 1.5f;

  UiLanguage ui_language = UiLanguage::Japanese;
  // Inspector property labels follow ui_language (else English).
  bool inspector_properties_follow_ui_language = false;
  // Preview cache budgets in MiB.
  std::uint32_t vram_cache_limit_mb = 4096;
  std::uint32_t preview_cache_limit_mb = 16384;
  std::uint32_t disk_cache_limit_mb = 32768;
  bool preview_ram_cache_enabled = true;
  bool preload_disk_cache_to_ram = true;
  bool snapping_enabled = true;
  bool bounding_boxes_visible = true;
  bool reduced_motion = false;
  UiScaleMode ui_scale_mode = UiScaleMode::Auto;
  // The manual scale; 0.85..2.0 once loaded.
  float ui_scale = 1.0f;
  // 0.5..1.5 once loaded.
  float timeline_row_density = 1.0f;

  // ui_scale: 1.0 when not finite, else clamped; the row density clamped.
  void normalize();

  bool operator==(const UserPreferences&) const = default;
};

// The manual UI scale as a writer stores it.
float clamp_ui_scale(float scale);
float clamp_row_density(float density);

// Never fails: a missing file gives the defaults; a broken one is moved to
// its quarantine name, replaced by the defaults and logged.
UserPreferences load_preferences(const api::storage::AppPaths& paths = api::storage::app_paths());

tl::expected<void, api::diagnostics::AppError> save_preferences(
    const UserPreferences& preferences, const api::storage::AppPaths& paths = api::storage::app_paths());

// Loads the preferences and copies every one into the editor state.
void apply_preferences(EditorState& state, const api::storage::AppPaths& paths = api::storage::app_paths());

// The read-modify-write every writer uses: loads the file, lets `change`
// set the writer's fields, saves the whole record.
tl::expected<void, api::diagnostics::AppError> update_preferences(
    core::FunctionRef<void(UserPreferences&)> change,
    const api::storage::AppPaths& paths = api::storage::app_paths());

// Stores the timeline row density (clamped), keeping every other setting
// the file holds; a missing file gets the defaults beside it. A file that
// exists but cannot be read is left exactly as it is and its error is
// returned: the density then holds for this session only.
tl::expected<void, api::diagnostics::AppError> persist_timeline_row_density(
    float density, const api::storage::AppPaths& paths = api::storage::app_paths());

tl::expected<void, api::diagnostics::AppError> persist_snapping_enabled(
    bool enabled, const api::storage::AppPaths& paths = api::storage::app_paths());
tl::expected<void, api::diagnostics::AppError> persist_bounding_boxes_visible(
    bool visible, const api::storage::AppPaths& paths = api::storage::app_paths());

}  // namespace quorble::editor_state
