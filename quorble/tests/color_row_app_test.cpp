// The colour row in the real window on the sample project: the swatch
// opens the popup, a drag on the hue ring, a typed hex colour, a switch to
// a linear gradient and a stop added on the bar each change the selected
// layer's fill, show in the composition frame read back, and are one undo
// step each.
#include <gtest/gtest.h>

#include <SDL.h>
#include <imgui.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app_harness.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"
#include "export/coordinator/coordinator.h"
#include "ui/inspector/widgets/color_gradient_picker/color_gradient_picker.h"
#include "render/renderer.h"
#include "ui/toolkit/widgets.h"

namespace quorble::app::testing {
namespace {

using ui::toolkit::WidgetRecord;
using ui::toolkit::WidgetRole;

// The history's merge window runs on this clock; each gesture moves it on.
command::CommandHistory::Clock::time_point g_color_row_now{};
command::CommandHistory::Clock::time_point color_row_clock() { return g_color_row_now; }

void color_row_dump(const render::RgbaImage& image, const std::string& name) {
  const char* folder = std::getenv("QUORBLE_APP_TEST_DUMP");
  if (!folder || image.pixels.empty()) return;
  (void)export_::coordinator::write_png_frame(std::filesystem::path(folder) / (name + ".png"), image.pixels.data(),
                                              image.width, image.height);
}

struct ColorRowApp {
  AppHarness h{AppHarnessOptions{.width = 1280, .height = 800}};
  core::EntityId layer;

  command::CommandHistory& history() { return h.app().application.composition_and_history_mut().second; }
  // A copy: the composition hands out its content by value.
  std::optional<core::ShapeContent> shape() {
    const auto content = h.app().application.composition().get_content_raw(layer);
    const auto* s = content ? content->get_if<core::ShapeContent>() : nullptr;
    return s ? std::optional<core::ShapeContent>(*s) : std::nullopt;
  }
  core::ColorValue fill() { return shape()->fill_color.base(); }

  std::optional<WidgetRecord> find(WidgetRole role, std::string_view label) {
    std::optional<WidgetRecord> found;
    for (const auto& info : ui::toolkit::widget_infos(h.app().ui->toolkit())) {
      if (info.role == role && info.label == label) found = info;
    }
    return found;
  }
  std::optional<WidgetRecord> find_role(WidgetRole role) {
    std::optional<WidgetRecord> found;
    for (const auto& info : ui::toolkit::widget_infos(h.app().ui->toolkit())) {
      if (info.role == role) found = info;
    }
    return found;
  }
  bool popup_open() {
    ImGui::SetCurrentContext(h.app().ui->context());
    return ui::toolkit::is_popup_open(ui::inspector::color_value_popup_id(layer, "fill_color"));
  }

