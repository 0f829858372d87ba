// The viewport's layer drag and pen in the real window on the sample
// project: a Shift drag moves a layer along one axis as one undo step, an
// Escape puts a second drag back without a step, and the pen draws a path
// by clicks and a press-drag, each gesture one step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app_harness.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "export/coordinator/coordinator.h"
#include "render/renderer.h"
#include "ui/path_editor/editing.h"
#include "ui/viewport/drawing.h"
#include "ui/viewport/selection.h"

namespace quorble::app::testing {
namespace {

void tools_dump(const render::RgbaImage& image, const std::string& name) {
  const char* folder = std::getenv("QUORBLE_APP_TEST_DUMP");
  if (!folder || image.pixels.empty()) return;
  (void)export_::coordinator::write_png_frame(std::filesystem::path(folder) / (name + ".png"), image.pixels.data(),
                                              image.width, image.height);
}

SDL_Event tools_motion(float x, float y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = static_cast<Sint32>(std::lround(x));
  e.motion.y = static_cast<Sint32>(std::lround(y));
  return e;
}

SDL_Event tools_button(float x, float y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<Sint32>(std::lround(x));
  e.button.y = static_cast<Sint32>(std::lround(y));
  return e;
}

SDL_Event tools_key(SDL_Keycode sym, SDL_Scancode code, bool down, Uint16 mod) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = code;
  e.key.keysym.mod = mod;
  return e;
}

struct ToolsApp {
  AppHarness h;
  std::uint32_t w = 0, h_ = 0;

  bool settle() {
    for (int i = 0; i < 6; ++i) h.step();
    const auto& c = h.app().application.composition();
    w = c.config.width;
    h_ = c.config.height;
    h.app().state.is_playing = false;
    return h.app().state.viewport.canvas_rect.has_value();
  }
  std::array<float, 2> to_screen(std::array<float, 2> p) {
    return ui::viewport::composition_to_screen(*h.app().state.viewport.canvas_rect, w, p);
  }
  std::size_t undo_count() { return h.app().application.composition_and_history_mut().second.undo_count(); }
  void press_move(std::array<float, 2> a, std::array<float, 2> b, int steps = 4) {
    h.push(tools_motion(a[0], a[1]));
    h.step();
    h.push(tools_button(a[0], a[1], true));
    h.step();
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      h.push(tools_motion(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t));
      h.step();
    }
  }
  void release(std::array<float, 2> b) {
    h.push(tools_button(b[0], b[1], false));
    h.step();
    h.step();
  }
  void click(std::array<float, 2> s) {
    h.push(tools_motion(s[0], s[1]));
    h.step();
    h.push(tools_button(s[0], s[1], true));
    h.step();
    h.push(tools_button(s[0], s[1], false));
    h.step();
    h.step();
  }
  std::optional<std::array<float, 2>> measured_centre(core::EntityId layer) {
    const auto& c = h.app().application.composition();
    const auto bounds = h.app().renderer->latest_layer_visual_bounds(c, layer);
    if (!bounds) return std::nullopt;
    const auto q = bounds->composition_quad(c, layer, w, h_);
    if (!q) return std::nullopt;
    return std::array<float, 2>{((*q)[0][0] + (*q)[2][0]) * 0.5f, ((*q)[0][1] + (*q)[2][1]) * 0.5f};
  }
};

