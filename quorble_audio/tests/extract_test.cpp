#include <sys/stat.h>

#include <cstdlib>

#include "audio/wav.h"
#include "audio_test_support.h"

namespace quorble::audio::testing {
namespace {

class AudioExtractTest : public AudioProjectTest {
 protected:
  void SetUp() override {
    AudioProjectTest::SetUp();
    bin_ = dir_ / "bin";
    std::filesystem::create_directories(bin_);
    const char* old = std::getenv("PATH");
    old_path_ = old ? old : "";
    ::setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    AudioProjectTest::TearDown();
  }
  // A stand-in ffmpeg found through PATH.
  void fake_ffmpeg(const std::string& body) {
    const auto path = bin_ / "ffmpeg";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
  }
  std::filesystem::path bin_;
  std::string old_path_;
};

TEST_F(AudioExtractTest, ACleanExitGivesTheClip) {
  fake_ffmpeg("printf '\\001\\000\\002\\000\\003\\000\\004\\000'");
  const auto clip = extract_audio_via_ffmpeg((dir_ / "a.wav").string());
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->samples, (std::vector<std::int16_t>{1, 2, 3, 4}));
}

TEST_F(AudioExtractTest, AFailedExitIsNotAClipEvenWithOutput) {
  fake_ffmpeg("printf '\\001\\000\\002\\000'\necho 'Invalid data found when processing input' >&2\nexit 1");
  EXPECT_EQ(extract_audio_via_ffmpeg((dir_ / "a.wav").string()), nullptr);
}

TEST_F(AudioExtractTest, TheChildReadsNothingFromOurInputAndGetsTheFileUrl) {
  const auto record = dir_ / "args.txt";
  fake_ffmpeg("for a in \"$@\"; do echo \"$a\"; done > '" + record.string() +
              "'\nif read line; then echo stdin >> '" + record.string() + "'; fi\nprintf '\\001\\000\\001\\000'");
  ASSERT_NE(extract_audio_via_ffmpeg((dir_ / "-i.wav").string()), nullptr);
  std::ifstream in(record);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(lines, extraction_arguments((dir_ / "-i.wav").string()));
}

TEST_F(AudioExtractTest, WavDurationsComeFromTheHeader) {
  const auto wav = dir_ / "tone.wav";
  ASSERT_TRUE(write_wav_file(wav.string(), std::vector<std::int16_t>(44100 * 2 * 3 / 2), 44100, 2));
  EXPECT_FLOAT_EQ(audio_file_duration(wav.string()).value_or(-1.0f), 1.5f);
  EXPECT_EQ(audio_file_duration((dir_ / "missing.wav").string()), std::nullopt);
}

}  // namespace
}  // namespace quorble::audio::testing
