#include "api/storage/app_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scratch_folder.h"

namespace quorble::api::storage {
namespace {

namespace fs = std::filesystem;

PathsEnvironment with_cwd(fs::path cwd) {
  PathsEnvironment e;
  e.working_directory = std::move(cwd);
  return e;
}

TEST(AppPathsTest, HomeGivesTheXdgDefaults) {
  PathsEnvironment e = with_cwd("/work");
  e.home_variable = "/home/ann";
  e.user_database_home = "/home/other";
  const AppPaths p = AppPaths::discover_from(e);
  EXPECT_EQ(p.config_dir, fs::path("/home/ann/.config/quorble"));
  EXPECT_EQ(p.data_dir, fs::path("/home/ann/.local/share/quorble"));
  EXPECT_EQ(p.cache_dir, fs::path("/home/ann/.cache/quorble"));
  EXPECT_EQ(p.backups_dir, fs::path("/home/ann/.local/share/quorble/Backups"));
  EXPECT_EQ(p.logs_dir, fs::path("/home/ann/.local/state/quorble/logs"));
  EXPECT_EQ(p.temp_dir, fs::path("/home/ann/.cache/quorble/Temp"));
  EXPECT_EQ(p.legacy_folders, (std::vector<fs::path>{"/home/ann/.quorble", "/home/ann/.pelkrin_engine"}));
}

TEST(AppPathsTest, XdgVariablesWinWhenAbsolute) {
  PathsEnvironment e = with_cwd("/work");
  e.home_variable = "/home/ann";
  e.xdg_config_home = "/cfg";
  e.xdg_data_home = "relative/ignored";
  e.xdg_cache_home = "";
  e.xdg_state_home = "/st";
  const AppPaths p = AppPaths::discover_from(e);
  EXPECT_EQ(p.config_dir, fs::path("/cfg/quorble"));
  EXPECT_EQ(p.logs_dir, fs::path("/st/quorble/logs"));
  EXPECT_EQ(p.data_dir, fs::path("/home/ann/.local/share/quorble"));
  EXPECT_EQ(p.cache_dir, fs::path("/home/ann/.cache/quorble"));
}

TEST(AppPathsTest, EmptyHomeFallsBackToTheUserDatabase) {
  PathsEnvironment e = with_cwd("/work");
  e.home_variable = "";
  e.user_database_home = "/home/db";
  EXPECT_EQ(AppPaths::discover_from(e).config_dir, fs::path("/home/db/.config/quorble"));
}

TEST(AppPathsTest, NoHomeAtAllPutsEverythingUnderTheWorkingDirectory) {
  const AppPaths p = AppPaths::discover_from(with_cwd("/work"));
  EXPECT_EQ(p.config_dir, fs::path("/work/config/quorble"));
  EXPECT_EQ(p.data_dir, fs::path("/work/data/quorble"));
  EXPECT_EQ(p.cache_dir, fs::path("/work/cache/quorble"));
  EXPECT_EQ(p.backups_dir, fs::path("/work/data/quorble/Backups"));
  EXPECT_EQ(p.logs_dir, fs::path("/work/state/quorble/logs"));
  EXPECT_EQ(p.temp_dir, fs::path("/work/cache/quorble/Temp"));
  EXPECT_TRUE(p.legacy_folders.empty());
}

TEST(AppPathsTest, RelativeHomeIsJoinedToTheWorkingDirectoryButLegacyStaysRelative) {
  PathsEnvironment e = with_cwd("/work");
  e.home_variable = "me";
  const AppPaths p = AppPaths::discover_from(e);
  EXPECT_EQ(p.config_dir, fs::path("/work/me/.config/quorble"));
  EXPECT_EQ(p.legacy_folders, (std::vector<fs::path>{"me/.quorble", "me/.pelkrin_engine"}));
}

TEST(AppPathsTest, UnreadableWorkingDirectoryUsesAPrivateFolderNeverTheSharedOne) {
  const AppPaths p = AppPaths::discover_from(PathsEnvironment{});
  const fs::path base = p.config_dir.parent_path().parent_path();
  ASSERT_NE(base, fs::temp_directory_path());
  struct stat st {};
  ASSERT_EQ(::lstat(base.c_str(), &st), 0) << base;
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, ::getuid());
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(AppPathsTest, PrivateTempFolderRefusesAFolderOthersCanWrite) {
  test::ScratchFolder scratch;
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", scratch.path().c_str(), 1);
  const fs::path planted = scratch / ("quorble-" + std::to_string(::getuid()));
  fs::create_directory(planted);
  fs::permissions(planted, fs::perms::all);
  const auto folder = private_temp_folder();
  if (old) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
  ASSERT_TRUE(folder);
  EXPECT_NE(*folder, planted);
  EXPECT_EQ(folder->parent_path(), scratch.path());
}

TEST(AppPathsTest, HotkeyLegacyFiles) {
  PathsEnvironment e = with_cwd("/work");
  e.home_variable = "/home/ann";
  const AppPaths p = AppPaths::discover_from(e);
  const auto files = p.hotkey_legacy_files();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0], fs::path("/home/ann/.quorble/hotkeys.json"));
  EXPECT_EQ(files[1], fs::path("/home/ann/.pelkrin_engine/hotkeys.json"));
  EXPECT_EQ(files[2], fs::current_path() / "hotkeys.json");
}

TEST(AppPathsTest, EnsureDirectoriesCreatesAllSixAndStopsAtTheFirstFailure) {
  test::ScratchFolder scratch;
  PathsEnvironment e = with_cwd("/work");
  e.home_variable = (scratch / "home").string();
  const AppPaths p = AppPaths::discover_from(e);
  ASSERT_TRUE(p.ensure_directories());
  for (const fs::path* f : {&p.config_dir, &p.data_dir, &p.cache_dir, &p.backups_dir, &p.logs_dir, &p.temp_dir}) {
    EXPECT_TRUE(fs::is_directory(*f)) << *f;
  }

  // A home that is a file: no folder can be made below it, for any user.
  PathsEnvironment ro = with_cwd("/work");
  ro.home_variable = (scratch / "home-file").string();
  test::write_text(scratch / "home-file", "x");
  const AppPaths q = AppPaths::discover_from(ro);
  const auto r = q.ensure_directories();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code.text(), "settings.create_directory");
  EXPECT_EQ(r.error().context_value("path"), q.config_dir.string());
  EXPECT_EQ(r.error().retryability, diagnostics::Retryability::RetryAfterUserAction);
}

TEST(AppPathsTest, ProcessWideInstanceIsStable) {
  const AppPaths& a = app_paths();
  const AppPaths& b = app_paths();
  EXPECT_EQ(&a, &b);
  EXPECT_TRUE(a.config_dir.is_absolute());
}

}  // namespace
}  // namespace quorble::api::storage
