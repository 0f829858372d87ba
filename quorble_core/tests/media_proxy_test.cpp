#include "core/video/proxy/proxy_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/media/fingerprint.h"
#include "core/video/probe.h"
#include "core/video/proxy/proxy_cache.h"
#include "media_fixture.h"

namespace quorble::core {
namespace {

using namespace std::chrono_literals;
using testing::GeneratedMedia;

const GeneratedMedia& media_proxy_media() {
  const GeneratedMedia& m = GeneratedMedia::get();
  if (!m.ok) ADD_FAILURE() << "test media could not be made";
  return m;
}

// Waits for the job to end; its final state.
std::optional<JobState> wait_for_job(JobId job) {
  for (int i = 0; i < 3000; ++i) {
    const auto state = proxy_job_state(job);
    if (state && *state != JobState::Queued && *state != JobState::Running) return state;
    std::this_thread::sleep_for(10ms);
  }
  return proxy_job_state(job);
}

std::filesystem::path fresh_copy(const std::filesystem::path& source, const std::string& name) {
  const auto dir = source.parent_path() / ("proxy_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(source, dir / "clip.mp4");
  return dir / "clip.mp4";
}

std::vector<std::string> leftovers(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = get_proxy_config();
    set_proxy_config(true, ProxyResolution::FullHD);
  }
  void TearDown() override { set_proxy_config(before_.enabled, before_.resolution); }
  ProxyConfig before_;
};

TEST(ProxyTargetSize, Table) {
  using P = std::pair<std::uint32_t, std::uint32_t>;
  const ProxyConfig full{true, ProxyResolution::FullHD};
  EXPECT_EQ(proxy_target_size(3840, 2160, full), P(1920, 1080));
  EXPECT_EQ(proxy_target_size(2160, 3840, full), P(1080, 1920));
  EXPECT_EQ(proxy_target_size(1280, 720, full), P(1280, 720));
  EXPECT_EQ(proxy_target_size(1921, 1081, full), P(1920, 1080));
  EXPECT_EQ(proxy_target_size(4000, 3001, ProxyConfig{true, ProxyResolution::LowRes}), P(640, 480));
  EXPECT_EQ(proxy_target_size(16384, 9000, ProxyConfig{true, ProxyResolution::Original}),
            P(16384, 9000));
  EXPECT_EQ(proxy_target_size(1281, 721, ProxyConfig{true, ProxyResolution::Original}), P(1281, 721));
}

TEST(ProxyResolution, NamesAndEdges) {
  for (const auto r : {ProxyResolution::Original, ProxyResolution::FullHD, ProxyResolution::HalfHD,
                       ProxyResolution::QuarterHD, ProxyResolution::LowRes})
    EXPECT_EQ(parse_proxy_resolution(proxy_resolution_name(r)), r);
  EXPECT_FALSE(parse_proxy_resolution("fullhd"));
  EXPECT_EQ(proxy_resolution_max_edge(ProxyResolution::QuarterHD), 960u);
}

TEST_F(ProxyTest, CacheFolderIsNamedFromTheSourceVersionAndResolution) {
  const auto source = fresh_copy(media_proxy_media().h264, "names");
  const auto full = get_media_cache_dir(source, ProxyResolution::FullHD);
  EXPECT_EQ(full.parent_path().parent_path(), source.parent_path() / ".media_cache");
  EXPECT_EQ(full.filename(), "FullHD");
  EXPECT_EQ(get_media_cache_dir(source, ProxyResolution::LowRes).parent_path(), full.parent_path());
  // A changed source gets another folder.
  std::ofstream(source, std::ios::app) << "x";
  EXPECT_NE(get_media_cache_dir(source, ProxyResolution::FullHD), full);
  // A source that cannot be fingerprinted hashes its path text.
  const auto missing = source.parent_path() / "missing.mp4";
  EXPECT_EQ(get_media_cache_dir(missing, ProxyResolution::FullHD),
            get_media_cache_dir(missing, ProxyResolution::FullHD));
  EXPECT_NE(get_media_cache_dir(missing, ProxyResolution::FullHD).parent_path(), full.parent_path());
}

TEST_F(ProxyTest, AProxyIsBuiltAndPublishedWithItsMarker) {
  const auto source = fresh_copy(media_proxy_media().h264, "build");
  const auto first = request_proxy_generation_typed(source);
  ASSERT_TRUE(first) << first.error().full_text();
  ASSERT_EQ(first->status, ProxyRequestStatus::Queued);
  ASSERT_TRUE(first->job_id);
  const auto again = request_proxy_generation_typed(source);
  ASSERT_TRUE(again);
  // Unless the first job already finished.
  EXPECT_TRUE(again->status == ProxyRequestStatus::AlreadyPending ||
              again->status == ProxyRequestStatus::Ready);
  EXPECT_FALSE(again->job_id);

  EXPECT_EQ(wait_for_job(*first->job_id), JobState::Completed);
  const auto dir = get_media_cache_dir(source, ProxyResolution::FullHD);
  EXPECT_EQ(leftovers(dir), (std::vector<std::string>{"complete", "proxy.mov"}));
  std::stringstream marker;
  marker << std::ifstream(dir / "complete").rdbuf();
  EXPECT_EQ(marker.str(), "proxy-v6\n" +
                              std::to_string(MediaSourceFingerprint::read(source)->identity_hash()) +
                              "\nFullHD\n");
  EXPECT_EQ(check_media_cache(source), dir / "proxy.mov");
  const auto proxy = probe_video_via_ffprobe(dir / "proxy.mov");
  ASSERT_TRUE(proxy);
  EXPECT_EQ(proxy->codec, "prores");
  EXPECT_EQ(proxy->width, 320u);

  EXPECT_EQ(request_proxy_generation_typed(source)->status, ProxyRequestStatus::Ready);
  // Switched off: no proxy is used or made.
  set_proxy_config(false, ProxyResolution::FullHD);
  EXPECT_FALSE(check_media_cache(source));
  EXPECT_EQ(request_proxy_generation_typed(source)->status, ProxyRequestStatus::Disabled);
}

TEST_F(ProxyTest, ChangingTheConfigurationCancelsAndLeavesNoPartialFile) {
  const auto source = fresh_copy(media_proxy_media().h264, "cancel");
  const auto queued = request_proxy_generation_typed(source);
  ASSERT_TRUE(queued && queued->job_id);
  set_proxy_config(true, ProxyResolution::HalfHD);
  EXPECT_EQ(wait_for_job(*queued->job_id), JobState::Cancelled);
  const auto dir = get_media_cache_dir(source, ProxyResolution::FullHD);
  EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
  EXPECT_FALSE(check_media_cache(source));
  // Setting the same configuration again changes nothing.
  const auto status = get_cache_generation_status();
  set_proxy_config(true, ProxyResolution::HalfHD);
  EXPECT_EQ(get_cache_generation_status().submitted, status.submitted);
}

TEST_F(ProxyTest, PublishingReplacesAFolderWithoutFollowingLinks) {
  const auto source = fresh_copy(media_proxy_media().h264, "links");
  const auto outside = source.parent_path() / "outside";
  std::filesystem::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "keep";
  const auto dir = get_media_cache_dir(source, ProxyResolution::FullHD);
  // A folder named "proxy.mov" holding links to things outside the cache.
  std::filesystem::create_directories(dir / "proxy.mov");
  std::filesystem::create_directory_symlink(outside, dir / "proxy.mov" / "dir-link");
  std::filesystem::create_symlink(outside / "keep.txt", dir / "proxy.mov" / "file-link");

  const auto queued = request_proxy_generation_typed(source);
  ASSERT_TRUE(queued && queued->job_id);
  EXPECT_EQ(wait_for_job(*queued->job_id), JobState::Completed);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "proxy.mov"));
  EXPECT_TRUE(std::filesystem::exists(outside / "keep.txt"));
}

