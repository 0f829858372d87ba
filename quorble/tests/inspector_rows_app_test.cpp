// The inspector's number, vector and rail rows in the real window on the
// sample project: a locked scale dragged with synthetic pointer events and
// a rail station clicked are one undo step each, and both show in the
// read-back composition frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>

#include "app_harness.h"
#include "command/history.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"
#include "editor_state/dock.h"
#include "editor_state/editor_state.h"
#include "export/coordinator/coordinator.h"
#include "ui/inspector/property_binding.h"
#include "ui/toolkit/widgets.h"

namespace quorble::app::testing {
namespace {

void inspector_rows_dump(const render::RgbaImage& image, const std::string& name) {
  const char* folder = std::getenv("QUORBLE_APP_TEST_DUMP");
  if (!folder || image.pixels.empty()) return;
  (void)export_::coordinator::write_png_frame(std::filesystem::path(folder) / (name + ".png"), image.pixels.data(),
                                              image.width, image.height);
}

// `dx` is the raw motion, which a drag value reads while it holds the
// pointer in relative mode.
SDL_Event inspector_rows_motion(float x, float y, float dx = 0.0f) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = static_cast<Sint32>(std::lround(x));
  e.motion.y = static_cast<Sint32>(std::lround(y));
  e.motion.xrel = static_cast<Sint32>(std::lround(dx));
  return e;
}

SDL_Event inspector_rows_button(float x, float y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<Sint32>(std::lround(x));
  e.button.y = static_cast<Sint32>(std::lround(y));
  return e;
}

struct InspectorApp {
  AppHarness h;
  core::EntityId layer;

  command::CommandHistory& history() { return h.app().application.composition_and_history_mut().second; }
  const core::Composition& composition() { return h.app().application.composition(); }

  // The topmost shape layer that is not the background, selected.
  bool select_shape_layer() {
    // The inspector beside the viewport, wide enough for its value fields.
    editor_state::DockState dock = editor_state::DockState::with_main_tabs({editor_state::Tab::Viewport});
    editor_state::split_node(*dock.main_tree(), 0, editor_state::SplitDirection::Left, 0.45f,
                             {editor_state::Tab::Inspector});
    h.app().state.dock_state = std::move(dock);
    for (int i = 0; i < 4; ++i) h.step();
    const auto& order = composition().scene_graph.layer_order;
    for (const core::EntityId id : order) {
      if (id == order.back()) continue;
      const auto content = composition().get_content_raw(id);
      if (content && content->get_if<core::ShapeContent>()) {
        layer = id;
        h.app().state.selection.layers = {id};
        h.app().state.selection.primary = id;
        for (int i = 0; i < 3; ++i) h.step();
        return true;
      }
    }
    return false;
  }

  // The drag fields named by the row label `label`, in drawing order.
  std::vector<ui::toolkit::WidgetRecord> fields_of(std::string_view label) {
    const auto infos = ui::toolkit::widget_infos(h.app().ui->toolkit());
    std::vector<ui::toolkit::WidgetId> labels;
    for (const auto& r : infos)
      if (r.label == label && r.role != ui::toolkit::WidgetRole::DragValue) labels.push_back(r.id);
    std::vector<ui::toolkit::WidgetRecord> out;
    for (const auto& r : infos) {
      if (r.role != ui::toolkit::WidgetRole::DragValue) continue;
      if (std::find(labels.begin(), labels.end(), r.labelled_by[0]) != labels.end()) out.push_back(r);
    }
    return out;
  }

  std::optional<ui::toolkit::WidgetRecord> rail_named(std::string_view label) {
    for (const auto& r : ui::toolkit::widget_infos(h.app().ui->toolkit()))
      if (r.role == ui::toolkit::WidgetRole::RadioGroup && r.label.find(label) != std::string::npos) return r;
    return std::nullopt;
  }

  void drag(float x, float y, float dx, int steps) {
    h.push(inspector_rows_motion(x, y));
    h.step();
    h.push(inspector_rows_button(x, y, true));
    h.step();
    for (int i = 1; i <= steps; ++i) {
      h.push(inspector_rows_motion(x + dx * static_cast<float>(i), y, dx));
      h.step();
    }
    h.push(inspector_rows_button(x + dx * static_cast<float>(steps), y, false));
    h.step();
    h.step();
  }

