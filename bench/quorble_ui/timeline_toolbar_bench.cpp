// The timeline's toolbar and composition tab bar drawn once per frame (a
// composition with an In/Out range, three open tabs), and the row-height
// save: an atomic, fsync'd rewrite of the preferences file on the UI
// thread when the density slider is released. Goal for the strips: well
// inside the timeline's 1 ms share of the 4 ms UI frame.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "api/storage/app_paths.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "editor_state/preferences.h"
#include "ui/panels/timeline/core_toolbar.h"
#include "ui/panels/timeline/style.h"
#include "ui/system/region.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"

namespace {

using namespace quorble;

void BM_TimelineToolbarAndTabBarFrame(benchmark::State& bench) {
  ImGuiContext* imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1920, 1080);
  io.DeltaTime = 1.0f / 60.0f;
  io.Fonts->Build();
  auto toolkit = std::make_unique<ui::toolkit::Context>(imgui);
  const auto theme = ui::theme::AppTheme::dark_with_density(ui::theme::ThemeDensity{});
  ui::theme::apply_theme(*toolkit, theme);
  core::Composition comp;
  comp.config.duration = 10.0;
  comp.in_out_range = std::pair{1.0, 5.0};
  command::CommandHistory history;
  editor_state::EditorState state;
  state.ui_language = editor_state::UiLanguage::English;
  state.current_time = 2.25;
  state.timeline.composition = comp.id;
  state.timeline.composition_tabs = {{1, "Main"}, {2, "Inner"}, {3, "Deepest composition"}};
  const auto style = ui::panels::timeline::build_timeline_style(theme, 1.0f);
  io.MousePos = ImVec2(900, 700);
  auto frame = [&] {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 600));
    ImGui::SetNextWindowSize(ImVec2(1920, 480));
    ImGui::Begin("Timeline");
    ui::system::UiRegion region;
    region.window = ImGui::GetCurrentWindow();
    region.max_rect = {0, 600, 1920, 1080};
    region.clip_rect = region.max_rect;
    ui::panels::timeline::draw_timeline_toolbar(*toolkit, region, state, true, comp, history, style);
    ui::panels::timeline::draw_composition_tab_bar(*toolkit, state, style);
    ImGui::End();
    ImGui::Render();
  };
  frame();
  for (auto _ : bench) frame();
  ImGui::DestroyContext(imgui);
}
BENCHMARK(BM_TimelineToolbarAndTabBarFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TimelineRowDensitySave(benchmark::State& bench) {
  char pattern[] = "/tmp/quorble-density-bench-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) {
    bench.SkipWithError("no temporary folder");
    return;
  }
  api::storage::AppPaths paths;
  paths.config_dir = std::filesystem::path(dir) / "config";
  paths.data_dir = std::filesystem::path(dir) / "data";
  std::filesystem::create_directories(paths.config_dir);
  float density = 0.5f;
  for (auto _ : bench) {
    density = density >= 1.5f ? 0.5f : density + 0.125f;
    auto saved = editor_state::persist_timeline_row_density(density, paths);
    benchmark::DoNotOptimize(saved);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TimelineRowDensitySave)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
