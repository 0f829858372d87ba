#include "api/project/saving.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <map>

#include "api/project/manifest.h"
#include "api/project/package_file.h"
#include "api/project/project_conversion.h"
#include "api/project/project_io.h"
#include "core/project/asset_registry.h"
#include "scratch_folder.h"
#include "session_fixture.h"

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

// What a save writes, a read takes back: a media file dated beyond 64 bits
// of nanoseconds keeps its exact time, and text that is not UTF-8 (which
// the model refuses, but a record can still carry) is written readably.
TEST(ProjectSaving, FarFutureFileTimesAndTextThatIsNotUtf8ReadBack) {
  ScratchFolder dir;
  ProjectData data = project();
  data.compositions[0].name = "Main\xFF";
  data.compositions[0].entities[0].name = "Clip\xC3";
  data.compositions[0].entities[0].layer.name = "Clip\xC3";
  core::ProjectAsset asset;
  asset.id = 1;
  asset.name = "clip.mov";
  asset.asset_type = core::AssetType::Video;
  asset.metadata = core::VideoMetadata{2, 2, 1.0, 24.0, "h264", 24, false};
  asset.imported_at = "Now";
  asset.source_fingerprint = core::MediaSourceFingerprint{10, static_cast<unsigned __int128>(1) << 70, 7};
  data.assets.assets.emplace(1, asset);
  data.assets.next_id = 2;
  core::ProjectAssetManager assets;
  assets.insert(asset);
  fs::create_directory(dir / "folder.quorble");

  for (const char* name : {"plain.json", "folder.quorble", "single.quorble"}) {
    SCOPED_TRACE(name);
    auto saved = save_project_data_with_revision(data, assets, dir / name, {});
    ASSERT_TRUE(saved) << saved.error().display_text();
    auto record = read_project_record(dir / name);
    ASSERT_TRUE(record) << record.error().to_string();
    ASSERT_TRUE(record->assets.assets.contains(1));
    EXPECT_TRUE(record->assets.assets.at(1).source_fingerprint == asset.source_fingerprint);
    EXPECT_EQ(record->compositions[0].name, "Main\xEF\xBF\xBD");
    EXPECT_EQ(record->compositions[0].entities[0].name, "Clip\xEF\xBF\xBD");
    // The revision the save reported is the one the file reads back with.
    auto reread = ProjectFileFormat{}.read_project_revision(dir / name);
    ASSERT_TRUE(reread);
    EXPECT_EQ(*reread, *saved);
  }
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

// ---- Saving the project -----------------------------------------------------------

// Reading a package unpacks its assets into the per-user cache; the folders
// of a test's packages go with the test.
struct ProjectSavingUnpackedCleanup {
  std::vector<fs::path> packages;
  ~ProjectSavingUnpackedCleanup() {
    std::error_code ec;
    for (const fs::path& p : packages) fs::remove_all(project_package_cache_base() / project_package_key_text(p), ec);
  }
};

// A composition that nests itself is refused before anything is written,
// whatever the form: its document would not open again.
TEST(SaveProject, ABrokenInvariantIsRefusedAtValidateInEveryForm) {
  ScratchFolder dir;
  core::Project looping;
  const std::uint32_t comp = test::add_composition(looping);
  test::add_precomp_layer(looping.compositions.at(comp), comp);
  fs::create_directory(dir / "folder");
  for (const char* name : {"plain.json", "folder", "single.quorble"}) {
    auto saved = save_project_with_revision(looping, dir / name);
    ASSERT_FALSE(saved) << name;
    EXPECT_EQ(saved.error().stage, ProjectSaveStage::Validate) << name;
    EXPECT_EQ(saved.error().diagnostic, "project.precompose_cycle: project.precompose_cycle") << name;
    EXPECT_EQ(saved.error().path, dir / name);
  }
  EXPECT_FALSE(save_project_document(looping, dir / "doc.json"));
  const auto package = save_project_package_with_revision(looping, dir / "p.quorble", {});
  ASSERT_FALSE(package);
  ASSERT_NE(package.error().app_error(), nullptr);
  EXPECT_EQ(package.error().app_error()->code.value, "project.precompose_cycle");
  EXPECT_EQ(test::count_entries(dir.path()), 1u);  // the empty folder
  EXPECT_EQ(test::count_entries(dir / "folder"), 0u);
}

// What came out of a package goes back into the next package saved from
// it, so the saved package holds the media on its own; composition assets
// have no file and are passed over; every form gives one revision.
TEST(SaveProject, APackageSaveEmbedsAgainWhatCameOutOfAPackage) {
  ScratchFolder dir;
  ProjectSavingUnpackedCleanup cleanup{{dir / "first.quorble", dir / "second.quorble"}};
  core::Project project;
  test::add_composition(project, "Main");
  write_text(dir / "media/still.png", "png bytes");
  const std::uint64_t image = test::add_image_asset(project, 4, (dir / "media/still.png").string());
  core::ProjectAsset nested;
  nested.id = 9;
  nested.name = "Nested";
  nested.asset_type = core::AssetType::Composition;
  nested.metadata = core::CompositionMetadata{64, 64, 30.0, 1.0};
  project.assets->insert(nested);

  auto first = save_project_package_with_revision(project, dir / "first.quorble", {image, nested.id});
  ASSERT_TRUE(first) << first.error().text();
  auto opened = read_project(first->path);
  ASSERT_TRUE(opened) << opened.error().to_string();
  EXPECT_EQ(cached_embedded_asset_ids(*opened), std::set<std::uint64_t>{image});
  EXPECT_TRUE(cached_embedded_asset_ids(project).empty());

  auto second = save_project_with_revision(*opened, dir / "second.quorble");
  ASSERT_TRUE(second) << second.error().display_text();
  // Neither the original file nor the first package's unpacked copy is
  // needed any more.
  fs::remove(dir / "media/still.png");
  fs::remove_all(project_package_cache_base() / project_package_key_text(first->path));
  auto reopened = read_project(dir / "second.quorble");
  ASSERT_TRUE(reopened) << reopened.error().to_string();
  const auto asset = reopened->assets->get_asset(image);
  ASSERT_TRUE(asset && asset->file_path);
  EXPECT_EQ(read_text(*asset->file_path), "png bytes");
  // The document still names the file the project was made with.
  EXPECT_EQ(asset->document_file_path, (dir / "media/still.png").string());

  fs::create_directory(dir / "folder");
  auto plain = save_project_with_revision(*opened, dir / "plain.json");
  auto folder = save_project_with_revision(*opened, dir / "folder");
  ASSERT_TRUE(plain && folder);
  EXPECT_EQ(*plain, *second);
  EXPECT_EQ(*folder, *second);
}

// ---- Folder packages saved in place -------------------------------------------------

// A folder package: assets 1 and 2 listed in the manifest, asset 3 named by
// the document alone, a file of an asset the project no longer has
// ("assets/9/old.png"), a link to asset 1's file, and a file beside the
// package.
struct FolderPackage {
  ScratchFolder dir;
  fs::path folder = dir / "film";
  core::Project project;

  FolderPackage() {
    test::add_composition(project, "Main");
    test::add_image_asset(project, 1, (dir / "src/a.png").string());
    test::add_image_asset(project, 2, (dir / "src/b.png").string());
    test::add_image_asset(project, 3, (folder / "assets/3/c.png").string());
    write_text(folder / "project.json", serialize_project(project).value());
    write_text(folder / "assets/1/a.png", "A");
    write_text(folder / "assets/2/b.png", "B");
    write_text(folder / "assets/3/c.png", "C");
    write_text(folder / "assets/9/old.png", "OLD");
    fs::create_symlink("../1/a.png", folder / "assets/9/link.png");
    write_text(dir / "outside.png", "OUT");
  }

  void write_manifest(std::string_view extra_entry) const {
    std::string text = R"({"version": 1, "embedded_assets": [
        {"asset_id": 1, "relative_path": "assets/1/a.png"},
        {"asset_id": 2, "relative_path": "./assets/2/b.png"})";
    if (!extra_entry.empty()) text += std::string(",\n        ") + std::string(extra_entry);
    write_text(folder / "manifest.json", text + "]}");
  }

  // Every regular file and link below the package folder and beside it,
  // with its content (a link's target), by path.
  std::map<fs::path, std::string> files() const {
    std::map<fs::path, std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      if (entry.is_symlink()) {
        out[entry.path()] = "-> " + fs::read_symlink(entry.path()).string();
      } else if (entry.is_regular_file()) {
        out[entry.path()] = read_text(entry.path());
      }
    }
    return out;
  }
};

