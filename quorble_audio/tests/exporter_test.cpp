#include "audio/exporter.h"
#include "audio_test_support.h"

namespace quorble::audio::testing {
namespace {

TEST(AudioMixTest, SamplesPerFrameRoundHalvesAway) {
  EXPECT_EQ(frame_sample_count(1.0 / 30, 44100), 1470u);
  EXPECT_EQ(frame_sample_count(1.0 / 60, 44100), 735u);
  EXPECT_EQ(frame_sample_count(1.0 / 25, 44100), 1764u);
  EXPECT_EQ(frame_sample_count(1.0 / 24, 44100), 1838u);
  EXPECT_EQ(frame_sample_count(-1.0, 44100), 0u);
  EXPECT_EQ(frame_sample_count(std::nan(""), 44100), 0u);
}

CachedAudioData constant_clip(std::int16_t left, std::int16_t right, std::size_t frames, std::uint16_t channels = 2) {
  auto clip = std::make_shared<DecodedClip>();
  clip->channels = channels;
  for (std::size_t i = 0; i < frames; ++i) {
    clip->samples.push_back(left);
    if (channels == 2) clip->samples.push_back(right);
  }
  return clip;
}

class AudioMixProjectTest : public AudioProjectTest {
 protected:
  std::vector<float> mix(core::Composition& c, double t, AudioExtractor extract, double d = 1.0 / 30) {
    AudioExporter exporter(std::move(extract));
    return exporter.render_frame(c, lookup(), 44100, t, d);
  }
};

TEST_F(AudioMixProjectTest, SilentCompositionGivesZeros) {
  auto& c = composition(1);
  const auto out = mix(c, 0.0, nullptr);
  ASSERT_EQ(out.size(), 2940u);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(AudioMixProjectTest, OverlappingSourcesSumWithoutClipping) {
  auto& c = composition(1);
  asset(1, 10.0);
  audio_layer(c, 1);
  audio_layer(c, 1);
  int runs = 0;
  const auto out = mix(c, 1.0, [&](const std::string&) {
    ++runs;
    return constant_clip(24576, -24576, 44100 * 10);
  });
  EXPECT_EQ(runs, 1);
  EXPECT_FLOAT_EQ(out[0], 1.5f);
  EXPECT_FLOAT_EQ(out[1], -1.5f);
  EXPECT_FLOAT_EQ(out[2938], 1.5f);
}

TEST_F(AudioMixProjectTest, MonoFeedsBothChannelsAndGainScales) {
  auto& c = composition(1);
  asset(1, 10.0);
  const auto layer = audio_layer(c, 1);
  content_of<core::AudioContent>(c, layer).volume = core::Property<float>(0.5f);
  const auto out = mix(c, 1.0, [&](const std::string&) { return constant_clip(16384, 0, 44100 * 10, 1); });
  EXPECT_FLOAT_EQ(out[0], 0.25f);
  EXPECT_FLOAT_EQ(out[1], 0.25f);
}

TEST_F(AudioMixProjectTest, LayerStartingInsideTheFrameContributesNothing) {
  auto& c = composition(1);
  asset(1, 10.0);
  audio_layer(c, 1, 1.5, 5.0);
  const auto out = mix(c, 1.0, [&](const std::string&) { return constant_clip(16384, 16384, 44100 * 10); }, 1.0);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

TEST_F(AudioMixProjectTest, TheLastClipFrameIsNeverALeftInterpolationPoint) {
  auto& c = composition(1);
  asset(1, 0.0);
  audio_layer(c, 1);
  // Three frames: positions 0 and 1 interpolate, position 2 (the last) does not.
  auto clip = std::make_shared<DecodedClip>();
  clip->channels = 2;
  clip->samples = {0, 0, 32767, 32767, 16384, 16384};
  const auto out = mix(c, 0.0, [&](const std::string&) { return clip; }, 4.0 / 44100);
  ASSERT_EQ(out.size(), 8u);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_NEAR(out[2], 32767.0f / 32768.0f, 1e-6);
  EXPECT_EQ(out[4], 0.0f);
  EXPECT_EQ(out[6], 0.0f);
}

TEST_F(AudioMixProjectTest, InvalidClipsAreSkipped) {
  auto& c = composition(1);
  asset(1, 10.0);
  audio_layer(c, 1);
  for (auto clip : {constant_clip(1000, 1000, 1), constant_clip(1000, 1000, 100, 0)}) {
    const auto out = mix(c, 1.0, [&](const std::string&) { return clip; });
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
  }
  auto no_rate = std::make_shared<DecodedClip>(*constant_clip(1000, 1000, 100));
  no_rate->sample_rate = 0;
  const auto out = mix(c, 1.0, [&](const std::string&) { return no_rate; });
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

}  // namespace
}  // namespace quorble::audio::testing
