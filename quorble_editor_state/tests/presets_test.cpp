#include "editor_state/presets.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace quorble::editor_state {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

core::Keyframe key(double time, float value) {
  core::Keyframe k;
  k.time = time;
  k.value = value;
  return k;
}

std::vector<std::string> names_in_file(const fs::path& file) {
  const auto json = nlohmann::json::parse(test::read_text(file));
  std::vector<std::string> out;
  for (const auto& p : json["value"]["presets"]) out.push_back(p["name"]);
  return out;
}

EffectStackPreset effect_preset(std::string name) {
  return {std::move(name), {*core::Effect::create_default("blur")}};
}

MotionPreset motion_preset(std::string name) { return {std::move(name), {{"opacity", {key(0.0, 1.0f)}}}}; }

// Both files behave alike; each case runs on both.
struct PresetFile {
  const char* file_name;
  const char* log_target;
  const char* subject;
  std::size_t (*load)(const api::storage::AppPaths&);
  bool (*save_named)(const std::vector<std::string>&, const api::storage::AppPaths&);
  std::vector<std::string> (*loaded_names)(const api::storage::AppPaths&);
};

const PresetFile kFiles[] = {
    {"effect_presets.json", "quorble_ui::api::effect_presets", "effect presets",
     [](const api::storage::AppPaths& p) { return load_effect_presets(p).size(); },
     [](const std::vector<std::string>& names, const api::storage::AppPaths& p) {
       std::vector<EffectStackPreset> list;
       for (const auto& n : names) list.push_back(effect_preset(n));
       return save_effect_presets(list, p).has_value();
     },
     [](const api::storage::AppPaths& p) {
       std::vector<std::string> out;
       for (const auto& preset : load_effect_presets(p)) out.push_back(preset.name);
       return out;
     }},
    {"motion_presets.json", "quorble_ui::api::motion_presets", "motion presets",
     [](const api::storage::AppPaths& p) { return load_motion_presets(p).size(); },
     [](const std::vector<std::string>& names, const api::storage::AppPaths& p) {
       std::vector<MotionPreset> list;
       for (const auto& n : names) list.push_back(motion_preset(n));
       return save_motion_presets(list, p).has_value();
     },
     [](const api::storage::AppPaths& p) {
       std::vector<std::string> out;
       for (const auto& preset : load_motion_presets(p)) out.push_back(preset.name);
       return out;
     }},
};

TEST(PresetOrderTest, FullLowerCaseComparedAsBytesAndStable) {
  EXPECT_EQ(preset_sort_key("\xC3\x89t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");  // Été -> été
  EXPECT_EQ(preset_sort_key("\xC4\xB0"), "i\xCC\x87");                    // İ -> i + combining dot
  std::vector<MotionPreset> presets = {motion_preset("beta"), motion_preset("Alpha"), motion_preset("alpha"),
                                       motion_preset("\xC3\x89t\xC3\xA9"), motion_preset("zeta")};
  sort_motion_presets(presets);
  std::vector<std::string> names;
  for (const auto& p : presets) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "beta", "zeta", "\xC3\x89t\xC3\xA9"}));
}

TEST(PresetFileTest, SavingWritesASortedCopyInPresetOrder) {
  for (const PresetFile& f : kFiles) {
    SCOPED_TRACE(f.file_name);
    ScratchFolder dir;
    const auto paths = test::paths_in(dir);
    ASSERT_TRUE(f.save_named({"beta", "Alpha", "alpha"}, paths));
    EXPECT_EQ(names_in_file(paths.config_dir / f.file_name), (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    EXPECT_EQ(f.loaded_names(paths), (std::vector<std::string>{"Alpha", "alpha", "beta"}));
    ASSERT_TRUE(f.save_named({}, paths));
    EXPECT_EQ(nlohmann::json::parse(test::read_text(paths.config_dir / f.file_name))["value"],
              nlohmann::json::parse(R"({"presets": []})"));
  }
}

TEST(PresetFileTest, SavingLeavesTheCallersListAlone) {
  ScratchFolder dir;
  const auto paths = test::paths_in(dir);
  const std::vector<EffectStackPreset> list = {effect_preset("b"), effect_preset("a")};
  const auto before = list;
  ASSERT_TRUE(save_effect_presets(list, paths));
  EXPECT_EQ(list, before);
  const auto loaded = load_effect_presets(paths);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0], before[1]);
}

