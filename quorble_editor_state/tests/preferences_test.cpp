#include "editor_state/preferences.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "editor_state/editor_state.h"
#include "test_support.h"

namespace quorble::editor_state {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

class PreferencesTest : public ::testing::Test {
 protected:
  ScratchFolder dir;
  api::storage::AppPaths paths = test::paths_in(dir);
  fs::path file = paths.config_dir / "preferences.json";

  void write_value(const std::string& value) {
    test::write_text(file, R"({"schema_version": 1, "value": )" + value + "}");
  }
  std::vector<std::string> quarantined() const {
    return test::entries_starting_with(paths.config_dir, "preferences.corrupt-");
  }
};

TEST_F(PreferencesTest, NoFileGivesTheDefaultsAndWritesNothing) {
  EXPECT_EQ(load_preferences(paths), UserPreferences{});
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(UserPreferences{}.ui_language, UiLanguage::Japanese);
  // The first change writes all thirteen keys, in order.
  ASSERT_TRUE(persist_snapping_enabled(false, paths));
  EXPECT_EQ(test::read_text(file),
            "{\n"
            "  \"schema_version\": 1,\n"
            "  \"value\": {\n"
            "    \"ui_language\": \"japanese\",\n"
            "    \"inspector_properties_follow_ui_language\": false,\n"
            "    \"vram_cache_limit_mb\": 4096,\n"
            "    \"preview_cache_limit_mb\": 16384,\n"
            "    \"disk_cache_limit_mb\": 32768,\n"
            "    \"preview_ram_cache_enabled\": true,\n"
            "    \"preload_disk_cache_to_ram\": true,\n"
            "    \"snapping_enabled\": false,\n"
            "    \"bounding_boxes_visible\": true,\n"
            "    \"reduced_motion\": false,\n"
            "    \"ui_scale_mode\": \"auto\",\n"
            "    \"ui_scale\": 1.0,\n"
            "    \"timeline_row_density\": 1.0\n"
            "  }\n"
            "}");
}

TEST_F(PreferencesTest, ValuesThatReadAndHowTheyAreNormalised) {
  struct Case {
    std::string value;
    UserPreferences expected;
  };
  const auto with = [](auto change) {
    UserPreferences p;
    change(p);
    return p;
  };
  const Case cases[] = {
      {"{}", {}},
      {R"({"ui_language": "english"})", with([](UserPreferences& p) { p.ui_language = UiLanguage::English; })},
      {R"({"ui_scale_mode": {"manual": null}, "unknown": [1]})",
       with([](UserPreferences& p) { p.ui_scale_mode = UiScaleMode::Manual; })},
      {R"({"ui_scale": 5})", with([](UserPreferences& p) { p.ui_scale = 2.0f; })},
      {R"({"ui_scale": 0.5})", with([](UserPreferences& p) { p.ui_scale = 0.85f; })},
      {R"({"ui_scale": 1e39})", {}},
      {R"({"ui_scale": 1.25})", with([](UserPreferences& p) { p.ui_scale = 1.25f; })},
      {R"({"timeline_row_density": 0.1})", with([](UserPreferences& p) { p.timeline_row_density = 0.5f; })},
      {R"({"timeline_row_density": 1e39})", with([](UserPreferences& p) { p.timeline_row_density = 1.5f; })},
      {R"(["english", true])", with([](UserPreferences& p) {
         p.ui_language = UiLanguage::English;
         p.inspector_properties_follow_ui_language = true;
       })},
      {R"({"vram_cache_limit_mb": 4294967295})", with([](UserPreferences& p) { p.vram_cache_limit_mb = 4294967295u; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    write_value(c.value);
    test::LogCapture log("quorble_ui::api::preferences");
    EXPECT_EQ(load_preferences(paths), c.expected);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(quarantined().empty());
  }
}

TEST_F(PreferencesTest, AWrongValueQuarantinesTheWholeFile) {
  const char* values[] = {
      R"({"vram_cache_limit_mb": 4096.0, "ui_language": "english"})",
      R"({"vram_cache_limit_mb": -1})",
      R"({"snapping_enabled": 1})",
      R"({"ui_language": "English"})",
      R"({"ui_scale_mode": {"auto": 1}})",
      R"([null, null, null, null, null, null, null, null, null, null, null, null, null, null])",
  };
  for (const char* value : values) {
    SCOPED_TRACE(value);
    ScratchFolder local;
    paths = test::paths_in(local);
    file = paths.config_dir / "preferences.json";
    write_value(value);
    test::LogCapture log("quorble_ui::api::preferences");
    EXPECT_EQ(load_preferences(paths), UserPreferences{});
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].starts_with("warning|Failed to load preferences: settings.schema")) << log.lines()[0];
    ASSERT_EQ(quarantined().size(), 1u);
    EXPECT_EQ(test::read_text(paths.config_dir / quarantined()[0]),
              std::string(R"({"schema_version": 1, "value": )") + value + "}");
    EXPECT_EQ(load_preferences(paths), UserPreferences{});
    EXPECT_EQ(quarantined().size(), 1u);
  }
}

TEST_F(PreferencesTest, AnEnvelopeWithoutValueIsABareRecord) {
  test::write_text(file, R"({"schema_version": 1})");
  test::LogCapture log("quorble_ui::api::preferences");
  EXPECT_EQ(load_preferences(paths), UserPreferences{});
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(test::read_text(file), R"({"schema_version": 1})");
}

TEST_F(PreferencesTest, ALegacyFileIsTakenOverAndABrokenOneGivesDefaults) {
  test::write_text(dir / ".quorble" / "preferences.json", R"({"reduced_motion": true})");
  test::write_text(dir / ".pelkrin_engine" / "preferences.json", R"({"ui_language": "english"})");
  EXPECT_TRUE(load_preferences(paths).reduced_motion);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(fs::exists(dir / ".quorble" / "preferences.json"));

  ScratchFolder other;
  const auto other_paths = test::paths_in(other);
  test::write_text(other / ".quorble" / "preferences.json", "{");
  test::write_text(other / ".pelkrin_engine" / "preferences.json", R"({"ui_language": "english"})");
  test::LogCapture log("quorble_ui::api::preferences");
  EXPECT_EQ(load_preferences(other_paths), UserPreferences{});
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(load_preferences(other_paths), UserPreferences{});
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(PreferencesTest, AWriterKeepsTheOtherKeysAsTheFileHeldThem) {
  write_value(R"({"ui_language": "english", "disk_cache_limit_mb": 7, "ui_scale": 1.5, "stale": 1})");
  ASSERT_TRUE(persist_bounding_boxes_visible(false, paths));
  ASSERT_TRUE(persist_snapping_enabled(false, paths));
  ASSERT_TRUE(persist_snapping_enabled(true, paths));
  const auto value = nlohmann::json::parse(test::read_text(file))["value"];
  EXPECT_EQ(value["ui_language"], "english");
  EXPECT_EQ(value["disk_cache_limit_mb"], 7);
  EXPECT_EQ(value["ui_scale"], 1.5);
  EXPECT_EQ(value["snapping_enabled"], true);
  EXPECT_EQ(value["bounding_boxes_visible"], false);
  EXPECT_FALSE(value.contains("stale"));
  EXPECT_EQ(value.size(), 13u);
}

TEST_F(PreferencesTest, TheRowDensityKeepsTheOtherSettingsAndNeverReplacesAnUnreadableFile) {
  // A missing file: the defaults with the density.
  ASSERT_TRUE(persist_timeline_row_density(0.75f, paths));
  EXPECT_FLOAT_EQ(load_preferences(paths).timeline_row_density, 0.75f);
  // A readable file keeps its other values; the density is clamped.
  write_value(R"({"ui_language": "english", "ui_scale": 1.5})");
  ASSERT_TRUE(persist_timeline_row_density(9.0f, paths));
  const auto value = nlohmann::json::parse(test::read_text(file))["value"];
  EXPECT_EQ(value["ui_language"], "english");
  EXPECT_EQ(value["ui_scale"], 1.5);
  EXPECT_EQ(value["timeline_row_density"], 1.5);
  // An unreadable file is reported and left exactly as it was.
  const std::string broken = R"({"schema_version": 1, "value": {"ui_language": )";
  test::write_text(file, broken);
  EXPECT_FALSE(persist_timeline_row_density(0.5f, paths));
  EXPECT_EQ(test::read_text(file), broken);
  EXPECT_TRUE(quarantined().empty());
}

TEST_F(PreferencesTest, ApplyingCopiesEveryPreferenceIntoTheState) {
  write_value(R"({"ui_language": "english", "inspector_properties_follow_ui_language": true, "vram_cache_limit_mb": 1, "preview_cache_limit_mb": 2, "disk_cache_limit_mb": 3, "preview_ram_cache_enabled": false, "preload_disk_cache_to_ram": false, "snapping_enabled": false, "bounding_boxes_visible": false, "reduced_motion": true, "ui_scale_mode": "manual", "ui_scale": 1.75, "timeline_row_density": 0.75})");
  EditorState state;
  state.viewport.snap_guides.push_back({editor_state::SnapGuideKind::Vertical, {3.0f, 0.0f, 0.0f, 0.0f, 0.0f}});
  apply_preferences(state, paths);
  EXPECT_EQ(state.ui_language, UiLanguage::English);
  EXPECT_TRUE(state.inspector_properties_follow_ui_language);
  EXPECT_EQ(state.vram_cache_limit_mb, 1u);
  EXPECT_EQ(state.preview_cache_limit_mb, 2u);
  EXPECT_EQ(state.disk_cache_limit_mb, 3u);
  EXPECT_FALSE(state.preview_ram_cache_enabled);
  EXPECT_FALSE(state.preload_disk_cache_to_ram);
  EXPECT_FALSE(state.viewport.snapping_enabled);
  EXPECT_TRUE(state.viewport.snap_guides.empty());
  EXPECT_FALSE(state.viewport.bounding_boxes_visible);
  EXPECT_TRUE(state.reduced_motion);
  EXPECT_EQ(state.ui_scale_mode, UiScaleMode::Manual);
  EXPECT_EQ(state.ui_scale, 1.75f);
  EXPECT_EQ(state.timeline.row_density, 0.75f);
}

}  // namespace
}  // namespace quorble::editor_state
