#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include <fmt/format.h>

#include "api/project/load_error.h"
#include "api/project/manifest.h"
#include "api/project/package_file.h"
#include "core/project/asset_registry.h"
#include "scratch_folder.h"

namespace quorble::api::project {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::ScratchFolder;
using test::write_text;


// ---- Load errors -------------------------------------------------------------

TEST(ProjectLoadError, TextForms) {
  EXPECT_EQ(ProjectLoadError::make(ProjectLoadErrorKind::Reference, "p", "duplicate embedded asset",
                                   "$.embedded_assets[1].asset_id", "42")
                .to_string(),
            "duplicate embedded asset at $.embedded_assets[1].asset_id (entity 42)");
  EXPECT_EQ(ProjectLoadError::make(ProjectLoadErrorKind::Io, "p", "gone").to_string(), "gone");
  EXPECT_EQ(ProjectLoadError::make(ProjectLoadErrorKind::FutureVersion, "p", "unsupported project version 6; expected 7",
                                   "$.version")
                .to_string(),
            "unsupported project version 6; expected 7 at $.version");
  EXPECT_EQ(project_load_error_translation_key(ProjectLoadErrorKind::Schema), "project.load_schema_failed");
}

// ---- Manifest ----------------------------------------------------------------

TEST(PackageManifest, ReadsAnyKeyOrderSkipsUnknownKeysAndChecksVersion) {
  auto empty = parse_package_manifest(R"({"embedded_assets": [], "extra": {"x": 1}, "version": 1})", "m.json");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  auto listed = parse_package_manifest(
      R"({"version":1,"embedded_assets":[{"asset_id":7,"note":0,"relative_path":"assets/7/a.png"},[9,"b"]]})", "m");
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, (std::vector<ProjectPackageAsset>{{7, "assets/7/a.png"}, {9, "b"}}));

  auto future = parse_package_manifest(R"({"version":2,"embedded_assets":[]})", "m.json");
  ASSERT_FALSE(future);
  EXPECT_EQ(future.error().kind, ProjectLoadErrorKind::FutureVersion);
  EXPECT_EQ(future.error().to_string(), "unsupported package manifest version 2; expected 1 at $.version");
  EXPECT_EQ(future.error().path, fs::path("m.json"));
}

TEST(PackageManifest, ShapeErrorsAreSchemaErrorsWithAReadingPosition) {
  struct Case {
    const char* text;
    const char* message_part;
  };
  for (const Case& c : {Case{R"({"version":1})", "missing field `embedded_assets`"},
                        Case{R"({})", "missing field `version`"},
                        Case{R"([1])", "struct ProjectPackageManifest with 2 elements"},
                        Case{R"({"version":1,"embedded_assets":[[1]]})", "struct ProjectPackageAsset with 2 elements"},
                        Case{R"("x")", "struct ProjectPackageManifest"},
                        Case{R"({"version":-1,"embedded_assets":[]})", "u32"},
                        Case{R"({"version":1,"embedded_assets":[]} x)", ""},
                        Case{R"({"version":1,"embedded_assets":[],"version":1})", "duplicate field `version`"},
                        Case{R"({"version":1,"embedded_assets":[{"asset_id":1,"relative_path":"a","asset_id":2}]})",
                             "duplicate field `asset_id`"}}) {
    auto r = parse_package_manifest(c.text, "m.json");
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().kind, ProjectLoadErrorKind::Schema) << c.text;
    EXPECT_NE(r.error().diagnostic.find(c.message_part), std::string::npos) << r.error().diagnostic;
    ASSERT_TRUE(r.error().location) << c.text;
    EXPECT_EQ(r.error().location->rfind("line ", 0), 0u) << *r.error().location;
  }
}

TEST(PackageManifest, PrettyWrittenForm) {
  EXPECT_EQ(*write_package_manifest({1, {}}), "{\n  \"version\": 1,\n  \"embedded_assets\": []\n}");
  EXPECT_EQ(*write_package_manifest({1, {{3, "assets/3/a.mov"}}}),
            "{\n  \"version\": 1,\n  \"embedded_assets\": [\n    {\n      \"asset_id\": 3,\n"
            "      \"relative_path\": \"assets/3/a.mov\"\n    }\n  ]\n}");
  EXPECT_EQ(write_package_manifest({1, {{3, fs::path(std::string("bad\xff"))}}}).error(),
            "path contains invalid UTF-8 characters");
}

