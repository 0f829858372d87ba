// Saves killed at each step that changes the disk, in a child copy of this
// program: the project path must read back whole, as the old version or the
// new one, and the next save must leave nothing of the dead one behind.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "api/project/project_io.h"
#include "api/project/saving.h"
#include "core/project/asset_registry.h"
#include "scratch_folder.h"
#include "support/crash_child.h"

namespace quorble::api::project {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

ProjectData project_named(const std::string& name) {
  ProjectData data;
  data.last_opened_composition_id = 1;
  CompositionData comp;
  comp.id = 1;
  comp.name = name;
  data.compositions.push_back(comp);
  return data;
}

bool save(const fs::path& path, const std::string& name) {
  core::ProjectAssetManager assets;
  return save_project_data_with_revision(project_named(name), assets, path, {}).has_value();
}

// Arguments: the project path and the name of the version to save.
void save_scenario(const std::vector<std::string>& args) {
  if (args.size() != 2 || !save(args[0], args[1])) std::_Exit(3);
}
[[maybe_unused]] const bool kSaveRegistered = quorble::testing::register_crash_scenario("save", &save_scenario);

// The composition name of what the path holds; empty when it cannot be read.
std::string version_at(const fs::path& path) {
  auto record = read_project_record(path);
  if (!record || record->compositions.empty()) return {};
  return record->compositions[0].name;
}

// Names in the folder (and, for a folder package, inside it) that a save
// of ours writes beside its target.
std::vector<std::string> save_leftovers(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    for (const char* marker : {".quorble-tmp-", ".quorble-rollback-", ".tmp-", ".backup-"})
      if (name.find(marker) != std::string::npos) out.push_back(name);
  }
  return out;
}

TEST(ProjectSaveCrash, EveryFormHoldsAWholeVersionAtEveryStepAndTheNextSaveSweeps) {
  for (const char* name : {"plain.json", "film.quorble", "folder.quorble"}) {
    std::set<std::string> seen;
    std::vector<std::string> all_steps;
    for (long survive = 0;; ++survive) {
      ScratchFolder dir;
      const fs::path path = dir / name;
      if (std::string_view(name) == "folder.quorble") fs::create_directory(path);
      ASSERT_TRUE(save(path, "Old")) << name;

      const auto run = quorble::testing::run_crash_child("save", survive, {path.string(), "New"});
      ASSERT_FALSE(run.steps.empty()) << name;
      if (!run.killed) {
        all_steps = run.steps;
        EXPECT_EQ(version_at(path), "New") << name;
        break;
      }
      const std::string step = run.steps.back();
      const std::string version = version_at(path);
      EXPECT_TRUE(version == "Old" || version == "New") << name << " killed at " << step << ": " << version;
      seen.insert(version);

      ASSERT_TRUE(save(path, "Next")) << name << " after " << step;
      EXPECT_EQ(version_at(path), "Next");
      EXPECT_EQ(save_leftovers(dir.path()), std::vector<std::string>{}) << name << " killed at " << step;
    }
    // The kills reached both sides of the publishing rename.
    EXPECT_EQ(seen, (std::set<std::string>{"Old", "New"})) << name;
    EXPECT_NE(std::find(all_steps.begin(), all_steps.end(),
                        std::string_view(name) == "film.quorble" ? "package: publish" : "document: publish"),
              all_steps.end())
        << name;
  }
}

// The id of a process that has ended and been reaped.
long dead_pid() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return pid;
}

TEST(ProjectSaveCrash, AMissingPackageBesideAnOlderReleasesBackupIsReportedWithIt) {
  ScratchFolder dir;
  const fs::path package = dir / "film.quorble";
  const fs::path backup = dir / ("film.quorble.backup-" + std::to_string(dead_pid()) + "-0");
  ASSERT_TRUE(save(package, "Old"));
  fs::rename(package, backup);

  const auto opened = read_project(package);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().interrupted_save_backup, backup);
  EXPECT_EQ(opened.error().diagnostic, std::string(kMissingPackageWithBackup) + backup.string());
  EXPECT_FALSE(fs::exists(package));

  // Taking the offer puts the backup back under the package's name.
  const auto restored = restore_interrupted_save_backup(package);
  ASSERT_TRUE(restored) << restored.error().to_string();
  EXPECT_EQ(*restored, backup);
  EXPECT_EQ(version_at(package), "Old");
  EXPECT_FALSE(fs::exists(backup));
  EXPECT_FALSE(restore_interrupted_save_backup(package));

  // While the package is missing the backup is the only copy: a save to the
  // path keeps it. Once the package is in place again, it is an older copy.
  fs::rename(package, backup);
  ASSERT_TRUE(save(package, "New"));
  EXPECT_TRUE(fs::exists(backup));
  EXPECT_EQ(version_at(package), "New");
  ASSERT_TRUE(save(package, "Newer"));
  EXPECT_FALSE(fs::exists(backup));
}

}  // namespace
}  // namespace quorble::api::project
