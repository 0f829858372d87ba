#include "core/media/availability.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace quorble::core {
namespace {

class AvailabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("quorble_availability_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "clip.mp4").string();
    std::ofstream(path_) << "frames";
    stored_ = MediaSourceFingerprint::read(path_).value();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  AssetAvailability check(AssetType type = AssetType::Video) const {
    return check_asset_availability({type, &path, &fingerprint, &probe_error, &proxy});
  }

  std::filesystem::path dir_;
  std::string path_;
  MediaSourceFingerprint stored_;
  std::optional<std::string> path;
  std::optional<MediaSourceFingerprint> fingerprint;
  std::optional<std::string> probe_error;
  std::optional<ProxyArtifactMetadata> proxy;
};

TEST_F(AvailabilityTest, FollowsTheFileAndItsContent) {
  EXPECT_EQ(check(AssetType::Composition), AssetAvailability{AssetAvailable{}});
  EXPECT_EQ(check(), (AssetAvailability{AssetMissing{std::nullopt, std::nullopt}}));

  path = path_;
  fingerprint = stored_;
  EXPECT_EQ(check(), AssetAvailability{AssetAvailable{stored_}});
  EXPECT_EQ(check().status_message_key(), "media.status.available");

  // Only the time changed: still the same file.
  const timespec later[2] = {{UTIME_OMIT, 0}, {1'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), later, 0), 0);
  EXPECT_TRUE(std::holds_alternative<AssetAvailable>(check().state));

  std::ofstream(path_, std::ios::app) << "!";
  const auto changed = check();
  ASSERT_TRUE(std::holds_alternative<AssetChangedOnDisk>(changed.state));
  EXPECT_EQ(std::get<AssetChangedOnDisk>(changed.state).expected, stored_);
  EXPECT_FALSE(changed.usable());
  EXPECT_EQ(changed.status_message_key(), "media.status.changed_on_disk");

  std::filesystem::remove(path_);
  EXPECT_EQ(check(), (AssetAvailability{AssetMissing{stored_, path_}}));
}

TEST_F(AvailabilityTest, UnreadableSourcesProbeErrorsAndMissingProxies) {
  path = dir_.string();
  EXPECT_EQ(check(), AssetAvailability{AssetUnsupported{"media.source_unreadable"}});

  path = path_;
  probe_error = "media.probe_failed";
  EXPECT_EQ(check(), AssetAvailability{AssetUnsupported{"media.probe_failed"}});
  EXPECT_EQ(known_asset_availability({AssetType::Video, &path, &fingerprint, &probe_error, &proxy}),
            AssetAvailability{AssetUnsupported{"media.probe_failed"}});
  std::filesystem::remove(path_);
  EXPECT_TRUE(std::holds_alternative<AssetMissing>(check().state));
  std::ofstream(path_) << "frames";
  probe_error.reset();

  proxy = ProxyArtifactMetadata{"1", "proxy-v6", std::nullopt, (dir_ / "gone.mov").string()};
  const auto without_proxy = check();
  ASSERT_TRUE(std::holds_alternative<AssetProxyUnavailable>(without_proxy.state));
  EXPECT_TRUE(without_proxy.usable());
  proxy->artifact_path.reset();
  EXPECT_TRUE(std::holds_alternative<AssetAvailable>(check().state));

  EXPECT_FALSE(known_asset_availability({AssetType::Video, &path, &fingerprint, &probe_error, &proxy}));
  fingerprint = stored_;
  EXPECT_EQ(known_asset_availability({AssetType::Video, &path, &fingerprint, &probe_error, &proxy}),
            AssetAvailability{AssetAvailable{stored_}});
}

TEST(AssetDisplayTexts, Table) {
  struct Case {
    AssetMetadata metadata;
    const char* duration;
    const char* dimensions;
  };
  const Case cases[] = {
      {VideoMetadata{1920, 1080, 2.5, 30.0, "h264", 75, false}, "00:02.50", "1920×1080"},
      {AudioMetadata{3661.0, 48000, 2}, "01:01:01.00", "-"},
      {AudioMetadata{-3.0, 48000, 2}, "00:00.00", "-"},
      {AudioMetadata{std::nan(""), 48000, 2}, "00:00.00", "-"},
      {ImageMetadata{64, 32}, "-", "64×32"},
      {CompositionMetadata{1280, 720, 30.0, 360000.5}, "100:00:00.50", "1280×720"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(duration_display(c.metadata), c.duration);
    EXPECT_EQ(dimensions_display(c.metadata), c.dimensions);
  }
}

TEST(AssetDisplayTexts, FileSizes) {
  const auto dir = std::filesystem::path(::testing::TempDir()) /
                   ("quorble_size_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    std::uintmax_t size;
    const char* text;
  };
  for (const Case& c : {Case{1023, "1023 B"}, Case{1024, "1.0 KB"}, Case{1572864, "1.5 MB"},
                        Case{2147483648ull, "2.0 GB"}}) {
    const auto p = dir / std::to_string(c.size);
    std::ofstream(p).close();
    std::filesystem::resize_file(p, c.size);  // sparse
    EXPECT_EQ(file_size_display(p.string()), c.text);
  }
  EXPECT_EQ(file_size_display(std::nullopt), "-");
  EXPECT_EQ(file_size_display((dir / "absent").string()), "N/A");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorble::core
