#include "api/hotkeys/hotkeys_config.h"

#include <gtest/gtest.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "scratch_folder.h"

namespace quorble::api::hotkeys {
namespace {

namespace fs = std::filesystem;
using actions::EditorAction;

Hotkey hk(std::string_view text) { return *Hotkey::from_str(text); }

TEST(HotkeyTest, Parsing) {
  const Hotkey p = hk("Cmd+Shift+P");
  EXPECT_EQ(p.key, "P");
  EXPECT_TRUE(p.cmd && p.shift && !p.ctrl && !p.alt && !p.physical);
  EXPECT_TRUE(same_hotkey_binding(p, hk("shift+cmd+P")));
  EXPECT_TRUE(same_hotkey_binding(p, hk("Super+Shift+p")));
  EXPECT_EQ(hk(" Ctrl + Alt + x ").key, "x");
  EXPECT_FALSE(Hotkey::from_str("Cmd+"));
  EXPECT_FALSE(Hotkey::from_str("Shift"));
  EXPECT_FALSE(Hotkey::from_str(""));
  EXPECT_EQ(hk("Phys+Digit0").physical, true);
}

TEST(HotkeyTest, Display) {
  EXPECT_EQ(hk("Cmd+Alt+Phys+Digit0").display_shortcut(), "Cmd Alt 0");
  EXPECT_EQ(hk("Shift+Plus").display_shortcut(), "Shift +");
  EXPECT_EQ(hk("Cmd+Shift+P").display_shortcut(), "Cmd Shift P");
  EXPECT_EQ(hk("KeyA").display_shortcut(), "KeyA");
  EXPECT_EQ(hk("Phys+KeyA").display_shortcut(), "A");
}

TEST(HotkeyTest, SameBinding) {
  EXPECT_TRUE(same_hotkey_binding(hk("Phys+Shift+Slash"), hk("Shift+?")));
  EXPECT_TRUE(same_hotkey_binding(hk("Phys+Shift+Slash"), hk("Shift+QuestionMark")));
  EXPECT_TRUE(same_hotkey_binding(hk("Cmd+Shift+p"), hk("cmd+shift+P")));
  EXPECT_TRUE(same_hotkey_binding(hk("Alt+]"), hk("Alt+BracketRight")));
  EXPECT_FALSE(same_hotkey_binding(hk("Phys+KeyA"), hk("A")));
  EXPECT_FALSE(same_hotkey_binding(hk("Cmd+K"), hk("Ctrl+K")));
  EXPECT_EQ(canonical_binding_key("Digit7"), "7");
  EXPECT_EQ(canonical_binding_key("up"), "arrowup");
  EXPECT_EQ(shifted_punctuation(hk("Phys+Shift+Equal")), "+");
  EXPECT_EQ(shifted_punctuation(hk("Shift+Equal")), std::nullopt);
}

TEST(HotkeyTest, TextInputConflicts) {
  for (const char* yes : {"K", "Shift+4", "Cmd+A", "Space", "ArrowLeft", "Cmd+ArrowLeft", "Ctrl+B"}) {
    EXPECT_TRUE(conflicts_with_text_input(hk(yes))) << yes;
  }
  for (const char* no : {"Cmd+K", "Cmd+Alt+ArrowLeft", "Ctrl+ArrowLeft", "F9", "Cmd+Shift+Y", "Ctrl+C"}) {
    EXPECT_FALSE(conflicts_with_text_input(hk(no))) << no;
  }
}

TEST(HotkeysConfigTest, DefaultsAndReservedBindings) {
  HotkeysConfig config = default_hotkeys_config();
  EXPECT_EQ(config.size(), actions::kEditorActionCount);
  EXPECT_EQ(config[EditorAction::Save], std::vector<Hotkey>{hk("Cmd+S")});
  EXPECT_TRUE(config[EditorAction::SaveForSharing].empty());

  config[EditorAction::Undo].push_back(hk("Cmd+Shift+P"));
  config[EditorAction::ShowCommandPalette].clear();
  enforce_reserved_hotkeys(config);
  EXPECT_EQ(config[EditorAction::Undo], std::vector<Hotkey>{hk("Cmd+Z")});
  EXPECT_EQ(config[EditorAction::ShowCommandPalette].front(), hk("Cmd+Shift+P"));
}

TEST(HotkeysConfigTest, AssignmentChecks) {
  const HotkeysConfig config = default_hotkeys_config();
  auto kinds = [&](EditorAction action, std::string_view text) {
    std::vector<BindingConflictKind> out;
    for (const auto& c : validate_hotkey_assignment(action, hk(text), config)) out.push_back(c.kind);
    return out;
  };
  const auto reserved = validate_hotkey_assignment(EditorAction::Undo, hk("Cmd+Shift+P"), config);
  ASSERT_FALSE(reserved.empty());
  EXPECT_EQ(reserved[0], (BindingConflict{true, BindingConflictKind::ReservedForAction, EditorAction::ShowCommandPalette}));
  EXPECT_EQ(kinds(EditorAction::Rename, "Cmd+Q"), std::vector<BindingConflictKind>{BindingConflictKind::SystemReserved});
  EXPECT_EQ(kinds(EditorAction::Rename, "Ctrl+Space"),
            std::vector<BindingConflictKind>{BindingConflictKind::SystemReserved});
  EXPECT_EQ(kinds(EditorAction::SaveForSharing, "Shift+4"),
            std::vector<BindingConflictKind>{BindingConflictKind::TextInputReserved});
  EXPECT_TRUE(kinds(EditorAction::SaveForSharing, "Cmd+Alt+ArrowLeft").empty());
  const auto apart = validate_hotkey_assignment(EditorAction::NudgeRight, hk("ArrowRight"), config);
  ASSERT_EQ(apart.size(), 1u);
  EXPECT_EQ(apart[0], (BindingConflict{false, BindingConflictKind::SeparatePanels, EditorAction::SeekForward}));
  const auto clash = validate_hotkey_assignment(EditorAction::Rename, hk("Cmd+S"), config);
  ASSERT_EQ(clash.size(), 1u);
  EXPECT_EQ(clash[0], (BindingConflict{true, BindingConflictKind::Conflict, EditorAction::Save}));
}

TEST(HotkeysConfigTest, MergeKeepsStoredBindingsAndAvoidsClashes) {
  HotkeysConfig config;
  config[EditorAction::Save] = {hk("Cmd+N")};  // takes New Project's default
  merge_missing_defaults(config);
  EXPECT_EQ(config[EditorAction::Save], std::vector<Hotkey>{hk("Cmd+N")});
  EXPECT_TRUE(config[EditorAction::NewProject].empty());
  EXPECT_EQ(config[EditorAction::Undo], std::vector<Hotkey>{hk("Cmd+Z")});
  EXPECT_EQ(config.size(), actions::kEditorActionCount);
}

std::string file_with(const nlohmann::json& mappings) {
  return nlohmann::json{{"schema_version", 1}, {"value", {{"mappings", mappings}}}}.dump();
}

nlohmann::json chord(const char* key, bool cmd) {
  return {{"key", key}, {"cmd", cmd}, {"ctrl", false}, {"alt", false}, {"shift", false}, {"physical", false}};
}

using Codec = storage::JsonStoreCodec<HotkeysConfig>;

TEST(HotkeysFileTest, ReaderForms) {
  auto read = [](const nlohmann::json& v) { return Codec::read(v); };
  EXPECT_TRUE(read({{"mappings", nlohmann::json::object()}})->empty());
  EXPECT_TRUE(read({{"mappings", nlohmann::json::object()}, {"extra", 1}}));
  EXPECT_TRUE(read(nlohmann::json::array({nlohmann::json::object()})));
  EXPECT_FALSE(read(nlohmann::json::array()));
  EXPECT_NE(read(nlohmann::json::object()).error().text().find("missing field `mappings`"), std::string::npos);
  EXPECT_FALSE(read(5));

  nlohmann::json no_physical = chord("S", true);
  no_physical.erase("physical");
  auto missing = read({{"mappings", {{"action.save", {no_physical}}}}});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text().find("missing field `physical`"), std::string::npos) << missing.error().text();

