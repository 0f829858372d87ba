#include "ui/dialogs/preferences_dialog.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor_state/editor_state.h"
#include "editor_state/preferences.h"
#include "kit_harness.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::dialogs {
namespace {

namespace fs = std::filesystem;
using toolkit::WidgetRecord;
using toolkit::WidgetRole;

class PreferencesDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("quorble_prefs_dialog_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    for (fs::path* p : {&paths.config_dir, &paths.data_dir, &paths.cache_dir, &paths.backups_dir, &paths.logs_dir,
                        &paths.temp_dir}) {
      *p = dir / "x";
    }
    paths.config_dir = dir / "config";
    fs::create_directories(paths.config_dir);
    state.ui_language = editor_state::UiLanguage::English;
  }
  void TearDown() override { fs::remove_all(dir); }

  bool saved_file_exists() const {
    for (const auto& e : fs::directory_iterator(paths.config_dir)) {
      if (e.is_regular_file()) return true;
    }
    return false;
  }
  std::vector<WidgetRecord> of_role(WidgetRole role) {
    std::vector<WidgetRecord> out;
    for (const auto& i : toolkit::widget_infos(h.ui())) {
      if (i.role == role) out.push_back(i);
    }
    return out;
  }
  std::optional<WidgetRecord> find(WidgetRole role, std::string_view label) {
    for (const auto& i : toolkit::widget_infos(h.ui())) {
      if (i.role == role && i.label == label) return i;
    }
    return std::nullopt;
  }
  std::optional<WidgetRecord> find_containing(WidgetRole role, std::string_view part) {
    for (const auto& i : toolkit::widget_infos(h.ui())) {
      if (i.role == role && i.label.find(part) != std::string::npos) return i;
    }
    return std::nullopt;
  }
  static float cx(const WidgetRecord& r) { return (r.bounds.min_x + r.bounds.max_x) * 0.5f; }
  static float cy(const WidgetRecord& r) { return (r.bounds.min_y + r.bounds.max_y) * 0.5f; }
  // A point in the n-th of `count` stations of a rail.
  static float station_x(const WidgetRecord& r, int n, int count) {
    return r.bounds.min_x + (r.bounds.max_x - r.bounds.min_x) * (float(n) + 0.5f) / float(count);
  }

  void type_into(const WidgetRecord& field, const std::string& text) {
    h.click(cx(field), cy(field), build);
    h.text(text);
    h.step(build);
    h.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    h.step(build);
    h.key(SDLK_RETURN, SDL_SCANCODE_RETURN, false);
    h.step(build);
  }

  fs::path dir;
  api::storage::AppPaths paths;
  editor_state::EditorState state;
  testing::KitHarness h{520.0f, 1000.0f};
  std::function<void()> build = [this] { preferences_body(h.ui(), state, paths); };
};

TEST_F(PreferencesDialog, PickingTheLanguageInUseSavesNothingAndAnotherSavesIt) {
  h.step(build);
  auto rail = find_containing(WidgetRole::RadioGroup, "Display Language");
  ASSERT_TRUE(rail.has_value());
  h.click(station_x(*rail, 1, 2), cy(*rail), build);
  EXPECT_FALSE(saved_file_exists()) << "English was already in use";
  h.click(station_x(*rail, 0, 2), cy(*rail), build);
  EXPECT_EQ(state.ui_language, editor_state::UiLanguage::Japanese);
  EXPECT_EQ(editor_state::load_preferences(paths).ui_language, editor_state::UiLanguage::Japanese);
  // The dialog itself speaks the new language from the next frame.
  h.step(build);
  EXPECT_FALSE(find_containing(WidgetRole::RadioGroup, "Display Language").has_value());
}

TEST_F(PreferencesDialog, LimitsAreClampedAndSavedTogetherKeepingOtherSettings) {
  // Something another part of the editor saved meanwhile.
  auto stored = editor_state::load_preferences(paths);
  stored.timeline_row_density = 1.25f;
  ASSERT_TRUE(editor_state::save_preferences(stored, paths));
  h.step(build);
  const auto disk = find(WidgetRole::DragValue, "32768 MB");
  ASSERT_TRUE(disk.has_value());
  type_into(*disk, "100");
  EXPECT_EQ(state.disk_cache_limit_mb, 1024u);
  const auto layer = find(WidgetRole::DragValue, "4096 MB");
  ASSERT_TRUE(layer.has_value());
  type_into(*layer, "99999");
  EXPECT_EQ(state.vram_cache_limit_mb, 16384u);
  const auto saved = editor_state::load_preferences(paths);
  EXPECT_EQ(saved.disk_cache_limit_mb, 1024u);
  EXPECT_EQ(saved.vram_cache_limit_mb, 16384u);
  EXPECT_FLOAT_EQ(saved.timeline_row_density, 1.25f);
}

