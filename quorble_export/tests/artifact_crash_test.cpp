// Export publishes killed at each step that changes the disk, in a child
// copy of this program. A single file is old or new at every moment; a set
// of files is whole, old or new, once the recovery that start-up and the
// next export run has run; and nothing of ours is left behind.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "core/base/disk_step.h"
#include "export/artifact/guard.h"
#include "support/crash_child.h"

namespace quorble::export_::artifact {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string frame_name(long i) { return fmt::format("f_{:05}.png", i); }

// Stages `count` frames holding "<label>-<i>" and publishes them into
// `dest`, noting the publish in `pending`.
bool export_frames(const fs::path& dest, const fs::path& pending, const std::string& label, long count) {
  auto guard = ExportArtifactGuard::create(7, dest, pending);
  if (!guard) return false;
  std::vector<ArtifactPublishEntry> entries;
  for (long i = 0; i < count; ++i) {
    core::disk_step("export: stage file");
    const auto staged = guard->stage_path(frame_name(i));
    std::ofstream(*staged, std::ios::binary) << label << "-" << i;
    entries.push_back({*staged, dest / frame_name(i)});
  }
  return ExportArtifactGuard::publish(std::move(*guard), std::move(entries)).has_value();
}

// Arguments: destination, pending folder, label, frame count.
void publish_scenario(const std::vector<std::string>& args) {
  if (args.size() != 4 || !export_frames(args[0], args[1], args[2], std::stol(args[3]))) std::_Exit(3);
}
[[maybe_unused]] const bool kPublishRegistered =
    quorble::testing::register_crash_scenario("publish", &publish_scenario);

// The label every frame of `dest` carries, or "mixed" / "missing".
std::string version_of(const fs::path& dest, long count) {
  std::set<std::string> labels;
  for (long i = 0; i < count; ++i) {
    const std::string text = read(dest / frame_name(i));
    const auto dash = text.rfind('-');
    if (text.empty() || dash == std::string::npos || text.substr(dash + 1) != std::to_string(i)) return "missing";
    labels.insert(text.substr(0, dash));
  }
  return labels.size() == 1 ? *labels.begin() : "mixed";
}

std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class ExportPublishCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::path(::testing::TempDir()) / ("quorble_publish_crash_" + std::to_string(::getpid()));
    fs::remove_all(base_);
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_;
};

TEST_F(ExportPublishCrash, EveryStepLeavesTheOldOrTheNewFilesWholeAndNothingOfOurs) {
  for (const long count : {1L, 2L}) {
    std::set<std::string> seen;
    std::vector<std::string> steps;
    for (long survive = 0;; ++survive) {
      fs::remove_all(base_);
      const fs::path dest = base_ / "dest";
      const fs::path pending = base_ / "pending";
      ASSERT_TRUE(export_frames(dest, pending, "old", count));

      const auto run = quorble::testing::run_crash_child(
          "publish", survive, {dest.string(), pending.string(), "new", std::to_string(count)});
      ASSERT_FALSE(run.steps.empty());
      if (!run.killed) {
        steps = run.steps;
        EXPECT_EQ(version_of(dest, count), "new");
        break;
      }
      const std::string where = fmt::format("{} file(s) killed at step {} ({})", count, survive, run.steps.back());
      // One file is replaced in one rename: whole at every moment.
      if (count == 1) {
        EXPECT_TRUE(version_of(dest, 1) == "old" || version_of(dest, 1) == "new") << where;
      }

      // Start-up and the next export (which recovers before it touches the
      // destination) take turns; each meets kills inside the renames.
      std::string version;
      if (survive % 2 == 0) {
        recover_interrupted_publishes(pending);
        version = version_of(dest, count);
      }
      auto next = ExportArtifactGuard::create(8, dest, pending);
      ASSERT_TRUE(next) << where;
      if (survive % 2 == 1) version = version_of(dest, count);
      seen.insert(version);
      EXPECT_TRUE(version == "old" || version == "new") << where << ": " << version;

      auto staged = next->stage_path(frame_name(0));
      std::ofstream(*staged) << "next-0";
      EXPECT_TRUE(ExportArtifactGuard::publish(std::move(*next), {{*staged, dest / frame_name(0)}})) << where;
      EXPECT_EQ(read(dest / frame_name(0)), "next-0") << where;
      std::vector<std::string> names;
      for (long i = 0; i < count; ++i) names.push_back(frame_name(i));
      EXPECT_EQ(listing(dest), names) << where;
      EXPECT_EQ(listing(pending), std::vector<std::string>{}) << where;
    }
    EXPECT_EQ(seen, (std::set<std::string>{"old", "new"})) << count;
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "export: publish file"), count);
  }
}

TEST_F(ExportPublishCrash, OnlyStagingOfJobsThatAreGoneIsRecovered) {
  const fs::path dest = base_ / "dest";
  auto running = ExportArtifactGuard::create(1, dest, base_ / "pending");
  ASSERT_TRUE(running);
  // An older release's staging root holds no lock: its job is gone.
  const fs::path old_release = dest / ".quorble-export-3-12345.partial";
  fs::create_directories(old_release / "rollback");
  std::ofstream(old_release / "clip.mp4") << "half";
  // Not of our pattern: never touched.
  fs::create_directories(dest / ".quorble-export-x-1.partial");

  const auto removed = recover_abandoned_staging(dest);
  EXPECT_EQ(removed, std::vector<std::string>{old_release.filename().string()});
  EXPECT_TRUE(fs::exists(running->staging_root()));
  EXPECT_TRUE(fs::exists(dest / ".quorble-export-x-1.partial"));
}

TEST(PublishJournal, ReadsBackWhatItWroteAndRefusesAnythingElse) {
  const std::vector<PublishJournalEntry> entries = {
      {"a.png", "a.png", {2049, 77}, FileIdentity{2049, 12}},
      {"line\nbreak.wav", "out.wav", {1, 2}, std::nullopt},
  };
  const std::string text = publish_journal_text(entries);
  const auto back = read_publish_journal(text);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].staged_file, (FileIdentity{2049, 77}));
  EXPECT_EQ((*back)[0].replaced, (FileIdentity{2049, 12}));
  EXPECT_EQ((*back)[1].staged, "line\nbreak.wav");
  EXPECT_FALSE((*back)[1].replaced);
  for (const std::string& bad : {std::string(), text.substr(0, text.size() - 1), text.substr(1),
                                 std::string(text).replace(text.find("2049:77"), 7, "2049;77"),
                                 std::string(text).replace(text.find("a.png"), 5, "../x")}) {
    EXPECT_FALSE(read_publish_journal(bad)) << bad;
  }
}

}  // namespace
}  // namespace quorble::export_::artifact
