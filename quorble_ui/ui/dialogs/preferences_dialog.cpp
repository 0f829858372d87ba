#include "ui/dialogs/preferences_dialog.h"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "api/diagnostics/app_error.h"
#include "editor_state/editor_state.h"
#include "editor_state/preferences.h"
#include "render/prepare/render_cache.h"
#include "ui/components/form.h"
#include "ui/components/kit_theme.h"
#include "ui/components/rail.h"
#include "ui/components/slider.h"
#include "ui/components/switch.h"
#include "ui/dialogs/preferences_scale.h"
#include "ui/i18n/lookup.h"
#include "ui/notifications.h"
#include "ui/system/repaint.h"
#include "ui/theme/apply.h"
#include "ui/theme/tokens.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::dialogs {

namespace {

constexpr double kPrefsMegabyte = 1048576.0;
constexpr std::array<std::uint32_t, 4> kPrefsResolutions = {100, 75, 50, 25};

double prefs_mb(std::uint64_t bytes) { return double(bytes) / kPrefsMegabyte; }

void prefs_separator(float before, float after) {
  toolkit::add_space(before);
  ImGui::Separator();
  toolkit::add_space(after);
}

void prefs_text(const components::KitTheme& k, std::string_view text) {
  toolkit::label(text, k.font_size_body, k.color.text_primary, toolkit::next_auto_id());
}

// A usage bar: the track over the full width, the used part from the left.
void prefs_usage_bar(double fraction, theme::Color32 track, theme::Color32 ok, theme::Color32 critical) {
  const toolkit::Rect bar = toolkit::allocate_space(toolkit::available_width(), 12.0f);
  toolkit::paint_rect_filled(bar, toolkit::Corners::all(2.0f), track);
  const double filled = std::clamp(fraction, 0.0, 1.0);
  if (filled <= 0.0) return;
  toolkit::Rect part = bar;
  part.max_x = bar.min_x + static_cast<float>((bar.max_x - bar.min_x) * filled);
  toolkit::paint_rect_filled(part, toolkit::Corners::all(2.0f), cache_usage_critical(fraction) ? critical : ok);
}

void prefs_usage(const components::KitTheme& k, std::string_view caption, std::uint64_t used, std::uint64_t limit,
                 theme::Color32 track, theme::Color32 ok, theme::Color32 critical) {
  prefs_text(k, caption);
  prefs_text(k, cache_usage_text(used, limit));
  prefs_usage_bar(cache_usage_fraction(used, limit), track, ok, critical);
}

void prefs_cache_statistics(toolkit::Context& ui, const editor_state::EditorState& state,
                            const components::KitTheme& k) {
  const auto language = state.ui_language;
  if (!state.render_cache_stats) {
    prefs_text(k, i18n::tr(language, "preferences.cache_stats_unavailable"));
    return;
  }
  const editor_state::CacheStatsSnapshot& s = *state.render_cache_stats;
  components::section_label(ui, i18n::tr(language, "preferences.cache_statistics"));
  toolkit::add_space(4.0f);
  const auto entries = [&](std::uint64_t n) { return cache_entries_text(state, n); };
  const std::array<std::pair<std::string_view, std::string>, 7> rows = {{
      {i18n::tr(language, "cache.content_textures"),
       fmt::format("{} ({:.1f} MB)", entries(s.content_textures), prefs_mb(s.content_bytes))},
      {i18n::tr(language, "cache.processed_textures"),
       fmt::format("{} ({:.1f} MB)", entries(s.processed_textures), prefs_mb(s.processed_bytes))},
      {i18n::tr(language, "cache.bind_groups"), entries(s.bind_groups)},
      {i18n::tr(language, "cache.geometry"), entries(s.geometry)},
      {i18n::tr(language, "cache.images"), entries(s.images)},
      {i18n::tr(language, "preferences.disk_cache_limit"),
       fmt::format("{:.1f} / {:.0f} MB ({})", prefs_mb(s.disk_bytes), prefs_mb(s.disk_limit), entries(s.disk_entries))},
      {i18n::tr(language, "cache.preview_cache_hit"), cache_hit_text(s.preview_hits, s.preview_misses)},
  }};
  // Two columns of label and value, 20 points apart, rows 4 apart.
  const float column = std::max((toolkit::available_width() - 20.0f) / 2.0f, 1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 4.0f));
  toolkit::push_scope(toolkit::salt_id(toolkit::current_scope_id(), "preferences-cache-stats-grid"));
  for (const auto& [label, value] : rows) {
    toolkit::begin_row(toolkit::next_auto_id(), k.control_height, 20.0f);
    toolkit::label_exact(label, column, k.control_height, k.font_size_body, k.color.text_secondary,
                         toolkit::next_auto_id());
    toolkit::label_exact(value, column, k.control_height, k.font_size_body, k.color.text_primary,
                         toolkit::next_auto_id());
    toolkit::end_row();
  }
  toolkit::pop_scope();
  ImGui::PopStyleVar();

