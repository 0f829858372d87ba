// Dialog chrome, inline messages, the mixed-colour swatch and the action
// looks, in the headless kit harness.
#include "ui/components/dialog.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include "kit_harness.h"
#include "ui/components/action.h"
#include "ui/components/feedback.h"
#include "ui/components/form.h"
#include "ui/components/mixed_color.h"

namespace quorble::ui::components {
namespace {

using testing::KitHarness;

TEST(Dialog, ShellSizeFollowsTheWindow) {
  struct Case {
    float w, h, preferred;
    float width, max_height;
  };
  const Case cases[] = {
      {1000.0f, 900.0f, 520.0f, 520.0f, 720.0f},
      {400.0f, 300.0f, 520.0f, 320.0f, 220.0f},
      {50.0f, 60.0f, 520.0f, 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    const ModalShellSize s = modal_shell_size(c.w, c.h, c.preferred);
    EXPECT_FLOAT_EQ(s.width, c.width) << c.w;
    EXPECT_FLOAT_EQ(s.max_height, c.max_height) << c.w;
  }
}

// A dialog with a combo box inside.
struct Sample {
  bool open = true;
  toolkit::WidgetResponse combo;
  bool popup_open = false;

  void draw(toolkit::Context& ui) {
    show_modal_shell(ui, {.salt = "sample-dialog", .title = "Settings", .close_label = "Close"}, open, [&] {
      auto r = combo_field(ui, "choice", 120.0f, "One", [] { return false; });
      combo = r.response;
      popup_open = r.inner.has_value();
    });
  }
};

TEST(Dialog, EscapeClosesTheComboPopupBeforeTheDialog) {
  KitHarness h(1000.0f, 900.0f);
  Sample s;
  const auto build = [&] { s.draw(h.ui()); };
  h.step(build);
  h.step(build);
  const float x = (s.combo.rect.min_x + s.combo.rect.max_x) * 0.5f;
  const float y = (s.combo.rect.min_y + s.combo.rect.max_y) * 0.5f;
  h.click(x, y, build);
  h.step(build);
  ASSERT_TRUE(s.popup_open);
  h.tap(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, build);
  h.step(build);
  EXPECT_FALSE(s.popup_open);
  EXPECT_TRUE(s.open);
  h.tap(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, build);
  h.step(build);
  EXPECT_FALSE(s.open);
}

TEST(Dialog, ABackdropClickClosesTheDialog) {
  KitHarness h(1000.0f, 900.0f);
  Sample s;
  const auto build = [&] { s.draw(h.ui()); };
  h.step(build);
  h.step(build);
  // Inside the box: stays open.
  h.click(500.0f, (s.combo.rect.min_y + s.combo.rect.max_y) * 0.5f, build);
  EXPECT_TRUE(s.open);
  h.click(20.0f, 20.0f, build);
  EXPECT_FALSE(s.open);
}

TEST(Dialog, TheDialogIsAModalNodeNamedByItsTitle) {
  KitHarness h(1000.0f, 900.0f);
  Sample s;
  h.step([&] { s.draw(h.ui()); });
  const auto info = toolkit::find_widget_info(h.ui(), modal_shell_id("sample-dialog"));
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->role, toolkit::WidgetRole::Dialog);
  EXPECT_TRUE(info->modal);
  EXPECT_EQ(info->label, "Settings");
}

TEST(Dialog, EnterDuringCompositionIsNoPrimaryAction) {
  KitHarness h;
  bool requested = false;
  const auto build = [&] { requested = primary_action_requested(h.ui()); };
  h.composition("にほ");
  h.step(build);
  h.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
  h.step(build);
  EXPECT_FALSE(requested);
  // The composition is committed; the next Enter is the primary action.
  h.text("日本");
  h.composition("");
  h.key(SDLK_RETURN, SDL_SCANCODE_RETURN, false);
  h.step(build);
  EXPECT_FALSE(requested);
  h.key(SDLK_RETURN, SDL_SCANCODE_RETURN);
  h.step(build);
  EXPECT_TRUE(requested);
  // Consumed: a second reader in the same frame sees no Enter.
  EXPECT_EQ(toolkit::count_key_presses(h.ui(), SDLK_RETURN, true, false), 0);
}

TEST(Feedback, InlineMessageHeight) {
  KitHarness h;
  toolkit::WidgetResponse one, two;
  h.step([&] {
    one = inline_message(h.ui(), FeedbackKind::Info, "Title", "");
    two = inline_message(h.ui(), FeedbackKind::Error, "Title", "Detail");
  });
  EXPECT_FLOAT_EQ(one.rect.max_y - one.rect.min_y, 32.0f);
  EXPECT_FLOAT_EQ(two.rect.max_y - two.rect.min_y, 50.0f);
}

TEST(MixedColor, StripesOfTheDistinctColours) {
  const Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255}, yellow{255, 255, 0, 255},
      black{0, 0, 0, 255};
  struct Case {
    std::vector<Color32> in;
    std::vector<Color32> out;
  };
  const Case cases[] = {
      {{red, red, blue}, {red, blue}},
      {{red, blue, green, blue, yellow, black}, {red, blue, green, yellow}},
      {{red, red}, {red}},
  };
  for (const Case& c : cases) EXPECT_EQ(mixed_color_stripes(c.in), c.out);
  const auto rects = mixed_color_stripe_rects({0, 0, 33, 20}, 3);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_FLOAT_EQ(rects[0].min_x, 3.0f);
  EXPECT_FLOAT_EQ(rects[2].max_x, 30.0f);
  EXPECT_TRUE(mixed_color_stripe_rects({0, 0, 33, 20}, 1).empty());
}

TEST(Actions, KindColoursOnPremultipliedBytes) {
  KitTheme k;
  k.color.primary_action = {0x36, 0x74, 0xBB, 0xFF};
  k.color.error = {0xF0, 0x78, 0x78, 0xFF};
  const ButtonLooks primary = action_button_looks(k, ActionKind::Primary);
  EXPECT_EQ(primary.hovered.fill, (Color32{0x3B, 0x80, 0xCE, 0xFF}));
  EXPECT_EQ(primary.active.fill, (Color32{0x2C, 0x5F, 0x99, 209}));
  const ButtonLooks destructive = action_button_looks(k, ActionKind::Destructive);
  EXPECT_EQ(destructive.hovered.fill, (Color32{38, 19, 19, 41}));
  EXPECT_EQ(destructive.active.fill, (Color32{58, 29, 29, 61}));
}

TEST(Actions, TileGlyphSize) {
  KitTheme k;
  EXPECT_FLOAT_EQ(action_tile_glyph_size(k, 20.0f, 20.0f), 14.0f);
  EXPECT_FLOAT_EQ(action_tile_glyph_size(k, 10.0f, 10.0f), 4.0f);
  EXPECT_FLOAT_EQ(action_tile_glyph_size(k, 5.0f, 5.0f), 1.0f);
}

TEST(Actions, ADisabledTileReportsNoClickAndKeepsItsName) {
  KitHarness h;
  toolkit::WidgetResponse r;
  const auto build = [&] { r = action_tile_sized(h.ui(), 0xEB2E, false, "Star", 20.0f, 20.0f); };
  h.step(build);
  h.click(10.0f, 10.0f, build);
  EXPECT_FALSE(r.clicked);
  const auto info = toolkit::find_widget_info(h.ui(), r.id);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->label, "Star");
  EXPECT_FALSE(info->enabled);
}

TEST(Actions, ATextButtonIsAtLeastControlHeightTall) {
  KitHarness h;
  toolkit::WidgetResponse r;
  h.step([&] { r = action_button_with_min_width(h.ui(), std::nullopt, "Go", ActionKind::Secondary, true, "Go", 0.0f); });
  EXPECT_FLOAT_EQ(r.rect.max_y - r.rect.min_y, 24.0f);
  EXPECT_GT(r.rect.max_x - r.rect.min_x, 8.0f);
}

}  // namespace
}  // namespace quorble::ui::components