  auto as_array = read({{"mappings", {{"action.save", {{"S", true, false, false, false, false}}}}}});
  ASSERT_TRUE(as_array);
  EXPECT_EQ(as_array->at(EditorAction::Save), std::vector<Hotkey>{hk("Cmd+S")});

  auto precedence = read({{"mappings",
                           {{"SetLoopIn", {chord("A", false)}},
                            {"action.set_loop_in", {chord("B", false)}},
                            {"action.set_in_point", {chord("C", false)}},
                            {"action.nothing_like_this", {chord("D", false)}},
                            {"action.undo", nlohmann::json::array()}}}});
  ASSERT_TRUE(precedence);
  EXPECT_EQ(precedence->at(EditorAction::SetInPoint), std::vector<Hotkey>{hk("C")});
  EXPECT_TRUE(precedence->at(EditorAction::Undo).empty());
  EXPECT_EQ(precedence->size(), 2u);

  auto dotted_over_plain = read({{"mappings", {{"SetLoopIn", {chord("A", false)}}, {"action.set_loop_in", {chord("B", false)}}}}});
  EXPECT_EQ(dotted_over_plain->at(EditorAction::SetInPoint), std::vector<Hotkey>{hk("B")});
}

TEST(HotkeysFileTest, WrittenFormSortsIdsAndKeepsEmptyLists) {
  HotkeysConfig config;
  config[EditorAction::Undo] = {hk("Cmd+Z")};
  config[EditorAction::Redo] = {};
  core::JsonWriter w;
  Codec::write(w, config);
  EXPECT_EQ(w.text(), R"({"mappings":{"action.redo":[],"action.undo":[{"key":"Z","cmd":true,"ctrl":false,"alt":false,)"
                      R"("shift":false,"physical":false}]}})");
}

storage::AppPaths paths_in(const test::ScratchFolder& dir) {
  storage::AppPaths p;
  p.config_dir = dir / "config";
  p.legacy_folders = {dir / ".quorble", dir / ".pelkrin_engine"};
  return p;
}

TEST(HotkeysFileTest, AFileThatKnowsOnlySaveGainsTheOtherDefaults) {
  test::ScratchFolder dir;
  const auto paths = paths_in(dir);
  test::write_text(paths.config_dir / "hotkeys.json", file_with({{"action.save", {chord("N", true)}}}));
  const HotkeysConfig config = load_hotkeys(paths);
  EXPECT_EQ(config.at(EditorAction::Save), std::vector<Hotkey>{hk("Cmd+N")});
  EXPECT_TRUE(config.at(EditorAction::NewProject).empty());
  EXPECT_EQ(config.at(EditorAction::Copy), std::vector<Hotkey>{hk("Cmd+C")});
  auto stored = storage::AtomicJsonStore<HotkeysConfig>::read_path(1, paths.config_dir / "hotkeys.json");
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, config);
}

