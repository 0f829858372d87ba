#include "api/recovery/repository.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "api/recovery/source_path_hash.h"
#include "recovery_fake_format.h"
#include "scratch_folder.h"

namespace quorble::api::recovery {
namespace {

namespace fs = std::filesystem;
using test::FakeProjectFormat;
using test::FakeProjectSaver;

constexpr std::uint64_t kDay = 24ull * 60 * 60 * 1000;
constexpr std::uint64_t kNow = 1'800'000'000'000ull;

struct Fixture {
  test::ScratchFolder dir;
  FakeProjectFormat format;
  RecoveryRepository repo = RecoveryRepository::in(dir / "Backups", format);

  tl::expected<RecoveryCandidate, RecoveryError> write(std::string id, std::uint64_t created, std::uint64_t revision,
                                                       std::optional<fs::path> source = std::nullopt,
                                                       std::size_t padding = 0) const {
    FakeProjectSaver saver{FakeProjectFormat::document(revision, 7, padding)};
    RecoverySnapshotRequest request{saver, std::move(id), "0.1.0", std::move(source), revision, created};
    return repo.write_snapshot(request);
  }
  std::size_t files() const { return fs::exists(repo.root) ? test::count_entries(repo.root) : 0; }
};

TEST(RecoveryRepositoryTest, StartUpRemovesOnlyTheTemporariesOfGoneWriters) {
  Fixture f;
  ASSERT_TRUE(f.write("doc", kNow, 1));
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = std::to_string(gone);
  const std::string alive = std::to_string(::getpid());
  const std::vector<std::string> stale = {"recovery-a-1-0.project.json.quorble-rollback-" + dead + "-0",
                                          "recovery-a-1-0.project.json.quorble-tmp-" + dead + "-0",
                                          "recovery-b-2-0.recovery.json.quorble-tmp-" + dead + "-4"};
  const std::vector<std::string> kept = {"recovery-c-3-0.project.json.quorble-tmp-" + alive + "-0",
                                         "notes.txt.partial-" + dead + "-0"};
  for (const auto& name : stale) test::write_text(f.repo.root / name, "half");
  for (const auto& name : kept) test::write_text(f.repo.root / name, "half");
  const std::size_t before = f.files();

  auto removed = f.repo.remove_stale_temporaries();
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, stale);
  EXPECT_EQ(f.files(), before - stale.size());
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(f.repo.root / name)) << name;
  auto scanned = f.repo.scan_for_source(std::nullopt);
  ASSERT_TRUE(scanned);
  EXPECT_EQ(scanned->size(), 1u);
}

TEST(RecoveryRepositoryTest, StemSanitisesAndCutsTheIdAndPadsTheRevision) {
  EXPECT_EQ(recovery_snapshot_stem("a b/\xC3\xA9", 12, 255), "recovery-a_b__-12-00000000000000ff");
  const std::string long_id(100, 'x');
  EXPECT_EQ(recovery_snapshot_stem(long_id, 1, 0), "recovery-" + std::string(96, 'x') + "-1-0000000000000000");
}

TEST(RecoveryRepositoryTest, WriteThenScanRoundTripsTheMetadata) {
  Fixture f;
  const fs::path source = f.dir / "film.quorble";
  test::write_text(source, "x");
  auto written = f.write("source-abc", kNow, 42, source);
  ASSERT_TRUE(written) << written.error().display_text();
  EXPECT_EQ(written->status.kind, RecoveryCandidateStatusKind::Valid);
  EXPECT_EQ(written->metadata.source_path_hash, source_path_hash(source));
  EXPECT_EQ(written->metadata.source_display_name, "film.quorble");
  EXPECT_EQ(written->metadata.project_schema_version, 7u);
  EXPECT_EQ(written->metadata.project_file_name, recovery_snapshot_stem("source-abc", kNow, 42) + ".project.json");
  const std::string text = test::read_text(written->metadata_path);
  EXPECT_EQ(text.substr(0, 26), "{\n  \"metadata_version\": 1,");
  auto back = read_recovery_metadata(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, written->metadata);

  auto scanned = f.repo.scan_for_source(source);
  ASSERT_TRUE(scanned);
  ASSERT_EQ(scanned->size(), 1u);
  EXPECT_EQ((*scanned)[0].metadata, written->metadata);
  EXPECT_TRUE(f.repo.scan_for_source(std::nullopt)->empty());
}

