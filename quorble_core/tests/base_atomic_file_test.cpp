#include "core/base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include "font_fixture.h"

namespace quorble::core {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& p, std::string_view text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

std::size_t temp_siblings(const fs::path& folder) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().native().find(".quorble-tmp-") != std::string::npos) ++n;
  }
  return n;
}

TEST(AtomicFileTest, CreatesAndReplacesLeavingNoSibling) {
  test::TempDir dir;
  const fs::path target = dir.path() / "preferences.json";
  ASSERT_TRUE(atomic_write_file(target, std::string_view("first")));
  EXPECT_EQ(slurp(target), "first");
  ASSERT_TRUE(atomic_write_file(target, std::string_view("second, longer")));
  EXPECT_EQ(slurp(target), "second, longer");
  ASSERT_TRUE(atomic_write_file(target, std::string_view("")));
  EXPECT_EQ(slurp(target), "");
  EXPECT_EQ(temp_siblings(dir.path()), 0u);
}

TEST(AtomicFileTest, SiblingIsNamedAfterTheTarget) {
  EXPECT_EQ(atomic_temp_sibling("/a/preferences.json", 4242, 0), fs::path("/a/preferences.json.quorble-tmp-4242-0"));
}

TEST(AtomicFileTest, TakenNamesAreSkippedAndKept) {
  test::TempDir dir;
  const fs::path target = dir.path() / "t.json";
  const fs::path blocker = atomic_temp_sibling(target, ::getpid(), 0);
  put(blocker, "someone else's");
  ASSERT_TRUE(atomic_write_file(target, std::string_view("x")));
  EXPECT_EQ(slurp(target), "x");
  EXPECT_EQ(slurp(blocker), "someone else's");
}

TEST(AtomicFileTest, AllNamesTakenIsExhaustionAndTargetUnchanged) {
  test::TempDir dir;
  const fs::path target = dir.path() / "t.json";
  put(target, "old");
  for (unsigned i = 0; i < kAtomicTempAttempts; ++i) put(atomic_temp_sibling(target, ::getpid(), i), "");
  auto r = atomic_write_file(target, std::string_view("new"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().stage, AtomicWriteStage::AllocateTemporary);
  EXPECT_TRUE(r.error().names_exhausted);
  EXPECT_EQ(slurp(target), "old");
}

TEST(AtomicFileTest, LinkPlantedUnderTheSiblingNameIsNotWrittenThrough) {
  test::TempDir dir;
  const fs::path target = dir.path() / "t.json";
  const fs::path victim = dir.path() / "victim";
  put(victim, "keep me");
  fs::create_symlink(victim, atomic_temp_sibling(target, ::getpid(), 0));
  ASSERT_TRUE(atomic_write_file(target, std::string_view("new")));
  EXPECT_EQ(slurp(victim), "keep me");
  EXPECT_EQ(slurp(target), "new");
}

TEST(AtomicFileTest, LinkAtTheTargetIsReplacedNotFollowed) {
  test::TempDir dir;
  const fs::path target = dir.path() / "t.json";
  const fs::path victim = dir.path() / "victim";
  put(victim, "keep me");
  fs::create_symlink(victim, target);
  ASSERT_TRUE(atomic_write_file(target, std::string_view("new")));
  EXPECT_FALSE(fs::is_symlink(target));
  EXPECT_EQ(slurp(victim), "keep me");
  EXPECT_EQ(slurp(target), "new");
}

TEST(AtomicFileTest, PathsWithoutFileNameAreRefusedBeforeAnythingIsTouched) {
  for (const char* p : {"", "/", "/tmp/..", "/tmp/."}) {
    auto r = atomic_write_file(p, std::string_view("x"));
    ASSERT_FALSE(r) << p;
    EXPECT_EQ(r.error().stage, AtomicWriteStage::InvalidPath) << p;
  }
}

TEST(AtomicFileTest, MissingFolderFailsToAllocate) {
  test::TempDir dir;
  auto r = atomic_write_file(dir.path() / "missing" / "t.json", std::string_view("x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().stage, AtomicWriteStage::AllocateTemporary);
  EXPECT_EQ(r.error().io.os_error, ENOENT);
  EXPECT_EQ(r.error().io.kind_name(), "NotFound");
  EXPECT_FALSE(r.error().names_exhausted);
}

// A failure at each step: before the rename the old file survives and no
// sibling is left; a failed folder flush comes after the rename and reports
// an error with the new content already in place.
TEST(AtomicFileTest, FailureAtEachStepKeepsTheOldFileAndLeavesNoSibling) {
  struct Case {
    AtomicWriteCall call;
    AtomicWriteStage stage;
    const char* content_after;
  };
  const Case cases[] = {
      {AtomicWriteCall::CreateTemporary, AtomicWriteStage::AllocateTemporary, "old"},
      {AtomicWriteCall::Write, AtomicWriteStage::Write, "old"},
      {AtomicWriteCall::FileSync, AtomicWriteStage::FileSync, "old"},
      {AtomicWriteCall::Close, AtomicWriteStage::FileSync, "old"},
      {AtomicWriteCall::Rename, AtomicWriteStage::Publish, "old"},
      {AtomicWriteCall::OpenDirectory, AtomicWriteStage::DirectorySync, "new"},
      {AtomicWriteCall::DirectorySync, AtomicWriteStage::DirectorySync, "new"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const fs::path target = dir.path() / "t.json";
    put(target, "old");
    const std::string bytes = "new";
    auto r = atomic_write_file_with_faults(target, std::as_bytes(std::span(bytes.data(), bytes.size())),
                                           [&](AtomicWriteCall call) { return call == c.call ? ENOSPC : 0; });
    ASSERT_FALSE(r) << static_cast<int>(c.call);
    EXPECT_EQ(r.error().stage, c.stage) << static_cast<int>(c.call);
    EXPECT_EQ(r.error().io.os_error, ENOSPC);
    EXPECT_EQ(r.error().io.text(), os_error_text(ENOSPC));
    EXPECT_EQ(slurp(target), c.content_after) << static_cast<int>(c.call);
    EXPECT_EQ(temp_siblings(dir.path()), 0u) << static_cast<int>(c.call);
  }
}

TEST(AtomicFileTest, InterruptedCallsAreRepeated) {
  test::TempDir dir;
  const fs::path target = dir.path() / "t.json";
  int interrupts = 0;
  const std::string bytes = "payload";
  auto r = atomic_write_file_with_faults(target, std::as_bytes(std::span(bytes.data(), bytes.size())),
                                         [&](AtomicWriteCall call) {
                                           const bool retryable = call == AtomicWriteCall::Write ||
                                                                  call == AtomicWriteCall::FileSync ||
                                                                  call == AtomicWriteCall::DirectorySync;
                                           if (retryable && interrupts < 3) {
                                             ++interrupts;
                                             return EINTR;
                                           }
                                           return 0;
                                         });
  ASSERT_TRUE(r);
  EXPECT_EQ(slurp(target), "payload");
}

TEST(AtomicFileTest, SyncFolder) {
  test::TempDir dir;
  EXPECT_TRUE(sync_folder(dir.path()));
  EXPECT_FALSE(sync_folder(dir.path() / "missing"));
}

TEST(IoErrorTest, TextAndKind) {
  const IoError e = IoError::from_errno(EACCES);
  EXPECT_EQ(e.text(), "Permission denied (os error 13)");
  EXPECT_EQ(e.kind_name(), "PermissionDenied");
  EXPECT_EQ(IoError::from_errno(ENOENT).kind_name(), "NotFound");
}

}  // namespace
}  // namespace quorble::core
