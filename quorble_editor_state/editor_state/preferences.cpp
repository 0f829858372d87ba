#include "editor_state/preferences.h"

#include <array>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "api/storage/settings_stores.h"
#include "core/base/json_write.h"
#include "core/base/log_target.h"
#include "editor_state/editor_state.h"

namespace quorble::api::storage {

using editor_state::UserPreferences;

namespace {

constexpr std::array<core::JsonFieldSpec, 13> kPreferencesFields = {{
    {"ui_language", false},
    {"inspector_properties_follow_ui_language", false},
    {"vram_cache_limit_mb", false},
    {"preview_cache_limit_mb", false},
    {"disk_cache_limit_mb", false},
    {"preview_ram_cache_enabled", false},
    {"preload_disk_cache_to_ram", false},
    {"snapping_enabled", false},
    {"bounding_boxes_visible", false},
    {"reduced_motion", false},
    {"ui_scale_mode", false},
    {"ui_scale", false},
    {"timeline_row_density", false},
}};

constexpr std::array<std::string_view, 2> kLanguageKeys = {"japanese", "english"};
constexpr std::array<std::string_view, 2> kScaleModeKeys = {"auto", "manual"};

template <class T>
core::JsonResult<void> preferences_assign(core::JsonResult<T> read, T& out) {
  if (!read) return tl::unexpected(std::move(read.error()));
  out = *read;
  return {};
}

// Any number, to single precision; beyond its range an infinity, which the
// normalisation then turns into a usable value.
core::JsonResult<float> read_f32_unsaturated(const core::Json& v) {
  auto wide = core::read_json_f64(v);
  if (!wide) return tl::unexpected(std::move(wide.error()));
  if (std::fabs(*wide) > static_cast<double>(std::numeric_limits<float>::max())) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    return *wide > 0.0 ? kInf : -kInf;
  }
  return static_cast<float>(*wide);
}

}  // namespace

template <>
struct JsonStoreCodec<UserPreferences> {
  static void write(core::JsonWriter& w, const UserPreferences& p) {
    w.begin_object();
    w.member("ui_language", editor_state::ui_language_key(p.ui_language));
    w.member("inspector_properties_follow_ui_language", p.inspector_properties_follow_ui_language);
    w.member("vram_cache_limit_mb", p.vram_cache_limit_mb);
    w.member("preview_cache_limit_mb", p.preview_cache_limit_mb);
    w.member("disk_cache_limit_mb", p.disk_cache_limit_mb);
    w.member("preview_ram_cache_enabled", p.preview_ram_cache_enabled);
    w.member("preload_disk_cache_to_ram", p.preload_disk_cache_to_ram);
    w.member("snapping_enabled", p.snapping_enabled);
    w.member("bounding_boxes_visible", p.bounding_boxes_visible);
    w.member("reduced_motion", p.reduced_motion);
    w.member("ui_scale_mode", editor_state::ui_scale_mode_key(p.ui_scale_mode));
    w.member("ui_scale", p.ui_scale);
    w.member("timeline_row_density", p.timeline_row_density);
    w.end_object();
  }

  static core::JsonResult<UserPreferences> read(const core::Json& v) {
    UserPreferences p;
    auto read = core::read_json_record(
        v, "UserPreferences", kPreferencesFields, [&](std::size_t field, const core::Json& value) -> core::JsonResult<void> {
          switch (field) {
            case 0: {
              auto index = core::read_json_unit_enum(value, kLanguageKeys);
              if (!index) return tl::unexpected(std::move(index.error()));
              p.ui_language = static_cast<editor_state::UiLanguage>(*index);
              return {};
            }
            case 1: return preferences_assign(core::read_json_bool(value), p.inspector_properties_follow_ui_language);
            case 2: return preferences_assign(core::read_json_u32(value), p.vram_cache_limit_mb);
            case 3: return preferences_assign(core::read_json_u32(value), p.preview_cache_limit_mb);
            case 4: return preferences_assign(core::read_json_u32(value), p.disk_cache_limit_mb);
            case 5: return preferences_assign(core::read_json_bool(value), p.preview_ram_cache_enabled);
            case 6: return preferences_assign(core::read_json_bool(value), p.preload_disk_cache_to_ram);
            case 7: return preferences_assign(core::read_json_bool(value), p.snapping_enabled);
            case 8: return preferences_assign(core::read_json_bool(value), p.bounding_boxes_visible);
            case 9: return preferences_assign(core::read_json_bool(value), p.reduced_motion);
            case 10: {
              auto index = core::read_json_unit_enum(value, kScaleModeKeys);
              if (!index) return tl::unexpected(std::move(index.error()));
              p.ui_scale_mode = static_cast<editor_state::UiScaleMode>(*index);
              return {};
            }
            case 11: return preferences_assign(read_f32_unsaturated(value), p.ui_scale);
            default: return preferences_assign(read_f32_unsaturated(value), p.timeline_row_density);
          }
        });
    if (!read) return tl::unexpected(std::move(read.error()));
    return p;
  }
};

}  // namespace quorble::api::storage