TEST(RecoveryRepositoryTest, MetadataReaderIsStrict) {
  const std::string good = recovery_metadata_text(RecoveryMetadata{1, "d", std::nullopt, std::nullopt, 1, 2, "v", 7, "p"});
  EXPECT_TRUE(read_recovery_metadata(good));
  EXPECT_TRUE(read_recovery_metadata(R"({"project_file_name":"p","metadata_version":1,"document_id":"d",)"
                                     R"("content_revision":1,"created_unix_millis":2,"app_version":"v",)"
                                     R"("project_schema_version":7,"extra":true})"));
  const char* bad[] = {
      R"({"metadata_version":1,"document_id":"d","document_id":"e","content_revision":1,"created_unix_millis":2,"app_version":"v","project_schema_version":7,"project_file_name":"p"})",
      R"({"metadata_version":1,"content_revision":1,"created_unix_millis":2,"app_version":"v","project_schema_version":7,"project_file_name":"p"})",
      R"({"metadata_version":4294967296,"document_id":"d","content_revision":1,"created_unix_millis":2,"app_version":"v","project_schema_version":7,"project_file_name":"p"})",
      "[]",
      "{} {}",
      "not json",
  };
  for (const char* text : bad) EXPECT_FALSE(read_recovery_metadata(text)) << text;
  EXPECT_NE(read_recovery_metadata("3").error().find("struct RecoveryMetadata"), std::string::npos);
}

// The statuses in their order of precedence, one snapshot each.
TEST(RecoveryRepositoryTest, CandidateStatusesInTheirOrder) {
  Fixture f;
  fs::create_directories(f.repo.root);
  auto put = [&](std::string stem, std::uint32_t metadata_version, std::string project_name,
                 std::optional<std::string> project_text) {
    RecoveryMetadata m{metadata_version, stem, std::nullopt, std::nullopt, 1, kNow, "v", 7, project_name};
    test::write_text(f.repo.root / (stem + ".recovery.json"), recovery_metadata_text(m));
    if (project_text) test::write_text(f.repo.root / project_name, *project_text);
    return f.repo.candidate_from_metadata(f.repo.root / (stem + ".recovery.json"), m);
  };
  const auto invalid_name = put("a", 2, "../escape.project.json", FakeProjectFormat::document(1));
  EXPECT_EQ(invalid_name.status.kind, RecoveryCandidateStatusKind::Invalid);
  EXPECT_EQ(invalid_name.status.message, "recovery project_file_name must be a single file name");
  EXPECT_EQ(invalid_name.status.load_kind, ProjectLoadErrorKind::Schema);
  EXPECT_EQ(invalid_name.project_path, f.repo.root / "invalid-recovery-project-path");

  const auto metadata_version = put("b", 2, "b.project.json", std::nullopt);
  EXPECT_EQ(metadata_version.status.kind, RecoveryCandidateStatusKind::UnsupportedMetadataVersion);
  EXPECT_EQ(metadata_version.status.found_version, 2u);

  EXPECT_EQ(put("c", 1, "c.project.json", std::nullopt).status.kind, RecoveryCandidateStatusKind::MissingProject);

  const auto unreadable = put("d", 1, "d.project.json", std::string("garbage"));
  EXPECT_EQ(unreadable.status.kind, RecoveryCandidateStatusKind::Invalid);
  EXPECT_EQ(unreadable.status.load_kind, ProjectLoadErrorKind::Parse);

  const auto old_version = put("e", 1, "e.project.json", FakeProjectFormat::document(1, 6));
  EXPECT_EQ(old_version.status.kind, RecoveryCandidateStatusKind::UnsupportedProjectVersion);
  EXPECT_EQ(old_version.status.found_version, 6u);

  EXPECT_EQ(put("f", 1, "f.project.json", FakeProjectFormat::document(1)).status.kind,
            RecoveryCandidateStatusKind::Valid);
}

