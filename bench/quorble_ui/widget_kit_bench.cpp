// The widget kit per frame: an inspector-like grid of 200 property rows
// (label, keyframe slot, three numeric fields) must stay well inside its
// share of the 4 ms UI frame (goal: under 1 ms); and the whole UI lab.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>

#include "ui/components/gallery.h"
#include "ui/components/property_grid.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/widgets.h"
#include "toolkit_frames.h"

namespace {

using namespace quorble::ui;

using Frames = bench_support::ToolkitFrames;

void BM_InspectorGrid200Rows(benchmark::State& state) {
  // Tall enough that every row is laid out and painted.
  Frames frames(420.0f, 200.0f * 26.0f);
  double values[200][3] = {};
  const auto rows = [&](toolkit::Context& ui) {
    for (int i = 0; i < 200; ++i) {
      toolkit::begin_row(toolkit::child_id(toolkit::current_scope_id(), static_cast<uint64_t>(i)), 24.0f, 3.0f);
      components::begin_property_row_with_pickwhip(ui);
      components::draw_property_label(ui, false, "Position");
      for (double& v : values[i]) {
        toolkit::DragValue d;
        d.value = &v;
        d.decimals = 2;
        components::add_drag_value(ui, d);
      }
      benchmark::DoNotOptimize(components::property_keyframe_slot(ui));
      components::take_last_property_label_response(ui);
      toolkit::end_row();
    }
  };
  frames.frame(rows);
  for (auto _ : state) frames.frame(rows);
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_InspectorGrid200Rows)->Unit(benchmark::kMicrosecond);

void BM_UiLabGallery(benchmark::State& state) {
  Frames frames(700.0f, 900.0f);
  const auto lab = [](toolkit::Context& ui) { components::draw_ui_lab(ui); };
  frames.frame(lab);
  for (auto _ : state) frames.frame(lab);
}
BENCHMARK(BM_UiLabGallery)->Unit(benchmark::kMicrosecond);

}  // namespace