TEST(PresetFileTest, MissingFilesGiveAnEmptyListAndNoFile) {
  for (const PresetFile& f : kFiles) {
    ScratchFolder dir;
    const auto paths = test::paths_in(dir);
    test::LogCapture log(f.log_target);
    EXPECT_EQ(f.load(paths), 0u);
    EXPECT_FALSE(fs::exists(paths.config_dir / f.file_name));
    EXPECT_TRUE(log.lines().empty());
  }
}

TEST(PresetFileTest, LegacyFilesAreTakenOverFromTheFirstFolderOnly) {
  for (const PresetFile& f : kFiles) {
    SCOPED_TRACE(f.file_name);
    ScratchFolder dir;
    const auto paths = test::paths_in(dir);
    const std::string legacy = R"({"schema_version": 1, "value": {"presets": [{"name": "z", "TRACKS": []}, {"name": "a", "TRACKS": []}]}})";
    std::string text = legacy;
    const std::string field = std::string(f.file_name).starts_with("effect") ? "effects" : "tracks";
    for (std::size_t at; (at = text.find("TRACKS")) != std::string::npos;) text.replace(at, 6, field);
    test::write_text(dir / ".quorble" / f.file_name, text);
    test::write_text(dir / ".pelkrin_engine" / f.file_name, "{ broken");
    EXPECT_EQ(f.loaded_names(paths), (std::vector<std::string>{"a", "z"}));
    // Written in the order read; the legacy file stays.
    EXPECT_EQ(names_in_file(paths.config_dir / f.file_name), (std::vector<std::string>{"z", "a"}));
    EXPECT_EQ(test::read_text(dir / ".quorble" / f.file_name), text);
  }
}

TEST(PresetFileTest, BrokenFilesAreQuarantinedAndReplacedByAnEmptyList) {
  struct Case {
    const char* name;
    std::string text;
    const char* code;
  };
  const Case cases[] = {
      {"other version", R"({"schema_version": 2, "value": {"presets": []}})", "settings.unsupported_version"},
      {"envelope without value", R"({"schema_version": 1})", "settings.legacy_parse"},
      {"repeated key", R"({"schema_version": 1, "value": {"presets": [{"name": "a", "name": "b", "effects": [], "tracks": []}]}})",
       "settings.schema"},
      {"not JSON", "{\"presets\": [", "settings.corrupt"},
  };
  for (const PresetFile& f : kFiles) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(f.file_name) + ": " + c.name);
      ScratchFolder dir;
      const auto paths = test::paths_in(dir);
      const fs::path file = paths.config_dir / f.file_name;
      test::write_text(file, c.text);
      test::LogCapture log(f.log_target);
      EXPECT_EQ(f.load(paths), 0u);
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_TRUE(log.lines()[0].starts_with("warning|Failed to load " + std::string(f.subject) + ": " + c.code))
          << log.lines()[0];
      const auto stem = fs::path(f.file_name).stem().string();
      const auto aside = test::entries_starting_with(paths.config_dir, stem + ".corrupt-");
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(test::read_text(paths.config_dir / aside[0]), c.text);
      EXPECT_EQ(nlohmann::json::parse(test::read_text(file))["value"], nlohmann::json::parse(R"({"presets": []})"));
    }
  }
}

TEST(PresetFileTest, BareStoreLoadsAndIsNotRewritten) {
  ScratchFolder dir;
  const auto paths = test::paths_in(dir);
  const std::string bare = R"({"presets": [{"name": "b", "effects": [{"blur": {}}]}, ["a", []]]})";
  test::write_text(paths.config_dir / "effect_presets.json", bare);
  const auto loaded = load_effect_presets(paths);
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].name, "a");
  EXPECT_TRUE(loaded[0].effects.empty());
  ASSERT_EQ(loaded[1].effects.size(), 1u);
  EXPECT_EQ(loaded[1].effects[0].static_data().type_name, "Blur");
  EXPECT_EQ(test::read_text(paths.config_dir / "effect_presets.json"), bare);
}

