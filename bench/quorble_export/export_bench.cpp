// Export at 1080p. A finished frame (render, read-back and PNG write) of 20
// animated shapes under one Gaussian blur (goal: under 50 ms on lavapipe).
// A 60-frame, 20-layer export split into its stages: render, PNG write and
// encode, with the same PNG frames encoded by ffmpeg alone in the same run
// (goal: the export's encode stage within 10% of the bare encode).
// A whole 1080p PNG-sequence export of the blurred scene through the
// coordinator against the same frames rendered, written and checked one
// after another on one thread (goal: under 40 ms per frame).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/components/content/adjustment.h"
#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/effect/effect.h"
#include "audio/wav.h"
#include "core/components/effect/impls/distort.h"
#include "core/project/asset_registry.h"
#include "core/media/child_process.h"
#include "core/property/address.h"
#include "core/types/keyframe.h"
#include "export/capabilities.h"
#include "export/coordinator/coordinator.h"
#include "export/coordinator/validation.h"
#include "export/encoder/encoder.h"
#include "export/headless.h"

namespace quorble::export_ {
namespace {

constexpr std::uint32_t kWidth = 1920, kHeight = 1080, kFps = 30;

core::Project bench_project(bool blurred) {
  core::Project project;
  project.assets = core::ProjectAssetManager::create();
  core::Composition& c = project.compositions[1];
  c.id = 1;
  c.config.width = kWidth;
  c.config.height = kHeight;
  c.config.frame_rate = kFps;
  c.config.duration = 2.0;
  c.config.msaa_enabled = false;
  c.config.motion_blur_enabled = false;
  c.asset_manager = project.assets;
  for (int i = 0; i < 20; ++i) {
    core::ShapeContent s;
    s.shape_type = core::Property<core::ShapeType>(i % 2 ? core::ShapeType{core::ShapeType::Circle{}}
                                                         : core::ShapeType{core::ShapeType::Rect{}});
    s.width = core::Property<float>(180.0f + 8.0f * float(i));
    s.height = core::Property<float>(140.0f);
    s.separate_size = core::Property<bool>(true);
    s.fill_color = core::Property<core::ColorValue>(
        core::ColorValue::make_solid({0.05f * float(i), 0.6f, 1.0f - 0.04f * float(i), 1.0f}));
    s.stroke_width = core::Property<float>(4.0f);
    const auto id = c.create_entity("Shape " + std::to_string(i));
    c.set_content(id, core::Content(s));
    c.set_transform(id, core::Transform{});
    const auto address = core::require_property_address(id, "position_x", std::nullopt);
    core::Keyframe k;
    k.value = float(i % 5) * 380.0f - 900.0f;
    c.apply_keyframe_address_internal(address, k);
    k.time = 2.0;
    k.value += 300.0f;
    c.apply_keyframe_address_internal(address, k);
    const auto y = core::require_property_address(id, "position_y", std::nullopt);
    k.time = 0.0;
    k.value = float(i / 5) * 250.0f - 375.0f;
    c.apply_keyframe_address_internal(y, k);
  }
  if (blurred) {
    const auto id = c.create_entity("Blur");
    c.set_content(id, core::Content(core::AdjustmentContent{}));
    core::BlurEffect blur;
    blur.radius.set_base(20.0f);
    c.add_effect(id, core::Effect(blur));
  }
  return project;
}

std::filesystem::path scratch(const char* name) {
  const char* base = std::getenv("XDG_CACHE_HOME");
  auto dir = std::filesystem::path(base ? base : "/var/tmp") / ("quorble-export-bench-" + std::to_string(::getpid())) / name;
  std::filesystem::create_directories(dir);
  return dir;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FinishedFrame1080p_20ShapesUnderBlur(benchmark::State& state) {
  auto project = bench_project(true);
  auto context = initialize_headless_renderer(project, 1, kWidth, kHeight);
  if (!context) {
    state.SkipWithError(context.error().text().c_str());
    return;
  }
  const auto dir = scratch("frames");
  // The first frame builds pipelines and caches; it is not what a running
  // export pays per frame.
  (void)render_headless_frame(project, 1, *context, 1, false, kOpaqueBlack, true, 0.0, 1.0 / kFps);
  std::uint32_t frame = 1;
  double render_s = 0, png_s = 0;
  for (auto _ : state) {
    const double t = double(frame % 60) / kFps;
    auto start = std::chrono::steady_clock::now();
    auto image = render_headless_frame(project, 1, *context, frame + 1, false, kOpaqueBlack, true, t, 1.0 / kFps);
    render_s += seconds_since(start);
    if (!image) {
      state.SkipWithError(image.error().text().c_str());
      break;
    }
    start = std::chrono::steady_clock::now();
    (void)coordinator::write_png_frame(dir / "frame.png", image->pixels.data(), kWidth, kHeight);
    png_s += seconds_since(start);
    ++frame;
  }
  const double frames = double(state.iterations());
  state.counters["render_ms"] = 1000.0 * render_s / frames;
  state.counters["png_ms"] = 1000.0 * png_s / frames;
  std::filesystem::remove_all(dir.parent_path());
}
BENCHMARK(BM_FinishedFrame1080p_20ShapesUnderBlur)->Unit(benchmark::kMillisecond)->Iterations(10);

// One iteration renders, writes and encodes 60 frames; the counters give
// each stage's seconds and the bare ffmpeg run over the same frames.
void BM_Export60Frames1080p_20Layers(benchmark::State& state) {
  const auto& caps = ffmpeg_capabilities();
  if (!caps.supports_format(0)) {
    state.SkipWithError("ffmpeg with libx264 is not available");
    return;
  }
  auto project = bench_project(false);
  auto context = initialize_headless_renderer(project, 1, kWidth, kHeight);
  if (!context) {
    state.SkipWithError(context.error().text().c_str());
    return;
  }
  const auto dir = scratch("export");
  coordinator::ExportPlan plan;
  coordinator::PlanVideo video;
  video.output_path = dir / "bench.mp4";
  video.format_index = 0;
  video.video_bitrate_mbps = 16;
  video.audio_bitrate_kbps = 192;
  plan.target = video;
  plan.width = kWidth;
  plan.height = kHeight;
  plan.frames_per_second = kFps;
  plan.end_frame = 60;
  plan.has_audio = true;
  plan.encode_timeout = std::chrono::hours(1);
  double render_s = 0, png_s = 0, encode_s = 0, bare_s = 0;
  int round = 0;
  for (auto _ : state) {
    for (std::uint32_t f = 0; f < 60; ++f) {
      auto start = std::chrono::steady_clock::now();
      auto image = render_headless_frame(project, 1, *context, f + 1, false, kOpaqueBlack, true, double(f) / kFps,
                                         1.0 / kFps);
      render_s += seconds_since(start);
      if (!image) {
        state.SkipWithError(image.error().text().c_str());
        return;
      }
      start = std::chrono::steady_clock::now();
      (void)coordinator::write_png_frame(dir / coordinator::frame_file_name("bench", f), image->pixels.data(), kWidth,
                                         kHeight);
      png_s += seconds_since(start);
    }
    const std::vector<std::int16_t> silence(2 * 44100 * 2, 0);
    const auto wav = dir / "bench_audio.wav";
    (void)audio::write_wav_file(wav.string(), silence, 44100, 2);
    const auto output = dir / "out.mp4";
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    const encoder::EncodeRequest request{dir, "bench", wav, output, plan, cancel};
    auto args = encoder::ffmpeg_encode_arguments(request, *caps.encoder_for_format(0));
    args.back() = (dir / "bare.mp4").string();
    const auto bare = [&] {
      const auto start = std::chrono::steady_clock::now();
      (void)core::run_process(caps.executable, args);
      bare_s += seconds_since(start);
    };
    // The two runs alternate which goes first, so neither is favoured by
    // the other having warmed the page cache.
    const bool bare_first = (round++ % 2) == 1;
    if (bare_first) bare();
    const auto start = std::chrono::steady_clock::now();
    auto encoded = encoder::SelectedEncoderBackend(VideoBackend::Ffmpeg).encode(request, caps);
    encode_s += seconds_since(start);
    if (!encoded) {
      state.SkipWithError(encoded.error().text().c_str());
      return;
    }
    if (!bare_first) bare();
  }
  const double n = double(state.iterations());
  state.counters["render_s"] = render_s / n;
  state.counters["png_s"] = png_s / n;
  state.counters["encode_s"] = encode_s / n;
  state.counters["total_s"] = (render_s + png_s + encode_s) / n;
  state.counters["bare_ffmpeg_s"] = bare_s / n;
  state.counters["encode_overhead_pct"] = bare_s > 0 ? 100.0 * (encode_s - bare_s) / bare_s : 0.0;
  std::filesystem::remove_all(dir.parent_path());
}
BENCHMARK(BM_Export60Frames1080p_20Layers)->Unit(benchmark::kSecond)->Iterations(4);

// One iteration exports kFrames frames both ways; both include building
// the GPU renderer, as every export does.
void BM_PngSequenceExport1080p_20ShapesUnderBlur(benchmark::State& state) {
  constexpr std::uint32_t kFrames = 30;
  const auto project = bench_project(true);
  const auto revision = project_content_revision(project);
  if (!revision) {
    state.SkipWithError(revision.error().text().c_str());
    return;
  }
  const auto dir = scratch("sequence");
  const FfmpegCapabilities no_ffmpeg;
  double export_s = 0, serial_s = 0;
  int round = 0;
  for (auto _ : state) {
    const auto out = dir / ("out" + std::to_string(round));
    std::filesystem::create_directories(out);
    const auto serial = [&] {
      const auto start = std::chrono::steady_clock::now();
      auto copy = project;
      auto context = initialize_headless_renderer(copy, 1, kWidth, kHeight);
      if (!context) return false;
      for (std::uint32_t f = 0; f < kFrames; ++f) {
        auto image = render_headless_frame(copy, 1, *context, f + 1, true, kTransparent, true, double(f) / kFps,
                                           1.0 / kFps);
        if (!image) return false;
        const auto path = dir / "serial.png";
        if (!coordinator::write_png_frame(path, image->pixels.data(), kWidth, kHeight)) return false;
        if (!coordinator::verify_png(path, kWidth, kHeight)) return false;
      }
      serial_s += seconds_since(start);
      return true;
    };
    ExportJobConfig config;
    config.target = PngSequenceTarget{out, "bench"};
    config.width = kWidth;
    config.height = kHeight;
    config.frames_per_second = kFps;
    config.frame_count = kFrames;
    auto request = std::make_shared<coordinator::ExportRequest>(coordinator::ExportRequest::make(*revision, 1, config));
    // The two runs alternate which goes first.
    const bool serial_first = (round++ % 2) == 1;
    if (serial_first && !serial()) {
      state.SkipWithError("the serial reference failed");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = coordinator::ExportCoordinator::run(
        project, request, std::make_shared<coordinator::ProgressChannel>(4096), no_ffmpeg);
    export_s += seconds_since(start);
    if (!std::holds_alternative<coordinator::ExportOutcome::Completed>(outcome.value)) {
      state.SkipWithError("the export failed");
      return;
    }
    if (!serial_first && !serial()) {
      state.SkipWithError("the serial reference failed");
      return;
    }
    std::filesystem::remove_all(out);
  }
  const double n = double(state.iterations()) * kFrames;
  state.counters["export_ms_per_frame"] = 1000.0 * export_s / n;
  state.counters["serial_ms_per_frame"] = 1000.0 * serial_s / n;
  state.counters["speed_up"] = export_s > 0 ? serial_s / export_s : 0.0;
  std::filesystem::remove_all(dir.parent_path());
}
BENCHMARK(BM_PngSequenceExport1080p_20ShapesUnderBlur)->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
}  // namespace quorble::export_
