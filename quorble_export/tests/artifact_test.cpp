#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "export/artifact/guard.h"

namespace quorble::export_::artifact {
namespace {

namespace fs = std::filesystem;

class ArtifactGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::path(::testing::TempDir()) / ("quorble_artifact_" + std::to_string(::getpid()));
    fs::remove_all(base_);
    dest_ = base_ / "dest";
    fs::create_directories(base_);
  }
  void TearDown() override { fs::remove_all(base_); }

  static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  ExportArtifactGuard guard() {
    auto g = ExportArtifactGuard::create(7, dest_);
    EXPECT_TRUE(g) << g.error().text();
    return std::move(*g);
  }
  fs::path staged(const ExportArtifactGuard& g, const std::string& name, const std::string& text) {
    auto p = g.stage_path(name);
    EXPECT_TRUE(p);
    write(*p, text);
    return *p;
  }
  std::vector<fs::path> listing() {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dest_)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path base_, dest_;
};

TEST_F(ArtifactGuardTest, StagingRootLivesInTheDestinationUnderItsJobName) {
  auto g = guard();
  EXPECT_EQ(g.staging_root().parent_path(), fs::canonical(dest_));
  const auto name = g.staging_root().filename().string();
  EXPECT_EQ(name.rfind(".quorble-export-7-", 0), 0u);
  EXPECT_TRUE(name.ends_with(".partial"));
  EXPECT_TRUE(g.stage_path("frame_00001.png"));
  for (const char* bad : {"a/b", "..", "   ", ""}) {
    const auto r = g.stage_path(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().text(), "export staging name must be one filename component");
  }
}

TEST_F(ArtifactGuardTest, PublishReplacesExistingFilesAndLeavesNoBackups) {
  fs::create_directories(dest_);
  write(dest_ / "a.png", "old");
  auto g = guard();
  const auto a = staged(g, "a.png", "new-a");
  const auto b = staged(g, "b.png", "new-b");
  const auto root = g.staging_root();
  auto result = ExportArtifactGuard::publish(std::move(g), {{a, dest_ / "a.png"}, {b, dest_ / "b.png"}});
  ASSERT_TRUE(result) << result.error().text();
  EXPECT_EQ(result->published, (std::vector<fs::path>{dest_ / "a.png", dest_ / "b.png"}));
  EXPECT_EQ(result->byte_count, 10u);
  EXPECT_EQ(result->job_id, 7u);
  EXPECT_EQ(read(dest_ / "a.png"), "new-a");
  EXPECT_FALSE(fs::exists(root));
  EXPECT_EQ(listing(), (std::vector<fs::path>{"a.png", "b.png"}));
}

TEST_F(ArtifactGuardTest, AFailureBetweenTwoEntriesRestoresWhatTheFirstReplaced) {
  fs::create_directories(dest_ / "b.png");
  write(dest_ / "a.png", "old");
  auto g = guard();
  const auto a = staged(g, "a.png", "new-a");
  const auto b = staged(g, "b.png", "new-b");
  auto result = ExportArtifactGuard::publish(std::move(g), {{a, dest_ / "a.png"}, {b, dest_ / "b.png"}});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "export destination is not a regular file: " + (dest_ / "b.png").string());
  EXPECT_EQ(read(dest_ / "a.png"), "old");
  EXPECT_EQ(listing(), (std::vector<fs::path>{"a.png", "b.png"}));
}

TEST_F(ArtifactGuardTest, CancelAndTimeOutRollBackBeforeAnythingMoves) {
  for (const bool cancel : {true, false}) {
    fs::remove_all(dest_);
    fs::create_directories(dest_);
    write(dest_ / "a.png", "old");
    auto g = guard();
    const auto a = staged(g, "a.png", "new");
    auto flag = std::make_shared<std::atomic<bool>>(cancel);
    auto result = ExportArtifactGuard::publish_with_control(std::move(g), {{a, dest_ / "a.png"}}, flag,
                                                            cancel ? std::chrono::seconds(30) : std::chrono::seconds(0));
    ASSERT_FALSE(result);
    if (cancel)
      EXPECT_TRUE(is_cancelled(result.error()));
    else
      EXPECT_EQ(result.error().text(), "export publish exceeded its stage timeout");
    EXPECT_EQ(read(dest_ / "a.png"), "old");
    EXPECT_EQ(listing(), std::vector<fs::path>{"a.png"});
  }
}