  void click(float x, float y) {
    h.push(inspector_rows_motion(x, y));
    h.step();
    h.push(inspector_rows_button(x, y, true));
    h.step();
    h.push(inspector_rows_button(x, y, false));
    h.step();
    h.step();
  }

  float base(std::string_view name) {
    const auto v = composition().get_property_unified(layer, name);
    const float* f = v ? std::get_if<float>(&*v) : nullptr;
    return f ? *f : std::nanf("");
  }
};

std::size_t differing_pixels(const render::RgbaImage& a, const render::RgbaImage& b) {
  if (a.pixels.size() != b.pixels.size()) return a.pixels.size() + b.pixels.size();
  std::size_t n = 0;
  for (std::size_t i = 0; i + 3 < a.pixels.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])) > 8) {
        ++n;
        break;
      }
    }
  }
  return n;
}

TEST(InspectorRowsApp, ALockedScaleDragIsOneUndoStepAndScalesBothAxes) {
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why;
  InspectorApp v;
  ASSERT_TRUE(v.h.error.empty()) << v.h.error;
  ASSERT_TRUE(v.select_shape_layer());
  {
    auto [comp, history] = v.h.app().application.composition_and_history_mut();
    ASSERT_TRUE(ui::inspector::apply_single_property(history, comp, v.layer, "lock_scale", core::bool_value(true),
                                                     false));
  }
  const AppFrame before = v.h.step();
  const auto scale = v.fields_of("Scale");
  ASSERT_EQ(scale.size(), 2u) << "scale X and Y of a 2-D layer";
  const float x0 = v.base("scale_x");
  const float y0 = v.base("scale_y");
  ASSERT_GT(std::fabs(x0), 0.0001f);
  const std::size_t undo_before = v.history().undo_count();
  const auto& f = scale[0].bounds;
  v.drag((f.min_x + f.max_x) * 0.5f, (f.min_y + f.max_y) * 0.5f, 12.0f, 5);
  EXPECT_EQ(v.history().undo_count(), undo_before + 1);
  EXPECT_GT(v.base("scale_x"), x0 + 0.2f);
  EXPECT_NEAR(v.base("scale_y"), y0 * (v.base("scale_x") / x0), 1e-4f);
  for (int i = 0; i < 3; ++i) v.h.step();
  const AppFrame after = v.h.step();
  inspector_rows_dump(after.ui, "inspector_rows_scale_drag");
  EXPECT_GT(differing_pixels(before.composition, after.composition), 500u);
  EXPECT_TRUE(v.h.validation_messages().empty());
}

TEST(InspectorRowsApp, ARailStationClickIsOneUndoStepThatShowsInTheFrame) {
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why;
  InspectorApp v;
  ASSERT_TRUE(v.h.error.empty()) << v.h.error;
  ASSERT_TRUE(v.select_shape_layer());
  const AppFrame before = v.h.step();
  const auto rail = v.rail_named("Blend Mode");
  ASSERT_TRUE(rail);
  const auto mode = [&] {
    const auto value = v.composition().get_property_unified(v.layer, "Blend.mode");
    if (const std::uint32_t* u = value ? std::get_if<std::uint32_t>(&*value) : nullptr) return *u;
    if (const float* f = value ? std::get_if<float>(&*value) : nullptr) return static_cast<std::uint32_t>(*f);
    return 99u;
  };
  const std::uint32_t mode_before = mode();
  // Four stations: Add, or Normal when it is already Add.
  const auto& r = rail->bounds;
  const float station = (r.max_x - r.min_x) / 4.0f;
  const std::size_t undo_before = v.history().undo_count();
  v.click(r.min_x + station * (mode_before == 1 ? 0.5f : 1.5f), (r.min_y + r.max_y) * 0.5f);
  EXPECT_EQ(v.history().undo_count(), undo_before + 1);
  EXPECT_EQ(mode(), mode_before == 1 ? 0u : 1u);
  for (int i = 0; i < 3; ++i) v.h.step();
  const AppFrame after = v.h.step();
  inspector_rows_dump(after.ui, "inspector_rows_rail");
  EXPECT_GT(differing_pixels(before.composition, after.composition), 100u);
}

}  // namespace
}  // namespace quorble::app::testing
