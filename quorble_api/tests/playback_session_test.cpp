#include "api/session/playback.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace quorble::api::session {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

PlaybackSession on_composition(std::uint32_t id = 1, double duration = 10.0) {
  PlaybackSession s;
  s.switch_composition(id, duration);
  s.events.clear();
  return s;
}

TEST(PlaybackSessionTest, SeekClampsAndSkipsNoChange) {
  struct Case {
    double target;
    double expected;
  };
  for (const Case c : {Case{-5.0, 0.0}, Case{50.0, 10.0}, Case{kNaN, 0.0}, Case{3.5, 3.5}}) {
    PlaybackSession s = on_composition();
    s.time = 1.0;
    s.apply_intent(intent::Seek{c.target}, 10.0);
    EXPECT_EQ(s.time, c.expected) << c.target;
    ASSERT_EQ(s.events.size(), 1u);
    EXPECT_EQ(std::get<event::TimeChanged>(s.events[0]),
              (event::TimeChanged{TimeChangeReason::SeekIntent, 1, 1.0, c.expected}));
  }
  PlaybackSession s = on_composition();
  s.apply_intent(intent::Seek{0.0}, 10.0);
  EXPECT_TRUE(s.events.empty());
}

TEST(PlaybackSessionTest, PlayingNeedsAComposition) {
  PlaybackSession s;
  s.apply_intent(intent::SetPlaying{true}, 10.0).apply_intent(intent::TogglePlaying{}, 10.0);
  EXPECT_FALSE(s.playing);
  EXPECT_TRUE(s.events.empty());
  PlaybackSession t = on_composition();
  t.apply_intent(intent::TogglePlaying{}, 10.0);
  EXPECT_TRUE(t.playing);
  EXPECT_EQ(std::get<event::PlayingChanged>(t.events.at(0)), (event::PlayingChanged{false, true}));
}

TEST(PlaybackSessionTest, SpeedIsValidatedAndClamped) {
  struct Case {
    double requested;
    double expected;
  };
  for (const Case c : {Case{0.0, 1.0}, Case{-2.0, 1.0}, Case{kInf, 1.0}, Case{kNaN, 1.0}, Case{100.0, 16.0},
                       Case{0.01, 0.05}, Case{2.0, 2.0}}) {
    PlaybackSession s = on_composition();
    s.apply_intent(intent::SetSpeed{c.requested}, 10.0);
    EXPECT_EQ(s.speed, c.expected) << c.requested;
    EXPECT_EQ(s.events.size(), c.expected == 1.0 ? 0u : 1u) << c.requested;
  }
}

TEST(PlaybackSessionTest, InvalidLoopRangeDisablesOnlyAnEnabledRange) {
  PlaybackSession s = on_composition();
  s.apply_intent(intent::SetLoopRange{3.0, 2.0}, 10.0);
  EXPECT_TRUE(s.events.empty());
  s.apply_intent(intent::SetLoopRange{1.0, 4.0}, 10.0);
  s.apply_intent(intent::SetLoopRange{1.0, 4.0}, 10.0);
  ASSERT_EQ(s.events.size(), 1u);
  s.apply_intent(intent::SetLoopRange{3.0, 2.0}, 10.0);
  ASSERT_EQ(s.events.size(), 2u);
  EXPECT_EQ(std::get<event::LoopRangeChanged>(s.events[1]), (event::LoopRangeChanged{false, 3.0, 2.0}));
  s.apply_intent(intent::SetLoopRange{1.0, 4.0}, 10.0).apply_intent(intent::ClearLoopRange{}, 10.0);
  EXPECT_EQ(s.loop_range, (LoopRange{false, 0.0, 0.0}));
  EXPECT_EQ(std::get<event::LoopRangeChanged>(s.events.back()), (event::LoopRangeChanged{false, 0.0, 0.0}));
}

