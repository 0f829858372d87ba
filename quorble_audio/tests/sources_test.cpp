#include "audio_test_support.h"

namespace quorble::audio::testing {
namespace {

TEST(AudioAssetIdTest, DecimalWithOptionalPlus) {
  EXPECT_EQ(parse_asset_id("+12"), 12u);
  EXPECT_EQ(parse_asset_id("012"), 12u);
  EXPECT_EQ(parse_asset_id("18446744073709551615"), UINT64_MAX);
  for (const char* bad : {"", "+", "-", "-12", "12a", "18446744073709551616", " 12"})
    EXPECT_EQ(parse_asset_id(bad), std::nullopt) << bad;
}

TEST_F(AudioProjectTest, UnresolvableAssetsAreSkipped) {
  auto& c = composition(1);
  asset(12, 10.0);
  audio_layer(c, 12);
  const auto bad = audio_layer(c, 12);
  content_of<core::AudioContent>(c, bad).asset_id = core::Property<std::string>(std::string("12a"));
  const auto unknown = audio_layer(c, 12);
  content_of<core::AudioContent>(c, unknown).asset_id = core::Property<std::string>(std::string("99"));
  const auto plus = audio_layer(c, 12);
  content_of<core::AudioContent>(c, plus).asset_id = core::Property<std::string>(std::string("+12"));
  EXPECT_EQ(collect(c, 1.0).size(), 2u);
}

TEST_F(AudioProjectTest, AudioWithoutKnownDurationStartsAtLocalTimePlusOffset) {
  auto& c = composition(1);
  asset(1, 0.0);
  const auto layer = audio_layer(c, 1, 2.0, 10.0);
  content_of<core::AudioContent>(c, layer).start_offset = core::Property<float>(1.0f);
  auto s = collect(c, 2.5);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_DOUBLE_EQ(s[0].source_time, 1.5);
  EXPECT_DOUBLE_EQ(s[0].local_time, 0.5);
  EXPECT_TRUE(s[0].active);
  s = collect(c, 1.0);
  EXPECT_DOUBLE_EQ(s[0].source_time, 0.0);
  EXPECT_FALSE(s[0].active);
}

TEST_F(AudioProjectTest, LayerWithoutLengthSoundsForItsFilesLength) {
  auto& c = composition(1);
  asset(1, 10.0);
  c.duration_loader = std::make_shared<const core::DurationLoader>([](const std::string&) { return std::optional<float>(10.0f); });
  const auto layer = audio_layer(c, 1, 2.0, 0.0);
  EXPECT_FALSE(collect(c, 1.99)[0].active);
  EXPECT_TRUE(collect(c, 2.0)[0].active);
  EXPECT_TRUE(collect(c, 11.99)[0].active);
  EXPECT_FALSE(collect(c, 12.0)[0].active);
  // Another layer soloed: only a soloed layer of its own sounds.
  const auto other = audio_layer(c, 1, 0.0, 20.0);
  auto m = *c.get_layer(other);
  m.solo = true;
  ASSERT_TRUE(c.set_layer(other, m));
  // The layers are told apart by their start (local times 3 and 5).
  const auto unlengthed = [&] {
    for (const auto& s : collect(c, 5.0))
      if (s.local_time == 3.0) return s;
    return AudioSourceInstance{};
  };
  EXPECT_FALSE(unlengthed().active);
  m = *c.get_layer(layer);
  m.solo = true;
  ASSERT_TRUE(c.set_layer(layer, m));
  EXPECT_TRUE(unlengthed().active);
}

TEST_F(AudioProjectTest, MutedLayerIsListedWithGainZero) {
  auto& c = composition(1);
  asset(1, 10.0);
  const auto layer = audio_layer(c, 1);
  content_of<core::AudioContent>(c, layer).muted = core::Property<bool>(true);
  content_of<core::AudioContent>(c, layer).pan = core::Property<float>(-1.0f);
  const auto s = collect(c, 1.0);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].gain, 0.0f);
  EXPECT_TRUE(s[0].active);
}

TEST_F(AudioProjectTest, VideoLayerUsesItsSpeedVolumeAndLoop) {
  auto& c = composition(1);
  asset(3, 4.0, true);
  core::VideoContent v;
  v.asset_id = core::Property<std::string>(std::string("3"));
  v.playback_speed = core::Property<float>(2.0f);
  v.volume = core::Property<float>(0.5f);
  const auto layer = c.create_entity("Video");
  c.set_content(layer, core::Content(v));
  set_timing(c, layer, 1.0, 20.0);
  const auto s = collect(c, 4.0);
  ASSERT_EQ(s.size(), 1u);
  // (4 - 1) * 2 = 6 s, looped in a 4 s file.
  EXPECT_DOUBLE_EQ(s[0].source_time, 2.0);
  EXPECT_DOUBLE_EQ(s[0].speed, 2.0);
  EXPECT_FLOAT_EQ(s[0].gain, 0.5f);
}