  const theme::AppTheme t = theme::theme(ui);
  toolkit::add_space(8.0f);
  prefs_usage(k, i18n::tr(language, "preferences.layer_cache_usage"), s.content_bytes + s.processed_bytes,
              s.layer_cache_budget, t.cache_bar.track_bg, t.cache_bar.layer_ok, t.cache_bar.layer_critical);
  toolkit::add_space(8.0f);
  prefs_usage(k, i18n::tr(language, "preferences.preview_cache_usage"), s.preview_gpu_bytes + s.preview_ram_bytes,
              s.preview_cache_budget, t.cache_bar.track_bg, t.cache_bar.preview_ok, t.cache_bar.preview_critical);
}

}  // namespace

void save_preference_fields(editor_state::EditorState& state,
                            core::FunctionRef<void(editor_state::UserPreferences&)> change,
                            const api::storage::AppPaths& paths) {
  editor_state::UserPreferences stored = editor_state::load_preferences(paths);
  change(stored);
  auto saved = editor_state::save_preferences(stored, paths);
  std::optional<std::string> error;
  if (!saved) error = std::string(saved.error().code.value);
  notify_preferences_save_result(state, std::move(error));
}

editor_state::CacheStatsSnapshot cache_stats_snapshot(const render::RenderCacheStats& s) {
  editor_state::CacheStatsSnapshot out;
  out.content_textures = s.content_textures;
  out.processed_textures = s.processed_textures;
  // The render cache keeps no bind groups of its own: they live with the
  // textures they bind.
  out.bind_groups = 0;
  out.geometry = s.geometry_entries;
  out.images = s.image_textures;
  out.content_bytes = s.content_bytes;
  out.processed_bytes = s.processed_bytes;
  out.layer_cache_budget = s.texture_cache_limit;
  out.preview_gpu_bytes = s.preview_gpu_bytes;
  out.preview_ram_bytes = s.preview_ram_used;
  out.preview_cache_budget = s.preview_ram_budget;
  out.disk_entries = s.preview_disk_indexed_frames;
  out.disk_bytes = s.preview_disk_used;
  out.disk_limit = s.preview_disk_budget;
  out.preview_hits = s.preview_total_hits;
  out.preview_misses = s.preview_misses;
  return out;
}

std::string cache_entries_text(const editor_state::EditorState& state, std::uint64_t count) {
  const std::string n = std::to_string(count);
  return i18n::tf(state.ui_language, "cache.entry_count", {{"count", n}});
}

double cache_usage_fraction(std::uint64_t used, std::uint64_t limit) {
  return limit > 0 ? double(used) / double(limit) : 0.0;
}

bool cache_usage_critical(double fraction) { return fraction > 0.9; }

std::string cache_usage_text(std::uint64_t used, std::uint64_t limit) {
  return fmt::format("{:.1f} / {:.0f} MB ({:.1f}%)", prefs_mb(used), prefs_mb(limit),
                     cache_usage_fraction(used, limit) * 100.0);
}

std::string cache_hit_text(std::uint64_t hits, std::uint64_t misses) {
  const std::uint64_t lookups = hits + misses;
  const double rate = lookups > 0 ? double(hits) / double(lookups) * 100.0 : 0.0;
  return fmt::format("{} / {} ({:.1f}%)", hits, lookups, rate);
}

std::size_t preview_resolution_station(std::uint32_t percent) {
  for (std::size_t i = 1; i < kPrefsResolutions.size(); ++i) {
    if (kPrefsResolutions[i] == percent) return i;
  }
  return 0;
}

