// The viewport's direct-manipulation tools: one snapping frame against 200
// reference layers (goal under 0.5 ms); one frame of a 10-layer drag with
// keyframed positions; nearest-point and nearest-curve search on a
// 1,000-segment path (goal under 0.5 ms); and the path overlay of that path
// per frame, inside the viewport's 0.5 ms share of the 4 ms UI frame.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <set>

#include "command/history.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/path_editor/drawing.h"
#include "ui/path_editor/point_ops.h"
#include "ui/viewport/entity_drag.h"
#include "ui/viewport/interaction.h"
#include "ui/viewport/snapping.h"

namespace {

using namespace quorble;

core::EntityId viewport_bench_layer(core::Composition& comp, int i, float x, float y) {
  const core::EntityId layer = comp.create_entity("L" + std::to_string(i));
  core::ShapeContent s;
  s.width.set_base(60.0f);
  s.height.set_base(40.0f);
  comp.set_content(layer, core::Content(std::move(s)));
  core::Transform t;
  t.position_x = x;
  t.position_y = y;
  comp.set_transform(layer, t);
  return layer;
}

void BM_ViewportSnapFrame200(benchmark::State& bench) {
  core::Composition comp;
  comp.config.width = 1920;
  comp.config.height = 1080;
  for (int i = 0; i < 200; ++i) {
    viewport_bench_layer(comp, i, static_cast<float>((i % 20) * 90 - 900), static_cast<float>((i / 20) * 100 - 500));
  }
  const std::set<core::EntityId> dragged;
  for (auto _ : bench) {
    const auto refs = ui::viewport::collect_snap_references(comp, dragged, 0.0, 1920, 1080);
    auto r = ui::viewport::snap_moving_rect({13, 7, 73, 47}, refs, 1920, 1080, 0.5f, 2);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_ViewportSnapFrame200)->Unit(benchmark::kMicrosecond);

void BM_ViewportDragFrame10Keyframed(benchmark::State& bench) {
  core::Composition comp;
  comp.config.width = 1920;
  comp.config.height = 1080;
  editor_state::EditorState state;
  state.viewport.canvas_rect = editor_state::ViewportRect{0, 0, 1920, 1080};
  command::CommandHistory history;
  for (int i = 0; i < 10; ++i) {
    const core::EntityId l = viewport_bench_layer(comp, i, static_cast<float>(i * 150 - 700), 0.0f);
    for (const bool x_axis : {true, false}) {
      const char* name = x_axis ? "LayerTransform.position_x" : "LayerTransform.position_y";
      for (int k = 0; k < 4; ++k) {
        core::Keyframe key;
        key.time = k;
        key.value = static_cast<float>((x_axis ? i * 150 - 700 : 0) + k * 10);
        comp.apply_keyframe_address_internal(comp.require_property_address(l, name), key);
      }
    }
    state.selection.layers.push_back(l);
  }
  // Press on the first layer and start the drag.
  ui::viewport::PointerFrameInput press;
  press.hovered = true;
  press.primary_pressed = press.primary_down = true;
  press.pointer = press.press_position = press.hover_position = std::array<float, 2>{960.0f - 700.0f, 540.0f};
  ui::viewport::update_pointer_records(state.viewport, press, editor_state::ViewportTool::Select, false,
                                       {0, 0, 1920, 1080}, 1920, 1080);
  ui::viewport::handle_entity_dragging(comp, state, history, 1920, 1080, nullptr);
  float dx = 10.0f;
  for (auto _ : bench) {
    ui::viewport::PointerFrameInput move;
    move.hovered = true;
    move.primary_down = true;
    dx = dx > 300.0f ? 10.0f : dx + 1.0f;
    move.pointer = move.hover_position = std::array<float, 2>{960.0f - 700.0f + dx, 540.0f - dx * 0.5f};
    ui::viewport::update_pointer_records(state.viewport, move, editor_state::ViewportTool::Select, false,
                                         {0, 0, 1920, 1080}, 1920, 1080);
    ui::viewport::handle_entity_dragging(comp, state, history, 1920, 1080, nullptr);
  }
  bench.counters["dragging"] = state.selection.dragging ? 1.0 : 0.0;
}
BENCHMARK(BM_ViewportDragFrame10Keyframed)->Unit(benchmark::kMicrosecond);

core::Path viewport_bench_path() {
  core::Path p;
  p.segments.push_back(core::PathSegment::move_to({0, 0}));
  for (int i = 1; i <= 1000; ++i) {
    const float x = static_cast<float>(i) * 1.5f - 750.0f;
    const float y = 200.0f * std::sin(static_cast<float>(i) * 0.05f);
    if (i % 2 == 0) {
      p.segments.push_back(core::PathSegment::line_to({x, y}));
    } else {
      p.segments.push_back(core::PathSegment::cubic_to({x - 1.0f, y + 5.0f}, {x - 0.5f, y - 5.0f}, {x, y}));
    }
  }
  return p;
}

void BM_PathNearestSearch1000(benchmark::State& bench) {
  const core::Path p = viewport_bench_path();
  for (auto _ : bench) {
    auto a = ui::path_editor::find_nearest_point(p, {12.0f, 40.0f}, std::array<std::size_t, 2>{500, 0});
    auto b = ui::path_editor::find_nearest_curve_point(p, {12.0f, 40.0f});
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_PathNearestSearch1000)->Unit(benchmark::kMicrosecond);

void BM_PathOverlayFrame1000(benchmark::State& bench) {
  ImGuiContext* imgui = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.DisplaySize = ImVec2(1920, 1080);
  io.DeltaTime = 1.0f / 60.0f;
  io.Fonts->Build();
  ui::path_editor::PathOverlayData data;
  data.space.image = {0, 0, 1920, 1080};
  data.space.width = 1920;
  data.space.height = 1080;
  data.items.emplace_back(0, viewport_bench_path());
  data.selected_points = {{0, 500, 0}};
  const ui::path_editor::PathOverlayColors colors;
  for (auto _ : bench) {
    ImGui::NewFrame();
    ImGui::Begin("Viewport");
    ui::path_editor::draw_path_editing_overlay(*ImGui::GetWindowDrawList(), data, colors);
    ImGui::End();
    ImGui::EndFrame();
  }
  ImGui::DestroyContext(imgui);
}
BENCHMARK(BM_PathOverlayFrame1000)->Unit(benchmark::kMicrosecond);

}  // namespace
