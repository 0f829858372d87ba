#include <spdlog/spdlog.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/base/text.h"

#include "audio/sources.h"
#include "core/media/child_process.h"
#include "core/media/media_tools.h"

namespace quorble::audio {

std::vector<std::string> extraction_arguments(const std::string& path) {
  core::MediaArguments args(core::MediaTool::Ffmpeg);
  args.add({"-nostdin", "-hide_banner", "-loglevel", "error"})
      .input(path)
      .add({"-vn", "-ac", "2", "-ar", "44100", "-f", "s16le", "-acodec", "pcm_s16le", "-"});
  return std::move(args).take();
}

CachedAudioData extract_audio_via_ffmpeg(const std::string& path) {
  core::ChildOptions options;
  options.stdin_mode = core::ChildInput::Null;
  options.stdout_mode = core::ChildOutput::Pipe;
  options.stderr_mode = core::ChildOutput::Collect;
  auto child = core::ChildProcess::spawn(core::media_tool_executable(core::MediaTool::Ffmpeg),
                                         extraction_arguments(path), options);
  if (!child) return nullptr;
  auto bytes = child->read_stdout_to_end();
  const core::ProcessExit exit = child->wait();
  if (!bytes) {
    spdlog::debug("[quorble_audio::audio] FFmpeg failed to read stdout for {}", path);
    return nullptr;
  }
  // A decoder that stops half-way also exits non-zero: its partial output
  // is not the clip.
  if (!exit.success()) {
    spdlog::warn("[quorble_audio::audio] FFmpeg failed to decode audio of {}: {}", path, child->collected_stderr());
    return nullptr;
  }
  spdlog::debug("[quorble_audio::audio] FFmpeg extracted {} bytes of audio for {}", bytes->size(), path);
  auto clip = clip_from_pcm_bytes(*bytes);
  if (!clip) spdlog::debug("[quorble_audio::audio] FFmpeg returned no audio samples for {}", path);
  return clip;
}

}  // namespace quorble::audio

namespace quorble::audio {

namespace {

std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// A RIFF/WAVE file's duration from its format and data chunks; none for
// any other file or a header that does not add up.
std::optional<float> wav_duration(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  unsigned char header[12];
  std::optional<float> out;
  if (std::fread(header, 1, 12, f) == 12 && std::memcmp(header, "RIFF", 4) == 0 &&
      std::memcmp(header + 8, "WAVE", 4) == 0) {
    std::uint32_t byte_rate = 0;
    unsigned char chunk[8];
    while (std::fread(chunk, 1, 8, f) == 8) {
      const std::uint32_t size = le32(chunk + 4);
      if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
        unsigned char fmt[16];
        if (std::fread(fmt, 1, 16, f) != 16) break;
        byte_rate = le32(fmt + 8);
        if (std::fseek(f, long(size - 16 + (size & 1)), SEEK_CUR) != 0) break;
      } else if (std::memcmp(chunk, "data", 4) == 0) {
        if (byte_rate > 0) out = float(double(size) / double(byte_rate));
        break;
      } else if (std::fseek(f, long(size + (size & 1)), SEEK_CUR) != 0) {
        break;
      }
    }
  }
  std::fclose(f);
  return out;
}

}  // namespace

std::optional<float> audio_file_duration(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  if (auto d = wav_duration(path)) return d;
  // Other formats (MP3, FLAC, AAC, Ogg Vorbis) through ffprobe.
  core::MediaArguments args(core::MediaTool::Ffprobe);
  args.add({"-v", "error", "-show_entries", "format=duration", "-of", "default=noprint_wrappers=1:nokey=1"})
      .input(path);
  auto out = core::run_process(core::media_tool_executable(core::MediaTool::Ffprobe), args.words(),
                               core::RunOptions::within(std::chrono::seconds(30)));
  if (!out || !out->exit.success()) {
    spdlog::error("[quorble_audio::audio] Failed to read the duration of {}: {}", path,
                  out ? out->stderr_bytes : out.error().message);
    return std::nullopt;
  }
  double seconds = 0.0;
  const std::string text(core::trim_white_space(out->stdout_bytes));
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (err != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) || seconds < 0.0) {
    spdlog::debug("[quorble_audio::audio] No duration reported for {}", path);
    return std::nullopt;
  }
  return float(seconds);
}

}  // namespace quorble::audio