TEST(PackageManifest, EntryRulesDuplicateBeforePath) {
  auto dup = check_manifest_entries({{42, "a"}, {42, "../b"}}, "m");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().to_string(), "duplicate embedded asset at $.embedded_assets[1].asset_id (entity 42)");
  EXPECT_EQ(dup.error().kind, ProjectLoadErrorKind::Reference);
  for (const char* bad : {"", "/abs", "../x", "a/../../x"}) {
    auto r = check_manifest_entries({{1, bad}}, "m");
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error().location, "$.embedded_assets[0].relative_path");
    EXPECT_EQ(r.error().diagnostic, "embedded asset path must stay inside the package");
  }
  EXPECT_TRUE(check_manifest_entries({{1, "./assets/1/a.png"}, {2, "b"}}, "m"));
}

TEST(PackageManifest, EntryRulesRefuseThePackageDocumentsAndSharedFiles) {
  struct Case {
    std::vector<ProjectPackageAsset> entries;
    std::string_view message;  // empty: accepted
    std::size_t index = 0;
  };
  const Case cases[] = {
      {{{1, "project.json"}}, kEmbeddedPathIsDocument},
      {{{1, "a"}, {2, ".//manifest.json/"}}, kEmbeddedPathIsDocument, 1},
      {{{1, "assets/project.json"}, {2, "Manifest.json"}}, ""},
      {{{1, "assets/1/a.png"}, {2, "assets//./1/a.png"}}, kEmbeddedPathShared, 1},
      {{{1, "assets/1/a.png"}, {2, "assets/1/a.png/b"}}, ""},
      {{{1, "x"}, {1, "x"}}, kDuplicateEmbeddedAsset, 1},
  };
  for (const Case& c : cases) {
    auto r = check_manifest_entries(c.entries, "m");
    if (c.message.empty()) {
      EXPECT_TRUE(r) << r.error().to_string();
      continue;
    }
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().diagnostic, c.message);
    EXPECT_EQ(r.error().kind, ProjectLoadErrorKind::Reference);
    EXPECT_EQ(r.error().entity, std::to_string(c.entries[c.index].asset_id));
    const char* field = c.message == kDuplicateEmbeddedAsset ? "asset_id" : "relative_path";
    EXPECT_EQ(r.error().location, fmt::format("$.embedded_assets[{}].{}", c.index, field));
  }
}

struct PackageFolder {
  ScratchFolder dir;
  core::ProjectAssetManager assets;
  fs::path manifest() const { return dir / "manifest.json"; }
  void add_asset(std::uint64_t id, const fs::path& file) {
    core::ProjectAsset a;
    a.id = id;
    a.name = fmt::format("asset {}", id);
    a.file_path = file.string();
    assets.insert(std::move(a));
  }
};

TEST(PackageManifestPruning, NoManifestCreatesNone) {
  PackageFolder f;
  EXPECT_TRUE(synchronize_project_package_manifest(f.assets, f.dir.path()));
  EXPECT_FALSE(fs::exists(f.manifest()));
}

TEST(PackageManifestPruning, UnsupportedVersionLeavesManifestUntouched) {
  PackageFolder f;
  const std::string text = R"({"version": 2, "embedded_assets": []})";
  write_text(f.manifest(), text);
  auto r = synchronize_project_package_manifest(f.assets, f.dir.path());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().stage, ProjectSaveStage::Validate);
  EXPECT_EQ(r.error().diagnostic, "unsupported package manifest version 2; expected 1");
  EXPECT_EQ(read_text(f.manifest()), text);
}

// The tree would keep only the last list: a manifest that repeats a key
// is not acted on, and no file goes.
TEST(PackageManifestPruning, RepeatedKeyLeavesManifestAndFilesUntouched) {
  PackageFolder f;
  write_text(f.dir / "assets/1/a.png", "a");
  const std::string text =
      R"({"version": 1, "embedded_assets": [], "embedded_assets": [{"asset_id": 1, "relative_path": "assets/1/a.png"}]})";
  write_text(f.manifest(), text);
  auto r = synchronize_project_package_manifest(f.assets, f.dir.path());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().stage, ProjectSaveStage::Validate);
  EXPECT_EQ(r.error().diagnostic.rfind("duplicate field `embedded_assets`", 0), 0u) << r.error().diagnostic;
  EXPECT_EQ(read_text(f.manifest()), text);
  EXPECT_EQ(read_text(f.dir / "assets/1/a.png"), "a");
}

