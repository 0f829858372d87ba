// One frame of the open command palette (build only: the palette's rows,
// their availability and the highlighted row kept in view). Goal: under
// 0.3 ms of the 4 ms a busy editor window's UI frame may take.
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <memory>

#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/panels/command_palette.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/widgets.h"

namespace {

using namespace quorble;

struct PaletteBenchFixture {
  ImGuiContext* imgui = nullptr;
  std::unique_ptr<ui::toolkit::Context> toolkit;
  core::Composition composition;
  command::CommandHistory history;
  editor_state::EditorState state;

  PaletteBenchFixture() {
    imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1920, 1080);
    io.DeltaTime = 1.0f / 60.0f;
    io.Fonts->Build();
    toolkit = std::make_unique<ui::toolkit::Context>(imgui);
    ui::theme::apply_theme(*toolkit, ui::theme::AppTheme::dark_with_density(ui::theme::ThemeDensity{}));
    composition.id = 1;
    state.ui_language = editor_state::UiLanguage::English;
    state.document.active_composition = 1;
    state.command_palette_open = true;
    state.selection.layers = {composition.create_entity("Layer")};
    io.MousePos = ImVec2(960, 300);
  }
  ~PaletteBenchFixture() { ImGui::DestroyContext(imgui); }

  void frame() {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1920, 1080));
    ImGui::Begin("##palette_bench_host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ui::panels::command_palette::draw(*toolkit, composition, state, history);
    ImGui::End();
    ImGui::Render();
  }
};

// Argument 0: the empty query (every action listed); 1: a typed query.
void BM_CommandPaletteOpenFrame(benchmark::State& bench) {
  PaletteBenchFixture f;
  if (bench.range(0) == 1) f.state.command_palette_query = "layer";
  for (int i = 0; i < 3; ++i) f.frame();
  for (auto _ : bench) f.frame();
  bench.counters["vertices"] = ImGui::GetDrawData()->TotalVtxCount;
}
BENCHMARK(BM_CommandPaletteOpenFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
