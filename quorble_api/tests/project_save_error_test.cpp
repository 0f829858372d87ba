#include "api/project/save_error.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include <fmt/format.h>

#include "scratch_folder.h"

namespace quorble::api::project {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::ScratchFolder;
using test::write_text;



TEST(ProjectAtomicWrite, PathWithoutFileNameIsRefusedAndCreatesNothing) {
  for (const char* p : {"", "/", "some/dir/.."}) {
    auto r = atomic_write_bytes(fs::path(p), std::string_view("x"));
    ASSERT_FALSE(r) << p;
    EXPECT_EQ(r.error().stage, ProjectSaveStage::AllocateTemporary) << p;
    EXPECT_EQ(r.error().diagnostic, "project path must include a file name") << p;
  }
}

TEST(ProjectAtomicWrite, SiblingNamesCarryLabelPidAndCounter) {
  auto p = sibling_path("/a/scene.json", "rollback", 3);
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, fs::path(fmt::format("/a/scene.json.quorble-rollback-{}-3", ::getpid())));
}

TEST(ProjectAtomicWrite, NewAndReplacedFilesLeaveNoSiblings) {
  ScratchFolder dir;
  const fs::path target = dir / "scene.json";
  ASSERT_TRUE(atomic_write_bytes(target, std::string_view("first")));
  EXPECT_EQ(read_text(target), "first");
  ASSERT_TRUE(atomic_write_bytes(target, std::string_view("second")));
  EXPECT_EQ(read_text(target), "second");
  ASSERT_TRUE(atomic_write_bytes(target, std::string_view()));
  EXPECT_EQ(read_text(target), "");
  EXPECT_EQ(test::count_entries(dir.path()), 1u);
}

TEST(ProjectAtomicWrite, FailedPublishOrFolderFlushRestoresThePreviousFile) {
  for (ProjectWriteCall failing : {ProjectWriteCall::Publish, ProjectWriteCall::DirectorySync}) {
    ScratchFolder dir;
    const fs::path target = dir / "scene.json";
    write_text(target, "previous");
    auto r = atomic_write_with_faults(
        target, [](int fd) { return write_all_to_fd(fd, std::string_view("next")); },
        [&](ProjectWriteCall call) { return call == failing ? EIO : 0; });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().stage,
              failing == ProjectWriteCall::Publish ? ProjectSaveStage::Publish : ProjectSaveStage::DirectorySync);
    EXPECT_EQ(r.error().path, target);
    EXPECT_EQ(read_text(target), "previous");
    EXPECT_EQ(test::count_entries(dir.path()), 1u);
  }
}

TEST(ProjectAtomicWrite, FailedFolderFlushOfANewFileRemovesIt) {
  ScratchFolder dir;
  const fs::path target = dir / "new.json";
  auto r = atomic_write_with_faults(
      target, [](int fd) { return write_all_to_fd(fd, std::string_view("x")); },
      [](ProjectWriteCall call) { return call == ProjectWriteCall::DirectorySync ? EIO : 0; });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().stage, ProjectSaveStage::DirectorySync);
  EXPECT_EQ(test::count_entries(dir.path()), 0u);
}

TEST(ProjectAtomicWrite, FailedWriteOrFlushLeavesTargetAndNoTemporary) {
  ScratchFolder dir;
  const fs::path target = dir / "scene.json";
  write_text(target, "previous");
  auto r = atomic_write_with_hook(target, [](int) -> tl::expected<void, core::IoError> {
    return tl::unexpected(core::IoError::custom("failed to write whole buffer"));
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().stage, ProjectSaveStage::Write);
  auto f = atomic_write_with_faults(
      target, [](int fd) { return write_all_to_fd(fd, std::string_view("x")); },
      [](ProjectWriteCall call) { return call == ProjectWriteCall::FileSync ? EIO : 0; });
  ASSERT_FALSE(f);
  EXPECT_EQ(f.error().stage, ProjectSaveStage::FileSync);
  EXPECT_EQ(read_text(target), "previous");
  EXPECT_EQ(test::count_entries(dir.path()), 1u);
}

TEST(ProjectAtomicWrite, ExhaustedTemporaryAndRollbackNames) {
  ScratchFolder dir;
  const fs::path target = dir / "scene.json";
  write_text(target, "previous");
  for (std::uint32_t i = 0; i < 100; ++i) write_text(*sibling_path(target, "rollback", i), "");
  auto r = atomic_write_bytes(target, std::string_view("next"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().stage, ProjectSaveStage::PreserveOriginal);
  EXPECT_EQ(r.error().diagnostic, "could not allocate a rollback project file");
  EXPECT_FALSE(fs::exists(*sibling_path(target, "tmp", 0)));
  EXPECT_EQ(read_text(target), "previous");

  for (std::uint32_t i = 0; i < 100; ++i) write_text(*sibling_path(target, "tmp", i), "");
  auto t = atomic_write_bytes(target, std::string_view("next"));
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().stage, ProjectSaveStage::AllocateTemporary);
  EXPECT_EQ(t.error().diagnostic, "could not allocate a temporary project file");
}

TEST(ProjectSaveError, TextForms) {
  const auto e = ProjectSaveError::from_io(ProjectSaveStage::Publish, "/p/a.json", core::IoError::from_errno(EACCES));
  EXPECT_EQ(e.display_text(), "project save failed during publish for /p/a.json: " + core::os_error_text(EACCES));
  EXPECT_EQ(ProjectSaveError::make(ProjectSaveStage::Validate, "a", "bad").debug_text(),
            "ProjectSaveError { stage: Validate, path: \"a\", diagnostic: \"bad\" }");
}

TEST(RemoveFileOrDirectory, MissingFileAndTree) {
  ScratchFolder dir;
  EXPECT_TRUE(remove_file_or_directory(dir / "missing"));
  fs::create_directories(dir / "tree/a/b");
  write_text(dir / "tree/a/b/f", "x");
  write_text(dir / "file", "x");
  EXPECT_TRUE(remove_file_or_directory(dir / "tree"));
  EXPECT_TRUE(remove_file_or_directory(dir / "file"));
  EXPECT_EQ(test::count_entries(dir.path()), 0u);
}

}  // namespace
}  // namespace quorble::api::project
