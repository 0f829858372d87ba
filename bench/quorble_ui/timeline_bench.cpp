// The timeline panel: the row list of a 200-layer composition with 20
// keyframed properties per layer, built cold; and the panel's per-frame CPU
// time for that composition with the row cache warm. Goal for the frame:
// under 1 ms, the timeline's share of a busy editor window's 4 ms UI frame.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>

#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/panels/timeline/panel.h"
#include "ui/panels/timeline/rows.h"
#include "ui/system/region.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"

namespace {

using namespace quorble;

const char* const kTimelineBenchProperties[] = {
    "opacity",  "position", "scale",    "rotation", "anchor_point", "width",    "height",
    "Transform.opacity", "corner_radius", "stroke_width", "color.r", "color.g", "color.b",
    "color.a",  "blur",     "skew",     "skew_axis", "tracking", "line_height", "font_size"};

core::Keyframe timeline_bench_key(double time, float value) {
  core::Keyframe k;
  k.time = time;
  k.value = value;
  k.ease_in = {1.0f, 1.0f};
  k.interpolation = core::InterpolationType::Linear;
  return k;
}

// 200 layers, each with two keyframes on 20 property names.
void fill_timeline_bench_composition(core::Composition& comp) {
  for (int i = 0; i < 200; ++i) {
    const auto layer = comp.create_entity("Layer " + std::to_string(i));
    for (const char* name : kTimelineBenchProperties) {
      const auto address = comp.require_property_address(layer, name);
      comp.apply_keyframe_address_internal(address, timeline_bench_key(0.0, 0.0f));
      comp.apply_keyframe_address_internal(address, timeline_bench_key(2.0, 1.0f));
    }
  }
}

void BM_TimelineRowListCold(benchmark::State& bench) {
  core::Composition comp;
  fill_timeline_bench_composition(comp);
  std::size_t rows = 0;
  for (auto _ : bench) {
    auto list = ui::panels::timeline::build_timeline_rows(comp, {});
    rows = list.size();
    benchmark::DoNotOptimize(list);
  }
  bench.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_TimelineRowListCold)->Unit(benchmark::kMicrosecond);

void BM_TimelinePanelFrameWarm(benchmark::State& bench) {
  ImGuiContext* imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1920, 1080);
  io.DeltaTime = 1.0f / 60.0f;
  io.Fonts->Build();
  auto toolkit = std::make_unique<ui::toolkit::Context>(imgui);
  ui::theme::apply_theme(*toolkit, ui::theme::AppTheme::dark_with_density(ui::theme::ThemeDensity{}));
  core::Composition comp;
  fill_timeline_bench_composition(comp);
  command::CommandHistory history;
  editor_state::EditorState state;
  state.ui_language = editor_state::UiLanguage::English;
  state.timeline.composition = comp.id;
  state.timeline.in_out_range = std::pair{1.0, 5.0};
  for (std::uint32_t f = 0; f < 600; ++f) state.ram_cached_frames.insert(f);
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
    ui::panels::timeline::draw_timeline_content(*toolkit, region, comp, state, history, nullptr);
    ImGui::End();
    ImGui::Render();
  };
  frame();
  for (auto _ : bench) frame();
  ImGui::DestroyContext(imgui);
}
BENCHMARK(BM_TimelinePanelFrameWarm)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
