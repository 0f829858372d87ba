// The export dialog: one frame of its settings form with the validation
// that runs every frame (after the one-time encoder probe), and one frame
// of the progress poll draining a full channel of 64 messages.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>

#include "editor_state/editor_state.h"
#include "export/capabilities.h"
#include "ui/export_state.h"
#include "ui/panels/export_dialog.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/widgets.h"
#include "toolkit_frames.h"

namespace {

using namespace quorble;

using ExportBenchFrames = ui::bench_support::ToolkitFrames;

void BM_ExportDialogFrameWithValidation(benchmark::State& bench) {
  ExportBenchFrames frames(1280.0f, 800.0f);
  editor_state::EditorState state;
  state.ui_language = editor_state::UiLanguage::English;
  state.export_state.dialog_open = true;
  state.export_state.output_folder = "/tmp";
  (void)export_::ffmpeg_capabilities();
  const ui::panels::export_dialog::StartExport start = [](editor_state::EditorState&, export_::ExportJobConfig) {};
  for (auto _ : bench) {
    frames.frame([&](ui::toolkit::Context& ui) { ui::panels::export_dialog::show_export_dialog(ui, state, start); });
    benchmark::DoNotOptimize(state.export_state.frame_count);
  }
}
BENCHMARK(BM_ExportDialogFrameWithValidation)->Unit(benchmark::kMicrosecond);

void BM_ExportProgressDrain64(benchmark::State& bench) {
  editor_state::EditorState state;
  state.ui_language = editor_state::UiLanguage::English;
  for (auto _ : bench) {
    bench.PauseTiming();
    auto ends = core::bounded_channel<export_::ExportProgress>(64);
    for (std::uint64_t i = 0; i < 64; ++i) {
      export_::ExportProgress m;
      m.job_id = 1;
      m.stage = static_cast<std::uint8_t>(export_::ExportStage::RenderingFrames);
      m.completed = i;
      m.total = 1000;
      ends.sender.try_send(std::move(m));
    }
    state.export_state.progress = std::move(ends.receiver);
    state.frame.export_running = true;
    bench.ResumeTiming();
    benchmark::DoNotOptimize(ui::export_state::poll_export_channel(state));
  }
}
BENCHMARK(BM_ExportProgressDrain64)->Unit(benchmark::kMicrosecond);

}  // namespace
