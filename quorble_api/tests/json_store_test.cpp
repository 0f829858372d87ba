#include "api/storage/json_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include <nlohmann/json.hpp>

#include "api/storage/atomic_write.h"
#include "api/storage/settings_stores.h"
#include "core/base/atomic_file.h"
#include "scratch_folder.h"

namespace quorble::api::storage {

// A small settings record standing in for the editor's settings types.
struct TestPrefs {
  std::string theme = "dark";
  std::uint32_t size = 12;
  friend bool operator==(const TestPrefs&, const TestPrefs&) = default;
};

template <>
struct JsonStoreCodec<TestPrefs> {
  static void write(core::JsonWriter& w, const TestPrefs& p) {
    w.begin_object();
    w.member("theme", p.theme);
    w.member("size", p.size);
    w.end_object();
  }
  static core::JsonResult<TestPrefs> read(const core::Json& v) {
    if (!v.is_object()) return tl::unexpected(core::json_invalid_type(v, "struct TestPrefs"));
    TestPrefs p;
    if (!v.contains("theme")) return tl::unexpected(core::json_missing_field("theme"));
    auto theme = core::read_json_string(v.at("theme"));
    if (!theme) return tl::unexpected(std::move(theme.error()));
    p.theme = *theme;
    if (v.contains("size")) {
      auto size = core::read_json_u32(v.at("size"));
      if (!size) return tl::unexpected(std::move(size.error()));
      p.size = *size;
    }
    return p;
  }
};

namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::write_text;

AtomicJsonStore<TestPrefs> store_at(const fs::path& p, std::vector<fs::path> legacy = {}, std::uint32_t version = 1) {
  return AtomicJsonStore<TestPrefs>{p, std::move(legacy), version};
}

TEST(JsonStoreTest, SaveWritesTheExactEnvelopeAndReadsItBack) {
  test::ScratchFolder dir;
  const auto store = store_at(dir / "nested" / "preferences.json");
  ASSERT_TRUE(store.save(TestPrefs{"light", 14}));
  EXPECT_EQ(read_text(store.path),
            "{\n"
            "  \"schema_version\": 1,\n"
            "  \"value\": {\n"
            "    \"theme\": \"light\",\n"
            "    \"size\": 14\n"
            "  }\n"
            "}");
  auto back = AtomicJsonStore<TestPrefs>::read_path(1, store.path);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, (TestPrefs{"light", 14}));
}

struct ReadCase {
  const char* name;
  std::string text;
  std::uint32_t expected_version;
  const char* code;  // nullptr: reads fine
};

TEST(JsonStoreTest, ReadErrorTable) {
  const ReadCase cases[] = {
      {"envelope", R"({"schema_version": 1, "value": {"theme": "a"}})", 1, nullptr},
      {"value first, unknown member", R"({"value": {"theme": "a"}, "x": 3, "schema_version": 1})", 1, nullptr},
      {"newer version", R"({"schema_version": 2, "value": {"theme": "a"}})", 1, "settings.unsupported_version"},
      {"older version", R"({"schema_version": 1, "value": {"theme": "a"}})", 2, "settings.unsupported_version"},
      {"other version, bad value", R"({"schema_version": 2, "value": 5})", 1, "settings.schema"},
      {"version as text", R"({"schema_version": "1", "value": {"theme": "a"}})", 1, "settings.schema"},
      {"negative version", R"({"schema_version": -1, "value": {"theme": "a"}})", 1, "settings.schema"},
      {"fraction version", R"({"schema_version": 1.5, "value": {"theme": "a"}})", 1, "settings.schema"},
      {"version too large", R"({"schema_version": 4294967296, "value": {"theme": "a"}})", 1, "settings.schema"},
      {"value does not decode", R"({"schema_version": 1, "value": {"theme": 3}})", 1, "settings.schema"},
      {"no value member: legacy", R"({"schema_version": 1, "theme": "a"})", 1, nullptr},
      {"legacy bare value", R"({"theme": "b"})", 1, nullptr},
      {"empty object is legacy", "{}", 1, "settings.legacy_parse"},
      {"array is legacy", "[1]", 1, "settings.legacy_parse"},
      {"member names differ in case", R"({"Schema_Version": 1, "Value": {}, "theme": "a"})", 1, nullptr},
      {"empty file", "", 1, "settings.corrupt"},
      {"text after the value", R"({"theme": "a"} x)", 1, "settings.corrupt"},
      {"truncated", R"({"schema_version": 1, "val)", 1, "settings.corrupt"},
      // A key given twice anywhere: the file gives two answers to one question.
      {"value member twice", R"({"schema_version": 1, "value": {"theme": "a"}, "value": {"theme": "b"}})", 1,
       "settings.schema"},
      {"version twice", R"({"schema_version": 2, "value": {"theme": "a"}, "schema_version": 1})", 1,
       "settings.schema"},
      {"key twice inside the value", R"({"schema_version": 1, "value": {"theme": "a", "theme": "b"}})", 1,
       "settings.schema"},
      {"key twice in a legacy file", R"({"theme": "a", "size": 3, "size": 4})", 1, "settings.legacy_parse"},
  };
  test::ScratchFolder dir;
  for (const ReadCase& c : cases) {
    const fs::path file = dir / "s.json";
    write_text(file, c.text);
    auto r = AtomicJsonStore<TestPrefs>::read_path(c.expected_version, file);
    if (c.code == nullptr) {
      EXPECT_TRUE(r) << c.name << ": " << (r ? "" : r.error().display_text());
      continue;
    }
    ASSERT_FALSE(r) << c.name;
    const AppError& e = r.error();
    EXPECT_EQ(e.code.text(), c.code) << c.name;
    EXPECT_EQ(e.message_key, "settings.load_failed") << c.name;
    EXPECT_EQ(e.severity, diagnostics::ErrorSeverity::Warning) << c.name;
    EXPECT_EQ(e.context_value("path"), file.string()) << c.name;
    const bool corrupt = std::string_view(c.code) == "settings.corrupt";
    EXPECT_EQ(e.actions().size(), corrupt ? 1u : 0u) << c.name;
    if (corrupt) {
      EXPECT_EQ(e.actions()[0].text(), "reset_settings");
    }
    if (std::string_view(c.code) == "settings.unsupported_version") {
      const bool newer = c.expected_version == 1;
      EXPECT_EQ(e.context_value("found"), newer ? "2" : "1") << c.name;
      EXPECT_EQ(e.context_value("expected"), newer ? "1" : "2") << c.name;
    } else {
      EXPECT_FALSE(e.context_value("error").empty()) << c.name;
    }
  }
}

