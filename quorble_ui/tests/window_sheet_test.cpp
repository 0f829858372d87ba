// The window harness end to end: text in Latin and Japanese, a colour emoji
// and filled shapes painted through the real glue and painter, read back
// and compared with a reference image checked by eye; input pushed through
// SDL's queue. Needs an X server (skipped without DISPLAY).
#include <imgui.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "ui/toolkit/text.h"
#include "window_harness.h"

namespace quorble::ui {
namespace {

constexpr int kSheetWidth = 320;
constexpr int kSheetHeight = 160;
constexpr const char* kLatin = "Quorble: Motion graphics";
constexpr const char* kJapanese = "\xE3\x83\xAC\xE3\x82\xA4\xE3\x83\xA4\xE3\x83\xBC\xE3\x81\xAE\xE5\x90\x8D\xE5\x89\x8D";  // レイヤーの名前
constexpr const char* kEmoji = "\xF0\x9F\x8E\xAC";  // U+1F3AC clapper board

void draw_sheet() {
  ImDrawList* d = ImGui::GetForegroundDrawList();
  d->AddRectFilled(ImVec2(8, 8), ImVec2(312, 152), IM_COL32(40, 44, 52, 255), 6.0f);
  d->AddText(ImVec2(16, 16), IM_COL32(235, 235, 235, 255), kLatin);
  d->AddText(ImVec2(16, 40), IM_COL32(235, 235, 235, 255), kJapanese);
  d->AddText(ImVec2(16, 64), IM_COL32(255, 255, 255, 255), kEmoji);
  d->AddRectFilled(ImVec2(16, 96), ImVec2(96, 136), IM_COL32(220, 60, 60, 255));
  d->AddCircleFilled(ImVec2(140, 116), 20.0f, IM_COL32(60, 180, 90, 255), 32);
  d->AddTriangleFilled(ImVec2(180, 136), ImVec2(220, 96), ImVec2(260, 136), IM_COL32(70, 110, 230, 160));
}

// Mean of each 8 x 8 block per channel: robust to a rasteriser's last bit,
// not to a missing glyph or shape.
std::vector<int> block_means(const uint8_t* px, int w, int h) {
  std::vector<int> out;
  for (int by = 0; by < h; by += 8) {
    for (int bx = 0; bx < w; bx += 8) {
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        int n = 0;
        for (int y = by; y < std::min(h, by + 8); ++y)
          for (int x = bx; x < std::min(w, bx + 8); ++x, ++n) sum += px[(y * w + x) * 4 + c];
        out.push_back(sum / n);
      }
    }
  }
  return out;
}

TEST(UiWindowSheet, TextEmojiAndShapesMatchTheReference) {
  if (const char* why = testing::window_harness_unavailable()) GTEST_SKIP() << why;
  testing::WindowHarness h(kSheetWidth, kSheetHeight,
                           renderer::text_code_points({kLatin, kJapanese, kEmoji}));
  ASSERT_EQ(h.error, "");
  h.step([] {});  // the first frame settles the toolkit's window state
  const render::RgbaImage image = h.step(draw_sheet);
  ASSERT_EQ(h.error, "");
  ASSERT_EQ(image.width, static_cast<uint32_t>(kSheetWidth));

  // Outside the panel the pass's clear shows: opaque black.
  EXPECT_EQ(image.pixel(2, 2), (std::array<uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(image.pixel(50, 116), (std::array<uint8_t, 4>{220, 60, 60, 255}));

  const auto reference = std::filesystem::path(QUORBLE_TEST_DATA_DIR) / "window_sheet.png";
  const auto actual = std::filesystem::path(QUORBLE_TEST_DATA_DIR) / "window_sheet.actual.png";
  int rw = 0, rh = 0, rc = 0;
  stbi_uc* stored = stbi_load(reference.c_str(), &rw, &rh, &rc, 4);
  int worst = 256;
  if (stored && rw == kSheetWidth && rh == kSheetHeight) {
    const auto want = block_means(stored, kSheetWidth, kSheetHeight);
    const auto got = block_means(image.pixels.data(), kSheetWidth, kSheetHeight);
    worst = 0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
  }
  if (stored) stbi_image_free(stored);
  if (worst > 6) {
    stbi_write_png(actual.c_str(), kSheetWidth, kSheetHeight, 4, image.pixels.data(), kSheetWidth * 4);
    ADD_FAILURE() << "the sheet differs from " << reference << " by up to " << worst << " per channel; wrote "
                  << actual;
  } else {
    std::filesystem::remove(actual);
  }
  const auto messages = h.validation_messages();
  EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
}

TEST(UiWindowInput, DroppedFileNeverReachesTheToolkit) {
  if (const char* why = testing::window_harness_unavailable()) GTEST_SKIP() << why;
  testing::WindowHarness h(64, 48);
  ASSERT_EQ(h.error, "");
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  drop.drop.file = SDL_strdup("/tmp/clip.mov");
  drop.drop.windowID = SDL_GetWindowID(h.window());
  SDL_PushEvent(&drop);
  h.step([] {});
  ASSERT_EQ(h.dropped_files, std::vector<std::string>{"/tmp/clip.mov"});
  EXPECT_TRUE(h.ui().event_log().events().empty());
}

TEST(UiWindowInput, CtrlClickArrivesAsCommandClickThroughSdlsQueue) {
  if (const char* why = testing::window_harness_unavailable()) GTEST_SKIP() << why;
  testing::WindowHarness h(64, 48);
  ASSERT_EQ(h.error, "");
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.state = SDL_PRESSED;
  key.key.keysym = {SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, 0};
  h.push(key);
  key.key.keysym = {SDL_SCANCODE_K, SDLK_k, KMOD_LCTRL, 0};
  key.key.repeat = 1;
  h.push(key);
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.button = SDL_BUTTON_LEFT;
  click.button.state = SDL_PRESSED;
  click.button.clicks = 1;
  click.button.x = 20;
  click.button.y = 10;
  h.push(click);

  bool command_click = false;
  bool repeat_kept = false;
  // The log is fed to the toolkit as the frame begins; look at it before.
  SDL_Event e;
  while (SDL_PollEvent(&e)) h.ui().handle_event(e, h.dropped_files);
  for (const auto& entry : h.ui().event_log().events()) {
    if (entry.kind == toolkit::InputKind::PointerButton && entry.down) command_click = entry.modifiers.command;
    if (entry.kind == toolkit::InputKind::Key && entry.key_code == SDLK_k) repeat_kept = entry.repeat;
  }
  bool toolkit_saw = false;
  h.step([&] { toolkit_saw = ImGui::GetIO().KeyCtrl && ImGui::IsMouseClicked(ImGuiMouseButton_Left); });
  EXPECT_TRUE(command_click);
  EXPECT_TRUE(repeat_kept);
  EXPECT_TRUE(toolkit_saw);
}

}  // namespace
}  // namespace quorble::ui

#include "editor_state/editor_state.h"
#include "ui/renderer/sdl_window.h"
#include "ui/theme/apply.h"

namespace quorble::ui {
namespace {

// A window smaller than the reference size scales the UI down; the fonts
// are baked again at the new body text size before the next frame, and a
// frame drawn with them is still valid.
TEST(UiWindowScale, AScaleChangeBakesTheFontsAtTheNewSize) {
  if (const char* why = testing::window_harness_unavailable()) GTEST_SKIP() << why;
  testing::WindowHarness h(1100, 700);
  ASSERT_EQ(h.error, "");
  const float before = h.ui().baked_font_size();
  EXPECT_FLOAT_EQ(before, theme::ThemeDensity::for_scale(1.0f).body_text_size);
  editor_state::EditorState state;
  renderer::SdlWindowHandle window(h.window());
  ASSERT_TRUE(h.ui().update_presentation(h.gpu().queue, window, state));
  EXPECT_FLOAT_EQ(state.effective_ui_scale, 0.859375f);
  EXPECT_FLOAT_EQ(h.ui().baked_font_size(), theme::ThemeDensity::for_scale(0.859375f).body_text_size);
  // Every text style is baked again at its own size.
  const theme::ThemeDensity scaled = theme::ThemeDensity::for_scale(0.859375f);
  EXPECT_FLOAT_EQ(toolkit::text_style_font(h.ui().toolkit(), theme::TextStyle::Heading)->FontSize,
                  scaled.heading_text_size);
  EXPECT_FLOAT_EQ(toolkit::text_style_font(h.ui().toolkit(), theme::TextStyle::Small)->FontSize,
                  scaled.small_text_size);
  float font_size = 0.0f;
  h.step([&] {
    font_size = ImGui::GetFontSize();
    ImGui::GetForegroundDrawList()->AddText(ImVec2(4, 4), IM_COL32_WHITE, "Quorble");
  });
  ASSERT_EQ(h.error, "");
  EXPECT_FLOAT_EQ(font_size, h.ui().baked_font_size());
  const auto messages = h.validation_messages();
  EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
}

}  // namespace
}  // namespace quorble::ui

namespace quorble::ui {
namespace {

TEST(UiWindowTextInput, TextInputIsOnOnlyWhileATextFieldWantsIt) {
  if (const char* why = testing::window_harness_unavailable()) GTEST_SKIP() << why;
  testing::WindowHarness h(200, 80);
  ASSERT_EQ(h.error, "");
  char text[32] = "name";
  bool field = false;
  const auto build = [&] {
    if (!field) return;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(200, 80));
    ImGui::Begin("##text_host", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::PushID(0x7e47);
    ImGui::InputText("##name", text, sizeof(text));
    ImGui::PopID();
    ImGui::End();
  };
  h.step(build);
  h.step(build);
  EXPECT_FALSE(SDL_IsTextInputActive());
  field = true;
  h.step(build);
  // A click into the field gives it the keyboard.
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = 30;
  e.motion.y = 12;
  h.push(e);
  h.step(build);
  SDL_Event press{};
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = SDL_BUTTON_LEFT;
  press.button.state = SDL_PRESSED;
  press.button.clicks = 1;
  press.button.x = 30;
  press.button.y = 12;
  h.push(press);
  SDL_Event release = press;
  release.type = SDL_MOUSEBUTTONUP;
  release.button.state = SDL_RELEASED;
  h.push(release);
  h.step(build);
  h.step(build);
  h.step(build);
  EXPECT_TRUE(SDL_IsTextInputActive());
  field = false;
  h.step(build);
  h.step(build);
  EXPECT_FALSE(SDL_IsTextInputActive());
}

}  // namespace
}  // namespace quorble::ui

namespace quorble::ui {
namespace {

// The horizontal extent of the light pixels in a band of rows.
int ink_width(const render::RgbaImage& image, int y0, int y1) {
  int min_x = static_cast<int>(image.width);
  int max_x = -1;
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < static_cast<int>(image.width); ++x) {
      if (image.pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(y))[0] > 128) {
        min_x = std::min(min_x, x);
        max_x = std::max(max_x, x);
      }
    }
  }
  return max_x < min_x ? 0 : max_x - min_x + 1;
}

