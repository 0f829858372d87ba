// One frame of a colour row with its popup open on a gradient: the hue ring
// and triangle of the selected stop, the 96-strip stop bar and the geometry
// rows (goal: under 0.3 ms, inside the inspector's share of the 4 ms UI
// frame).

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <memory>

#include "command/history.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/inspector/widgets/color_gradient_picker/color_gradient_picker.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/widgets.h"
#include "toolkit_frames.h"

namespace {

using namespace quorble;
using namespace quorble::ui;

using ColorPopupFrames = bench_support::ToolkitFrames;

void BM_ColorPopupGradientFrame(benchmark::State& bench) {
  ColorPopupFrames frames(700.0f, 900.0f);
  core::Composition composition;
  command::CommandHistory history;
  editor_state::EditorState state;
  const core::EntityId layer = composition.create_entity("Shape");
  core::ShapeContent shape;
  core::ColorValue paint = core::ColorValue::make_solid(core::Color{1.0f, 0.5f, 0.0f, 1.0f});
  paint.style = core::ColorStyle::Linear;
  const core::GradientStop stops[] = {
      {1, 0.0f, {1, 0, 0, 1}}, {2, 0.4f, {0, 1, 0, 1}}, {3, 0.7f, {0, 0, 1, 0.5f}}, {4, 1.0f, {1, 1, 1, 1}}};
  paint.set_gradient_stops(stops);
  shape.fill_color.set_base(paint);
  composition.set_content(layer, core::Content(std::move(shape)));
  const auto row = [&](toolkit::Context& ui) {
    benchmark::DoNotOptimize(inspector::show_color_value_property(ui, "Fill Color", layer, "fill_color", paint, true,
                                                                  true, composition, state, history));
  };
  frames.frame(row);
  frames.frame([&](toolkit::Context& ui) {
    toolkit::open_popup(inspector::color_value_popup_id(layer, "fill_color"));
    row(ui);
  });
  frames.frame(row);
  if (!toolkit::is_popup_open(inspector::color_value_popup_id(layer, "fill_color"))) {
    bench.SkipWithError("the popup did not open");
    return;
  }
  for (auto _ : bench) frames.frame(row);
}
BENCHMARK(BM_ColorPopupGradientFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
