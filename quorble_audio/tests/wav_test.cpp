#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/wav.h"

namespace quorble::audio {
namespace {

std::uint32_t u32_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t u16_at(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint16_t(b[at] | b[at + 1] << 8);
}

class WavTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) / ("quorble_wav_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::vector<std::uint8_t> bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::filesystem::path dir_;
};

TEST_F(WavTest, FiveStereoFramesHaveTheCanonicalHeaderAndLittleEndianSamples) {
  const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 256, 2, 3, 4, 5};
  const auto path = dir_ / "a.wav";
  ASSERT_TRUE(write_wav_file(path.string(), samples, 44100, 2));
  const auto b = bytes(path);
  ASSERT_EQ(b.size(), 44u + 20u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(u32_at(b, 4), 56u);
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32_at(b, 16), 16u);
  EXPECT_EQ(u16_at(b, 20), 1u);
  EXPECT_EQ(u16_at(b, 22), 2u);
  EXPECT_EQ(u32_at(b, 24), 44100u);
  EXPECT_EQ(u32_at(b, 28), 176400u);
  EXPECT_EQ(u16_at(b, 32), 4u);
  EXPECT_EQ(u16_at(b, 34), 16u);
  EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
  EXPECT_EQ(u32_at(b, 40), 20u);
  for (std::size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(std::int16_t(u16_at(b, 44 + 2 * i)), samples[i]);
}

TEST_F(WavTest, NoSamplesGiveAHeaderOnly) {
  const auto path = dir_ / "empty.wav";
  ASSERT_TRUE(write_wav_file(path.string(), {}, 44100, 2));
  const auto b = bytes(path);
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(u32_at(b, 4), 36u);
  EXPECT_EQ(u32_at(b, 40), 0u);
}

TEST_F(WavTest, AudioTooLongForTheSizeFieldsIsRefusedInsteadOfWrapping) {
  const std::uint64_t max_samples = kMaxWavDataBytes / 2;
  const auto longest = wav_header(max_samples, 44100, 2);
  ASSERT_TRUE(longest);
  EXPECT_EQ(u32_at(std::vector<std::uint8_t>(longest->begin(), longest->end()), 4),
            36u + std::uint32_t(max_samples * 2));
  const auto refused = wav_header(max_samples + 1, 44100, 2);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("too long for a WAV file"), std::string::npos);
  // 6.8 hours of 44.1 kHz stereo and a bit: would wrap to a tiny size.
  EXPECT_FALSE(wav_header(std::uint64_t{1} << 31, 44100, 2));
}

TEST_F(WavTest, AnUnwritablePathOrALinkIsAnError) {
  EXPECT_FALSE(write_wav_file((dir_ / "missing" / "a.wav").string(), {}, 44100, 2));
  std::ofstream(dir_ / "target.txt") << "keep";
  std::filesystem::create_symlink(dir_ / "target.txt", dir_ / "link.wav");
  EXPECT_FALSE(write_wav_file((dir_ / "link.wav").string(), {}, 44100, 2));
  EXPECT_EQ(bytes(dir_ / "target.txt").size(), 4u);
}

}  // namespace
}  // namespace quorble::audio