TEST_F(ArtifactGuardTest, EntriesAreCheckedBeforeAnythingMoves) {
  auto g = guard();
  const auto empty = staged(g, "empty.png", "");
  const auto good = staged(g, "good.png", "x");
  auto r = ExportArtifactGuard::publish(std::move(g), {{good, dest_ / "good.png"}, {empty, dest_ / "empty.png"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "staged export artifact is empty: " + empty.string());
  EXPECT_TRUE(listing().empty());

  auto g2 = guard();
  const auto outside = base_ / "outside.png";
  write(outside, "x");
  r = ExportArtifactGuard::publish(std::move(g2), {{outside, dest_ / "o.png"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "staged export artifact is outside the job staging root: " + outside.string());

  auto g3 = guard();
  r = ExportArtifactGuard::publish(std::move(g3), {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "export artifact manifest is empty");
}

TEST_F(ArtifactGuardTest, SymbolicLinksNeverLeadOutOfTheDestination) {
  fs::create_directories(dest_ / "inner");
  fs::create_directories(base_ / "elsewhere");
  fs::create_directory_symlink(dest_, dest_ / "inner" / "back");
  fs::create_directory_symlink(base_ / "elsewhere", dest_ / "away");
  write(base_ / "elsewhere" / "victim.png", "victim");
  fs::create_symlink(base_ / "elsewhere" / "victim.png", dest_ / "linked.png");

  auto g = guard();
  const auto a = staged(g, "a.png", "a");
  auto r = ExportArtifactGuard::publish(std::move(g), {{a, dest_ / "away" / "a.png"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "export artifact destination is outside the guarded directory: " + (dest_ / "away" / "a.png").string());
  EXPECT_FALSE(fs::exists(base_ / "elsewhere" / "a.png"));

  // A link back into the destination is the destination; a link standing
  // where a file goes is replaced itself, its target untouched.
  auto g2 = guard();
  const auto b = staged(g2, "b.png", "b");
  const auto c = staged(g2, "linked.png", "c");
  r = ExportArtifactGuard::publish(std::move(g2), {{b, dest_ / "inner" / "back" / "b.png"}, {c, dest_ / "linked.png"}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(read(dest_ / "b.png"), "b");
  EXPECT_FALSE(fs::is_symlink(dest_ / "linked.png"));
  EXPECT_EQ(read(dest_ / "linked.png"), "c");
  EXPECT_EQ(read(base_ / "elsewhere" / "victim.png"), "victim");
}

TEST_F(ArtifactGuardTest, DroppingAnUncommittedGuardRemovesEverythingItStaged) {
  fs::path root;
  {
    auto g = guard();
    root = g.staging_root();
    staged(g, "a.png", "a");
    EXPECT_TRUE(fs::exists(root));
  }
  EXPECT_FALSE(fs::exists(root));
  EXPECT_TRUE(listing().empty());
}

TEST_F(ArtifactGuardTest, ExplicitRollbackAfterPartialPublishRestoresBackups) {
  // A rollback journal left by a failed publish: the first entry moved,
  // the second refused; both the new file and the staging root go.
  fs::create_directories(dest_);
  write(dest_ / "a.png", "old-a");
  write(dest_ / "b.png", "old-b");
  fs::create_directories(dest_ / "c.png");
  auto g = guard();
  const auto a = staged(g, "a.png", "new-a");
  const auto b = staged(g, "b.png", "new-b");
  const auto c = staged(g, "c.png", "new-c");
  auto r = ExportArtifactGuard::publish(std::move(g), {{a, dest_ / "a.png"}, {b, dest_ / "b.png"}, {c, dest_ / "c.png"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(read(dest_ / "a.png"), "old-a");
  EXPECT_EQ(read(dest_ / "b.png"), "old-b");
  EXPECT_EQ(listing(), (std::vector<fs::path>{"a.png", "b.png", "c.png"}));
}

}  // namespace
}  // namespace quorble::export_::artifact