// Rich text: the same words in the Small, Body and Heading styles come out
// in three sizes, each from its own baked font (no scaled glyphs).
TEST(UiWindowText, TextStylesDrawAtTheirOwnSizes) {
  if (const char* why = testing::window_harness_unavailable()) GTEST_SKIP() << why;
  testing::WindowHarness h(240, 90);
  ASSERT_EQ(h.error, "");
  const theme::TextStyle styles[] = {theme::TextStyle::Small, theme::TextStyle::Body, theme::TextStyle::Heading};
  const auto build = [&] {
    ImDrawList* d = ImGui::GetForegroundDrawList();
    for (int i = 0; i < 3; ++i) {
      ImFont* font = toolkit::text_style_font(h.ui().toolkit(), styles[i]);
      d->AddText(font, font->FontSize, ImVec2(8.0f, 6.0f + 28.0f * static_cast<float>(i)), IM_COL32_WHITE,
                 "Quorble timeline");
    }
  };
  h.step(build);
  const render::RgbaImage image = h.step(build);
  ASSERT_EQ(h.error, "");
  const int small = ink_width(image, 0, 28);
  const int body = ink_width(image, 28, 56);
  const int heading = ink_width(image, 56, 90);
  EXPECT_GT(small, 40);
  // 11.5, 12.5 and 14 pixels: the widths follow the sizes within a pixel
  // or two of hinting.
  EXPECT_NEAR(static_cast<float>(body) / static_cast<float>(small), 12.5f / 11.5f, 0.05f);
  EXPECT_NEAR(static_cast<float>(heading) / static_cast<float>(small), 14.0f / 11.5f, 0.05f);
  EXPECT_FALSE(toolkit::fonts_requested(h.ui().toolkit()));
}

}  // namespace
}  // namespace quorble::ui