TEST_F(AudioProjectTest, NestedCompositionsMapTimeAndMultiplyGain) {
  auto& root = composition(1);
  auto& child = composition(2, 10.0);
  asset(1, 0.0);
  audio_layer(child, 1, 0.0, 10.0);
  const auto half = precomp_layer(root, 2, 50.0f);
  content_of<core::PrecompositionContent>(root, half).volume = core::Property<float>(0.5f);
  const auto slow = precomp_layer(root, 2, 0.0f);
  (void)slow;
  auto s = collect(root, 0.05);
  ASSERT_EQ(s.size(), 2u);
  std::sort(s.begin(), s.end(), [](const auto& a, const auto& b) { return a.local_time < b.local_time; });
  // Stretch 50 %: twice as fast.
  EXPECT_DOUBLE_EQ(s[0].local_time, 0.1);
  EXPECT_FLOAT_EQ(s[0].gain, 0.5f);
  // Stretch 0 counts as 1 %: a hundred times as fast.
  EXPECT_DOUBLE_EQ(s[1].local_time, 5.0);
  EXPECT_NE(s[0].instance_id, s[1].instance_id);
  EXPECT_EQ(s[0].media_key, s[1].media_key);
}

TEST_F(AudioProjectTest, ACycleOfNestedCompositionsIsEnteredOnce) {
  auto& root = composition(1);
  auto& child = composition(2);
  asset(1, 10.0);
  audio_layer(child, 1);
  precomp_layer(child, 1);
  precomp_layer(child, 2);
  precomp_layer(root, 2);
  EXPECT_EQ(collect(root, 1.0).size(), 1u);
}

TEST_F(AudioProjectTest, ReplacedFilesGetANewKey) {
  auto& c = composition(1);
  asset(1, 10.0);
  audio_layer(c, 1);
  const auto before = collect(c, 1.0)[0].media_key;
  asset(1, 10.0, false, 2);
  const auto after = collect(c, 1.0)[0].media_key;
  EXPECT_NE(before, after);
  EXPECT_EQ(after.asset_revision, 2u);
}

TEST(AudioCacheTest, EachKeyIsExtractedOnceAndFailuresAreRemembered) {
  DecodedAudioCache cache;
  int runs = 0;
  const AudioExtractor fail = [&](const std::string&) {
    ++runs;
    return CachedAudioData{};
  };
  EXPECT_EQ(get_or_load_cached_audio(cache, {1, 1, 0}, "a", fail), nullptr);
  EXPECT_EQ(get_or_load_cached_audio(cache, {1, 1, 0}, "a", fail), nullptr);
  EXPECT_EQ(runs, 1);
  const AudioExtractor ok = [&](const std::string&) {
    ++runs;
    return clip_from_pcm_bytes(std::string("\x01\x00\x02\x00", 4));
  };
  EXPECT_NE(get_or_load_cached_audio(cache, {1, 2, 0}, "a", ok), nullptr);
  EXPECT_NE(get_or_load_cached_audio(cache, {1, 2, 0}, "a", ok), nullptr);
  EXPECT_EQ(runs, 2);
}

TEST(AudioCacheTest, PcmBytesBecomeLittleEndianSamples) {
  const auto seven = clip_from_pcm_bytes(std::string("\x01\x00\xff\xff\x00\x80\x07", 7));
  ASSERT_NE(seven, nullptr);
  EXPECT_EQ(seven->samples, (std::vector<std::int16_t>{1, -1, -32768}));
  EXPECT_EQ(seven->channels, 2);
  EXPECT_EQ(seven->sample_rate, 44100u);
  EXPECT_EQ(clip_from_pcm_bytes(std::string("\x01", 1)), nullptr);
  EXPECT_EQ(clip_from_pcm_bytes(""), nullptr);
}

TEST(AudioExtractionTest, FileIsNamedThroughTheFileProtocolOnly) {
  const auto args = extraction_arguments("/media/-i weird:name.wav");
  const auto at = [&](const std::string& a) { return std::find(args.begin(), args.end(), a) - args.begin(); };
  ASSERT_LT(at("-protocol_whitelist"), at("-i"));
  EXPECT_EQ(args[at("-protocol_whitelist") + 1], "file,pipe");
  EXPECT_EQ(args[at("-i") + 1], "file:/media/-i weird:name.wav");
  EXPECT_LT(at("-nostdin"), std::ptrdiff_t(args.size()));
  EXPECT_EQ(args.back(), "-");
  const auto relative = extraction_arguments("rel.wav");
  EXPECT_EQ(relative[at("-i") + 1], "file:" + (std::filesystem::current_path() / "rel.wav").string());
}

}  // namespace
}  // namespace quorble::audio::testing