TEST(JsonStoreTest, RepeatedKeyErrorNamesTheKeyAndWhereItIs) {
  test::ScratchFolder dir;
  write_text(dir / "s.json", "{\n  \"schema_version\": 1,\n  \"value\": {\"theme\": \"a\",\n    \"theme\": \"b\"}\n}");
  auto r = AtomicJsonStore<TestPrefs>::read_path(1, dir / "s.json");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().context_value("error"), "duplicate field `theme` at line 4 column 16");
}

TEST(JsonStoreTest, CorruptErrorNamesLineAndColumn) {
  test::ScratchFolder dir;
  write_text(dir / "s.json", "{\n  \"theme\": }");
  auto r = AtomicJsonStore<TestPrefs>::read_path(1, dir / "s.json");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().context_value("error").find(" at line 2 column"), std::string_view::npos)
      << r.error().context_value("error");
}

TEST(JsonStoreTest, MissingFileIsAReadError) {
  test::ScratchFolder dir;
  auto r = AtomicJsonStore<TestPrefs>::read_path(1, dir / "none.json");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code.text(), "settings.read");
  EXPECT_EQ(r.error().message_key, "settings.io_failed");
  EXPECT_EQ(r.error().retryability, diagnostics::Retryability::RetryAfterUserAction);
  EXPECT_EQ(r.error().actions()[0].text(), "open_settings_folder");
}

TEST(JsonStoreTest, SaveRefusesPathsWithoutFolderOrName) {
  test::ScratchFolder dir;
  auto root = store_at("/").save(TestPrefs{});
  ASSERT_FALSE(root);
  EXPECT_EQ(root.error().code.text(), "settings.invalid_path");
  EXPECT_EQ(root.error().message_key, "settings.save_failed");
  auto dots = store_at(dir / "sub" / "..").save(TestPrefs{});
  ASSERT_FALSE(dots);
  EXPECT_EQ(dots.error().code.text(), "settings.invalid_path");
  EXPECT_EQ(test::count_entries(dir.path()), 1u);  // only the folder "sub"
}

TEST(JsonStoreTest, SaveRefusesTextThatIsNotUtf8) {
  test::ScratchFolder dir;
  const auto store = store_at(dir / "p.json");
  ASSERT_TRUE(store.save(TestPrefs{"ok", 1}));
  auto r = store.save(TestPrefs{"bad\xFF", 1});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code.text(), "settings.serialize");
  EXPECT_EQ(AtomicJsonStore<TestPrefs>::read_path(1, store.path)->theme, "ok");
}