TEST(PackageManifestPruning, DropsStaleEntriesAndDeletesOnlyTheirFilesInsideThePackage) {
  PackageFolder f;
  ScratchFolder outside;
  write_text(f.dir / "assets/1/keep.png", "k");
  write_text(f.dir / "assets/2/gone.png", "g");       // asset removed from the project
  write_text(f.dir / "assets/3/moved.png", "m");      // asset now points elsewhere
  write_text(f.dir / "assets/4/dup.png", "d");        // second entry with id 1
  write_text(outside / "victim.png", "v");            // reached through a link
  fs::create_directory_symlink(outside.path(), f.dir / "linked");
  write_text(outside / "sub/also.png", "s");
  fs::create_symlink(outside / "sub/also.png", f.dir / "alias.png");
  f.add_asset(1, f.dir / "assets/1/keep.png");
  f.add_asset(3, outside / "elsewhere.png");
  write_text(f.manifest(), R"({"version":1,"embedded_assets":[
      {"asset_id":1,"relative_path":"assets/1/keep.png"},
      {"asset_id":2,"relative_path":"assets/2/gone.png"},
      {"asset_id":3,"relative_path":"assets/3/moved.png"},
      {"asset_id":1,"relative_path":"assets/4/dup.png"},
      {"asset_id":5,"relative_path":"../escape.png"},
      {"asset_id":6,"relative_path":"linked/victim.png"},
      {"asset_id":7,"relative_path":"alias.png"}]})");

  ASSERT_TRUE(synchronize_project_package_manifest(f.assets, f.dir.path()));
  EXPECT_EQ(read_text(f.manifest()), *write_package_manifest({1, {{1, "assets/1/keep.png"}}}));
  EXPECT_TRUE(fs::exists(f.dir / "assets/1/keep.png"));
  EXPECT_FALSE(fs::exists(f.dir / "assets/2"));  // emptied folder removed
  EXPECT_FALSE(fs::exists(f.dir / "assets/3"));
  EXPECT_TRUE(fs::exists(f.dir / "assets"));     // only the immediate parent is tried
  EXPECT_TRUE(fs::exists(f.dir / "assets/4/dup.png"));
  EXPECT_EQ(read_text(outside / "victim.png"), "v");
  EXPECT_EQ(read_text(outside / "sub/also.png"), "s");
  EXPECT_TRUE(fs::is_symlink(f.dir / "alias.png"));
}

TEST(PackageSibling, NamesAndExhaustion) {
  ScratchFolder dir;
  const fs::path package = dir / "film.quorble";
  EXPECT_EQ(*allocate_package_sibling(package, "tmp"), dir / fmt::format("film.quorble.tmp-{}-0", ::getpid()));
  EXPECT_EQ(*allocate_package_sibling(dir.path() / "..", "backup"),
            dir.path() / ".." / fmt::format("project.quorble.backup-{}-0", ::getpid()));
  for (int i = 0; i < 100; ++i) write_text(dir / fmt::format("film.quorble.tmp-{}-{}", ::getpid(), i), "");
  EXPECT_EQ(allocate_package_sibling(package, "tmp").error(), "could not allocate tmp path");
}

// ---- Single-file package -------------------------------------------------------

void put_u64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

struct Record {
  std::uint64_t id;
  std::string path;
  std::string data;
};

std::string package_bytes(std::string_view document, std::string_view manifest, const std::vector<Record>& records,
                          std::optional<std::uint32_t> count = std::nullopt) {
  std::string out = "QUORBLE1";
  put_u64(out, document.size());
  put_u64(out, manifest.size());
  put_u32(out, count.value_or(static_cast<std::uint32_t>(records.size())));
  out += document;
  out += manifest;
  for (const Record& r : records) {
    put_u64(out, r.id);
    put_u32(out, static_cast<std::uint32_t>(r.path.size()));
    put_u64(out, r.data.size());
    out += r.path;
    out += r.data;
  }
  return out;
}

std::string manifest_for(const std::vector<Record>& records) {
  ProjectPackageManifest m;
  for (const Record& r : records) m.embedded_assets.push_back({r.id, r.path});
  return *write_package_manifest(m);
}

