// Video decoding and probing. The streaming player decodes a 1080p H.264
// clip the way playback asks for it (one sample after another, polled);
// the ffmpeg executable decoding the same clip to the null muxer in the
// same run is the yardstick (goal: at least 90% of its rate). Probing runs
// warm (the cache answers after a fingerprint read) and cold (the file's
// time changes before every probe, so the in-process open and ffprobe run).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/media/child_process.h"
#include "core/media/fingerprint.h"
#include "core/video/native_reader.h"
#include "core/video/probe.h"
#include "core/video/streaming_player.h"

namespace {

using namespace quorble::core;

constexpr int kFrames = 240;
constexpr double kRate = 30.0;

// The scratch folder of this run, removed when the program ends.
struct ScratchFolder {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("quorble_media_bench_" + std::to_string(::getpid()));
  ScratchFolder() { std::filesystem::create_directories(dir); }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

const std::filesystem::path& clip_1080p() {
  static const ScratchFolder scratch;
  static const std::filesystem::path path = [] {
    const auto& dir = scratch.dir;
    const auto p = dir / "clip1080.mp4";
    const std::vector<std::string> args{
        "-nostdin", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
        "testsrc2=size=1920x1080:rate=30:duration=8", "-c:v", "libx264", "-preset", "fast",
        "-pix_fmt", "yuv420p", p.string()};
    const auto out = run_process("ffmpeg", args);
    if (!out || !out->exit.success()) std::abort();
    return p;
  }();
  return path;
}

void BM_StreamingPlayerDecode1080p(benchmark::State& state) {
  const auto& clip = clip_1080p();
  std::int64_t frames = 0;
  for (auto _ : state) {
    auto player = StreamingVideoPlayer::new_for_asset(clip, 1, 1, 0);
    if (!player) {
      state.SkipWithError("player could not start");
      return;
    }
    for (int i = 0; i < kFrames; ++i) {
      const auto request = (*player)->request_frame(
          MediaTextureKey{1, 1, 0, static_cast<std::uint64_t>(i), 0}, i / kRate);
      while (!(*player)->get_or_load_request_frame(request))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      ++frames;
    }
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamingPlayerDecode1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The in-process reader alone, on the calling thread: what the player's
// decoder thread can deliver at best.
void BM_NativeReaderDecode1080p(benchmark::State& state) {
  const auto& clip = clip_1080p();
  std::int64_t frames = 0;
  for (auto _ : state) {
    auto reader = NativeVideoReader::open(clip, 1920, 1080, 0.0, kRate);
    if (!reader) {
      state.SkipWithError("reader could not open");
      return;
    }
    DecodedVideoFrame frame;
    for (int i = 0; i < kFrames; ++i)
      if (reader->next_frame_into(frame).value_or(false)) ++frames;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NativeReaderDecode1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_FfmpegNullDecode1080p(benchmark::State& state) {
  const auto& clip = clip_1080p();
  std::int64_t frames = 0;
  for (auto _ : state) {
    const std::vector<std::string> args{"-nostdin", "-loglevel", "error", "-i", clip.string(),
                                        "-frames:v", std::to_string(kFrames), "-f", "null", "-"};
    const auto out = run_process("ffmpeg", args);
    if (!out || !out->exit.success()) {
      state.SkipWithError("ffmpeg failed");
      return;
    }
    frames += kFrames;
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegNullDecode1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ProbeVideoWarm(benchmark::State& state) {
  const auto& clip = clip_1080p();
  (void)probe_video(clip);
  for (auto _ : state) benchmark::DoNotOptimize(probe_video(clip));
}
BENCHMARK(BM_ProbeVideoWarm)->Unit(benchmark::kMicrosecond);

void BM_ProbeVideoCold(benchmark::State& state) {
  const auto& clip = clip_1080p();
  long second = 1'000'000;
  for (auto _ : state) {
    state.PauseTiming();
    // A new modification time is a new source version: nothing cached.
    const timespec times[2] = {{UTIME_OMIT, 0}, {++second, 0}};
    ::utimensat(AT_FDCWD, clip.c_str(), times, 0);
    state.ResumeTiming();
    benchmark::DoNotOptimize(probe_video(clip));
  }
}
BENCHMARK(BM_ProbeVideoCold)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