TEST(JsonStoreTest, AtomicWriteErrorCodes) {
  test::ScratchFolder dir;
  auto missing = atomic_write(dir / "missing" / "x.json", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code.text(), "settings.temp_create");
  EXPECT_EQ(missing.error().context_value("path"), (dir / "missing" / "x.json").string());

  const fs::path target = dir / "t.json";
  write_text(target, "old");
  for (unsigned i = 0; i < 100; ++i) write_text(core::atomic_temp_sibling(target, ::getpid(), i), "");
  auto exhausted = atomic_write(target, "new");
  ASSERT_FALSE(exhausted);
  EXPECT_EQ(exhausted.error().code.text(), "settings.temp_exhausted");
  EXPECT_EQ(exhausted.error().message_key, "settings.save_failed");
  EXPECT_EQ(read_text(target), "old");

  if (::geteuid() == 0) return;
  const fs::path locked = dir / "locked";
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  auto denied = atomic_write(locked / "x.json", "x");
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().code.text(), "settings.temp_create");
  EXPECT_EQ(denied.error().retryability, diagnostics::Retryability::RetryAfterUserAction);
  EXPECT_EQ(denied.error().context_value("error"), "Permission denied (os error 13)");
}

TEST(JsonStoreTest, LoadOrDefaultWithNothingWritesNothing) {
  test::ScratchFolder dir;
  const auto store = store_at(dir / "p.json", {dir / "legacy" / "p.json"});
  const auto loaded = store.load_or_default();
  EXPECT_EQ(loaded.value, TestPrefs{});
  EXPECT_FALSE(loaded.warning);
  EXPECT_EQ(loaded.origin, LoadOrigin::fallback());
  EXPECT_EQ(test::count_entries(dir.path()), 0u);
  auto plain = store.load();
  ASSERT_TRUE(plain);
  EXPECT_FALSE(*plain);
}

TEST(JsonStoreTest, LegacyFileIsTakenOverAndKept) {
  test::ScratchFolder dir;
  const fs::path first = dir / ".quorble" / "p.json";
  const fs::path second = dir / ".pelkrin_engine" / "p.json";
  write_text(first, R"({"theme": "from-first"})");
  write_text(second, R"({"theme": "from-second"})");
  const auto store = store_at(dir / "config" / "p.json", {first, second});
  const auto loaded = store.load_or_default();
  EXPECT_EQ(loaded.value.theme, "from-first");
  EXPECT_EQ(loaded.origin, LoadOrigin::legacy(first));
  EXPECT_TRUE(fs::exists(first));
  EXPECT_EQ(read_text(store.path).substr(0, 26), "{\n  \"schema_version\": 1,\n ");
  EXPECT_EQ(store.load_or_default().origin, LoadOrigin::current());
}

TEST(JsonStoreTest, BareCurrentFileLoadsUnchanged) {
  test::ScratchFolder dir;
  const std::string bare = R"({"theme": "bare"})";
  write_text(dir / "p.json", bare);
  const auto loaded = store_at(dir / "p.json").load_or_default();
  EXPECT_EQ(loaded.value.theme, "bare");
  EXPECT_EQ(loaded.origin, LoadOrigin::current());
  EXPECT_EQ(read_text(dir / "p.json"), bare);
}

TEST(JsonStoreTest, BrokenFileIsQuarantinedAndDefaultsWritten) {
  test::ScratchFolder dir;
  const fs::path file = dir / "recent_projects.json";
  write_text(file, R"({"schema_version": 2, "value": {"theme": "x"}})");
  const auto loaded = store_at(file).load_or_default();
  EXPECT_EQ(loaded.value, TestPrefs{});
  ASSERT_TRUE(loaded.warning);
  EXPECT_EQ(loaded.warning->code.text(), "settings.unsupported_version");
  EXPECT_EQ(loaded.origin, LoadOrigin::fallback());
  std::size_t quarantined = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("recent_projects.corrupt-") && name.ends_with(".json")) {
      ++quarantined;
      EXPECT_EQ(read_text(e.path()), R"({"schema_version": 2, "value": {"theme": "x"}})");
    }
  }
  EXPECT_EQ(quarantined, 1u);
  EXPECT_EQ(AtomicJsonStore<TestPrefs>::read_path(1, file).value(), TestPrefs{});
}

TEST(JsonStoreTest, BrokenFileThatCannotBeMovedAsideIsNeverOverwritten) {
  test::ScratchFolder dir;
  const fs::path file = dir / "hotkeys.json";
  write_text(file, "{ broken");
  // Folders under every quarantine name of the next seconds, suffixed ones
  // included: a quarantine never replaces what holds its name, for any user.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  for (long long s = now - 1; s < now + 30; ++s) {
    for (unsigned suffix = 0; suffix <= kMaxQuarantineSuffix; ++suffix) {
      fs::create_directories(quarantine_path(file, static_cast<std::uint64_t>(s), suffix) / "occupied");
    }
  }
  const auto loaded = store_at(file).load_or_default();
  EXPECT_EQ(loaded.value, TestPrefs{});
  ASSERT_TRUE(loaded.warning);
  EXPECT_EQ(loaded.warning->code.text(), "settings.corrupt");
  EXPECT_EQ(loaded.origin, LoadOrigin::fallback());
  EXPECT_EQ(read_text(file), "{ broken");
}