class SingleFilePackage : public ::testing::Test {
 protected:
  void SetUp() override {
    // The unpacked assets go to the per-user cache, which the test suite
    // points at a scratch folder.
    base_ = project_package_cache_base();
  }
  struct Opened {
    tl::expected<PackageHeader, ProjectLoadError> header;
    tl::expected<void, ProjectLoadError> applied;
  };
  Opened open(const std::string& bytes, core::ProjectAssetManager& assets) {
    write_text(path(), bytes);
    const int fd = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
    PackageReader reader(fd);
    Opened out{read_single_file_package_header(reader, path()), {}};
    if (out.header) {
      auto manifest = parse_package_manifest(out.header->manifest, path());
      if (!manifest) {
        out.applied = tl::unexpected(manifest.error());
      } else {
        out.applied = apply_single_file_package_assets(assets, path(), *manifest, reader, out.header->asset_count);
      }
    }
    ::close(fd);
    return out;
  }
  fs::path path() const { return dir_ / "film.quorble"; }
  fs::path cache_folder() const { return base_ / project_package_key_text(path()); }

  ScratchFolder dir_;
  fs::path base_;
};

TEST_F(SingleFilePackage, HeaderFailures) {
  core::ProjectAssetManager assets;
  auto short_file = open("QUORBLE1\x01", assets);
  ASSERT_FALSE(short_file.header);
  EXPECT_EQ(short_file.header.error().kind, ProjectLoadErrorKind::Io);
  EXPECT_EQ(short_file.header.error().diagnostic, "failed to fill whole buffer");

  auto magic = open("NOTQUORBLE-and-more-bytes-than-a-header", assets);
  EXPECT_EQ(magic.header.error().kind, ProjectLoadErrorKind::Parse);
  EXPECT_EQ(magic.header.error().diagnostic, "not a Quorble project file");

  struct Limit {
    std::uint64_t d, m;
    std::uint32_t n;
    const char* message;
  };
  for (const Limit& l : {Limit{536'870'913, 16'777'217, 0, "project document is too large"},
                         Limit{0, 16'777'217, 0, "project package manifest is too large"},
                         Limit{0, 0, 100'001, "project package contains too many assets"}}) {
    std::string bytes = "QUORBLE1";
    put_u64(bytes, l.d);
    put_u64(bytes, l.m);
    put_u32(bytes, l.n);
    auto r = open(bytes, assets);
    ASSERT_FALSE(r.header);
    EXPECT_EQ(r.header.error().kind, ProjectLoadErrorKind::Schema);
    EXPECT_EQ(r.header.error().diagnostic, l.message);
  }

  // A length within the limit but beyond the file's size is refused
  // without reading (or allocating) that much.
  std::string bytes = "QUORBLE1";
  put_u64(bytes, 536'870'912);
  put_u64(bytes, 0);
  put_u32(bytes, 0);
  auto r = open(bytes + "{}", assets);
  EXPECT_EQ(r.header.error().kind, ProjectLoadErrorKind::Io);
  EXPECT_EQ(r.header.error().diagnostic, "failed to fill whole buffer");
}

TEST_F(SingleFilePackage, UnpacksRecordsIntoTheCacheAndPointsAssetsAtThem) {
  core::ProjectAssetManager assets;
  core::ProjectAsset clip;
  clip.id = 2;
  clip.name = "clip";
  clip.file_path = "/elsewhere/clip.mov";
  assets.insert(clip);
  const std::vector<Record> records{{2, "assets/2/clip.mov", "movie bytes"}, {10, "assets/10/x.png", "png"}};
  auto r = open(package_bytes("{}", manifest_for(records), records), assets);
  ASSERT_TRUE(r.header);
  EXPECT_EQ(r.header->document, "{}");
  ASSERT_TRUE(r.applied) << r.applied.error().to_string();
  EXPECT_EQ(read_text(cache_folder() / "assets/2/clip.mov"), "movie bytes");
  EXPECT_EQ(read_text(cache_folder() / "assets/10/x.png"), "png");
  EXPECT_EQ(fs::path(*assets.get_asset(2)->file_path), cache_folder() / "assets/2/clip.mov");
  EXPECT_FALSE(assets.get_asset(10));
  EXPECT_EQ(cache_folder().filename().string().size(), 16u);

  // Opening again replaces the unpacked files in the same folder.
  const std::vector<Record> again{{2, "assets/2/clip.mov", "new"}};
  ASSERT_TRUE(open(package_bytes("{}", manifest_for(again), again), assets).applied);
  EXPECT_EQ(read_text(cache_folder() / "assets/2/clip.mov"), "new");
}

TEST_F(SingleFilePackage, RecordFailures) {
  core::ProjectAssetManager assets;
  struct Case {
    std::string bytes;
    ProjectLoadErrorKind kind;
    std::string text;
  };
  const std::vector<Record> one{{5, "assets/5/a.bin", "abc"}};
  std::string truncated = package_bytes("{}", manifest_for(one), one);
  truncated.pop_back();
  const std::vector<Case> cases{
      {package_bytes("{}", manifest_for({{1, "a", ""}, {2, "b", ""}}), {{1, "a", ""}}, 1), ProjectLoadErrorKind::Reference,
       "package asset table does not match manifest at $.embedded_assets"},
      {package_bytes("{}", manifest_for(one), {{5, "assets/5/other.bin", "abc"}}), ProjectLoadErrorKind::Reference,
       "embedded asset record does not match manifest at asset_record[0] (entity 5)"},
      {package_bytes("{}", manifest_for(one), {{5, "../../escape", "abc"}}), ProjectLoadErrorKind::Reference,
       "embedded asset path must stay inside the package at asset_record[0].path (entity 5)"},
      {package_bytes("{}", manifest_for(one), {{5, "", "abc"}}), ProjectLoadErrorKind::Reference,
       "embedded asset path length is invalid at asset_record[0].path (entity 5)"},
      {package_bytes("{}", manifest_for(one), {{5, "a\xff", ""}}), ProjectLoadErrorKind::Reference,
       "invalid utf-8 sequence of 1 bytes from index 1 at asset_record[0].path (entity 5)"},
      {package_bytes("{}", manifest_for(one), {{5, "a\xe2\x82", ""}}), ProjectLoadErrorKind::Reference,
       "incomplete utf-8 byte sequence from index 1 at asset_record[0].path (entity 5)"},
      {package_bytes("{}", manifest_for({one[0], {6, "b", ""}}), {one[0], one[0]}), ProjectLoadErrorKind::Reference,
       "duplicate embedded asset record at asset_record[1].asset_id (entity 5)"},
      {truncated, ProjectLoadErrorKind::Io, "embedded asset data is truncated at asset_record[0] (entity 5)"},
  };
  for (const Case& c : cases) {
    auto r = open(c.bytes, assets);
    ASSERT_TRUE(r.header);
    ASSERT_FALSE(r.applied) << c.text;
    EXPECT_EQ(r.applied.error().kind, c.kind) << c.text;
    if (!c.text.empty()) {
      EXPECT_EQ(r.applied.error().to_string(), c.text);
    }
  }
  // Nothing was written outside the cache folder.
  EXPECT_FALSE(fs::exists(base_ / "escape"));
  EXPECT_FALSE(fs::exists(cache_folder() / ("assets/5/a.bin.quorble-tmp-" + std::to_string(::getpid()))));
}

TEST_F(SingleFilePackage, DamagedPackagesAlwaysGiveAnErrorValue) {
  const std::vector<Record> records{{1, "assets/1/a.bin", std::string(300, 'a')}, {2, "assets/2/b.bin", "bb"}};
  const std::string good = package_bytes(R"({"version":7})", manifest_for(records), records);
  std::mt19937 random(1234);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = good;
    if (round % 2 == 0) {
      bytes.resize(random() % good.size());
    } else {
      for (int flips = 0; flips < 3; ++flips) bytes[random() % bytes.size()] ^= static_cast<char>(1 << (random() % 8));
    }
    core::ProjectAssetManager assets;
    auto r = open(bytes, assets);
    if (!r.header) {
      EXPECT_FALSE(r.header.error().diagnostic.empty());
    } else if (!r.applied) {
      EXPECT_FALSE(r.applied.error().diagnostic.empty());
    }
  }
}

TEST(PackageKey, SamePackageSameKeyOtherPackageOtherKey) {
  ScratchFolder dir;
  write_text(dir / "a.quorble", "");
  write_text(dir / "b.quorble", "");
  EXPECT_EQ(project_package_key(dir / "a.quorble"), project_package_key(dir / "./a.quorble"));
  EXPECT_NE(project_package_key(dir / "a.quorble"), project_package_key(dir / "b.quorble"));
  EXPECT_EQ(project_package_key("/x/./y"), project_package_key("/x/y"));
}

}  // namespace
}  // namespace quorble::api::project
