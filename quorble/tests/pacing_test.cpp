// The frame loop's timing rules: playback steps, evaluation pacing, the
// idle wake deadline, the undrawn-frame watch and the interval percentile.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/pacing.h"

namespace quorble::app {
namespace {

using namespace std::chrono_literals;

TEST(PlaybackStepTest, PlayEveryFrameAdvancesExactlyOneFrameWhateverTheInterval) {
  for (const double dt : {0.001, 0.5, 3.0}) EXPECT_EQ(playback_step(dt, 25.0, true, true), 1.0 / 25.0);
  EXPECT_EQ(playback_step(0.3, 25.0, false, true), 0.3);
  // The first update of a playback does not jump by the idle time.
  EXPECT_EQ(playback_step(0.3, 25.0, false, false), 0.0);
  double accumulator = 0.7;
  const auto paced = pace_playing_frame(accumulator, 2.0, 25.0, true);
  EXPECT_TRUE(paced.due);
  EXPECT_EQ(paced.interval, 1.0 / 25.0);
  EXPECT_EQ(accumulator, 0.0);
}

TEST(PlaybackStepTest, AtThirtyFpsWithTenMsUpdatesEveryFourthUpdateEvaluates) {
  double accumulator = 0.0;
  std::vector<bool> due;
  for (int i = 0; i < 8; ++i) due.push_back(pace_playing_frame(accumulator, 0.010, 30.0, false).due);
  EXPECT_EQ(due, (std::vector<bool>{false, false, false, true, false, false, false, true}));
}

TEST(PlaybackStepTest, AStalledTwoSecondUpdateAtTwentyFiveFpsAddsOnlyFourFrames) {
  double accumulator = 0.0;
  const auto paced = pace_playing_frame(accumulator, 2.0, 25.0, false);
  EXPECT_TRUE(paced.due);
  EXPECT_DOUBLE_EQ(paced.interval, 0.16);
}

TEST(FrameIndexTest, TimesMapToFramesRoundedAndSaturated) {
  EXPECT_EQ(frame_index_at(-0.5, 30.0), 0u);
  EXPECT_EQ(frame_index_at(std::nan(""), 30.0), 0u);
  EXPECT_EQ(frame_index_at(1e12, 30.0), 4294967295u);
  EXPECT_EQ(frame_index_at(0.5 / 30.0, 30.0), 1u);  // halves away from zero
  EXPECT_EQ(effective_fps(0), 1.0);
}

TEST(IdleWakeTest, PendingWorkWaitsForTheLaterOfTheWorkerWakeAndQuietInput) {
  const Instant t = Clock::now();
  IdleWakeInputs in;
  in.now = t + 10ms;
  in.last_backup_check_at = t;
  in.pending_background_work = true;
  in.last_input_at = t;
  in.last_worker_wake_at = t + 50ms;
  EXPECT_EQ(next_idle_wake_deadline(in), t + 150ms);
  in.last_worker_wake_at = t + 400ms;
  EXPECT_EQ(next_idle_wake_deadline(in), t + 400ms);
}

TEST(IdleWakeTest, ABackupJobWakesTheLoopEveryHundredMsAndOtherwiseTheNextBackupCheck) {
  const Instant t = Clock::now();
  IdleWakeInputs in;
  in.now = t;
  in.last_backup_check_at = t - 10s;
  in.backup_job_running = true;
  EXPECT_EQ(next_idle_wake_deadline(in), t + 100ms);
  in.backup_job_running = false;
  EXPECT_EQ(next_idle_wake_deadline(in), t + 290s);
  // The UI's repaint delay comes first when earlier; "no repaint" never.
  in.ui_pass_ended_at = t;
  in.ui_repaint_delay = 500ms;
  EXPECT_EQ(next_idle_wake_deadline(in), t + 500ms);
  in.ui_repaint_delay = std::chrono::nanoseconds::max();
  EXPECT_EQ(next_idle_wake_deadline(in), t + 290s);
}

TEST(WatchTest, AtTwentyFiveFpsTheUndrawnLinesComeOnlyFromTheirWindows) {
  const double frame_ms = 40.0;
  const struct {
    double gap;
    WatchLine line;
  } cases[] = {{600.0, WatchLine::None},          {600.5, WatchLine::NotRendered},
               {639.9, WatchLine::NotRendered},   {640.0, WatchLine::None},
               {2400.0, WatchLine::None},         {2420.0, WatchLine::StillNotRendered},
               {2440.0, WatchLine::None},         {100.0, WatchLine::None}};
  for (const auto& c : cases) EXPECT_EQ(undrawn_watch_line(c.gap, frame_ms), c.line) << c.gap;
  EXPECT_EQ(undrawn_watch_line(510.0, 1000.0 / 30.0), WatchLine::NotRendered);  // 30 fps: from 500 ms
}

TEST(PercentileTest, NinetyFifthPercentileOfTheRecordedIntervals) {
  std::vector<double> twelve;
  for (int i = 12; i >= 1; --i) twelve.push_back(10.0 * i);
  EXPECT_EQ(percentile_95(twelve), 120.0);
  std::vector<double> one{16.0};
  EXPECT_EQ(percentile_95(one), 16.0);
  std::vector<double> with_nan{5.0, std::nan(""), 1.0};
  (void)percentile_95(with_nan);  // a NaN must not break the sort
}

}  // namespace
}  // namespace quorble::app