TEST(ViewportToolsAppTest, AShiftDragMovesALayerAlongOneAxisAndEscapeCancelsTheNext) {
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why;
  ToolsApp v;
  ASSERT_TRUE(v.h.error.empty()) << v.h.error;
  ASSERT_TRUE(v.settle());
  auto& c = v.h.app().application.composition();
  std::optional<core::EntityId> target;
  std::optional<std::array<float, 2>> centre;
  for (const core::EntityId layer : c.scene_graph.layer_order) {
    if (layer == c.scene_graph.layer_order.back() || c.get_parent(layer)) continue;
    if (auto m = v.measured_centre(layer)) {
      if (ui::viewport::hit_layer_at(c, v.h.app().renderer.get(), v.w, v.h_, *m) != layer) continue;
      target = layer;
      centre = m;
      break;
    }
  }
  ASSERT_TRUE(target);
  v.h.app().state.viewport.snapping_enabled = false;
  const core::CompositionContext ctx0(c, v.h.app().state.current_time);
  const float x0 = c.evaluate_at_ctx(ctx0, *target, "position_x", v.h.app().state.current_time);
  const float y0 = c.evaluate_at_ctx(ctx0, *target, "position_y", v.h.app().state.current_time);
  const std::size_t undo0 = v.undo_count();

  // Shift held, mostly to the right: only x moves.
  v.h.push(tools_key(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT));
  v.h.step();
  const auto a = v.to_screen(*centre);
  const std::array<float, 2> b = {a[0] + 80.0f, a[1] + 20.0f};
  v.press_move(a, b);
  v.release(b);
  v.h.push(tools_key(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false, 0));
  v.h.step();
  const double t = v.h.app().state.current_time;
  const core::CompositionContext ctx1(c, t);
  const float x1 = c.evaluate_at_ctx(ctx1, *target, "position_x", t);
  const float y1 = c.evaluate_at_ctx(ctx1, *target, "position_y", t);
  EXPECT_GT(x1 - x0, 20.0f);
  EXPECT_FLOAT_EQ(y1, y0);
  EXPECT_EQ(v.undo_count(), undo0 + 1);
  const AppFrame moved = v.h.step();
  tools_dump(moved.ui, "viewport_shift_drag");

  // A second drag, cancelled with Escape before the release.
  const auto a2 = v.to_screen({centre->at(0) + (x1 - x0), centre->at(1)});
  const std::array<float, 2> b2 = {a2[0] - 60.0f, a2[1] + 60.0f};
  v.press_move(a2, b2);
  EXPECT_TRUE(v.h.app().state.selection.dragging);
  v.h.push(tools_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true, 0));
  v.h.step();
  v.h.push(tools_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false, 0));
  v.h.step();
  v.release(b2);
  const core::CompositionContext ctx2(c, t);
  EXPECT_FLOAT_EQ(c.evaluate_at_ctx(ctx2, *target, "position_x", t), x1);
  EXPECT_FLOAT_EQ(c.evaluate_at_ctx(ctx2, *target, "position_y", t), y1);
  EXPECT_EQ(v.undo_count(), undo0 + 1);
  EXPECT_FALSE(v.h.app().state.selection.dragging);
  EXPECT_TRUE(v.h.validation_messages().empty());
}

TEST(ViewportToolsAppTest, ThePenDrawsAPathByClicksAndAPressDrag) {
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why;
  ToolsApp v;
  ASSERT_TRUE(v.h.error.empty()) << v.h.error;
  ASSERT_TRUE(v.settle());
  auto& c = v.h.app().application.composition_and_history_mut().first;
  // A new, empty shape layer on top to draw into.
  const core::EntityId layer = c.create_entity("Pen");
  core::ShapeContent shape;
  shape.paths.set_base(core::PathStack{});
  c.set_content(layer, core::Content(std::move(shape)));
  c.set_transform(layer, core::Transform{});
  v.h.step();
  ui::path_editor::open_path_edit(v.h.app().state, layer, editor_state::path_target::Content{0},
                                  editor_state::PathTool::Pen);
  v.h.step();
  const std::size_t undo0 = v.undo_count();
  v.click(v.to_screen({-300.0f, -100.0f}));
  v.click(v.to_screen({-100.0f, 100.0f}));
  const auto p = v.to_screen({100.0f, -100.0f});
  v.press_move(p, {p[0] + 40.0f, p[1] - 50.0f});
  v.release({p[0] + 40.0f, p[1] - 50.0f});
  const auto content = c.get_content_raw(layer);
  ASSERT_TRUE(content);
  const auto& items = content->get_if<core::ShapeContent>()->paths.base().items;
  ASSERT_FALSE(items.empty());
  const auto& segs = items[0].path.segments;
  ASSERT_EQ(segs.size(), 3u);
  EXPECT_EQ(segs[0].kind, core::PathSegmentKind::MoveTo);
  EXPECT_EQ(segs[1].kind, core::PathSegmentKind::LineTo);
  EXPECT_EQ(segs[2].kind, core::PathSegmentKind::CubicTo);
  EXPECT_NEAR(segs[2].points[2].x, 100.0f, 3.0f);
  // Each gesture is one step: two clicks and one press-drag.
  EXPECT_EQ(v.undo_count(), undo0 + 3);
  const AppFrame drawn = v.h.step();
  tools_dump(drawn.ui, "viewport_pen_path");
  EXPECT_TRUE(v.h.validation_messages().empty());
}

}  // namespace
}  // namespace quorble::app::testing
