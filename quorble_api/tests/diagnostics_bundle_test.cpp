#include "api/diagnostics/bundle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "api/diagnostics/redaction.h"
#include "core/base/text.h"
#include "scratch_folder.h"

namespace quorble::api::diagnostics {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

DiagnosticBundleInput small_input() {
  DiagnosticBundleInput in;
  in.build = {"0.1.0", 7, "linux", "x86_64"};
  in.capabilities = json::object({{"gpu", "lavapipe"}});
  in.settings = json::object({{"theme", "dark"}, {"last_project_path", "/home/ann/a.quorble"}});
  in.snapshots = json::object();
  return in;
}

const PreparedDiagnosticFile* find(const PreparedDiagnosticBundle& b, std::string_view name) {
  for (const auto& f : b.files) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

TEST(DiagnosticsBundleTest, PrivacyNoticeIsTheFixedText) { EXPECT_EQ(kDiagnosticPrivacyNotice.size(), 155u); }

TEST(DiagnosticsBundleTest, LimitsAreValidated) {
  struct Case {
    DiagnosticBundleLimits limits;
    bool ok;
  };
  const Case cases[] = {
      {{255, 1024, 10, false}, false},
      {{300, 599, 10, false}, false},
      {{256, 1024, 0, false}, false},
      {{256, 512, 10, false}, true},
  };
  for (const Case& c : cases) {
    // Limits this small pass the check but cannot hold the manifest.
    auto r = PreparedDiagnosticBundle::prepare(DiagnosticBundleInput{}, c.limits);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code.text(), c.ok ? "diagnostics.manifest_too_large" : "diagnostics.invalid_limits");
    EXPECT_EQ(r.error().message_key, "diagnostics.prepare_failed");
  }
}

TEST(DiagnosticsBundleTest, LayoutManifestAndRedaction) {
  DiagnosticBundleInput in = small_input();
  in.project_summary = DiagnosticProjectSummary{1, 3, 2, 1920, 1080, 60, 30.0};
  in.errors.push_back(AppError::make("settings.corrupt", "settings.load_failed").with_context("path", "/home/ann/x"));
  auto r = PreparedDiagnosticBundle::prepare(std::move(in), DiagnosticBundleLimits{262144, 1048576, 2000, true});
  ASSERT_TRUE(r) << r.error().display_text();
  std::vector<std::string> names;
  for (const auto& f : r->files) names.push_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"manifest.json", "capabilities.json", "settings.json", "errors.json",
                                             "snapshots.json", "recent.log", "project-summary.json"}));
  EXPECT_TRUE(r->project_summary_included);
  ASSERT_EQ(r->entries.size(), names.size());
  EXPECT_EQ(r->entries[0].name, "manifest.json");

  const json manifest = json::parse(find(*r, "manifest.json")->text());
  EXPECT_EQ(manifest["bundle_schema_version"], 1);
  EXPECT_EQ(manifest["build"]["os"], "linux");
  EXPECT_EQ(manifest["privacy"]["paths"], "sha256-prefix");
  EXPECT_EQ(manifest["privacy"]["secrets"], "redacted");
  EXPECT_EQ(manifest["privacy"]["project_summary_opt_in"], true);
  EXPECT_EQ(manifest["privacy"]["project_or_media_payload_included"], false);
  ASSERT_EQ(manifest["entries"].size(), 6u);
  EXPECT_EQ(manifest["entries"][0]["name"], "capabilities.json");

  const std::string settings(find(*r, "settings.json")->text());
  EXPECT_EQ(settings.find("/home/ann"), std::string::npos);
  EXPECT_NE(settings.find(hash_path("/home/ann/a.quorble")), std::string::npos);
  EXPECT_EQ(settings.substr(0, 4), "{\n  ");
  EXPECT_NE(settings.back(), '\n');
  const std::string errors(find(*r, "errors.json")->text());
  EXPECT_EQ(errors.find("/home/ann"), std::string::npos) << errors;
  std::uint64_t total = 0;
  for (const auto& f : r->files) {
    EXPECT_EQ(f.bytes, f.contents.size());
    total += f.bytes;
  }
  EXPECT_EQ(r->total_bytes, total);
}

TEST(DiagnosticsBundleTest, EmptyInputsAndNoSummary) {
  DiagnosticBundleInput in = small_input();
  in.project_summary = DiagnosticProjectSummary{};
  auto r = PreparedDiagnosticBundle::prepare(std::move(in), DiagnosticBundleLimits{});
  ASSERT_TRUE(r);
  EXPECT_EQ(find(*r, "errors.json")->text(), "[]");
  EXPECT_EQ(find(*r, "snapshots.json")->text(), "{}");
  const auto* log = find(*r, "recent.log");
  EXPECT_EQ(log->bytes, 0u);
  EXPECT_FALSE(log->truncated);
  EXPECT_EQ(find(*r, "project-summary.json"), nullptr);
  EXPECT_FALSE(r->project_summary_included);
  EXPECT_EQ(json::parse(find(*r, "manifest.json")->text())["privacy"]["project_summary_opt_in"], false);
}

