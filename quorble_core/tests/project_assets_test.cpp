#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/base/hash.h"
#include "core/project/asset_registry.h"

namespace quorble::core {
namespace {

namespace fs = std::filesystem;

class ProjectAssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("quorble_project_assets_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    set_image_size_reader(nullptr);
    fs::remove_all(dir_);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  fs::path dir_;
};

TEST(AssetTypeDetectionTest, ExtensionsAreMatchedWithoutLetterCase) {
  struct Case {
    const char* path;
    std::optional<AssetType> type;
  };
  const Case cases[] = {
      {"/m/clip.MP4", AssetType::Video},   {"photo.JPEG", AssetType::Image},
      {"/m/song.mp3/", AssetType::Audio},  {"a.tar.gz", std::nullopt},
      {"noextension", std::nullopt},       {".mp3", std::nullopt},
      {"/m/..", std::nullopt},             {"/", std::nullopt},
      {"x.M\xE2\x84\xAAV", AssetType::Video},  // Kelvin sign lower-cases to k
      {"a.svg", AssetType::Image},         {"a.flac", AssetType::Audio},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProjectAssetManager::detect_asset_type(c.path), c.type) << c.path;
  }
}

TEST_F(ProjectAssetsTest, ImportsTakeConsecutiveIdsAndAFailedImageUsesOneUp) {
  ProjectAssetManager r;
  const std::string file = write("Interview.mov", "movie");
  const auto a = r.import_video_with_probe_status(file, VideoMetadata{}, std::nullopt);
  const auto rec = r.get_asset(a).value();
  EXPECT_EQ(rec.name, "Interview.mov");
  EXPECT_EQ(rec.imported_at, "Now");
  EXPECT_EQ(rec.version, 1u);
  EXPECT_EQ(rec.asset_type, AssetType::Video);
  EXPECT_EQ(rec.source_fingerprint, MediaSourceFingerprint::read(file).value());

  set_image_size_reader([](const std::string&) {
    return tl::expected<std::pair<std::uint32_t, std::uint32_t>, AssetError>(
        tl::unexpected(AssetError{"bad image"}));
  });
  const auto failed = r.import_image(write("broken.png", "x"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "bad image");
  set_image_size_reader([](const std::string&) {
    return tl::expected<std::pair<std::uint32_t, std::uint32_t>, AssetError>(std::pair{4u, 3u});
  });
  const auto image = r.import_image(write("ok.png", "y"));
  ASSERT_TRUE(image);
  EXPECT_EQ(*image, a + 2);
  EXPECT_EQ(r.get_asset(*image)->metadata, AssetMetadata(ImageMetadata{4, 3}));
  const auto audio = r.import_audio("/nowhere/x", AudioMetadata{});
  EXPECT_EQ(audio, a + 3);
  EXPECT_FALSE(r.get_asset(audio)->source_fingerprint);
}

TEST_F(ProjectAssetsTest, ImportsNeverReplaceARecordWhatTheCounterSays) {
  ProjectAssetManager r;
  ProjectAsset stored;
  stored.id = 1;
  stored.name = "kept";
  r.insert(stored);
  const auto id = r.import_audio("/m/a.wav", AudioMetadata{});
  EXPECT_NE(id, 1u);
  EXPECT_EQ(r.get_asset(1)->name, "kept");
  EXPECT_GT(r.next_id(), id);
}

TEST_F(ProjectAssetsTest, SortedListingAndLookupByPath) {
  ProjectAssetManager r;
  for (std::uint64_t id : {10, 2, 11}) {
    ProjectAsset a;
    a.id = id;
    r.insert(a);
  }
  std::vector<std::uint64_t> ids;
  for (const auto& a : r.all_assets_sorted()) ids.push_back(a.id);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{2, 10, 11}));

  const std::string file = write("clip.mov", "data");
  fs::create_directories(dir_ / "sub");
  fs::create_symlink(file, dir_ / "link.mov");
  ProjectAsset via_dots;
  via_dots.id = 20;
  via_dots.file_path = (dir_ / "sub" / ".." / "clip.mov").string();
  r.insert(via_dots);
  ProjectAsset via_link;
  via_link.id = 21;
  via_link.file_path = (dir_ / "link.mov").string();
  r.insert(via_link);
  const auto found = r.find_by_path(file);
  ASSERT_TRUE(found);
  EXPECT_TRUE(*found == 20 || *found == 21);
  r.remove_asset(20);
  EXPECT_EQ(r.find_by_path(file), 21u);

  ProjectAsset gone;
  gone.id = 22;
  gone.file_path = "/no/such//dir/./x.mov/";
  r.insert(gone);
  EXPECT_EQ(r.find_by_path("/no/such/dir/x.mov"), 22u);
  EXPECT_FALSE(r.find_by_path("/no/such/dir/X.mov"));
}