TEST(PlaybackSessionTest, AdvanceWrapsInsideTheLoop) {
  PlaybackSession s = on_composition();
  s.apply_intent(intent::SetLoopRange{0.5, 1.5}, 10.0).apply_intent(intent::SetPlaying{true}, 10.0);
  s.time = 1.2;
  s.events.clear();
  s.advance(0.5, 10.0);
  EXPECT_NEAR(s.time, 0.5 + std::fmod(1.7 - 0.5, 1.0), 1e-12);
  ASSERT_EQ(s.events.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<event::LoopWrapped>(s.events[0]));
  EXPECT_EQ(std::get<event::TimeChanged>(s.events[1]).reason, TimeChangeReason::LoopWrap);

  // A wrap landing on the old time records only the wrap.
  s.time = 0.5;
  s.events.clear();
  s.advance(1.0, 10.0);
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<event::LoopWrapped>(s.events[0]));
}

TEST(PlaybackSessionTest, AdvancePastTheEndStopsAtTheDuration) {
  PlaybackSession s = on_composition();
  s.apply_intent(intent::SetPlaying{true}, 10.0);
  s.time = 9.9;
  s.events.clear();
  s.advance(1.0, 10.0);
  ASSERT_EQ(s.events.size(), 3u);
  EXPECT_EQ(std::get<event::PlayingChanged>(s.events[0]), (event::PlayingChanged{true, false}));
  EXPECT_TRUE(std::holds_alternative<event::ReachedEnd>(s.events[1]));
  EXPECT_EQ(std::get<event::TimeChanged>(s.events[2]),
            (event::TimeChanged{TimeChangeReason::Playback, 1, 9.9, 10.0}));
}

TEST(PlaybackSessionTest, BrokenDurationsActAsZero) {
  for (const double d : {-1.0, kInf, kNaN}) {
    PlaybackSession s = on_composition(1, d);
    s.apply_intent(intent::Seek{5.0}, d);
    EXPECT_EQ(s.time, 0.0);
    s.apply_intent(intent::SetPlaying{true}, d).advance(0.1, d);
    EXPECT_FALSE(s.playing);
  }
}

TEST(PlaybackSessionTest, StopAndSnapRoundsHalvesAwayFromZero) {
  struct Case {
    double rate;
    double from;
    double expected;
  };
  for (const Case c : {Case{30.0, 1.01, 1.0}, Case{2.0, 0.25, 0.5}, Case{0.0, 1.4, 1.0}, Case{kNaN, 1.6, 2.0}}) {
    PlaybackSession s = on_composition();
    s.time = c.from;
    s.stop_and_snap(c.rate, 10.0);
    EXPECT_DOUBLE_EQ(s.time, c.expected) << c.rate << " " << c.from;
  }
}

TEST(PlaybackSessionTest, SwitchingRemembersEachCompositionsTime) {
  PlaybackSession s = on_composition(1);
  s.apply_intent(intent::Seek{4.0}, 10.0).apply_intent(intent::SetPlaying{true}, 10.0);
  s.switch_composition(2, 10.0);
  EXPECT_FALSE(s.playing);
  EXPECT_EQ(s.time, 0.0);
  s.apply_intent(intent::Seek{2.0}, 10.0);
  s.switch_composition(1, 10.0);
  EXPECT_EQ(s.time, 4.0);
  EXPECT_EQ(std::get<event::TimeChanged>(s.events.back()).reason, TimeChangeReason::Restored);
  s.switch_composition(2, 10.0);
  EXPECT_EQ(s.time, 2.0);

  // The same composition with a shorter duration clamps and keeps playing.
  s.apply_intent(intent::SetPlaying{true}, 10.0);
  s.events.clear();
  s.switch_composition(2, 1.0);
  EXPECT_TRUE(s.playing);
  EXPECT_EQ(s.time, 1.0);
  ASSERT_EQ(s.events.size(), 1u);
  EXPECT_EQ(std::get<event::TimeChanged>(s.events[0]).reason, TimeChangeReason::Playback);
}

}  // namespace
}  // namespace quorble::api::session
