#include "audio/player.h"

#include <cstdlib>

#include "audio_test_support.h"

namespace quorble::audio::testing {
namespace {

CachedAudioData tone_clip(double seconds) {
  auto clip = std::make_shared<DecodedClip>();
  const std::size_t frames = std::size_t(seconds * 44100);
  clip->samples.resize(frames * 2);
  for (std::size_t i = 0; i < clip->samples.size(); ++i) clip->samples[i] = std::int16_t((i / 2) % 200 * 100);
  return clip;
}

class AudioPlayerTest : public AudioProjectTest {
 protected:
  void SetUp() override {
    AudioProjectTest::SetUp();
    // No sound card here: SDL's dummy driver runs the mixer without one.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto made = AudioPlayer::create([this](const std::string&) {
      ++extractions_;
      return tone_clip(10.0);
    });
    ASSERT_TRUE(made) << made.error();
    player_ = std::move(*made);
  }
  void TearDown() override {
    player_.reset();
    AudioProjectTest::TearDown();
  }
  std::uint64_t only_instance() const { return player_->graph()->source_paths.at(0).instance_id; }

  std::unique_ptr<AudioPlayer> player_;
  int extractions_ = 0;
};

TEST_F(AudioPlayerTest, SteadyPlaybackNeverReloadsAndJumpsDo) {
  auto& c = composition(1);
  asset(1, 10.0);
  audio_layer(c, 1);
  player_->set_playing(true);
  double t = 1.0;
  player_->update(c, lookup(), t);
  EXPECT_EQ(player_->reloads(), 1u);
  for (int i = 0; i < 60; ++i) player_->update(c, lookup(), t += 1.0 / 60);
  EXPECT_EQ(player_->reloads(), 1u);
  const auto* sink = player_->sink(only_instance());
  ASSERT_NE(sink, nullptr);
  EXPECT_FALSE(sink->is_paused());
  // A seek during playback: the shell forgets the expected positions, and
  // the next update places every sink afresh.
  player_->forget_expected_positions();
  player_->update(c, lookup(), t += 3.0);
  EXPECT_EQ(player_->reloads(), 2u);
  EXPECT_EQ(extractions_, 1);
}

TEST_F(AudioPlayerTest, WhileStoppedSmallMovesKeepSinksAndLargeOnesRecreateThemPaused) {
  auto& c = composition(1);
  asset(1, 10.0);
  audio_layer(c, 1);
  player_->update(c, lookup(), 1.0);
  player_->update(c, lookup(), 1.04);
  EXPECT_EQ(player_->reloads(), 1u);
  player_->update(c, lookup(), 1.10);
  EXPECT_EQ(player_->reloads(), 2u);
  player_->update(c, lookup(), 2.04);
  EXPECT_EQ(player_->reloads(), 3u);
  const auto* sink = player_->sink(only_instance());
  ASSERT_NE(sink, nullptr);
  EXPECT_TRUE(sink->is_paused());
  // Started at its exact position: 2.04 s into the clip, on a frame.
  EXPECT_EQ(*sink->position(), std::floor(2.04 * 44100 * 2) - std::fmod(std::floor(2.04 * 44100 * 2), 2.0));
  EXPECT_NEAR(*sink->total_duration(), 10.0, 1e-9);
}

TEST_F(AudioPlayerTest, VolumeAndSpeedAreClampedAndEarlyLayersWait) {
  auto& c = composition(1);
  asset(1, 10.0);
  const auto loud = audio_layer(c, 1);
  content_of<core::AudioContent>(c, loud).volume = core::Property<float>(3.0f);
  const auto negative = audio_layer(c, 1);
  content_of<core::AudioContent>(c, negative).volume = core::Property<float>(-1.0f);
  const auto late = audio_layer(c, 1, 5.0, 5.0);
  player_->set_playing(true);
  player_->update(c, lookup(), 1.0);
  ASSERT_EQ(player_->sink_count(), 3u);
  std::vector<float> volumes;
  for (const auto& path : player_->graph()->source_paths) {
    const auto* sink = player_->sink(path.instance_id);
    ASSERT_NE(sink, nullptr);
    volumes.push_back(sink->volume());
    EXPECT_EQ(sink->speed(), 1.0f);
    EXPECT_EQ(sink->is_paused(), path.nodes.back().layer == late);
  }
  std::sort(volumes.begin(), volumes.end());
  EXPECT_EQ(volumes, (std::vector<float>{0.0f, 1.0f, 2.0f}));
}

