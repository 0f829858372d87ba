#pragma once

// Small media made by the ffmpeg executable in a scratch folder, once per
// test executable: a few frames of testsrc in H.264 and ProRes, a
// variable-frame-rate clip, a PNG and a short sine WAV.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/media/child_process.h"

namespace quorble::core::testing {

class GeneratedMedia {
 public:
  static const GeneratedMedia& get() {
    static const GeneratedMedia media;
    return media;
  }

  std::filesystem::path dir;
  std::filesystem::path h264;   // 320x240, 25 fps, 2 s
  std::filesystem::path prores; // 320x240, 25 fps, 1 s
  std::filesystem::path vfr;    // frames at irregular times
  std::filesystem::path png;
  std::filesystem::path wav;
  bool ok = false;

  // Runs ffmpeg; true when it succeeded.
  static bool ffmpeg(std::vector<std::string> args) {
    args.insert(args.begin(), {"-nostdin", "-y", "-loglevel", "error"});
    const auto out = run_process("ffmpeg", args, RunOptions::within(std::chrono::seconds(120)));
    if (!out || !out->exit.success()) {
      ADD_FAILURE() << "ffmpeg failed: " << (out ? out->stderr_bytes : out.error().message);
      return false;
    }
    return true;
  }

  // A copy of `source` cut to `keep` of its bytes, or with bytes flipped
  // every `stride` bytes past its header.
  static std::filesystem::path damaged_copy(const std::filesystem::path& source,
                                            const std::filesystem::path& target,
                                            double keep, std::size_t stride) {
    std::ifstream in(source, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    bytes.resize(static_cast<std::size_t>(static_cast<double>(bytes.size()) * keep));
    if (stride > 0)
      for (std::size_t i = 512; i < bytes.size(); i += stride) bytes[i] = static_cast<char>(~bytes[i]);
    std::ofstream(target, std::ios::binary) << bytes;
    return target;
  }

 private:
  GeneratedMedia() {
    dir = std::filesystem::path(::testing::TempDir()) /
          ("quorble_media_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    h264 = dir / "clip.mp4";
    prores = dir / "clip.mov";
    vfr = dir / "vfr.mp4";
    png = dir / "still.png";
    wav = dir / "tone.wav";
    ok = ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-c:v",
                 "libx264", "-pix_fmt", "yuv420p", "-g", "10", h264.string()}) &&
         ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-c:v",
                 "prores_ks", "-profile:v", "0", prores.string()}) &&
         // Every other frame dropped after the first half second: average and
         // real rates disagree.
         ffmpeg({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=20:duration=2", "-vf",
                 "select='lt(t,0.5)+not(mod(n,2))'", "-fps_mode", "vfr", "-c:v", "libx264",
                 vfr.string()}) &&
         ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1", png.string()}) &&
         ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=0.5", wav.string()});
  }
  ~GeneratedMedia() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace quorble::core::testing