TEST(RecoveryRepositoryTest, EleventhSnapshotOfOneSourceDropsTheOldest) {
  Fixture f;
  const fs::path source = f.dir / "film.quorble";
  for (std::uint64_t i = 0; i < 11; ++i) ASSERT_TRUE(f.write("doc", kNow + i, 100 + i, source));
  auto left = f.repo.scan_for_source(source);
  ASSERT_TRUE(left);
  ASSERT_EQ(left->size(), 10u);
  EXPECT_EQ(left->front().metadata.created_unix_millis, kNow + 10);
  EXPECT_EQ(left->back().metadata.created_unix_millis, kNow + 1);
  EXPECT_EQ(f.files(), 20u);
}

TEST(RecoveryRepositoryTest, AgeLimitIsInclusive) {
  Fixture f;
  ASSERT_TRUE(f.write("exactly", kNow - 30 * kDay, 1));
  ASSERT_TRUE(f.write("older", kNow - 30 * kDay - 1, 2));
  ASSERT_TRUE(f.repo.apply_retention(kNow));
  auto all = f.repo.read_all_metadata();
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ((*all)[0].second.document_id, "exactly");
}

TEST(RecoveryRepositoryTest, SizeBudgetDropsTheOldestAcrossSources) {
  Fixture f;
  f.repo.max_total_bytes = 5000;
  ASSERT_TRUE(f.write("one", kNow, 1, std::nullopt, 2000));
  ASSERT_TRUE(f.write("two", kNow + 1, 2, std::nullopt, 2000));
  ASSERT_TRUE(f.write("three", kNow + 2, 3, std::nullopt, 2000));
  auto all = f.repo.read_all_metadata();
  ASSERT_TRUE(all);
  std::vector<std::string> ids;
  for (const auto& [path, m] : *all) ids.push_back(m.document_id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"three", "two"}));
}

// Size pruning skips the snapshot just written: when it alone is above the
// budget the older ones go, it stays, and the write reports it truthfully.
TEST(RecoveryRepositoryTest, NewSnapshotLargerThanTheBudgetIsKept) {
  Fixture f;
  f.repo.max_total_bytes = 1000;
  ASSERT_TRUE(f.write("small", kNow, 1, std::nullopt, 10));
  auto big = f.write("big", kNow + 1, 2, std::nullopt, 5000);
  ASSERT_TRUE(big);
  EXPECT_TRUE(fs::exists(big->metadata_path));
  EXPECT_TRUE(fs::exists(big->project_path));
  auto all = f.repo.read_all_metadata();
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ((*all)[0].second.document_id, "big");
}

TEST(RecoveryRepositoryTest, SnapshotThatDoesNotReadBackIsAnError) {
  Fixture f;
  FakeProjectSaver broken{"not a project"};
  RecoverySnapshotRequest request{broken, "doc", "0.1.0", std::nullopt, 1, kNow};
  auto r = f.repo.write_snapshot(request);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "recovery.snapshot_invalid");
}

TEST(RecoveryRepositoryTest, ProjectWriteFailureIsReported) {
  Fixture f;
  auto failing = [](const std::string&) -> tl::expected<void, std::string> { return tl::unexpected(std::string("disk full")); };
  RecoverySnapshotRequest request{failing, "doc", "0.1.0", std::nullopt, 1, kNow};
  auto r = f.repo.write_snapshot(request);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "recovery.project_write");
  EXPECT_EQ(r.error().message, "disk full");
  EXPECT_EQ(r.error().display_text(), "recovery.project_write for " + r.error().path.string() + ": disk full");
  EXPECT_EQ(f.files(), 0u);
}

TEST(RecoveryRepositoryTest, GroupingAndUnsourcedScans) {
  Fixture f;
  const fs::path source = f.dir / "a.quorble";
  ASSERT_TRUE(f.write("doc-1", kNow, 1));
  ASSERT_TRUE(f.write("doc-2", kNow + 1, 2));
  ASSERT_TRUE(f.write("doc-3", kNow + 2, 3, source));
  auto unsourced = f.repo.scan_for_source(std::nullopt);
  ASSERT_TRUE(unsourced);
  ASSERT_EQ(unsourced->size(), 2u);
  EXPECT_EQ((*unsourced)[0].metadata.document_id, "doc-2");
  EXPECT_EQ(f.repo.scan_for_source(source)->size(), 1u);
}

