// The UI lab gallery in a real window: pointer and text input go through
// SDL's queue and the glue, the frame is read back, and the sheet is
// compared with a reference image checked by eye. Beside the gallery, a
// switch and a slider whose values the test owns (as a dialog would) show
// their new states. Needs an X server (skipped without DISPLAY).
#include <imgui.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "ui/components/gallery.h"
#include "ui/components/property_grid.h"
#include "ui/components/slider.h"
#include "ui/components/switch.h"
#include "ui/toolkit/widgets.h"
#include "window_harness.h"

namespace quorble::ui::components {
namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 800;

struct Sheet {
  toolkit::Context* ui = nullptr;
  toolkit::WidgetId gallery_scope = 0;
  bool on = false;
  float amount = 0.1f;
  toolkit::WidgetResponse switch_response;
  toolkit::WidgetResponse slider_response;
  toolkit::Rect text_field;

  void draw() {
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(700, kHeight));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 8));
    ImGui::Begin("##ui_lab", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    gallery_scope = toolkit::current_scope_id();
    draw_ui_lab(*ui);
    ImGui::End();
    ImGui::SetNextWindowPos(ImVec2(710, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth - 710, kHeight));
    ImGui::Begin("##owned", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PopStyleVar();
    const SwitchResponse s = switch_sized_labeled(*ui, "window_switch", on ? SwitchState::On : SwitchState::Off, false,
                                                  "Enabled");
    if (s.new_value) on = *s.new_value;
    switch_response = s.response;
    slider_response = add_slider(*ui, amount, 0.0f, 1.0f);
    ImGui::End();
    for (const auto& i : toolkit::widget_infos(*ui)) {
      if (i.role == toolkit::WidgetRole::TextInput && i.bounds.min_y > 700.0f) text_field = i.bounds;
    }
  }
};

SDL_Event mouse(uint32_t type, float x, float y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = static_cast<int>(x);
    e.motion.y = static_cast<int>(y);
  } else {
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(x);
    e.button.y = static_cast<int>(y);
  }
  return e;
}

std::vector<int> block_means(const uint8_t* px, int w, int h) {
  std::vector<int> out;
  for (int by = 0; by < h; by += 8) {
    for (int bx = 0; bx < w; bx += 8) {
      for (int c = 0; c < 4; ++c) {
        int sum = 0, n = 0;
        for (int y = by; y < std::min(h, by + 8); ++y)
          for (int x = bx; x < std::min(w, bx + 8); ++x, ++n) sum += px[(y * w + x) * 4 + c];
        out.push_back(sum / n);
      }
    }
  }
  return out;
}

int brightness(const render::RgbaImage& img, float x, float y) {
  // A read-back smaller than the sheet's layout is a failure, not a read
  // past the picture.
  if (!(x >= 0.0f && y >= 0.0f && x < static_cast<float>(img.width) && y < static_cast<float>(img.height))) {
    ADD_FAILURE() << "pixel (" << x << ", " << y << ") outside the " << img.width << "x" << img.height << " read-back";
    return 0;
  }
  const auto p = img.pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  return (p[0] + p[1] + p[2]) / 3;
}