TEST_F(ProxyTest, SourcesWithAlphaGetNoProxy) {
  const auto dir = media_proxy_media().dir / "alpha";
  std::filesystem::create_directories(dir);
  const auto source = dir / "alpha.mov";
  ASSERT_TRUE(GeneratedMedia::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=0.3",
                                      "-vf", "format=rgba", "-c:v", "qtrle", source.string()}));
  ASSERT_TRUE(probe_video(source)->has_alpha);
  EXPECT_EQ(request_proxy_generation_typed(source)->status, ProxyRequestStatus::AlphaNotSupported);
  EXPECT_FALSE(check_media_cache(source));
  EXPECT_FALSE(request_proxy_generation_typed(dir / "missing.mp4"));
}

// Last: after shutdown the process's worker stays stopped.
TEST_F(ProxyTest, ShutdownStopsTheWorkerAndLaterRequestsAreRefused) {
  (void)get_cache_generation_status();  // the worker runs
  EXPECT_TRUE(shutdown_proxy_worker(1000ms));
  EXPECT_TRUE(shutdown_proxy_worker(1000ms));
  const auto source = fresh_copy(media_proxy_media().h264, "after");
  const auto refused = request_proxy_generation_typed(source);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, ProxyRequestStatus::WorkerUnavailable);
}

}  // namespace
}  // namespace quorble::core
