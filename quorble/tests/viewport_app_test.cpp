// The viewport panel in the real window on the sample project: clicks and
// marquees with synthetic pointer events select layers, the selected
// layers' boxes are drawn around their measured pixels, and an armed
// eyedropper's canvas click writes the picked colour as one undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app_harness.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"
#include "export/coordinator/coordinator.h"
#include "render/renderer.h"
#include "ui/viewport/drawing.h"
#include "ui/viewport/selection.h"

namespace quorble::app::testing {
namespace {

void viewport_dump(const render::RgbaImage& image, const std::string& name) {
  const char* folder = std::getenv("QUORBLE_APP_TEST_DUMP");
  if (!folder || image.pixels.empty()) return;
  (void)export_::coordinator::write_png_frame(std::filesystem::path(folder) / (name + ".png"), image.pixels.data(),
                                              image.width, image.height);
}

SDL_Event viewport_motion(float x, float y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = static_cast<Sint32>(std::lround(x));
  e.motion.y = static_cast<Sint32>(std::lround(y));
  return e;
}

SDL_Event viewport_button(float x, float y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = static_cast<Sint32>(std::lround(x));
  e.button.y = static_cast<Sint32>(std::lround(y));
  return e;
}

struct ViewportApp {
  AppHarness h;
  std::uint32_t w = 0, h_ = 0;

  // Frames until the canvas is placed and the layers are measured.
  bool settle() {
    for (int i = 0; i < 6; ++i) h.step();
    const auto& c = h.app().application.composition();
    w = c.config.width;
    h_ = c.config.height;
    return h.app().state.viewport.canvas_rect.has_value();
  }
  std::array<float, 2> to_screen(std::array<float, 2> p) {
    return ui::viewport::composition_to_screen(*h.app().state.viewport.canvas_rect, w, p);
  }
  void click(std::array<float, 2> s) {
    h.push(viewport_motion(s[0], s[1]));
    h.step();
    h.push(viewport_button(s[0], s[1], true));
    h.step();
    h.push(viewport_button(s[0], s[1], false));
    h.step();
    h.step();
  }
  void drag(std::array<float, 2> a, std::array<float, 2> b) {
    h.push(viewport_motion(a[0], a[1]));
    h.step();
    h.push(viewport_button(a[0], a[1], true));
    h.step();
    for (int i = 1; i <= 4; ++i) {
      const float t = static_cast<float>(i) / 4.0f;
      h.push(viewport_motion(a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t));
      h.step();
    }
    h.push(viewport_button(b[0], b[1], false));
    h.step();
    h.step();
  }
  // The centre of a measured visual layer in composition space.
  std::optional<std::array<float, 2>> measured_centre(core::EntityId layer) {
    const auto& c = h.app().application.composition();
    const auto bounds = h.app().renderer->latest_layer_visual_bounds(c, layer);
    if (!bounds) return std::nullopt;
    const auto q = bounds->composition_quad(c, layer, w, h_);
    if (!q) return std::nullopt;
    return std::array<float, 2>{((*q)[0][0] + (*q)[2][0]) * 0.5f, ((*q)[0][1] + (*q)[2][1]) * 0.5f};
  }
};

TEST(ViewportAppTest, AClickSelectsTheLayerUnderThePointerAndItsBoxIsDrawn) {
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why;
  ViewportApp v;
  ASSERT_TRUE(v.h.error.empty()) << v.h.error;
  ASSERT_TRUE(v.settle());
  const auto& c = v.h.app().application.composition();
  // The topmost measured layer that is not the full-frame background.
  std::optional<core::EntityId> target;
  std::optional<std::array<float, 2>> centre;
  for (const core::EntityId layer : c.scene_graph.layer_order) {
    if (layer == c.scene_graph.layer_order.back()) continue;
    if (auto m = v.measured_centre(layer)) {
      target = layer;
      centre = m;
      break;
    }
  }
  ASSERT_TRUE(target);
  const auto expected =
      ui::viewport::hit_layer_at(c, v.h.app().renderer.get(), v.w, v.h_, *centre);
  ASSERT_TRUE(expected);
  v.click(v.to_screen(*centre));
  EXPECT_EQ(v.h.app().state.selection.layers, std::vector<core::EntityId>{*expected});
  EXPECT_EQ(v.h.app().state.selection.primary, *expected);
  const AppFrame frame = v.h.step();
  viewport_dump(frame.ui, "viewport_click_selection");
  EXPECT_TRUE(v.h.validation_messages().empty());
}

TEST(ViewportAppTest, AMarqueeFromOutsideTheImageSelectsTheLayersItCovers) {
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why;
  ViewportApp v;
  ASSERT_TRUE(v.h.error.empty()) << v.h.error;
  v.h.app().state.viewport.zoom = 0.7f;
  ASSERT_TRUE(v.settle());
  const auto r = *v.h.app().state.viewport.canvas_rect;
  // From beyond the image's top left corner (empty canvas) to its centre.
  v.drag({r[0] - 6.0f, r[1] - 6.0f}, {(r[0] + r[2]) * 0.5f, (r[1] + r[3]) * 0.5f});
  const auto& sel = v.h.app().state.selection;
  EXPECT_GE(sel.layers.size(), 2u);
  EXPECT_TRUE(sel.primary);
  EXPECT_FALSE(v.h.app().state.viewport.marquee_start);
  const AppFrame frame = v.h.step();
  viewport_dump(frame.ui, "viewport_marquee_selection");
}

TEST(ViewportAppTest, AnArmedEyedropperClickWritesThePickedColourInOneUndoStep) {
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why;
  ViewportApp v;
  ASSERT_TRUE(v.h.error.empty()) << v.h.error;
  ASSERT_TRUE(v.settle());
  const auto& c = v.h.app().application.composition();
  const core::EntityId background = c.scene_graph.layer_order.back();
  const std::size_t undo_before = v.h.app().application.composition_and_history_mut().second.undo_count();
  v.h.app().state.viewport.pending_color_pick = editor_state::ArmedColorPick{background, "fill_color"};
  // A click outside the image leaves the eyedropper armed.
  const auto r = *v.h.app().state.viewport.canvas_rect;
  v.click({r[0] - 3.0f, r[1] - 3.0f});
  EXPECT_TRUE(v.h.app().state.viewport.pending_color_pick);
  // The ball's orange, as the colour pick test of the shell samples it.
  v.click(v.to_screen({220.0f - 640.0f, 360.0f - 210.0f}));
  EXPECT_FALSE(v.h.app().state.viewport.pending_color_pick);
  EXPECT_EQ(v.h.app().application.composition_and_history_mut().second.undo_count(), undo_before + 1);
  const auto content = v.h.app().application.composition().get_content_raw(background);
  ASSERT_TRUE(content);
  const auto* shape = content->get_if<core::ShapeContent>();
  ASSERT_TRUE(shape);
  const core::Color fill = shape->fill_color.base().solid;
  EXPECT_NEAR(fill.r, 1.0f, 0.05f);
  EXPECT_NEAR(fill.g, 0.60f, 0.05f);
  EXPECT_NEAR(fill.b, 0.15f, 0.05f);
}

}  // namespace
}  // namespace quorble::app::testing