namespace quorble::ui {
namespace {

// The input method's window is told where the focused field's caret is:
// inside the field, one line high, moving with the caret as text is typed;
// with no field focused it is told nothing.
TEST(UiWindowTextInput, TheInputMethodFollowsTheFocusedFieldsCaret) {
  if (const char* why = testing::window_harness_unavailable()) GTEST_SKIP() << why;
  testing::WindowHarness h(200, 80);
  ASSERT_EQ(h.error, "");
  char text[32] = "ab";
  bool field = true;
  ImVec2 field_min, field_max;
  float font_size = 0.0f;
  const auto build = [&] {
    if (!field) return;
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(200, 80));
    ImGui::Begin("##ime_host", nullptr, ImGuiWindowFlags_NoDecoration);
    ImGui::SetCursorPos(ImVec2(20, 30));
    ImGui::PushID(0x1e1);
    ImGui::InputText("##name", text, sizeof(text));
    ImGui::PopID();
    field_min = ImGui::GetItemRectMin();
    field_max = ImGui::GetItemRectMax();
    font_size = ImGui::GetFontSize();
    ImGui::End();
  };
  h.step(build);
  h.step(build);
  EXPECT_FALSE(h.ui().text_input_rect());
  const auto click = [&](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = static_cast<int>(field_max.x) - 4;
    e.button.y = static_cast<int>((field_min.y + field_max.y) * 0.5f);
    return e;
  };
  h.push(click(SDL_MOUSEBUTTONDOWN));
  h.push(click(SDL_MOUSEBUTTONUP));
  for (int i = 0; i < 3; ++i) h.step(build);
  ASSERT_EQ(h.error, "");
  const auto first = h.ui().text_input_rect();
  ASSERT_TRUE(first);
  EXPECT_GE(first->min_x, field_min.x);
  EXPECT_LE(first->max_x, field_max.x);
  EXPECT_GE(first->min_y, field_min.y);
  EXPECT_LE(first->max_y, field_max.y);
  EXPECT_FLOAT_EQ(first->max_y - first->min_y, font_size);

  SDL_Event typed{};
  typed.type = SDL_TEXTINPUT;
  typed.text.windowID = SDL_GetWindowID(h.window());
  std::snprintf(typed.text.text, sizeof(typed.text.text), "%s", "\xE5\x90\x8D");  // 名
  h.push(typed);
  for (int i = 0; i < 2; ++i) h.step(build);
  EXPECT_STREQ(text, "ab\xE5\x90\x8D");
  const auto second = h.ui().text_input_rect();
  ASSERT_TRUE(second);
  EXPECT_GT(second->min_x, first->min_x);
  EXPECT_EQ(second->min_y, first->min_y);

  field = false;
  h.step(build);
  h.step(build);
  EXPECT_FALSE(h.ui().text_input_rect());
}

}  // namespace
}  // namespace quorble::ui