TEST_F(AudioPlayerTest, DeletingALayerStopsItsSoundAndEditsKeepRunningSinks) {
  auto& c = composition(1);
  asset(1, 10.0);
  const auto a = audio_layer(c, 1);
  audio_layer(c, 1);
  player_->set_playing(true);
  player_->update(c, lookup(), 1.0);
  EXPECT_EQ(player_->sink_count(), 2u);
  c.set_property_unified_by_name(a, "volume", core::PropertyValue(0.5f));
  player_->update(c, lookup(), 1.0 + 1.0 / 60);
  EXPECT_EQ(player_->reloads(), 2u);
  ASSERT_TRUE(c.remove_entity(a));
  player_->update(c, lookup(), 1.0 + 2.0 / 60);
  EXPECT_EQ(player_->sink_count(), 1u);
  EXPECT_EQ(player_->reloads(), 2u);
}

TEST_F(AudioPlayerTest, StoppingPausesAndResettingEmptiesEverything) {
  auto& c = composition(1);
  asset(1, 10.0);
  audio_layer(c, 1);
  player_->set_playing(true);
  player_->update(c, lookup(), 1.0);
  player_->set_playing(false);
  EXPECT_TRUE(player_->sink(only_instance())->is_paused());
  player_->reset_for_project_replacement();
  EXPECT_EQ(player_->sink_count(), 0u);
  EXPECT_TRUE(player_->cache().empty());
  EXPECT_FALSE(player_->graph());
  player_->update(c, lookup(), 1.0);
  EXPECT_EQ(extractions_, 2);
}

TEST_F(AudioPlayerTest, NestedCompositionsShownTwiceGiveTwoSinks) {
  auto& root = composition(1);
  auto& child = composition(2);
  asset(1, 10.0);
  audio_layer(child, 1);
  precomp_layer(child, 2);
  precomp_layer(root, 2);
  precomp_layer(root, 2);
  player_->update(root, lookup(), 1.0);
  EXPECT_EQ(player_->sink_count(), 2u);
  EXPECT_EQ(extractions_, 1);
}

TEST_F(AudioPlayerTest, TheMixerPlaysUnpausedSinksWithTheirVolume) {
  auto& out = player_->output();
  Sink sink = out.create_sink();
  auto clip = std::make_shared<DecodedClip>();
  clip->samples = std::vector<std::int16_t>(200, 16384);
  sink.append(clip, 0);
  sink.set_volume(0.5f);
  std::vector<float> buffer(2 * 16);
  sink.set_paused(true);
  out.mix(buffer.data(), 16);
  EXPECT_EQ(buffer[0], 0.0f);
  sink.set_paused(false);
  out.mix(buffer.data(), 16);
  if (out.device_rate() == 44100) {
    EXPECT_FLOAT_EQ(buffer[0], 0.25f);
  }
  EXPECT_GT(buffer[31], 0.0f);
}

TEST_F(AudioPlayerTest, ARemovedDeviceRaisesTheFailedFlag) {
  EXPECT_FALSE(player_->stream_failed()->load());
  player_->on_device_removed(player_->output().device_id() + 1);
  EXPECT_FALSE(player_->stream_failed()->load());
  player_->on_device_removed(player_->output().device_id());
  EXPECT_TRUE(player_->stream_failed()->exchange(false));
}

}  // namespace
}  // namespace quorble::audio::testing