TEST(JsonStoreTest, QuarantineName) {
  EXPECT_EQ(quarantine_path("/c/recent_projects.json", 1700000000), fs::path("/c/recent_projects.corrupt-1700000000.json"));
  EXPECT_EQ(quarantine_path("/c/layout", 5), fs::path("/c/layout.corrupt-5.json"));
  EXPECT_EQ(quarantine_path("/c/layout.json", 5, 2), fs::path("/c/layout.corrupt-5-2.json"));
}

// A file quarantined earlier in the same second is the user's copy too: a
// second quarantine takes the next free suffix instead of replacing it.
TEST(JsonStoreTest, QuarantineNeverReplacesAnEarlierOne) {
  test::ScratchFolder dir;
  const fs::path file = dir / "preferences.json";
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count();
  for (long long s = now - 1; s < now + 30; ++s) {
    write_text(quarantine_path(file, static_cast<std::uint64_t>(s)), "earlier");
  }
  write_text(file, "{ second");
  const auto loaded = store_at(file).load_or_default();
  ASSERT_TRUE(loaded.warning);
  EXPECT_EQ(loaded.warning->code.text(), "settings.corrupt");
  std::size_t earlier = 0;
  std::size_t second = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string text = read_text(e.path());
    if (text == "earlier") ++earlier;
    if (text == "{ second") {
      ++second;
      EXPECT_TRUE(e.path().filename().string().ends_with("-1.json")) << e.path();
    }
  }
  EXPECT_EQ(earlier, 31u);
  EXPECT_EQ(second, 1u);
  EXPECT_EQ(AtomicJsonStore<TestPrefs>::read_path(1, file).value(), TestPrefs{});
}

TEST(JsonStoreTest, RepeatedKeyIsQuarantinedAtAnyDepth) {
  struct Case {
    const char* name;
    std::string text;
    const char* code;
  };
  const Case cases[] = {
      {"in the value", R"({"schema_version": 1, "value": {"theme": "a", "theme": "b"}})", "settings.schema"},
      {"in the envelope", R"({"schema_version": 1, "schema_version": 1, "value": {"theme": "b"}})",
       "settings.schema"},
      {"in a bare value", R"({"theme": "a", "theme": "b"})", "settings.legacy_parse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchFolder dir;
    const fs::path file = dir / "effect_presets.json";
    write_text(file, c.text);
    // The tree would keep the last value silently; the store refuses the file.
    EXPECT_FALSE(AtomicJsonStore<TestPrefs>::read_path(1, file));

    const auto loaded = store_at(file).load_or_default();
    EXPECT_EQ(loaded.value, TestPrefs{});
    ASSERT_TRUE(loaded.warning);
    EXPECT_EQ(loaded.warning->code.text(), c.code);
    EXPECT_NE(loaded.warning->context_value("error").find("duplicate field"), std::string_view::npos);
    EXPECT_EQ(test::count_entries(dir.path()), 2u);
    EXPECT_EQ(AtomicJsonStore<TestPrefs>::read_path(1, file).value(), TestPrefs{});
  }
}

TEST(JsonStoreTest, LoadReportsABrokenFileAndLeavesIt) {
  test::ScratchFolder dir;
  write_text(dir / "layout.json", "nope");
  auto r = store_at(dir / "layout.json").load();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code.text(), "settings.corrupt");
  EXPECT_EQ(read_text(dir / "layout.json"), "nope");
}

TEST(JsonStoreTest, SettingsInstancesLiveWhereTheTableSays) {
  AppPaths p;
  p.config_dir = "/c";
  p.data_dir = "/d";
  p.legacy_folders = {"/h/.quorble", "/h/.pelkrin_engine"};
  const auto prefs = settings_store<TestPrefs>(SettingsFile::Preferences, p);
  EXPECT_EQ(prefs.path, fs::path("/c/preferences.json"));
  EXPECT_EQ(prefs.legacy_paths,
            (std::vector<fs::path>{"/h/.quorble/preferences.json", "/h/.pelkrin_engine/preferences.json"}));
  EXPECT_EQ(prefs.schema_version, 1u);
  const auto recent = settings_store<TestPrefs>(SettingsFile::RecentProjects, p);
  EXPECT_EQ(recent.path, fs::path("/d/recent_projects.json"));
  EXPECT_TRUE(recent.legacy_paths.empty());
  EXPECT_EQ(settings_store<TestPrefs>(SettingsFile::LastLayout, p).path, fs::path("/c/layout.json"));
  EXPECT_FALSE(settings_file_spec(SettingsFile::LastLayout).loads_with_default);
  EXPECT_EQ(hotkeys_store<TestPrefs>(p).path, fs::path("/c/hotkeys.json"));
}

}  // namespace
}  // namespace quorble::api::storage