  void motion(float x, float y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<Sint32>(std::lround(x));
    e.motion.y = static_cast<Sint32>(std::lround(y));
    h.push(e);
    h.step();
  }
  void button(float x, float y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<Sint32>(std::lround(x));
    e.button.y = static_cast<Sint32>(std::lround(y));
    h.push(e);
    h.step();
  }
  void click(float x, float y) {
    motion(x, y);
    button(x, y, true);
    button(x, y, false);
    h.step();
  }
  void drag(float x0, float y0, float x1, float y1) {
    motion(x0, y0);
    button(x0, y0, true);
    for (int i = 1; i <= 6; ++i) {
      const float t = static_cast<float>(i) / 6.0f;
      motion(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
    }
    button(x1, y1, false);
    h.step();
  }
  void key(SDL_Keycode sym, SDL_Scancode scan) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = sym;
    down.key.keysym.scancode = scan;
    h.push(down);
    h.step();
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    h.push(up);
    h.step();
  }
  void type(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = h.window_id();
    std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
    h.push(e);
    h.step();
  }
  // Past the merge window and the double-click time: the next gesture is
  // a step of its own.
  void pause() {
    g_color_row_now += std::chrono::seconds(2);
    for (int i = 0; i < 20; ++i) h.step();
  }
  // The composition frame's pixel near the top (or bottom) left corner,
  // where only the background shows, after the change has been rendered.
  std::array<int, 4> corner_pixel(bool bottom = false) {
    AppFrame frame;
    for (int i = 0; i < 4; ++i) frame = h.step();
    const auto& img = frame.composition;
    if (img.pixels.empty()) return {-1, -1, -1, -1};
    const std::size_t y = bottom ? img.height - 5 : 4;
    const std::size_t i = (y * img.width + 4) * 4;
    return {img.pixels[i], img.pixels[i + 1], img.pixels[i + 2], img.pixels[i + 3]};
  }
};

float rx(const WidgetRecord& r, float f = 0.5f) { return r.bounds.min_x + (r.bounds.max_x - r.bounds.min_x) * f; }
float ry(const WidgetRecord& r, float f = 0.5f) { return r.bounds.min_y + (r.bounds.max_y - r.bounds.min_y) * f; }

TEST(ColorRowAppTest, SwatchRingHexAndAStopEachChangeTheFillInOneUndoStep) {
  if (const char* why = app_harness_unavailable()) GTEST_SKIP() << why;
  ColorRowApp a;
  ASSERT_TRUE(a.h.error.empty()) << a.h.error;
  // A window left from an earlier test of the run may keep its old size.
  SDL_SetWindowSize(a.h.window(), 1280, 800);
  for (int i = 0; i < 6; ++i) a.h.step();
  const auto& comp = a.h.app().application.composition();
  a.layer = comp.scene_graph.layer_order.back();
  ASSERT_TRUE(a.shape());
  a.h.app().state.ui_language = editor_state::UiLanguage::English;
  a.h.app().state.selection.layers = {a.layer};
  a.h.app().state.selection.primary = a.layer;
  a.history().set_clock(&color_row_clock);
  a.pause();

  // The swatch opens the popup.
  const auto swatch = a.find(WidgetRole::Button, "Fill Color");
  ASSERT_TRUE(swatch.has_value());
  color_row_dump(a.h.step().ui, "color_row_inspector");
  // A narrow inspector shows only the swatch's left edge.
  a.click(swatch->bounds.min_x + 3.0f, ry(*swatch));
  if (!a.popup_open()) color_row_dump(a.h.step().ui, "color_row_popup_not_open");
  ASSERT_TRUE(a.popup_open()) << swatch->bounds.min_x << "," << swatch->bounds.min_y << " " << swatch->bounds.max_x
                               << "," << swatch->bounds.max_y;
  a.pause();
  color_row_dump(a.h.step().ui, "color_row_popup_solid");

  // A drag along the hue ring to the bottom (cyan-ish).
  std::size_t undo = a.history().undo_count();
  const std::string before_hex = ui::inspector::hex_color_text(a.fill().solid);
  const auto wheel = a.find(WidgetRole::Slider, before_hex);
  ASSERT_TRUE(wheel.has_value()) << before_hex;
  const float side = wheel->bounds.max_x - wheel->bounds.min_x;
  const float ring = side * (0.47f - 0.0375f * 0.9f);
  const float cx = rx(*wheel), cy = ry(*wheel);
  a.drag(cx + ring, cy, cx, cy + ring);
  EXPECT_EQ(a.history().undo_count(), undo + 1);
  const core::Color ringed = a.fill().solid;
  EXPECT_LT(ringed.r, ringed.b) << ui::inspector::hex_color_text(ringed);
  a.pause();
  color_row_dump(a.h.step().ui, "color_row_ring_dragged");

  // A typed hex colour.
  undo = a.history().undo_count();
  const auto hex = a.find(WidgetRole::TextInput, ui::inspector::hex_color_text(ringed));
  ASSERT_TRUE(hex.has_value());
  a.click(rx(*hex), ry(*hex));
  for (int i = 0; i < 8; ++i) a.key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
  a.type("#2040C0");
  a.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
  EXPECT_EQ(a.history().undo_count(), undo + 1);
  EXPECT_EQ(ui::inspector::hex_color_text(a.fill().solid), "#2040C0");
  const auto px = a.corner_pixel();
  EXPECT_NEAR(px[0], 0x20, 3);
  EXPECT_NEAR(px[1], 0x40, 3);
  EXPECT_NEAR(px[2], 0xC0, 3);
  a.pause();

  // Linear from the rail, then a stop added in the middle of the bar.
  undo = a.history().undo_count();
  const auto rail = a.find_role(WidgetRole::RadioGroup);
  ASSERT_TRUE(rail.has_value());
  a.click(rx(*rail, 1.5f / 4.0f), ry(*rail));
  EXPECT_EQ(a.fill().style, core::ColorStyle::Linear);
  EXPECT_EQ(a.history().undo_count(), undo + 1);
  a.pause();
  undo = a.history().undo_count();
  const auto bar = a.find(WidgetRole::Slider, "Position");
  ASSERT_TRUE(bar.has_value());
  a.click(rx(*bar), bar->bounds.min_y + 17.0f);
  EXPECT_EQ(a.fill().gradient_stop_count, 3u);
  EXPECT_EQ(a.history().undo_count(), undo + 1);
  a.pause();
  const AppFrame frame = a.h.step();
  color_row_dump(frame.ui, "color_row_gradient_stop_added");
  color_row_dump(frame.composition, "color_row_gradient_composition");
  // The seeded gradient runs from the colour at the top to black at the
  // bottom.
  const auto top = a.corner_pixel(false);
  const auto bottom = a.corner_pixel(true);
  EXPECT_GT(top[2], bottom[2] + 100) << top[2] << " " << bottom[2];
  EXPECT_LT(bottom[0] + bottom[1] + bottom[2], 30);
  EXPECT_TRUE(a.h.validation_messages().empty());
}

}  // namespace
}  // namespace quorble::app::testing
