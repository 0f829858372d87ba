// The background prerender worker with a stand-in renderer, the pass
// bookkeeping, result acceptance, and the look-ahead window arithmetic the
// cache coordination shares.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/background_prerender.h"
#include "app/cache_coordination.h"
#include "core/composition/composition.h"

namespace quorble::app {
namespace {

using namespace std::chrono_literals;
namespace pc = prerender_command;
namespace po = prerender_outcome;

// Renders a 2x1 frame; `cancel_next` makes the next render come back
// cancelled, as the interrupt does.
struct FakePrerenderer final : BackgroundPrerenderHandle::Renderer {
  std::atomic<bool>* cancel_next = nullptr;
  tl::expected<void, std::string> replace_project(pc::Configure&) override { return {}; }
  BackgroundPrerenderResult render(const pc::Render&, std::uint32_t w, std::uint32_t h) override {
    BackgroundPrerenderResult result;
    if (cancel_next && cancel_next->exchange(false)) {
      result.outcome = po::Cancelled{};
    } else {
      result.outcome = po::Rendered{std::vector<std::uint8_t>(std::size_t{w} * h * 4, 7)};
    }
    return result;
  }
};

pc::Configure prerender_test_configure(std::uint64_t version) {
  auto project = std::make_unique<core::Project>();
  return pc::Configure{std::move(project), 1, 4, 2, 2, 1, version, 100};
}

std::optional<BackgroundPrerenderResult> prerender_test_next(BackgroundPrerenderHandle& handle) {
  const auto until = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < until) {
    if (auto result = handle.try_receive()) return result;
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

TEST(BackgroundPrerenderTest, RendersForTheConfiguredVersionAndAnswersOthersStale) {
  std::atomic<int> builds{0};
  std::atomic<int> wakes{0};
  auto handle = BackgroundPrerenderHandle::spawn([&] { ++wakes; }, [&](pc::Configure&, auto) {
    ++builds;
    return tl::expected<std::unique_ptr<BackgroundPrerenderHandle::Renderer>, std::string>(
        std::make_unique<FakePrerenderer>());
  });
  // Unconfigured: stale.
  ASSERT_EQ(handle->try_submit(pc::Render{1, 0.0, 9, 5, 0}), PrerenderSubmit::Queued);
  auto result = prerender_test_next(*handle);
  ASSERT_TRUE(result);
  const auto* stale = std::get_if<po::Stale>(&result->outcome);
  ASSERT_TRUE(stale);
  EXPECT_EQ(stale->text, "stale background prerender generation");

  ASSERT_EQ(handle->try_submit(prerender_test_configure(5)), PrerenderSubmit::Queued);
  ASSERT_EQ(handle->try_submit(pc::Render{2, 0.5, 9, 5, 12}), PrerenderSubmit::Queued);
  result = prerender_test_next(*handle);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->job_id, 2u);
  EXPECT_EQ(result->frame, 12u);
  EXPECT_EQ(result->frame_hash, 9u);
  EXPECT_EQ(std::pair(result->preview_width, result->preview_height), std::pair(2u, 1u));
  const auto* rendered = std::get_if<po::Rendered>(&result->outcome);
  ASSERT_TRUE(rendered);
  EXPECT_EQ(rendered->rgba.size(), 8u);

  // A raised version makes requests stale until a configure with it.
  ASSERT_EQ(handle->try_submit(pc::Render{3, 0.5, 9, 6, 12}), PrerenderSubmit::Queued);
  result = prerender_test_next(*handle);
  ASSERT_TRUE(result);
  EXPECT_TRUE(std::holds_alternative<po::Stale>(result->outcome));
  EXPECT_EQ(builds.load(), 1);
  EXPECT_GE(wakes.load(), 3);
  EXPECT_TRUE(handle->shutdown(1s));
  // A second shutdown has nothing left to stop.
  EXPECT_TRUE(handle->shutdown(0ms));
  EXPECT_EQ(handle->try_submit(pc::Render{}), PrerenderSubmit::NoWorker);
}

TEST(BackgroundPrerenderTest, AConfigureAfterAFailedOneBuildsANewRenderer) {
  std::atomic<int> builds{0};
  auto handle = BackgroundPrerenderHandle::spawn({}, [&](pc::Configure&, auto) {
    using Made = tl::expected<std::unique_ptr<BackgroundPrerenderHandle::Renderer>, std::string>;
    if (builds++ == 0) return Made(tl::unexpected(std::string("no device")));
    return Made(std::make_unique<FakePrerenderer>());
  });
  ASSERT_EQ(handle->try_submit(prerender_test_configure(1)), PrerenderSubmit::Queued);
  ASSERT_EQ(handle->try_submit(pc::Render{1, 0.0, 1, 1, 0}), PrerenderSubmit::Queued);
  auto result = prerender_test_next(*handle);
  ASSERT_TRUE(result);
  EXPECT_TRUE(std::holds_alternative<po::Stale>(result->outcome));
  ASSERT_EQ(handle->try_submit(prerender_test_configure(1)), PrerenderSubmit::Queued);
  ASSERT_EQ(handle->try_submit(pc::Render{2, 0.0, 1, 1, 0}), PrerenderSubmit::Queued);
  result = prerender_test_next(*handle);
  ASSERT_TRUE(result);
  EXPECT_TRUE(std::holds_alternative<po::Rendered>(result->outcome));
  EXPECT_EQ(builds.load(), 2);
}

TEST(BackgroundPrerenderTest, AnInterruptedRenderComesBackCancelled) {
  std::atomic<bool> cancel{true};
  auto handle = BackgroundPrerenderHandle::spawn({}, [&](pc::Configure&, auto) {
    auto renderer = std::make_unique<FakePrerenderer>();
    renderer->cancel_next = &cancel;
    return tl::expected<std::unique_ptr<BackgroundPrerenderHandle::Renderer>, std::string>(std::move(renderer));
  });
  ASSERT_EQ(handle->try_submit(prerender_test_configure(1)), PrerenderSubmit::Queued);
  ASSERT_EQ(handle->try_submit(pc::Render{1, 0.0, 1, 1, 3}), PrerenderSubmit::Queued);
  const auto result = prerender_test_next(*handle);
  ASSERT_TRUE(result);
  EXPECT_TRUE(std::holds_alternative<po::Cancelled>(result->outcome));
}

TEST(BackgroundPrerenderTest, AWorkerThatThrowsIsReportedAsPanicked) {
  auto handle = BackgroundPrerenderHandle::spawn({}, [](pc::Configure&, auto)
                                                     -> tl::expected<std::unique_ptr<BackgroundPrerenderHandle::Renderer>,
                                                                     std::string> { throw std::runtime_error("boom"); });
  ASSERT_EQ(handle->try_submit(prerender_test_configure(1)), PrerenderSubmit::Queued);
  const auto stopped = handle->shutdown(2s);
  ASSERT_FALSE(stopped);
  const auto* error = std::get_if<api::diagnostics::AppError>(&stopped.error());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code.text(), "preview.worker_panicked");
}

TEST(PrerenderCoordinatorTest, AFrameFailingFourTimesIsSkippedAndThePassRestartsExactlyOnce) {
  PrerenderCoordinator co;
  co.begin_scan(0, 3);
  for (int pass = 0; pass < 2; ++pass) {
    co.next_frame.reset();
    co.submitted.insert(1);
    for (int attempt = 0; attempt < 3; ++attempt) {
      co.retry_failed_frame(1);
      EXPECT_FALSE(co.submitted.contains(1));
      EXPECT_EQ(co.next_frame, 1u);
      co.next_frame.reset();
      co.submitted.insert(1);  // requested again
    }
    // The fourth failure gives up on the frame for this pass.
    co.retry_failed_frame(1);
    EXPECT_TRUE(co.submitted.contains(1));
    EXPECT_FALSE(co.next_frame);
    EXPECT_EQ(co.restart_wanted, pass == 0);
    co.finish_scan(0, 3);
    if (pass == 0) {
      EXPECT_TRUE(co.restarted_once);
      EXPECT_FALSE(co.scan_complete);
      EXPECT_EQ(co.next_frame, 0u);
      EXPECT_TRUE(co.submitted.empty());
      EXPECT_TRUE(co.retry_counts.empty());
    } else {
      EXPECT_TRUE(co.scan_complete);
    }
  }
}

TEST(PrerenderCoordinatorTest, AnEmptyRangeHasNoNextFrameAndFinishesComplete) {
  PrerenderCoordinator co;
  co.restart_wanted = true;
  co.begin_scan(5, 5);
  EXPECT_FALSE(co.next_frame);
  EXPECT_FALSE(co.restart_wanted);
  co.finish_scan(5, 5);
  EXPECT_TRUE(co.scan_complete);
  EXPECT_FALSE(co.restarted_once);
}

TEST(PrerenderCoordinatorTest, ResetKeepsTheConfiguredKeyAndTheJobInFlight) {
  PrerenderCoordinator co;
  co.configured_key = PrerenderKey{1, 2, 3, 4, 5, 6, 7};
  co.in_flight_job = 9;
  co.render_in_flight = true;
  co.begin_scan(0, 10);
  co.held = HeldPrerenderFrame{};
  co.submitted.insert(2);
  co.reset();
  EXPECT_FALSE(co.scan_range);
  EXPECT_FALSE(co.next_frame);
  EXPECT_FALSE(co.held);
  EXPECT_TRUE(co.submitted.empty());
  EXPECT_TRUE(co.configured_key);
  EXPECT_EQ(co.in_flight_job, 9u);
  EXPECT_TRUE(co.render_in_flight);
}

TEST(PrerenderCoordinatorTest, OnlyAResultForTheJobInFlightOfTheCurrentVersionAndSizeCounts) {
  BackgroundPrerenderResult base;
  base.job_id = 4;
  base.frame = 10;
  base.frame_hash = 77;
  base.composition_version = 3;
  base.preview_width = 480;
  base.preview_height = 270;
  struct Case {
    const char* what;
    std::function<void(BackgroundPrerenderResult&)> change;
    std::optional<std::uint64_t> validated = 77;
    std::optional<std::uint64_t> job = 4;
    bool accepted = false;
  };
  const std::vector<Case> cases = {
      {"matching", [](auto&) {}, 77, 4, true},
      {"foreign job id", [](auto& r) { r.job_id = 5; }},
      {"no job in flight", [](auto&) {}, 77, std::nullopt},
      {"older version", [](auto& r) { r.composition_version = 2; }},
      {"other preview size", [](auto& r) { r.preview_width = 960; }},
      {"frame beyond the composition", [](auto& r) { r.frame = 240; }},
      {"validated hash changed", [](auto&) {}, 78},
      {"no validated hash", [](auto&) {}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto result = base;
    c.change(result);
    EXPECT_EQ(prerender_result_accepted(result, 240, c.validated, c.job, 3, {480, 270}), c.accepted) << c.what;
  }
}

TEST(PrerenderCoordinatorTest, AFrameAfterTheFirstSecondWaitsWhileTheFirstSecondLacksValidatedHashes) {
  // 24 fps, playhead at 0: the first second is frames 0..=24.
  std::optional<ValidatedFrameHashes> validated = ValidatedFrameHashes{1, {}};
  for (std::uint32_t f = 0; f < 24; ++f) validated->frames[f] = f;
  validated->frames[30] = 30;
  const std::map<std::uint32_t, std::uint64_t> none;
  EXPECT_TRUE(prerender_next_second_open(0, 24, validated, 1, false, 0, none));
  validated->frames[24] = 24;
  EXPECT_FALSE(prerender_next_second_open(0, 24, validated, 1, false, 0, none));
  // A map of another version validates nothing.
  EXPECT_TRUE(prerender_next_second_open(0, 24, validated, 2, false, 0, none));
  // Disk preloading may still bring the first second.
  EXPECT_TRUE(prerender_next_second_open(0, 24, validated, 1, true, 24, none));
  EXPECT_FALSE(prerender_next_second_open(0, 24, validated, 1, true, 25, none));
  EXPECT_TRUE(prerender_next_second_open(0, 24, validated, 1, true, 25, {{12, 5}}));
  EXPECT_FALSE(prerender_next_second_open(0, 24, validated, 1, true, 25, {{40, 5}}));
}

TEST(BackgroundPrerenderTest, TheFullPictureIsAveragedDownToThePreviewSize) {
  // 4 x 2 into 2 x 1: each output pixel averages a 2 x 2 block.
  const std::vector<std::uint8_t> src = {
      0,   0, 0, 255, 100, 0, 0, 255, 10, 10, 10, 10, 20, 20, 20, 20,  //
      200, 0, 0, 255, 100, 0, 0, 255, 30, 30, 30, 30, 40, 40, 40, 41};
  EXPECT_EQ(prerender_downscale_rgba(src, 4, 2, 2, 1),
            (std::vector<std::uint8_t>{100, 0, 0, 255, 25, 25, 25, 25}));
  EXPECT_EQ(prerender_downscale_rgba(src, 4, 2, 4, 2), src);
}

TEST(CacheWindowTest, TheLookAheadAndPreloadWindows) {
  struct Case {
    double duration, fps;
    std::uint32_t playhead, end;
  };
  for (const auto& c : std::vector<Case>{{20.0, 30.0, 100, 550},
                                         {20.0, 30.0, 590, 600},
                                         {20.0, 30.0, 600, 600},
                                         {10.0, 24.0, 0, 240},
                                         {-1.0, 24.0, 0, 0},
                                         {1e12, 30.0, UINT32_MAX - 5, UINT32_MAX}}) {
    EXPECT_EQ(look_ahead_end(c.duration, c.fps, c.playhead), c.end) << c.duration << " " << c.playhead;
  }
  EXPECT_EQ(preload_window_end(30.0, 100, 100), 130u);
  EXPECT_EQ(preload_window_end(30.0, 100, 130), 130u);
  EXPECT_EQ(preload_window_end(30.0, 100, 131), 550u);
  EXPECT_EQ(saturating_frame_add(UINT32_MAX - 1, 10), UINT32_MAX);
}

}  // namespace
}  // namespace quorble::app
