// The preview-cache coordination in the running editor: idle frames fill
// the cache bar through validation and background prerender, an edit
// empties it and it refills, playback serves cached frames without storing
// new ones, and the settings that clamp the cache's budgets.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <cstdlib>
#include <thread>

#include "app_harness.h"
#include "command/actions/layer.h"
#include "core/composition/composition.h"
#include "export/coordinator/coordinator.h"
#include "render/cache/preview_cache/index.h"
#include "render/cache/preview_cache/preview_cache.h"

namespace quorble::app::testing {
namespace {

using namespace std::chrono_literals;

// Every test starts with an empty preview disk cache: the test command's
// per-user folders are shared by the whole run, and frames that an earlier
// test stored for the same shortened sample would fill the bar from disk.
// Only under a cache folder the run names itself: never a user's own cache.
void start_with_empty_disk_cache() {
  if (!std::getenv("XDG_CACHE_HOME")) return;
  if (const auto root = render::preview_cache::default_disk_root()) {
    std::error_code ec;
    std::filesystem::remove_all(*root, ec);
  }
}

#define SKIP_WITHOUT_DISPLAY_CACHE()                                       \
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why; \
  start_with_empty_disk_cache()

void cache_test_dump(const render::RgbaImage& image, const std::string& name) {
  const char* folder = std::getenv("QUORBLE_APP_TEST_DUMP");
  if (!folder || image.pixels.empty()) return;
  (void)export_::coordinator::write_png_frame(std::filesystem::path(folder) / (name + ".png"), image.pixels.data(),
                                              image.width, image.height);
}

// Frames of the fast tiers the bar shows, each validated for the version.
std::set<std::uint32_t> cache_bar_frames(GuiApp& app) {
  std::set<std::uint32_t> frames = app.state.ram_cached_frames;
  frames.insert(app.state.gpu_cached_frames.begin(), app.state.gpu_cached_frames.end());
  return frames;
}

// Runs idle frames (no input) until the bar holds `count` frames, at most
// `limit` long.
bool fill_cache_bar(AppHarness& h, std::size_t count, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    h.pump();
    if (cache_bar_frames(h.app()).size() >= count) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

// The first second at 30 fps: frames 0 to 30.
constexpr std::size_t kCacheFirstSecond = 31;
// The tests shorten the sample to two seconds.
constexpr std::size_t kCacheSampleFrames = 60;

// Two seconds of the sample at a quarter of its size, half its pixels and
// without motion blur keep the prerender short on a software GPU shared
// with other test programs: these tests are about the cache's bookkeeping,
// not the pictures' cost.
void shorten_cache_sample(GuiApp& app) {
  app.state.preview_resolution_percent = 25;
  auto& config = app.application.composition_and_history_mut().first.config;
  config.duration = 2.0;
  config.width = 960;
  config.height = 540;
  config.motion_blur_enabled = false;
}

TEST(CacheCoordinationAppTest, IdleFramesFillTheCacheBarAndAnEditEmptiesAndRefillsIt) {
  SKIP_WITHOUT_DISPLAY_CACHE();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  auto& app = h.app();
  shorten_cache_sample(app);
  ASSERT_TRUE(app.cache_validation);
  ASSERT_TRUE(app.prerender);

  ASSERT_TRUE(fill_cache_bar(h, kCacheFirstSecond, 90s)) << "bar " << cache_bar_frames(app).size();
  const std::uint64_t version = app.application.composition().version_tracker.global_version();
  ASSERT_TRUE(app.validated_frame_hashes);
  ASSERT_EQ(app.validated_frame_hashes->composition_version, version);
  for (std::uint32_t f = 0; f < kCacheFirstSecond; ++f) {
    EXPECT_TRUE(cache_bar_frames(app).contains(f)) << f;
    EXPECT_TRUE(app.validated_frame_hashes->frames.contains(f)) << f;
  }
  EXPECT_GT(app.prerender_frames_stored, 0u);
  // The rest of the look-ahead (the whole shortened sample) follows.
  EXPECT_TRUE(fill_cache_bar(h, kCacheSampleFrames, 120s)) << "bar " << cache_bar_frames(app).size();
  const std::uint64_t hash_before = app.validated_frame_hashes->frames.at(10);
  cache_test_dump(h.step().ui, "cache_bar_filled");

  // An edit: every cached picture is stale, the bar empties.
  ASSERT_TRUE(app.application.execute(std::make_unique<command::CreateLayerCommand>("Box")));
  const AppFrame edited = h.step();
  EXPECT_TRUE(cache_bar_frames(app).empty());
  EXPECT_TRUE(app.state.disk_cached_frames.empty());
  cache_test_dump(edited.ui, "cache_bar_after_edit");

  ASSERT_TRUE(fill_cache_bar(h, kCacheFirstSecond, 90s)) << "bar " << cache_bar_frames(app).size();
  ASSERT_TRUE(app.validated_frame_hashes);
  EXPECT_NE(app.validated_frame_hashes->frames.at(10), hash_before);
  cache_test_dump(h.step().ui, "cache_bar_refilled");
  EXPECT_TRUE(h.validation_messages().empty());
}

TEST(CacheCoordinationAppTest, PlaybackServesStoredFramesAndStoresNoNewOnes) {
  SKIP_WITHOUT_DISPLAY_CACHE();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  auto& app = h.app();
  shorten_cache_sample(app);
  ASSERT_TRUE(fill_cache_bar(h, kCacheFirstSecond, 90s)) << "bar " << cache_bar_frames(app).size();

  // Everything prerendered first, so that nothing is stored late.
  ASSERT_TRUE(fill_cache_bar(h, kCacheSampleFrames, 120s)) << "bar " << cache_bar_frames(app).size();
  for (int i = 0; i < 30; ++i) {
    h.pump();
    std::this_thread::sleep_for(10ms);
  }
  auto& cache = app.renderer->render_cache.preview_cache();
  const auto held = [&] {
    auto frames = cache.get_gpu_cached_frames();
    const auto ram = cache.get_ram_cached_frames();
    frames.insert(ram.begin(), ram.end());
    return frames;
  };
  // The pictures of the first pass by frame, and how far the cached ones
  // of the second pass differ from them.
  std::map<std::uint32_t, render::RgbaImage> drawn;
  double worst_mean_difference = 0.0;
  int compared = 0;
  // Plays about half a second from the start; returns the frames drawn
  // from the cache. The stored frames stay the same meanwhile.
  const auto play_half_second = [&] {
    const auto stored_before = held();
    const std::uint64_t prerendered_before = app.prerender_frames_stored;
    app.state.playback_intents.push_back(api::session::intent::SetPlaying{true});
    h.pump();
    h.pump();  // the transition is applied one frame late
    EXPECT_TRUE(cache.playing_hint.load());
    EXPECT_TRUE(app.prerender->prerender_interrupt->load());
    int served = 0;
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until && app.application.composition().current_time < 0.5) {
      const AppFrame frame = h.step();
      const std::uint32_t index = frame_index_at(app.application.composition().current_time, 30.0);
      if (!app.renderer->frame_stats.from_preview_cache) {
        drawn[index] = frame.composition;
        continue;
      }
      if (served++ == 0) cache_test_dump(frame.composition, "served_from_cache");
      const auto it = drawn.find(index);
      if (it == drawn.end() || it->second.pixels.size() != frame.composition.pixels.size()) continue;
      double sum = 0.0;
      for (std::size_t i = 0; i < frame.composition.pixels.size(); ++i) {
        sum += std::abs(int(frame.composition.pixels[i]) - int(it->second.pixels[i]));
      }
      worst_mean_difference =
          std::max(worst_mean_difference, sum / static_cast<double>(frame.composition.pixels.size()));
      if (compared++ == 0) {
        cache_test_dump(frame.composition, "compared_cached");
        cache_test_dump(it->second, "compared_drawn");
      }
      std::this_thread::sleep_for(4ms);
    }
    EXPECT_GT(app.application.composition().current_time, 0.3);
    EXPECT_TRUE(cache.playing_hint.load());
    for (const auto frame : held()) EXPECT_TRUE(stored_before.contains(frame)) << "new frame " << frame;
    EXPECT_EQ(app.prerender_frames_stored, prerendered_before);
    app.state.playback_intents.push_back(api::session::intent::SetPlaying{false});
    app.state.playback_intents.push_back(api::session::intent::Seek{0.0});
    h.pump();
    h.pump();
    EXPECT_FALSE(cache.playing_hint.load());
    return served;
  };
  // The first pass measures the layers' bounds of each frame for the
  // viewport, which needs the frames drawn; the second is served from the
  // cache.
  (void)play_half_second();
  EXPECT_GT(play_half_second(), 0);
  // A prerendered frame shows what the interactive renderer draws.
  EXPECT_GT(compared, 0);
  EXPECT_LT(worst_mean_difference, 6.0);
}

TEST(CacheCoordinationAppTest, RetargetingTheDiskPreloadToItsAnchorChangesNothing) {
  SKIP_WITHOUT_DISPLAY_CACHE();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  auto& app = h.app();
  h.pump();
  app.retarget_disk_preload_to_frame(40);
  const std::uint64_t generation = app.cache_validation_generation;
  EXPECT_EQ(app.disk_preload_anchor, 40u);
  EXPECT_EQ(app.disk_preload_cursor, 40u);
  EXPECT_TRUE(app.disk_status_scan_requested);
  app.disk_status_scan_requested = false;
  app.disk_preload_cursor = 44;
  app.retarget_disk_preload_to_frame(40);
  EXPECT_EQ(app.cache_validation_generation, generation);
  EXPECT_EQ(app.disk_preload_cursor, 44u);
  EXPECT_FALSE(app.disk_status_scan_requested);
  app.retarget_disk_preload_to_frame(41);
  EXPECT_GT(app.cache_validation_generation, generation);
  EXPECT_EQ(app.cache_validation->generation(), app.cache_validation_generation);
  EXPECT_EQ(app.disk_preload_cursor, 41u);
}

TEST(CacheCoordinationAppTest, InputCancelsAnInterruptibleValidationPassAndRaisesThePrerenderInterrupt) {
  SKIP_WITHOUT_DISPLAY_CACHE();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  auto& app = h.app();
  h.pump();
  app.validation_in_flight = 0;
  app.validation_uninterruptible = false;
  app.prerender->prerender_interrupt->store(false);
  const std::uint64_t generation = app.cache_validation_generation;
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_LSHIFT;
  (void)app.handle_event(key, h.window());
  EXPECT_TRUE(app.prerender->prerender_interrupt->load());
  EXPECT_FALSE(app.validation_in_flight);
  EXPECT_GT(app.cache_validation_generation, generation);
  EXPECT_TRUE(app.disk_status_scan_requested);

  // A pass that delivered its complete batch is kept.
  app.validation_in_flight = 0;
  app.validation_uninterruptible = true;
  const std::uint64_t kept = app.cache_validation_generation;
  (void)app.handle_event(key, h.window());
  EXPECT_EQ(app.validation_in_flight, 0u);
  EXPECT_EQ(app.cache_validation_generation, kept);
}

TEST(CacheCoordinationAppTest, PlaybackStartCancelsAnInterruptiblePassAndPausesDiskPreloading) {
  SKIP_WITHOUT_DISPLAY_CACHE();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  auto& app = h.app();
  h.pump();
  app.validation_in_flight = 3;
  app.validation_uninterruptible = false;
  app.disk_status_scan_requested = false;
  const std::uint64_t generation = app.cache_validation_generation;
  app.apply_playback_transition(true);
  EXPECT_FALSE(app.validation_in_flight);
  EXPECT_GT(app.cache_validation_generation, generation);
  EXPECT_TRUE(app.disk_status_scan_requested);
  EXPECT_TRUE(app.renderer->render_cache.preview_cache().playing_hint.load());
  EXPECT_TRUE(app.prerender->prerender_interrupt->load());
  EXPECT_EQ(app.renderer->render_cache.preview_cache().l1_limit, 8u);
  // A pass that delivered its complete batch runs on.
  app.validation_in_flight = 3;
  app.validation_uninterruptible = true;
  const std::uint64_t kept = app.cache_validation_generation;
  app.apply_playback_transition(true);
  EXPECT_EQ(app.validation_in_flight, 3u);
  EXPECT_EQ(app.cache_validation_generation, kept);

  app.disk_preload_anchor = 0;
  app.disk_preload_cursor = 1000;
  app.disk_preload_queued[1] = 5;
  EXPECT_TRUE(app.has_pending_disk_preload_scan());
  app.application.playback.playing = true;
  EXPECT_FALSE(app.has_pending_disk_preload_scan());
}

TEST(CacheCoordinationAppTest, ScrubbingRequestsNoValidationAndFeedsNoPreload) {
  SKIP_WITHOUT_DISPLAY_CACHE();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  auto& app = h.app();
  app.state.preview_resolution_percent = 25;
  app.scrubbing = true;
  const auto until = std::chrono::steady_clock::now() + 800ms;
  while (std::chrono::steady_clock::now() < until) {
    h.pump();
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(app.validation_request);
  EXPECT_FALSE(app.validation_in_flight);
  EXPECT_TRUE(app.disk_preload_queued.empty());
  EXPECT_EQ(app.prerender_frames_stored, 0u);
  // Once the scrub ends, the idle editor validates the look-ahead.
  app.scrubbing = false;
  const auto later = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < later && !app.validation_request) {
    h.pump();
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(app.validation_request);
}

TEST(CacheCoordinationAppTest, ThePreferencesClampTheCacheBudgets) {
  SKIP_WITHOUT_DISPLAY_CACHE();
  AppHarness h;
  ASSERT_TRUE(h.error.empty()) << h.error;
  auto& app = h.app();
  auto& cache = app.renderer->render_cache.preview_cache();
  constexpr std::uint64_t kMiB = 1024ull * 1024ull;
  struct Case {
    std::uint32_t preview_mib, disk_mib;
    std::uint64_t ram_budget, disk_budget;
  };
  for (const auto& c : std::vector<Case>{{10, 100, 64 * kMiB, 256 * kMiB},
                                         {20000, 1000, 16384 * kMiB, 1000 * kMiB},
                                         {512, 300, 512 * kMiB, 300 * kMiB}}) {
    app.state.preview_cache_limit_mb = c.preview_mib;
    app.state.disk_cache_limit_mb = c.disk_mib;
    h.pump();
    EXPECT_EQ(cache.l2_budget_bytes, c.ram_budget) << c.preview_mib;
    EXPECT_EQ(cache.disk_budget_bytes, c.disk_budget) << c.disk_mib;
  }
}

}  // namespace
}  // namespace quorble::app::testing