TEST_F(PreferencesDialog, TurningTheRamCacheOffFadesPreloadAtOnceAndKeepsItsValue) {
  h.step(build);
  const auto ram = find(WidgetRole::CheckBox, "RAM Cache");
  ASSERT_TRUE(ram.has_value());
  h.move(cx(*ram), cy(*ram));
  h.step(build);
  h.button(cx(*ram), cy(*ram), true);
  h.step(build);
  h.button(cx(*ram), cy(*ram), false);
  h.step(build);
  EXPECT_FALSE(state.preview_ram_cache_enabled);
  const auto preload = find(WidgetRole::CheckBox, "Preload Disk Cache to RAM");
  ASSERT_TRUE(preload.has_value());
  EXPECT_FALSE(preload->enabled);
  EXPECT_TRUE(state.preload_disk_cache_to_ram);
  const auto saved = editor_state::load_preferences(paths);
  EXPECT_FALSE(saved.preview_ram_cache_enabled);
  EXPECT_TRUE(saved.preload_disk_cache_to_ram);
}

TEST_F(PreferencesDialog, PreviewResolutionAppliesForTheSessionOnly) {
  h.step(build);
  const auto rail = find_containing(WidgetRole::RadioGroup, "Preview Resolution");
  ASSERT_TRUE(rail.has_value());
  h.click(station_x(*rail, 0, 4), cy(*rail), build);
  EXPECT_FALSE(state.frame.content_changed) << "100% was already selected";
  h.click(station_x(*rail, 2, 4), cy(*rail), build);
  EXPECT_EQ(state.preview_resolution_percent, 50u);
  EXPECT_TRUE(state.frame.content_changed);
  EXPECT_FALSE(saved_file_exists());
  EXPECT_EQ(preview_resolution_station(60), 0u);
  EXPECT_EQ(preview_resolution_station(25), 3u);
}

TEST_F(PreferencesDialog, StatisticsWaitForTheFirstSnapshot) {
  h.step(build);
  EXPECT_TRUE(find(WidgetRole::Label, "Cache statistics not yet available.").has_value());
  state.render_cache_stats = editor_state::CacheStatsSnapshot{.content_textures = 1, .content_bytes = 3 * 1048576};
  h.step(build);
  EXPECT_FALSE(find(WidgetRole::Label, "Cache statistics not yet available.").has_value());
  EXPECT_TRUE(find(WidgetRole::Label, "1 entry (3.0 MB)").has_value());
  EXPECT_TRUE(find(WidgetRole::Label, "0 / 0 (0.0%)").has_value());
}

TEST_F(PreferencesDialog, AFailedSaveWarnsAndTheChangeStillApplies) {
  fs::remove_all(paths.config_dir);
  std::ofstream(paths.config_dir) << "not a folder";
  h.step(build);
  const auto motion = find(WidgetRole::CheckBox, "Reduce Motion");
  ASSERT_TRUE(motion.has_value());
  h.click(cx(*motion), cy(*motion), build);
  EXPECT_TRUE(state.reduced_motion);
  ASSERT_EQ(state.toasts.size(), 1u);
  EXPECT_EQ(state.toasts[0].message,
            "Could not save preferences. Changes apply for this session but may be lost after restarting.");
}

TEST(PreferencesFigures, UsageHitsAndEntries) {
  editor_state::EditorState state;
  state.ui_language = editor_state::UiLanguage::English;
  EXPECT_EQ(cache_entries_text(state, 0), "0 entries");
  EXPECT_EQ(cache_entries_text(state, 1), "1 entry");
  EXPECT_EQ(cache_hit_text(0, 0), "0 / 0 (0.0%)");
  EXPECT_EQ(cache_hit_text(3, 1), "3 / 4 (75.0%)");
  EXPECT_FALSE(cache_usage_critical(0.9));
  EXPECT_TRUE(cache_usage_critical(0.95));
  EXPECT_EQ(cache_usage_fraction(5, 0), 0.0);
  // Above the limit: the text shows the real share.
  EXPECT_EQ(cache_usage_text(3 * 1048576, 2 * 1048576), "3.0 / 2 MB (150.0%)");
}

}  // namespace
}  // namespace quorble::ui::dialogs