TEST_F(ProjectAssetsTest, RelinkRaisesTheVersionAndClearsProbeState) {
  ProjectAssetManager r;
  ProjectAsset a;
  a.id = 3;
  a.file_path = "/old/a.mov";
  a.probe_error_code = "media.probe_failed";
  a.proxy_metadata = ProxyArtifactMetadata{"1", "q", std::nullopt, "/p.mov"};
  r.insert(a);
  EXPECT_EQ(r.replace_asset_probed(99, "/x.mov", AssetType::Composition, CompositionMetadata{},
                                   std::nullopt)
                .error()
                .message,
            "composition is not file-backed");
  EXPECT_EQ(r.replace_asset_probed(99, "/x.mov", AssetType::Video, VideoMetadata{}, std::nullopt)
                .error()
                .message,
            "Asset not found");
  ASSERT_TRUE(r.replace_asset_probed(3, "/new/b.mov", AssetType::Video, VideoMetadata{},
                                     std::nullopt));
  const auto now = r.get_asset(3).value();
  EXPECT_EQ(now.version, 2u);
  EXPECT_EQ(now.name, "b.mov");
  EXPECT_FALSE(now.probe_error_code);
  EXPECT_FALSE(now.proxy_metadata);
}

TEST_F(ProjectAssetsTest, PackagedPathsAreWrittenBackOnlyInTheSavedCopy) {
  auto r = ProjectAssetManager::create();
  ProjectAsset a;
  a.id = 5;
  a.file_path = "media/a.mov";
  r->insert(a);
  EXPECT_EQ(r->clone_for_persistence(), r);

  ASSERT_TRUE(r->resolve_packaged_file_path(5, "/cache/1/a.mov"));
  ASSERT_TRUE(r->resolve_packaged_file_path(5, "/cache/2/a.mov"));
  const auto saved = r->clone_for_persistence();
  EXPECT_NE(saved, r);
  EXPECT_EQ(saved->get_asset(5)->file_path, "media/a.mov");
  EXPECT_FALSE(saved->get_asset(5)->document_file_path);
  EXPECT_EQ(r->get_asset(5)->file_path, "/cache/2/a.mov");
  EXPECT_EQ(r->get_asset(5)->document_file_path, "media/a.mov");

  ProjectAsset comp;
  comp.id = 6;
  comp.asset_type = AssetType::Composition;
  r->insert(comp);
  EXPECT_FALSE(r->resolve_packaged_file_path(6, "/x"));
  EXPECT_FALSE(r->resolve_packaged_file_path(7, "/x"));
}

TEST_F(ProjectAssetsTest, FingerprintSamplesHeadAndTail) {
  const auto hash_of = [](const std::string& sample, std::uint64_t size) {
    std::string buf;
    for (int i = 0; i < 8; ++i) buf.push_back(static_cast<char>(size >> (8 * i)));
    return xxh3_64(buf + sample);
  };
  const auto empty = MediaSourceFingerprint::read(write("empty", "")).value();
  EXPECT_EQ(empty.size_bytes, 0u);
  EXPECT_EQ(empty.sampled_content_hash, hash_of("", 0));

  std::string big(65537, 'a');
  big.back() = 'z';
  const auto fp = MediaSourceFingerprint::read(write("big", big)).value();
  EXPECT_EQ(fp.sampled_content_hash,
            hash_of(big.substr(0, 65536) + big.substr(1, 65536), big.size()));
  EXPECT_GT(fp.modified_unix_nanos, 0u);

  const auto dir_error = MediaSourceFingerprint::read(dir_.string());
  ASSERT_FALSE(dir_error);
  EXPECT_EQ(dir_error.error().message, "media source is not a regular file");
  EXPECT_FALSE(MediaSourceFingerprint::read((dir_ / "none").string()));
}

TEST(AssetMetadataTest, EqualityIsIeee) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(AssetMetadata(VideoMetadata{1, 1, 1.0, nan, "h264", 1, false}),
            AssetMetadata(VideoMetadata{1, 1, 1.0, nan, "h264", 1, false}));
  EXPECT_EQ(AssetMetadata(AudioMetadata{0.0, 1, 1}), AssetMetadata(AudioMetadata{-0.0, 1, 1}));
  EXPECT_NE(AssetMetadata(VideoMetadata{1, 1, 2.0, 3.0, "H264", 0, false}),
            AssetMetadata(VideoMetadata{1, 1, 2.0, 3.0, "h264", 0, false}));
}

}  // namespace
}  // namespace quorble::core