namespace quorble::editor_state {

namespace storage = api::storage;

namespace {

storage::AtomicJsonStore<UserPreferences> preferences_store(const storage::AppPaths& paths) {
  return storage::settings_store<UserPreferences>(storage::SettingsFile::Preferences, paths);
}

}  // namespace

float clamp_ui_scale(float scale) {
  if (!std::isfinite(scale)) return 1.0f;
  return std::fmin(std::fmax(scale, UserPreferences::kMinUiScale), UserPreferences::kMaxUiScale);
}

float clamp_row_density(float density) {
  return std::fmin(std::fmax(density, UserPreferences::kMinRowDensity), UserPreferences::kMaxRowDensity);
}

void UserPreferences::normalize() {
  ui_scale = clamp_ui_scale(ui_scale);
  timeline_row_density = clamp_row_density(timeline_row_density);
}

UserPreferences load_preferences(const storage::AppPaths& paths) {
  auto loaded = preferences_store(paths).load_or_default();
  if (loaded.warning) {
    core::target_logger("quorble_ui::api::preferences")
        ->warn("Failed to load preferences: {}", loaded.warning->display_text());
  }
  UserPreferences preferences = loaded.value;
  preferences.normalize();
  return preferences;
}

tl::expected<void, api::diagnostics::AppError> save_preferences(const UserPreferences& preferences,
                                                                const storage::AppPaths& paths) {
  return preferences_store(paths).save(preferences);
}

void apply_preferences(EditorState& state, const storage::AppPaths& paths) {
  const UserPreferences p = load_preferences(paths);
  state.ui_language = p.ui_language;
  state.inspector_properties_follow_ui_language = p.inspector_properties_follow_ui_language;
  state.vram_cache_limit_mb = p.vram_cache_limit_mb;
  state.preview_cache_limit_mb = p.preview_cache_limit_mb;
  state.disk_cache_limit_mb = p.disk_cache_limit_mb;
  state.preview_ram_cache_enabled = p.preview_ram_cache_enabled;
  state.preload_disk_cache_to_ram = p.preload_disk_cache_to_ram;
  state.viewport.snapping_enabled = p.snapping_enabled;
  if (!p.snapping_enabled) state.viewport.snap_guides.clear();
  state.viewport.bounding_boxes_visible = p.bounding_boxes_visible;
  state.reduced_motion = p.reduced_motion;
  state.ui_scale_mode = p.ui_scale_mode;
  state.ui_scale = p.ui_scale;
  state.timeline.row_density = p.timeline_row_density;
}

tl::expected<void, api::diagnostics::AppError> persist_timeline_row_density(float density,
                                                                          const storage::AppPaths& paths) {
  const auto store = preferences_store(paths);
  // Not load_or_default: that would replace an unreadable file with the
  // defaults and so cost the user every other setting it holds.
  auto loaded = store.load();
  if (!loaded) return tl::unexpected(std::move(loaded.error()));
  UserPreferences preferences = *loaded ? std::move((*loaded)->value) : UserPreferences{};
  preferences.normalize();
  preferences.timeline_row_density = clamp_row_density(density);
  return store.save(preferences);
}

tl::expected<void, api::diagnostics::AppError> update_preferences(core::FunctionRef<void(UserPreferences&)> change,
                                                                  const storage::AppPaths& paths) {
  UserPreferences preferences = load_preferences(paths);
  change(preferences);
  return save_preferences(preferences, paths);
}

tl::expected<void, api::diagnostics::AppError> persist_snapping_enabled(bool enabled,
                                                                        const storage::AppPaths& paths) {
  return update_preferences([&](UserPreferences& p) { p.snapping_enabled = enabled; }, paths);
}

tl::expected<void, api::diagnostics::AppError> persist_bounding_boxes_visible(bool visible,
                                                                              const storage::AppPaths& paths) {
  return update_preferences([&](UserPreferences& p) { p.bounding_boxes_visible = visible; }, paths);
}

}  // namespace quorble::editor_state