void preferences_body(toolkit::Context& ui, editor_state::EditorState& state, const api::storage::AppPaths& paths) {
  const components::KitTheme k = components::kit_theme(ui);
  const editor_state::UiLanguage language = state.ui_language;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f * k.scale(), 6.0f * k.scale()));
  bool cache_settings_changed = false;

  components::section_label(ui, i18n::tr(language, "preferences.interface"));
  toolkit::add_space(4.0f);

  // Row 1: display language.
  components::field_row(ui, i18n::tr(language, "preferences.language"), true, [&] {
    const std::array<components::RailStation, 2> stations = {
        components::RailStation{i18n::tr(language, "language.japanese")},
        components::RailStation{i18n::tr(language, "language.english")}};
    const std::size_t current = language == editor_state::UiLanguage::English ? 1 : 0;
    const auto r = components::rail_selector_labeled(ui, "ui_language", components::RailSelection::selected(current),
                                                     stations, i18n::tr(language, "preferences.language"));
    if (r.new_index && *r.new_index < 2 && *r.new_index != current) {
      const auto picked = *r.new_index == 1 ? editor_state::UiLanguage::English : editor_state::UiLanguage::Japanese;
      state.ui_language = picked;
      save_preference_fields(state, [&](editor_state::UserPreferences& p) { p.ui_language = picked; }, paths);
    }
  });

  // Row 2: localized property names.
  const std::string_view names_label = i18n::tr(language, "preferences.inspector_property_language");
  components::field_row(ui, names_label, true, [&] {
    const auto r = components::switch_sized_labeled(
        ui, "preferences-inspector-property-language",
        components::switch_state(state.inspector_properties_follow_ui_language), false, names_label);
    if (r.new_value) {
      const bool v = *r.new_value;
      state.inspector_properties_follow_ui_language = v;
      save_preference_fields(
          state, [&](editor_state::UserPreferences& p) { p.inspector_properties_follow_ui_language = v; }, paths);
      system::request_repaint(ui);
    }
  });

  // Row 3: UI scale.
  components::field_row(ui, i18n::tr(language, "preferences.ui_scale"), true,
                        [&] { ui_scale_combo(ui, state, paths); });

  // Row 4: reduce motion.
  const std::string_view motion_label = i18n::tr(language, "preferences.reduced_motion");
  components::field_row(ui, motion_label, true, [&] {
    const auto r = components::switch_sized_labeled(ui, "preferences-reduced-motion",
                                                    components::switch_state(state.reduced_motion), false,
                                                    motion_label);
    if (r.new_value) {
      const bool v = *r.new_value;
      state.reduced_motion = v;
      save_preference_fields(state, [&](editor_state::UserPreferences& p) { p.reduced_motion = v; }, paths);
    }
  });

  prefs_separator(6.0f, 6.0f);
  components::section_label(ui, i18n::tr(language, "preferences.vram_cache"));
  toolkit::add_space(4.0f);

  // Rows 5-7: cache limits in megabytes.
  struct LimitRow {
    std::string_view label;
    std::uint32_t* value;
    std::uint32_t min;
    std::uint32_t max;
  };
  const std::array<LimitRow, 3> limits = {{
      {i18n::tr(language, "preferences.layer_cache_limit"), &state.vram_cache_limit_mb, 128, 16384},
      {i18n::tr(language, "preferences.preview_cache_limit"), &state.preview_cache_limit_mb, 128, 16384},
      {i18n::tr(language, "preferences.disk_cache_limit"), &state.disk_cache_limit_mb, 1024, 262144},
  }};
  for (const LimitRow& row : limits) {
    components::field_row(ui, row.label, true, [&] {
      std::uint32_t v = *row.value;
      const auto r = components::slider_with_value(ui, v, row.min, row.max);
      if (r.changed && v != *row.value) {
        *row.value = std::clamp(v, row.min, row.max);
        cache_settings_changed = true;
      }
    });
  }

  // Rows 8 and 9: the RAM cache and its preloading.
  const std::string_view ram_label = i18n::tr(language, "preferences.preview_ram_cache_enabled");
  components::field_row(ui, ram_label, true, [&] {
    const auto r = components::switch_sized_labeled(ui, "preferences-preview-ram-cache",
                                                    components::switch_state(state.preview_ram_cache_enabled), false,
                                                    ram_label);
    if (r.new_value) {
      state.preview_ram_cache_enabled = *r.new_value;
      cache_settings_changed = true;
    }
  });
  const std::string_view preload_label = i18n::tr(language, "preferences.preload_disk_cache_to_ram");
  const bool preload_enabled = state.preview_ram_cache_enabled;
  ImGui::BeginDisabled(!preload_enabled);
  components::field_row(ui, preload_label, true, [&] {
    const auto r = components::switch_sized_labeled(ui, "preferences-preload-disk-cache",
                                                    components::switch_state(state.preload_disk_cache_to_ram), false,
                                                    preload_label);
    if (r.new_value && preload_enabled) {
      state.preload_disk_cache_to_ram = *r.new_value;
      cache_settings_changed = true;
    }
  });
  ImGui::EndDisabled();

  if (cache_settings_changed) {
    const editor_state::EditorState& s = state;
    save_preference_fields(
        state,
        [&](editor_state::UserPreferences& p) {
          p.vram_cache_limit_mb = s.vram_cache_limit_mb;
          p.preview_cache_limit_mb = s.preview_cache_limit_mb;
          p.disk_cache_limit_mb = s.disk_cache_limit_mb;
          p.preview_ram_cache_enabled = s.preview_ram_cache_enabled;
          p.preload_disk_cache_to_ram = s.preload_disk_cache_to_ram;
        },
        paths);
  }

  // Row 10: preview resolution, for this session only.
  components::field_row(ui, i18n::tr(language, "preferences.preview_resolution"), true, [&] {
    static constexpr std::array<components::RailStation, 4> kStations = {
        components::RailStation{"100%"}, components::RailStation{"75%"}, components::RailStation{"50%"},
        components::RailStation{"25%"}};
    const auto r = components::rail_selector_labeled(
        ui, "preview-resolution-scale",
        components::RailSelection::selected(preview_resolution_station(state.preview_resolution_percent)), kStations,
        i18n::tr(language, "preferences.preview_resolution"));
    if (r.new_index && *r.new_index < kPrefsResolutions.size()) {
      const std::uint32_t picked = std::clamp<std::uint32_t>(kPrefsResolutions[*r.new_index], 25, 100);
      if (picked != state.preview_resolution_percent) {
        state.preview_resolution_percent = picked;
        state.frame.content_changed = true;
      }
    }
  });

  prefs_separator(8.0f, 4.0f);
  prefs_cache_statistics(ui, state, k);
  ImGui::PopStyleVar();
}

}  // namespace quorble::ui::dialogs