TEST(MotionPresetTest, KeyframesKeepTheirDefaultsAndHoldIsWrittenStep) {
  ScratchFolder dir;
  const auto paths = test::paths_in(dir);
  test::write_text(paths.config_dir / "motion_presets.json",
                   R"({"schema_version": 1, "value": {"presets": [{"name": "m", "tracks": [{"property": "position.x", "keyframes": [{"time": 0, "value": 1}, {"time": 1, "value": 2, "interpolation": "Hold"}]}]}]}})");
  const auto loaded = load_motion_presets(paths);
  ASSERT_EQ(loaded.size(), 1u);
  const auto& keyframes = loaded[0].tracks.at(0).keyframes;
  ASSERT_EQ(keyframes.size(), 2u);
  EXPECT_FALSE(keyframes[0].color_value);
  EXPECT_EQ(keyframes[0].ease_in, (core::Vec2{1.0f, 1.0f}));
  EXPECT_EQ(keyframes[0].ease_out, (core::Vec2{0.0f, 0.0f}));
  EXPECT_EQ(keyframes[0].interpolation, core::InterpolationType::Linear);
  EXPECT_EQ(keyframes[1].interpolation, core::InterpolationType::Hold);

  ASSERT_TRUE(save_motion_presets(loaded, paths));
  const auto written = nlohmann::json::parse(test::read_text(paths.config_dir / "motion_presets.json"));
  const auto& first = written["value"]["presets"][0]["tracks"][0]["keyframes"][0];
  EXPECT_FALSE(first.contains("color_value"));
  EXPECT_EQ(first["ease_in"], nlohmann::json::parse("[1, 1]"));
  EXPECT_EQ(first["interpolation"], "Linear");
  EXPECT_EQ(written["value"]["presets"][0]["tracks"][0]["keyframes"][1]["interpolation"], "Step");
}

TEST(MotionPresetTest, OneBadKeyframeFailsTheWholeFile) {
  ScratchFolder dir;
  const auto paths = test::paths_in(dir);
  test::write_text(paths.config_dir / "motion_presets.json",
                   R"({"schema_version": 1, "value": {"presets": [{"name": "ok", "tracks": []}, {"name": "m", "tracks": [{"property": "x", "keyframes": [{"value": 1}]}]}]}})");
  EXPECT_TRUE(load_motion_presets(paths).empty());
  EXPECT_EQ(test::entries_starting_with(paths.config_dir, "motion_presets.corrupt-").size(), 1u);
}

TEST(MotionPresetTest, FromTracksShiftsToTheEarliestKeyframeAndSortsStably) {
  using Pairs = std::vector<std::pair<std::string, std::vector<core::Keyframe>>>;
  const auto preset = MotionPreset::from_tracks(
      "p", Pairs{{"a", {key(3.0, 1.0f), key(2.5, 2.0f)}}, {"empty", {}}, {"b", {key(4.0, 3.0f)}}});
  ASSERT_TRUE(preset);
  EXPECT_EQ(preset->name, "p");
  ASSERT_EQ(preset->tracks.size(), 2u);
  EXPECT_EQ(preset->tracks[0].keyframes, (std::vector<core::Keyframe>{key(0.0, 2.0f), key(0.5, 1.0f)}));
  EXPECT_EQ(preset->tracks[1].property, "b");
  EXPECT_EQ(preset->tracks[1].keyframes, std::vector<core::Keyframe>{key(1.5, 3.0f)});

  // Equal times keep the order given.
  const auto ties = MotionPreset::from_tracks("t", Pairs{{"x", {key(1.0, 1.0f), key(0.5, 2.0f), key(1.0, 3.0f)}}});
  EXPECT_EQ(ties->tracks[0].keyframes,
            (std::vector<core::Keyframe>{key(0.0, 2.0f), key(0.5, 1.0f), key(0.5, 3.0f)}));

  EXPECT_FALSE(MotionPreset::from_tracks("none", Pairs{}));
  EXPECT_FALSE(MotionPreset::from_tracks("none", Pairs{{"x", {}}, {"y", {}}}));
}

TEST(MotionPresetTest, PastedTracksAreIndependentCopies) {
  MotionPreset preset = motion_preset("m");
  auto pasted = preset.paste_tracks();
  EXPECT_EQ(pasted, preset.tracks);
  pasted[0].keyframes[0].value = 9.0f;
  EXPECT_EQ(preset.tracks[0].keyframes[0].value, 1.0f);
}

}  // namespace
}  // namespace quorble::editor_state