TEST(DiagnosticsBundleTest, TooManyLogLinesKeepTheLast) {
  DiagnosticBundleInput in = small_input();
  for (int i = 0; i < 2001; ++i) in.recent_logs.push_back("line " + std::to_string(i));
  auto r = PreparedDiagnosticBundle::prepare(std::move(in), DiagnosticBundleLimits{});
  ASSERT_TRUE(r);
  const auto* log = find(*r, "recent.log");
  EXPECT_TRUE(log->truncated);
  const std::string text(log->text());
  EXPECT_EQ(text.substr(0, 39), "[older diagnostic log lines truncated]\n");
  EXPECT_EQ(text.substr(39, 7), "line 1\n");
  EXPECT_TRUE(text.ends_with("line 2000"));
}

TEST(DiagnosticsBundleTest, OversizedSettingsBecomeTheMarker) {
  DiagnosticBundleInput in = small_input();
  in.settings = json::object({{"blob", std::string(3000, 'x')}});
  auto r = PreparedDiagnosticBundle::prepare(std::move(in), DiagnosticBundleLimits{2048, 8192, 10, false});
  ASSERT_TRUE(r) << r.error().display_text();
  const auto* settings = find(*r, "settings.json");
  EXPECT_TRUE(settings->truncated);
  const json marker = json::parse(settings->text());
  EXPECT_EQ(marker["reason"], "diagnostic size limit");
  EXPECT_EQ(marker["truncated"], true);
  EXPECT_EQ(marker["original_bytes"], std::string("{\n  \"blob\": \"\"\n}").size() + 3000);
  EXPECT_EQ(r->entries[2].bytes, settings->contents.size());
  EXPECT_TRUE(r->entries[2].truncated);
}

TEST(DiagnosticsBundleTest, LogCutAtTheLimitNeverSplitsACharacter) {
  const std::uint64_t limit = 2048;
  const std::size_t cut = static_cast<std::size_t>(limit) - 34;
  // "é" (two bytes) straddling the cut point, then starting right at it.
  for (std::size_t before : {cut - 1, cut}) {
    DiagnosticBundleInput in = small_input();
    in.recent_logs = {std::string(before, 'a') + "\xC3\xA9" + std::string(100, 'b')};
    auto r = PreparedDiagnosticBundle::prepare(std::move(in), DiagnosticBundleLimits{limit, 8192, 10, false});
    ASSERT_TRUE(r);
    const auto* log = find(*r, "recent.log");
    EXPECT_TRUE(log->truncated);
    EXPECT_LE(log->bytes, limit);
    const std::string text(log->text());
    EXPECT_EQ(text, std::string(before, 'a') + "\n[diagnostic log bytes truncated]\n");
  }
  // One byte over the limit is cut too.
  DiagnosticBundleInput in = small_input();
  in.recent_logs = {std::string(static_cast<std::size_t>(limit) + 1, 'a')};
  auto r = PreparedDiagnosticBundle::prepare(std::move(in), DiagnosticBundleLimits{limit, 8192, 10, false});
  ASSERT_TRUE(r);
  EXPECT_EQ(find(*r, "recent.log")->bytes, limit);
}

TEST(DiagnosticsBundleTest, LogLinesAreRedacted) {
  DiagnosticBundleInput in = small_input();
  in.recent_logs = {"login password=abc", "saved /home/ann/a.quorble"};
  auto r = PreparedDiagnosticBundle::prepare(std::move(in), DiagnosticBundleLimits{});
  ASSERT_TRUE(r);
  EXPECT_EQ(find(*r, "recent.log")->text(),
            "login password=[REDACTED]\nsaved " + hash_path("/home/ann/a.quorble") + " [PATH_REMAINDER_REDACTED]");
}

TEST(DiagnosticsBundleTest, SectionWhoseMarkerNoLongerFits) {
  DiagnosticBundleInput in = small_input();
  // Takes all but a few bytes of the running budget (2048 of 4096).
  in.capabilities = json::object({{"a", std::string(2030, 'x')}});
  in.settings = json::object({{"b", std::string(100, 'x')}});
  auto r = PreparedDiagnosticBundle::prepare(std::move(in), DiagnosticBundleLimits{2048, 4096, 10, false});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code.text(), "diagnostics.bundle_too_large");
  EXPECT_EQ(r.error().context_value("section"), "settings.json");
}

