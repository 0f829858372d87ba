// Icons and branding in a real window: every ComponentIcon glyph drawn
// beside its label through the real fonts, glue and painter, read back and
// compared with a reference image checked by eye; and the window's icon as
// the X server holds it. Needs an X server (skipped without DISPLAY).
#include <imgui.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "branding/images.h"
#include "ui/icons/component_icon.h"
#include "window_harness.h"

// Last: Xlib's macros (None, Success, Bool) would break the headers above.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace quorble::ui {
namespace {

using icons::ComponentIcon;

constexpr int kWidth = 480;
constexpr int kHeight = 136;
constexpr int kColumns = 4;
constexpr float kCellWidth = 118.0f;
constexpr float kCellHeight = 24.0f;

std::string utf8(char32_t c) {
  std::string s;
  s += static_cast<char>(0xE0 | (c >> 12));
  s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  s += static_cast<char>(0x80 | (c & 0x3F));
  return s;
}

void draw_icon_row() {
  ImDrawList* d = ImGui::GetForegroundDrawList();
  d->AddRectFilled(ImVec2(0, 0), ImVec2(kWidth, kHeight), IM_COL32(30, 32, 38, 255));
  for (std::size_t i = 0; i < ComponentIcon::kCount; ++i) {
    const ComponentIcon icon(static_cast<ComponentIcon::Value>(i));
    const float x = 6.0f + static_cast<float>(i % kColumns) * kCellWidth;
    const float y = 6.0f + static_cast<float>(i / kColumns) * kCellHeight;
    const std::string text = utf8(icon.glyph()) + "  " + std::string(icon.name());
    d->AddText(ImVec2(x, y), IM_COL32(230, 230, 235, 255), text.c_str(), text.c_str() + text.size());
  }
}

// Mean of each 8 x 8 block per channel: robust to a rasteriser's last bit,
// not to a missing glyph or one drawn as a box.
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

TEST(UiWindowIcons, EveryComponentGlyphIsDrawnBesideItsLabel) {
  if (const char* why = testing::window_harness_unavailable()) GTEST_SKIP() << why;
  std::vector<uint32_t> letters;
  for (std::size_t i = 0; i < ComponentIcon::kCount; ++i) {
    for (char c : ComponentIcon(static_cast<ComponentIcon::Value>(i)).name()) letters.push_back(c);
  }
  testing::WindowHarness h(kWidth, kHeight, letters);
  ASSERT_EQ(h.error, "");
  h.step([] {});
  // Each glyph is in the baked font itself, not the fallback box.
  ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  for (std::size_t i = 0; i < ComponentIcon::kCount; ++i) {
    const ComponentIcon icon(static_cast<ComponentIcon::Value>(i));
    const ImFontGlyph* g = font->FindGlyphNoFallback(static_cast<ImWchar>(icon.glyph()));
    ASSERT_NE(g, nullptr) << icon.name();
    EXPECT_NE(g, font->FallbackGlyph) << icon.name();
    EXPECT_TRUE(g->Visible) << icon.name();
  }
  const render::RgbaImage image = h.step(draw_icon_row);
  ASSERT_EQ(h.error, "");
  ASSERT_EQ(image.width, static_cast<uint32_t>(kWidth));

  const auto reference = std::filesystem::path(QUORBLE_TEST_DATA_DIR) / "window_icons.png";
  const auto actual = std::filesystem::path(QUORBLE_TEST_DATA_DIR) / "window_icons.actual.png";
  int rw = 0, rh = 0, rc = 0;
  stbi_uc* stored = stbi_load(reference.c_str(), &rw, &rh, &rc, 4);
  int worst = 256;
  if (stored && rw == kWidth && rh == kHeight) {
    const auto want = block_means(stored, kWidth, kHeight);
    const auto got = block_means(image.pixels.data(), kWidth, kHeight);
    worst = 0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
  }
  if (stored) stbi_image_free(stored);
  if (worst > 6) {
    stbi_write_png(actual.c_str(), kWidth, kHeight, 4, image.pixels.data(), kWidth * 4);
    ADD_FAILURE() << "the icon row differs from " << reference << " by up to " << worst << " per channel; wrote "
                  << actual;
  } else {
    std::filesystem::remove(actual);
  }
  const auto messages = h.validation_messages();
  EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages.front());
}

TEST(UiWindowIcons, TheWindowGetsTheApplicationIcon) {
  if (const char* why = testing::window_harness_unavailable()) GTEST_SKIP() << why;
  testing::WindowHarness h(64, 48);
  ASSERT_EQ(h.error, "");
  const std::optional<branding::WindowIcon> icon = branding::load_window_icon();
  ASSERT_TRUE(icon);
  branding::apply_window_icon(h.window(), *icon);

  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(h.window(), &info)) << SDL_GetError();
  if (info.subsystem != SDL_SYSWM_X11) GTEST_SKIP() << "not an X11 window";
  Display* display = info.info.x11.display;
  XSync(display, False);
  const Atom net_wm_icon = XInternAtom(display, "_NET_WM_ICON", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long rest = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(display, info.info.x11.window, net_wm_icon, 0, 1 << 24, False, XA_CARDINAL, &type,
                               &format, &count, &rest, &data),
            Success);
  ASSERT_NE(data, nullptr);
  // Width, height, then one ARGB value per pixel (as longs, whatever their size).
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  ASSERT_EQ(count, 2u + 1024u * 1024u);
  EXPECT_EQ(values[0], 1024u);
  EXPECT_EQ(values[1], 1024u);
  const auto* px = static_cast<const uint8_t*>(icon->surface()->pixels);
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{512, 300}, std::pair{780, 236}, std::pair{512, 900}}) {
    const uint8_t* p = px + static_cast<std::size_t>(y) * icon->surface()->pitch + static_cast<std::size_t>(x) * 4;
    const unsigned long argb = (static_cast<unsigned long>(p[3]) << 24) | (static_cast<unsigned long>(p[0]) << 16) |
                               (static_cast<unsigned long>(p[1]) << 8) | p[2];
    EXPECT_EQ(values[2 + static_cast<std::size_t>(y) * 1024 + x] & 0xFFFFFFFFul, argb) << x << "," << y;
  }
  XFree(data);
}

}  // namespace
}  // namespace quorble::ui
