#include "api/project/project_io.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>

#include "scratch_folder.h"

namespace quorble::api::project {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;
using test::write_text;


std::string minimal_document(std::string_view components = "[]") {
  ProjectData data;
  CompositionData comp;
  comp.id = 1;
  comp.name = "c";
  EntityData e;
  e.id = "l1";
  e.name = "L";
  e.layer.name = "L";
  e.components = nlohmann::json::parse(components);
  comp.entities.push_back(e);
  comp.layer_order = {"l1"};
  data.compositions.push_back(comp);
  return *write_project_document(data);
}

TEST(ProjectForms, TheExtensionAndTheFileKindDecide) {
  ScratchFolder dir;
  write_text(dir / "X.QUORBLE", "");
  fs::create_directory(dir / "x.quorble");
  write_text(dir / ".quorble", "");
  write_text(dir / "plain.json", "");
  EXPECT_EQ(project_storage_form(dir / "X.QUORBLE"), ProjectStorageForm::SingleFilePackage);
  EXPECT_EQ(project_storage_form(dir / "x.quorble"), ProjectStorageForm::DirectoryPackage);
  EXPECT_EQ(project_storage_form(dir / ".quorble"), ProjectStorageForm::Document);
  EXPECT_EQ(project_storage_form(dir / "plain.json"), ProjectStorageForm::Document);
  EXPECT_EQ(project_storage_form(dir / "missing.quorble"), ProjectStorageForm::Document);
  EXPECT_FALSE(is_quorble_path("/"));
  EXPECT_FALSE(is_quorble_path("a/.."));
  EXPECT_FALSE(is_quorble_path("film.quorbles"));
  EXPECT_TRUE(is_quorble_path("film.QuOrBlE"));
}

TEST(ProjectVersion, OnlyAPlainUnsigned32BitIntegerIsAVersion) {
  for (const char* text : {R"({"version":7.0})", R"({"version":-1})", R"({"version":"7"})", R"({})", R"([7])",
                           R"({"version":4294967296})"}) {
    auto r = read_project_version(text, "p");
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().kind, ProjectLoadErrorKind::Schema) << text;
    EXPECT_EQ(r.error().to_string(), "project version must be an unsigned 32-bit integer at $.version");
  }
  auto trailing = read_project_version(R"({"version":7} x)", "p");
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error().kind, ProjectLoadErrorKind::Parse);
  EXPECT_TRUE(trailing.error().location);
  EXPECT_EQ(*read_project_version(R"({"version":8})", "p"), 8u);
}

TEST(ProjectInspection, ReadsVersionAndTimeOfEveryForm) {
  ScratchFolder dir;
  write_text(dir / "old.json", R"({"version": 6})");
  auto old = inspect_project(dir / "old.json");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->version, 6u);
  EXPECT_FALSE(old->is_current);
  EXPECT_TRUE(old->modified_unix_ms);

  write_text(dir / "pkg.quorble/project.json", minimal_document());
  auto folder = inspect_project(dir / "pkg.quorble");
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->is_current);

  // Before 1970: no time, still an inspection.
  const struct timespec times[2] = {{-100, 0}, {-100, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "old.json").c_str(), times, 0), 0);
  EXPECT_FALSE(inspect_project(dir / "old.json")->modified_unix_ms);

  auto missing = inspect_project(dir / "none.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ProjectLoadErrorKind::Io);
}

TEST(ProjectFileFormat, RevisionIgnoresLegacyLayoutAndFormatting) {
  ScratchFolder dir;
  write_text(dir / "current.json", minimal_document(
      R"([{"LayerTransform":{"position":{"combined":{"base":[0.0,0.0,0.0],"keyframes":[]},"is_split":false},
          "rotation":{"combined":{"base":[0.0,0.0,0.0],"keyframes":[]},"is_split":false},
          "scale":{"combined":{"base":[0.0,0.0,0.0],"keyframes":[]},"is_split":false},
          "anchor_point":{"combined":{"base":[0.0,0.0,0.0],"keyframes":[]},"is_split":false}}}])"));
  write_text(dir / "legacy.json", minimal_document(R"([{"LayerTransform":{}}])"));
  const ProjectFileFormat format;
  auto current = format.read_project_revision(dir / "current.json");
  auto legacy = format.read_project_revision(dir / "legacy.json");
  ASSERT_TRUE(current) << current.error().message;
  ASSERT_TRUE(legacy) << legacy.error().message;
  EXPECT_EQ(*current, *legacy);
  write_text(dir / "bad.json", "{");
  EXPECT_EQ(format.read_project_revision(dir / "bad.json").error().kind, ProjectLoadErrorKind::Parse);
  EXPECT_EQ(format.inspect_project(dir / "current.json")->version, 7u);
}

}  // namespace
}  // namespace quorble::api::project