void touch_with_mtime(const fs::path& p, std::string_view text, std::int64_t seconds) {
  test::write_text(p, text);
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

TEST(DiagnosticsBundleTest, RecentLogsNewestLinesAcrossFiles) {
  test::ScratchFolder dir;
  touch_with_mtime(dir / "quorble.log.1", "ignored\n", 100);
  touch_with_mtime(dir / "old.log", "o1\r\no2\n", 100);
  touch_with_mtime(dir / "new.log", "n1\nn2\n", 200);
  touch_with_mtime(dir / "UPPER.LOG", "ignored\n", 300);
  touch_with_mtime(dir / ".log", "ignored\n", 300);
  touch_with_mtime(dir / "bad.log", "\xFF\n", 300);
  fs::create_symlink(dir / "new.log", dir / "link.log");
  EXPECT_EQ(read_recent_diagnostic_logs(dir.path(), 100, 1000),
            (std::vector<std::string>{"o1", "o2", "n1", "n2"}));
  EXPECT_EQ(read_recent_diagnostic_logs(dir.path(), 3, 1000), (std::vector<std::string>{"o2", "n1", "n2"}));
  // Each line costs its length plus one: three lines of two bytes fit in 9.
  EXPECT_EQ(read_recent_diagnostic_logs(dir.path(), 100, 9), (std::vector<std::string>{"o2", "n1", "n2"}));
  EXPECT_TRUE(read_recent_diagnostic_logs(dir.path(), 0, 1000).empty());
  EXPECT_TRUE(read_recent_diagnostic_logs(dir / "missing", 10, 1000).empty());
}

TEST(DiagnosticsBundleTest, TempPathBesideTheDestination) {
  test::ScratchFolder dir;
  auto p = diagnostic_temp_path(dir / "bundle");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->parent_path(), dir.path());
  const std::string name = p->filename().string();
  const std::string prefix = ".bundle.partial-" + std::to_string(::getpid()) + "-";
  EXPECT_TRUE(name.starts_with(prefix)) << name;
  EXPECT_TRUE(name.ends_with("-0")) << name;
  auto bare = diagnostic_temp_path("bundle");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->filename().string().starts_with(prefix));
  EXPECT_FALSE(bare->has_parent_path());
  auto root = diagnostic_temp_path("/");
  ASSERT_FALSE(root);
  EXPECT_EQ(root.error().code.text(), "diagnostics.invalid_destination");
  EXPECT_EQ(root.error().message_key, "diagnostics.export_failed");
}

TEST(DiagnosticsBundleTest, PublishWritesEveryFileAndLeavesNothingOnFailure) {
  test::ScratchFolder dir;
  auto bundle = PreparedDiagnosticBundle::prepare(small_input(), DiagnosticBundleLimits{});
  ASSERT_TRUE(bundle);
  auto published = publish_diagnostic_bundle(*bundle, dir / "out" / "bundle");
  ASSERT_TRUE(published) << published.error().display_text();
  for (const auto& f : bundle->files) EXPECT_EQ(test::read_text(dir / "out" / "bundle" / f.name), f.text());
  EXPECT_EQ(test::count_entries(dir / "out"), 1u);

  auto again = publish_diagnostic_bundle(*bundle, dir / "out" / "bundle");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().code.text(), "diagnostics.destination_exists");

  test::write_text(dir / "file", "x");
  auto blocked = publish_diagnostic_bundle(*bundle, dir / "file" / "bundle");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().code.text(), "diagnostics.create_parent");
  EXPECT_EQ(blocked.error().context_value("stage"), "create_parent");
  EXPECT_EQ(blocked.error().context_value("kind"), "NotADirectory");
  EXPECT_EQ(blocked.error().actions()[0].text(), "choose_another_destination");
}

TEST(DiagnosticsBundleTest, PublishRefusesADestinationWithoutAParentFolder) {
  // A bare name would otherwise be written into the working directory.
  test::ScratchFolder dir;
  auto bundle = PreparedDiagnosticBundle::prepare(small_input(), DiagnosticBundleLimits{});
  ASSERT_TRUE(bundle);
  auto bare = publish_diagnostic_bundle(*bundle, "bundle-without-parent");
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().code.text(), "diagnostics.invalid_destination");
  EXPECT_FALSE(std::filesystem::exists("bundle-without-parent"));
}

TEST(DiagnosticsBundleTest, SyncDirectoryErrors) {
  test::ScratchFolder dir;
  EXPECT_TRUE(sync_directory(dir.path()));
  auto missing = sync_directory(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code.text(), "diagnostics.sync");
  EXPECT_EQ(missing.error().context_value("stage"), "open_directory");
  EXPECT_EQ(missing.error().context_value("kind"), "NotFound");
}

}  // namespace
}  // namespace quorble::api::diagnostics
