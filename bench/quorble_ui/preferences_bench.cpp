// One frame of the preferences dialog's body with cache statistics shown
// (goal: under 0.3 ms of the 4 ms UI frame). Nothing is clicked, so no
// preferences file is written.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>

#include "editor_state/editor_state.h"
#include "ui/dialogs/preferences_dialog.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/widgets.h"
#include "toolkit_frames.h"

namespace {

using namespace quorble::ui;

using PrefsBenchFrames = bench_support::ToolkitFrames;

void BM_PreferencesDialogFrameWithStatistics(benchmark::State& bench) {
  PrefsBenchFrames frames(520.0f, 720.0f);
  quorble::editor_state::EditorState state;
  state.ui_language = quorble::editor_state::UiLanguage::English;
  state.render_cache_stats = quorble::editor_state::CacheStatsSnapshot{
      .content_textures = 120,
      .processed_textures = 40,
      .geometry = 300,
      .images = 12,
      .content_bytes = 900ull << 20,
      .processed_bytes = 300ull << 20,
      .layer_cache_budget = 4096ull << 20,
      .preview_gpu_bytes = 512ull << 20,
      .preview_ram_bytes = 2048ull << 20,
      .preview_cache_budget = 16384ull << 20,
      .disk_entries = 1000,
      .disk_bytes = 5000ull << 20,
      .disk_limit = 32768ull << 20,
      .preview_hits = 900,
      .preview_misses = 100};
  for (auto _ : bench) {
    frames.frame([&](toolkit::Context& ui) { dialogs::preferences_body(ui, state); });
  }
}
BENCHMARK(BM_PreferencesDialogFrameWithStatistics)->Unit(benchmark::kMicrosecond);

}  // namespace