TEST(UiLabWindow, PointerAndTextInputShowInTheReadBackFrame) {
  if (const char* why = testing::window_harness_unavailable()) GTEST_SKIP() << why;
  testing::WindowHarness h(kWidth, kHeight,
                           renderer::text_code_points({"単一選択複数選択不透明度日本語と Latin が混在しても、入力文字と説明文の上下位置を揃えます。",
                                                       "選択できるテキスト文字入力数値入力…"}));
  ASSERT_EQ(h.error, "");
  Sheet sheet;
  sheet.ui = &h.ui().toolkit();
  const auto build = [&] { sheet.draw(); };
  h.step(build);
  render::RgbaImage before = h.step(build);
  ASSERT_EQ(h.error, "");

  // The switch: a click asks for On, which the owner stores.
  const toolkit::Rect sw = sheet.switch_response.rect;
  const float sy = (sw.min_y + sw.max_y) * 0.5f;
  const float knob_on_x = sw.max_x - (sw.max_y - sw.min_y) / 2.0f;
  const int knob_off = brightness(before, knob_on_x, sy);
  h.push(mouse(SDL_MOUSEMOTION, (sw.min_x + sw.max_x) * 0.5f, sy));
  h.step(build);
  h.push(mouse(SDL_MOUSEBUTTONDOWN, (sw.min_x + sw.max_x) * 0.5f, sy));
  h.step(build);
  h.push(mouse(SDL_MOUSEBUTTONUP, (sw.min_x + sw.max_x) * 0.5f, sy));
  h.step(build);
  EXPECT_TRUE(sheet.on);

  // The slider: dragged from its left part to near its right end.
  const toolkit::Rect sl = sheet.slider_response.rect;
  const float ly = (sl.min_y + sl.max_y) * 0.5f;
  h.push(mouse(SDL_MOUSEMOTION, sl.min_x + 10.0f, ly));
  h.step(build);
  h.push(mouse(SDL_MOUSEBUTTONDOWN, sl.min_x + 10.0f, ly));
  h.step(build);
  for (int i = 1; i <= 8; ++i) {
    h.push(mouse(SDL_MOUSEMOTION, sl.min_x + 10.0f + (sl.max_x - sl.min_x - 30.0f) * i / 8.0f, ly));
    h.step(build);
  }
  h.push(mouse(SDL_MOUSEBUTTONUP, sl.max_x - 20.0f, ly));
  h.step(build);
  EXPECT_GT(sheet.amount, 0.8f);

  // Text through SDL's text events into the gallery's text field.
  ASSERT_GT(sheet.text_field.max_x, sheet.text_field.min_x);
  const float tx = sheet.text_field.max_x - 8.0f;
  const float ty = (sheet.text_field.min_y + sheet.text_field.max_y) * 0.5f;
  h.push(mouse(SDL_MOUSEMOTION, tx, ty));
  h.step(build);
  h.push(mouse(SDL_MOUSEBUTTONDOWN, tx, ty));
  h.step(build);
  h.push(mouse(SDL_MOUSEBUTTONUP, tx, ty));
  h.step(build);
  SDL_Event end{};
  end.type = SDL_KEYDOWN;
  end.key.state = SDL_PRESSED;
  end.key.keysym = {SDL_SCANCODE_END, SDLK_END, 0, 0};
  h.push(end);
  h.step(build);
  end.type = SDL_KEYUP;
  end.key.state = SDL_RELEASED;
  h.push(end);
  h.step(build);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  text.text.windowID = SDL_GetWindowID(h.window());
  std::strcpy(text.text.text, "文字入力");
  SDL_PushEvent(&text);
  h.step(build);
  // The pointer goes away so that nothing is drawn hovered.
  h.push(mouse(SDL_MOUSEMOTION, 705.0f, 795.0f));
  h.step(build);
  const render::RgbaImage after = h.step(build);
  ASSERT_EQ(h.error, "");
  EXPECT_EQ(sheet.ui->get<std::string>(ui_lab_text_key(sheet.gallery_scope)),
            std::string(kUiLabTextDefault) + "文字入力");

  // Read back: the knob now stands at the right end; the slider's handle
  // near its right end; the typed text inks the field past the old text.
  EXPECT_GT(brightness(after, knob_on_x, sy), knob_off + 60);
  const float r = white_handle_radius(sl.max_y - sl.min_y);
  const float hx = sl.min_x + r + (sl.max_x - sl.min_x - 2 * r) * slider_position(sheet.amount, 0.0, 1.0, false);
  EXPECT_GT(brightness(after, hx, ly), 150);
  EXPECT_LT(brightness(before, hx, ly), 150);
  int changed = 0;
  // The sheet scrolls: the field may reach past the window's bottom edge;
  // only its visible part is compared.
  const float field_right = std::min(sheet.text_field.max_x, static_cast<float>(after.width));
  const float field_bottom = std::min(sheet.text_field.max_y, static_cast<float>(after.height));
  for (float x = sheet.text_field.min_x; x < field_right; x += 1.0f)
    for (float y = sheet.text_field.min_y; y < field_bottom; y += 1.0f)
      changed += std::abs(brightness(after, x, y) - brightness(before, x, y)) > 40;
  EXPECT_GT(changed, 20);

  const auto reference = std::filesystem::path(QUORBLE_TEST_DATA_DIR) / "ui_lab_sheet.png";
  const auto actual = std::filesystem::path(QUORBLE_TEST_DATA_DIR) / "ui_lab_sheet.actual.png";
  int rw = 0, rh = 0, rc = 0;
  stbi_uc* stored = stbi_load(reference.c_str(), &rw, &rh, &rc, 4);
  int worst = 256;
  if (stored && rw == kWidth && rh == kHeight) {
    const auto want = block_means(stored, kWidth, kHeight);
    const auto got = block_means(after.pixels.data(), kWidth, kHeight);
    worst = 0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
  }
  if (stored) stbi_image_free(stored);
  if (worst > 8) {
    stbi_write_png(actual.c_str(), kWidth, kHeight, 4, after.pixels.data(), kWidth * 4);
    ADD_FAILURE() << "the sheet differs from " << reference << " by up to " << worst << " per channel; wrote "
                  << actual;
  } else {
    std::filesystem::remove(actual);
  }
  const auto messages = h.validation_messages();
  EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
}

}  // namespace
}  // namespace quorble::ui::components