TEST(HotkeysFileTest, CorruptFileIsRenamedAndDefaultsWritten) {
  test::ScratchFolder dir;
  const auto paths = paths_in(dir);
  const fs::path file = paths.config_dir / "hotkeys.json";
  test::write_text(file, "{ not json");
  const HotkeysConfig config = load_hotkeys(paths);
  EXPECT_EQ(config, default_hotkeys_config());
  std::size_t corrupt = 0;
  for (const auto& e : fs::directory_iterator(paths.config_dir)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("hotkeys.corrupt-") && name.ends_with(".json")) {
      ++corrupt;
      EXPECT_EQ(test::read_text(e.path()), "{ not json");
    }
  }
  EXPECT_EQ(corrupt, 1u);
  EXPECT_EQ(storage::AtomicJsonStore<HotkeysConfig>::read_path(1, file).value(), config);
}

// A key-bindings file that repeats a member anywhere is unreadable as a
// whole: it is moved aside unchanged and the defaults take its place.
TEST(HotkeysFileTest, RepeatedMemberMakesTheFileUnreadable) {
  const std::string chord_s = R"({"key": "S", "cmd": true, "ctrl": false, "alt": false, "shift": false, "physical": false})";
  struct Case {
    const char* name;
    std::string value;
    const char* duplicate;
  };
  const Case cases[] = {
      {"a chord with key twice",
       R"({"mappings": {"action.save": [{"key": "S", "key": "N", "cmd": true, "ctrl": false, "alt": false,)"
       R"( "shift": false, "physical": false}]}})",
       "duplicate field `key`"},
      {"mappings twice", R"({"mappings": {"action.save": [)" + chord_s + R"(]}, "mappings": {}})",
       "duplicate field `mappings`"},
      {"an action twice",
       R"({"mappings": {"action.save": [)" + chord_s + R"(], "action.save": []}})", "duplicate field `action.save`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchFolder dir;
    const auto paths = paths_in(dir);
    const fs::path file = paths.config_dir / "hotkeys.json";
    const std::string text = R"({"schema_version": 1, "value": )" + c.value + "}";
    test::write_text(file, text);
    auto read = storage::AtomicJsonStore<HotkeysConfig>::read_path(1, file);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code.value, "settings.schema");
    EXPECT_EQ(read.error().context_value("error").rfind(c.duplicate, 0), 0u) << read.error().context_value("error");

    EXPECT_EQ(load_hotkeys(paths), default_hotkeys_config());
    std::vector<std::string> aside;
    for (const auto& e : fs::directory_iterator(paths.config_dir)) {
      if (e.path().filename().string().starts_with("hotkeys.corrupt-")) aside.push_back(test::read_text(e.path()));
    }
    EXPECT_EQ(aside, std::vector<std::string>{text});
  }
}

// When the broken file cannot be moved aside, the user's only copy stays.
TEST(HotkeysFileTest, CorruptFileThatCannotBeMovedAsideIsNotOverwritten) {
  test::ScratchFolder dir;
  const auto paths = paths_in(dir);
  const fs::path file = paths.config_dir / "hotkeys.json";
  test::write_text(file, "{ not json");
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  for (long long s = now - 1; s < now + 30; ++s) {
    for (unsigned suffix = 0; suffix <= storage::kMaxQuarantineSuffix; ++suffix) {
      fs::create_directories(storage::quarantine_path(file, static_cast<std::uint64_t>(s), suffix) / "occupied");
    }
  }
  EXPECT_EQ(load_hotkeys(paths), default_hotkeys_config());
  EXPECT_EQ(test::read_text(file), "{ not json");
}

TEST(HotkeysFileTest, LegacyFileIsTakenOver) {
  test::ScratchFolder dir;
  const auto paths = paths_in(dir);
  test::write_text(dir / ".pelkrin_engine" / "hotkeys.json",
                   nlohmann::json{{"mappings", {{"Undo", {chord("U", true)}}}}}.dump());
  const HotkeysConfig config = load_hotkeys(paths);
  EXPECT_EQ(config.at(EditorAction::Undo), std::vector<Hotkey>{hk("Cmd+U")});
  EXPECT_TRUE(fs::exists(paths.config_dir / "hotkeys.json"));
  EXPECT_TRUE(save_hotkeys(config, paths));
}

}  // namespace
}  // namespace quorble::api::hotkeys
