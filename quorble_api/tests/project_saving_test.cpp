#include "api/project/saving.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <limits>

#include "api/project/manifest.h"
#include "api/project/package_file.h"
#include "api/project/project_io.h"
#include "core/project/asset_registry.h"
#include "scratch_folder.h"

namespace quorble::api::project {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::ScratchFolder;
using test::write_text;


ProjectData project() {
  ProjectData data;
  data.last_opened_composition_id = 1;
  CompositionData comp;
  comp.id = 1;
  comp.name = "Main";
  EntityData e;
  e.id = "l1";
  e.name = "Clip";
  e.layer.name = "Clip";
  e.layer.duration = 2.0;
  comp.entities.push_back(e);
  comp.layer_order = {"l1"};
  data.compositions.push_back(comp);
  return data;
}


TEST(ProjectSaving, EveryFormReadsBackEqualWithOneRevision) {
  ScratchFolder dir;
  core::ProjectAssetManager assets;
  const ProjectData data = project();
  fs::create_directory(dir / "folder.quorble");

  auto plain = save_project_data_with_revision(data, assets, dir / "plain.json", {});
  auto folder = save_project_data_with_revision(data, assets, dir / "folder.quorble", {});
  auto single = save_project_data_with_revision(data, assets, dir / "Single.QUORBLE", {});
  ASSERT_TRUE(plain) << plain.error().display_text();
  ASSERT_TRUE(folder) << folder.error().display_text();
  ASSERT_TRUE(single) << single.error().display_text();
  EXPECT_EQ(*plain, *folder);
  EXPECT_EQ(*plain, *single);
  EXPECT_FALSE(fs::exists(dir / "folder.quorble/manifest.json"));

  for (const char* name : {"plain.json", "folder.quorble", "Single.QUORBLE"}) {
    auto record = read_project_record(dir / name);
    ASSERT_TRUE(record) << name << ": " << record.error().to_string();
    EXPECT_EQ(*record, data) << name;
  }
  // Writing what was read gives the same bytes again.
  EXPECT_EQ(*write_project_document(*read_project_record(dir / "plain.json")), read_text(dir / "plain.json"));
}

TEST(ProjectSaving, NonFiniteValueIsRefusedAtValidateAndNothingIsWritten) {
  ScratchFolder dir;
  core::ProjectAssetManager assets;
  ProjectData data = project();
  data.compositions[0].config.duration = std::numeric_limits<double>::quiet_NaN();
  for (const char* name : {"p.json", "p.quorble"}) {
    auto r = save_project_data_with_revision(data, assets, dir / name, {});
    ASSERT_FALSE(r) << name;
    EXPECT_NE(r.error().diagnostic.find("$.compositions[0].config.duration"), std::string::npos);
  }
  EXPECT_EQ(test::count_entries(dir.path()), 0u);
}

TEST(ProjectSaving, SingleFilePackageEmbedsAssetsAndOpensIntoTheCache) {
  ScratchFolder dir;
  core::ProjectAssetManager assets;
  write_text(dir / "media/clip.mov", "movie");
  write_text(dir / "media/b.png", "png!");
  for (auto [id, file] : {std::pair{10u, "media/clip.mov"}, std::pair{2u, "media/b.png"}}) {
    core::ProjectAsset a;
    a.id = id;
    a.name = file;
    a.file_path = (dir / file).string();
    assets.insert(a);
  }
  auto published = save_project_package_with_revision(project(), assets, dir / "movie.json", {10, 2});
  ASSERT_TRUE(published) << published.error().text();
  EXPECT_EQ(published->path, dir / "movie.quorble");
  EXPECT_EQ(test::count_entries(dir.path()), 2u);  // media and the package

  const int fd = ::open(published->path.c_str(), O_RDONLY);
  PackageReader reader(fd);
  auto header = read_single_file_package_header(reader, published->path);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->asset_count, 2u);
  auto manifest = parse_package_manifest(header->manifest, published->path);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(*manifest, (std::vector<ProjectPackageAsset>{{2, "assets/2/b.png"}, {10, "assets/10/clip.mov"}}));
  ASSERT_TRUE(apply_single_file_package_assets(assets, published->path, *manifest, reader, header->asset_count));
  ::close(fd);
  EXPECT_EQ(read_text(*assets.get_asset(10)->file_path), "movie");

  // Replacing the package leaves no sibling behind; a missing source stops
  // the save and keeps the old package.
  const std::string before = read_text(published->path);
  fs::remove(dir / "media/b.png");
  core::ProjectAssetManager stale;
  core::ProjectAsset gone;
  gone.id = 2;
  gone.name = "b";
  gone.file_path = (dir / "media/b.png").string();
  stale.insert(gone);
  auto failed = save_project_package_with_revision(project(), stale, published->path, {2});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "asset source is unavailable: " + (dir / "media/b.png").string());
  EXPECT_EQ(read_text(published->path), before);
  ASSERT_TRUE(save_project_package_with_revision(project(), stale, published->path, {}));
  EXPECT_EQ(test::count_entries(dir.path()), 2u);
}

TEST(ProjectSaving, FolderSaveWithAFutureManifestFailsAfterWritingTheDocument) {
  ScratchFolder dir;
  core::ProjectAssetManager assets;
  const std::string manifest = R"({"version":2,"embedded_assets":[]})";
  write_text(dir / "pkg/manifest.json", manifest);
  auto r = save_project_data_with_revision(project(), assets, dir / "pkg", {});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().stage, ProjectSaveStage::Validate);
  EXPECT_TRUE(fs::exists(dir / "pkg/project.json"));
  EXPECT_EQ(read_text(dir / "pkg/manifest.json"), manifest);
}

}  // namespace
}  // namespace quorble::api::project
