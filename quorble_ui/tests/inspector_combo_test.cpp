// The inspector combo box, in the headless kit harness.
#include "ui/components/inspector_combo.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "kit_harness.h"

namespace quorble::ui::components {
namespace {

using testing::KitHarness;

TEST(InspectorCombo, ValueWidth) {
  struct Case {
    float body;
    float clip;
    float want;
  };
  const Case cases[] = {
      {12.5f, 100.0f, 180.0f}, {12.5f, 500.0f, 180.0f}, {12.5f, 2000.0f, 180.0f},
      {10.0f, 250.0f, 158.24f}, {11.0f, 200.0f, 179.264f},
  };
  for (const Case& c : cases) {
    KitTheme k;
    k.font_size_body = c.body;
    EXPECT_NEAR(inspector_value_width(k, c.clip), c.want, 1e-3) << c.body << " " << c.clip;
  }
}

struct Sample {
  toolkit::WidgetId id = 0;
  std::string text = "Linear";
  float width = 50.0f;
  std::optional<bool> result;
  bool picked = false;
  float popup_width = 0.0f;
  toolkit::Rect item;

  void draw(toolkit::Context& ui) {
    id = toolkit::salt_id(toolkit::current_scope_id(), "blend_mode");
    result = show_inspector_combo_ex(ui, id, text, width, std::nullopt, [&](float w, std::optional<float>) {
      popup_width = ImGui::GetCurrentWindow()->Size.x;
      (void)w;
      const bool pressed = ImGui::Selectable("Ease");
      const ImRect r = GImGui->LastItemData.Rect;
      item = {r.Min.x, r.Min.y, r.Max.x, r.Max.y};
      if (pressed) picked = true;
      return pressed;
    });
  }
};

struct Fixture {
  KitHarness h{400.0f, 300.0f};
  Sample s;
  std::function<void()> build = [this] {
    ImGui::SetCursorPos(ImVec2(20.0f, 20.0f));
    s.draw(h.ui());
  };
  float fx = 40.0f, fy = 32.0f;  // inside the field
  void open() {
    h.step(build);
    h.click(fx, fy, build);
    h.step(build);
  }
};

TEST(InspectorCombo, AWidthOf50GivesAn80PointFieldAndPopup) {
  Fixture f;
  f.open();
  ASSERT_TRUE(f.s.result.has_value());
  EXPECT_FLOAT_EQ(f.s.popup_width, 80.0f);
  const auto info = toolkit::find_widget_info(f.h.ui(), f.s.id);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->role, toolkit::WidgetRole::ComboBox);
  EXPECT_EQ(info->label, "Linear");
  // Under the field with a gap of 1.
  EXPECT_GE(f.s.item.min_y, 20.0f + 24.0f + 1.0f);
}

TEST(InspectorCombo, EachWayOfClosingPicksNothing) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> close;
  };
  const Case cases[] = {
      {"click on the open field", [](Fixture& f) { f.h.click(f.fx, f.fy, f.build); }},
      {"Escape", [](Fixture& f) { f.h.tap(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, f.build); }},
      {"click outside", [](Fixture& f) { f.h.click(350.0f, 250.0f, f.build); }},
      {"secondary click outside",
       [](Fixture& f) {
         f.h.button(350.0f, 250.0f, true, toolkit::PointerButton::Secondary);
         f.h.step(f.build);
         f.h.button(350.0f, 250.0f, false, toolkit::PointerButton::Secondary);
         f.h.step(f.build);
       }},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.open();
    ASSERT_TRUE(f.s.result.has_value()) << c.name;
    c.close(f);
    f.h.step(f.build);
    f.h.step(f.build);
    EXPECT_FALSE(f.s.result.has_value()) << c.name;
    EXPECT_FALSE(f.s.picked) << c.name;
  }
}

TEST(InspectorCombo, AClickOnAnItemPicksAndCloses) {
  Fixture f;
  f.open();
  const float x = (f.s.item.min_x + f.s.item.max_x) * 0.5f;
  const float y = (f.s.item.min_y + f.s.item.max_y) * 0.5f;
  f.h.click(x, y, f.build);
  EXPECT_TRUE(f.s.picked);
  f.h.step(f.build);
  EXPECT_FALSE(f.s.result.has_value());
}

TEST(InspectorCombo, LongTextShrinksAndGetsATooltip) {
  KitHarness h;
  KitTheme k = kit_theme(h.ui());
  InspectorComboLayout fits, longer, tiny;
  h.step([&] {
    const toolkit::Rect field{0, 0, 80, 24};
    fits = inspector_combo_layout(k, field, "Add");
    longer = inspector_combo_layout(k, field, "Linear Dodge (Add)");
    tiny = inspector_combo_layout(k, field, "A very long blend mode name that never fits");
  });
  EXPECT_FALSE(fits.tooltip);
  EXPECT_FLOAT_EQ(fits.text_size, 12.5f);
  EXPECT_TRUE(longer.tooltip);
  EXPECT_LT(longer.text_size, 12.5f);
  EXPECT_GE(longer.text_size, 7.0f);
  EXPECT_FLOAT_EQ(tiny.text_size, 7.0f);
  // The text stops 14 points short of the label area: the chevron's room.
  EXPECT_FLOAT_EQ(fits.label.max_x - fits.text.max_x, 14.0f);
}

TEST(InspectorCombo, AFocusedFieldOpensFromTheKeyboard) {
  Fixture f;
  f.open();
  f.h.tap(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, f.build);
  f.h.step(f.build);
  ASSERT_FALSE(f.s.result.has_value());
  f.h.tap(SDLK_RETURN, SDL_SCANCODE_RETURN, f.build);
  f.h.step(f.build);
  EXPECT_TRUE(f.s.result.has_value());
}

}  // namespace
}  // namespace quorble::ui::components

namespace quorble::ui::components {
namespace {

TEST(InspectorCombo, AFieldAtTheBottomStillOpensBelowItself) {
  Fixture f;
  f.build = [&f] {
    ImGui::SetCursorPos(ImVec2(20.0f, 270.0f));
    f.s.draw(f.h.ui());
  };
  f.fx = 40.0f;
  f.fy = 282.0f;
  f.open();
  ASSERT_TRUE(f.s.result.has_value());
  EXPECT_GE(f.s.item.min_y, 270.0f + 24.0f + 1.0f);
}

TEST(InspectorCombo, AHeightLimitScrollsTheItemsWithinTheScreen) {
  KitHarness h(400.0f, 300.0f);
  std::optional<float> given;
  float area = 0.0f;
  toolkit::WidgetId id = 0;
  const auto build = [&] {
    ImGui::SetCursorPos(ImVec2(20.0f, 200.0f));
    id = toolkit::salt_id(toolkit::current_scope_id(), "layer");
    show_inspector_combo_ex(h.ui(), id, "Layer 1", 120.0f, 500.0f, [&](float, std::optional<float> limit) {
      given = limit;
      area = ImGui::GetCurrentWindow()->Size.y;
      for (int i = 0; i < 30; ++i) ImGui::PushID(i), ImGui::Selectable("Layer"), ImGui::PopID();
      return false;
    });
  };
  h.step(build);
  h.click(40.0f, 212.0f, build);
  h.step(build);
  ASSERT_TRUE(given.has_value());
  EXPECT_FLOAT_EQ(*given, 500.0f);
  // 300 (screen bottom) - 224 (field bottom) - 9.
  EXPECT_FLOAT_EQ(area, 67.0f);
}

}  // namespace
}  // namespace quorble::ui::components