TEST(RecoveryRepositoryTest, InvisibleFilesAreNeitherListedNorPruned) {
  Fixture f;
  fs::create_directories(f.repo.root);
  test::write_text(f.repo.root / "x.recovery.json", "not json");
  test::write_text(f.repo.root / "y.recovery.json", R"({"metadata_version": 1})");
  test::write_text(f.repo.root / "orphan.project.json", FakeProjectFormat::document(1));
  f.repo.max_age = std::chrono::milliseconds(0);
  EXPECT_TRUE(f.repo.read_all_metadata()->empty());
  ASSERT_TRUE(f.repo.apply_retention(kNow));
  EXPECT_EQ(f.files(), 3u);
}

TEST(RecoveryRepositoryTest, InvalidProjectNameIsPrunedByItsMetadataOnly) {
  Fixture f;
  fs::create_directories(f.repo.root);
  test::write_text(f.dir / "escape.project.json", "keep");
  RecoveryMetadata m{1, "d", std::nullopt, std::nullopt, 1, 0, "v", 7, "../escape.project.json"};
  test::write_text(f.repo.root / "d.recovery.json", recovery_metadata_text(m));
  ASSERT_TRUE(f.repo.apply_retention(kNow));
  EXPECT_FALSE(fs::exists(f.repo.root / "d.recovery.json"));
  EXPECT_EQ(test::read_text(f.dir / "escape.project.json"), "keep");
}

TEST(RecoveryRepositoryTest, MissingFolderListsNothingAndPrunesNothing) {
  Fixture f;
  EXPECT_TRUE(f.repo.read_all_metadata()->empty());
  EXPECT_TRUE(f.repo.apply_retention(kNow));
  EXPECT_TRUE(f.repo.scan_for_source(std::nullopt)->empty());
}

TEST(RecoveryRepositoryTest, NewestDistinctValid) {
  Fixture f;
  const fs::path source = f.dir / "a.quorble";
  test::write_text(source, "x");
  ASSERT_TRUE(f.write("doc", kNow, 10, source));
  ASSERT_TRUE(f.write("doc", kNow + 5, 20, source));
  ASSERT_TRUE(f.write("doc", kNow + 9, 30, source));
  auto pick = [&](std::optional<std::uint64_t> newer, std::optional<std::uint64_t> revision) {
    auto r = f.repo.newest_distinct_valid_for_source(source, newer, revision);
    EXPECT_TRUE(r);
    return *r ? std::optional<std::uint64_t>((*r)->metadata.content_revision) : std::nullopt;
  };
  EXPECT_EQ(pick(std::nullopt, std::nullopt), 30u);
  EXPECT_EQ(pick(std::nullopt, 30u), 20u);
  EXPECT_EQ(pick(kNow + 5, 30u), std::nullopt);
  EXPECT_EQ(pick(kNow + 4, 30u), 20u);
}

TEST(RecoveryRepositoryTest, MetadataVersionTwoIsNeverOffered) {
  Fixture f;
  fs::create_directories(f.repo.root);
  RecoveryMetadata m{2, "d", std::nullopt, std::nullopt, 1, kNow, "v", 7, "d.project.json"};
  test::write_text(f.repo.root / "d.recovery.json", recovery_metadata_text(m));
  test::write_text(f.repo.root / "d.project.json", FakeProjectFormat::document(1));
  auto scanned = f.repo.scan_for_source(std::nullopt);
  ASSERT_EQ(scanned->size(), 1u);
  EXPECT_EQ((*scanned)[0].status.kind, RecoveryCandidateStatusKind::UnsupportedMetadataVersion);
  EXPECT_FALSE(*f.repo.newest_distinct_valid_for_source(std::nullopt, std::nullopt, std::nullopt));
}

TEST(RecoveryRepositoryTest, DiscardOneAndAll) {
  Fixture f;
  const fs::path source = f.dir / "a.quorble";
  auto first = f.write("doc", kNow, 1, source);
  ASSERT_TRUE(first);
  ASSERT_TRUE(f.write("doc", kNow + 1, 2, source));
  ASSERT_TRUE(f.write("other", kNow + 2, 3));
  ASSERT_TRUE(f.repo.discard(*first));
  ASSERT_TRUE(f.repo.discard(*first));  // already gone: no error
  EXPECT_EQ(f.files(), 4u);
  auto count = f.repo.discard_all_for_source(source);
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, 1u);
  EXPECT_EQ(f.files(), 2u);
}

}  // namespace
}  // namespace quorble::api::recovery
