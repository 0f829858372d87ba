// A single 1080p frame exported from the UI's worker body (headless render,
// PNG encode, verification, atomic publish) beside the bare PNG encode of
// the same image in the same run. Goal: everything but the render and the
// encode (staging, verification, publish) under 10% of the whole export.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "core/composition/composition.h"
#include "core/project/project.h"
#include "export/coordinator/coordinator.h"
#include "export/headless.h"
#include "ui/exports/export_workers.h"

namespace {

using namespace quorble;
namespace fs = std::filesystem;

core::Project project_1080p() {
  core::Composition c;
  c.id = 1;
  c.config.width = 1920;
  c.config.height = 1080;
  c.config.frame_rate = 30;
  c.config.duration = 2.0;
  return core::Project::from_composition(std::move(c));
}

fs::path bench_folder() {
  const fs::path dir = fs::temp_directory_path() / ("quorble_frame_export_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

void BM_SingleFrameExport1080p(benchmark::State& state) {
  auto project = project_1080p();
  const fs::path dir = bench_folder();
  for (auto _ : state) {
    const auto result = ui::exports::export_single_frame(project, dir / "frame.png", 0.5, 1);
    if (!result.ok()) state.SkipWithError(std::get<std::string>(result.value).c_str());
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_SingleFrameExport1080p)->Unit(benchmark::kMillisecond)->Iterations(5);

// The render alone (a fresh headless context per frame, as the worker does).
void BM_SingleFrameRender1080p(benchmark::State& state) {
  auto project = project_1080p();
  for (auto _ : state) {
    auto context = export_::initialize_headless_renderer(project, 1, 1920, 1080);
    if (!context) {
      state.SkipWithError("no headless renderer");
      break;
    }
    auto image = export_::render_headless_frame(project, 1, *context, 16, true, export_::kTransparent, true, 0.5,
                                                 1.0 / 30.0);
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_SingleFrameRender1080p)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BarePngEncode1080p(benchmark::State& state) {
  auto project = project_1080p();
  auto context = export_::initialize_headless_renderer(project, 1, 1920, 1080);
  if (!context) {
    state.SkipWithError("no headless renderer");
    return;
  }
  auto image = export_::render_headless_frame(project, 1, *context, 16, true, export_::kTransparent, true, 0.5,
                                              1.0 / 30.0);
  const fs::path dir = bench_folder();
  for (auto _ : state) {
    (void)export_::coordinator::write_png_frame(dir / "bare.png", image->pixels.data(), image->width, image->height);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_BarePngEncode1080p)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