// Saving a folder package in place prunes its manifest and deletes only
// what is truly unused: never the package's own documents, a file another
// entry or the document still names, anything outside the package or
// anything reached through a link. An entry that names one of the documents
// or another entry's file, or leaves the package, is refused when the
// package is read, located at the entry.
TEST(FolderPackageSave, PruningKeepsEveryFileThePackageStillNeeds) {
  struct Row {
    const char* name;
    const char* entry;             // the manifest's third entry
    std::string_view read_error;   // empty: the package opens
    std::vector<const char*> gone; // files the save deletes
  };
  const Row rows[] = {
      {"names the document", R"({"asset_id": 9, "relative_path": "project.json"})", kEmbeddedPathIsDocument, {}},
      {"names the manifest", R"({"asset_id": 9, "relative_path": "./manifest.json"})", kEmbeddedPathIsDocument, {}},
      {"shares a live entry's file", R"({"asset_id": 9, "relative_path": "assets/1//a.png"})", kEmbeddedPathShared,
       {}},
      {"dots, truly dropped", R"({"asset_id": 9, "relative_path": "./assets/./9/old.png"})", "",
       {"film/assets/9/old.png"}},
      {"dot-dots resolving inside", R"({"asset_id": 9, "relative_path": "assets/9/../1/a.png"})",
       kEmbeddedPathOutside, {}},
      {"dot-dots resolving outside", R"({"asset_id": 9, "relative_path": "../outside.png"})", kEmbeddedPathOutside,
       {}},
      {"the document's file", R"({"asset_id": 9, "relative_path": "assets/3/c.png"})", "", {}},
      {"a link", R"({"asset_id": 9, "relative_path": "assets/9/link.png"})", "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FolderPackage package;
    package.write_manifest(row.entry);
    auto opened = read_project(package.folder);
    if (!row.read_error.empty()) {
      ASSERT_FALSE(opened);
      EXPECT_EQ(opened.error().kind, ProjectLoadErrorKind::Reference);
      EXPECT_EQ(opened.error().diagnostic, row.read_error);
      EXPECT_EQ(opened.error().location, "$.embedded_assets[2].relative_path");
      EXPECT_EQ(opened.error().entity, "9");
      // The manifest may still change on disk while the project is open:
      // the save reads it again.
      package.write_manifest("");
      opened = read_project(package.folder);
      package.write_manifest(row.entry);
    }
    ASSERT_TRUE(opened) << opened.error().to_string();

    const auto before = package.files();
    auto saved = save_project_with_revision(*opened, package.folder);
    ASSERT_TRUE(saved) << saved.error().display_text();
    const auto after = package.files();
    for (const auto& [path, content] : before) {
      const fs::path relative = path.lexically_relative(package.dir.path());
      if (relative == "film/project.json" || relative == "film/manifest.json") {
        EXPECT_TRUE(after.contains(path)) << relative;
        continue;
      }
      const bool deleted = std::ranges::find(row.gone, relative.generic_string()) != row.gone.end();
      if (deleted) {
        EXPECT_FALSE(after.contains(path)) << relative;
      } else {
        EXPECT_EQ(after.contains(path) ? after.at(path) : "<gone>", content) << relative;
      }
    }
    auto manifest = parse_package_manifest(read_text(package.folder / "manifest.json"), "manifest.json");
    ASSERT_TRUE(manifest);
    EXPECT_EQ(*manifest, (std::vector<ProjectPackageAsset>{{1, "assets/1/a.png"}, {2, "./assets/2/b.png"}}));

    auto reopened = read_project(package.folder);
    ASSERT_TRUE(reopened) << reopened.error().to_string();
    EXPECT_EQ(*serialize_project(*reopened), *serialize_project(*opened));
    for (const auto& [id, bytes] : {std::pair{1, "A"}, std::pair{2, "B"}, std::pair{3, "C"}}) {
      EXPECT_EQ(read_text(*reopened->assets->get_asset(id)->file_path), bytes) << id;
    }
  }
}

}  // namespace
}  // namespace quorble::api::project
