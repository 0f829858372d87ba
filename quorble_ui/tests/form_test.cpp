// Form fields and rows, and the sliders, in the headless kit harness.
#include "ui/components/form.h"

#include <cmath>

#include <gtest/gtest.h>

#include "kit_harness.h"
#include "ui/components/slider.h"

namespace quorble::ui::components {
namespace {

using testing::KitHarness;

TEST(Form, FieldsHaveTheirMinimumWidths) {
  KitHarness h;
  WidgetResponse text, number, combo;
  std::string s = "a";
  double v = 1.0;
  h.step([&] {
    text = text_field(h.ui(), s, 10.0f);
    toolkit::DragValue d;
    d.value = &v;
    number = numeric_field(h.ui(), d, 10.0f);
    combo = combo_field(h.ui(), "combo", 10.0f, "One", [] { return false; }).response;
  });
  EXPECT_FLOAT_EQ(text.rect.max_x - text.rect.min_x, 60.0f);
  EXPECT_FLOAT_EQ(number.rect.max_x - number.rect.min_x, 72.0f);
  EXPECT_FLOAT_EQ(combo.rect.max_x - combo.rect.min_x, 80.0f);
  EXPECT_FLOAT_EQ(text.rect.max_y - text.rect.min_y, 24.0f);
  EXPECT_FLOAT_EQ(field_width(NAN, kNumericFieldMinWidth), 72.0f);
}

TEST(Form, AFieldRowStacksBelowThreeHundredPoints) {
  struct Case {
    float width;
    bool stacked;
  };
  for (const Case c : {Case{299.0f, true}, Case{300.0f, false}}) {
    KitHarness h(c.width, 200.0f);
    std::string s = "x";
    WidgetResponse field;
    h.step([&] { field_row(h.ui(), "Name", true, [&] { field = text_field(h.ui(), s, 100.0f); }); });
    // Stacked: the control starts at the left edge under the label.
    EXPECT_EQ(field.rect.min_x == 0.0f, c.stacked) << c.width;
    EXPECT_EQ(field.rect.min_y > 0.0f, c.stacked) << c.width;
    EXPECT_EQ(field_row_stacks(c.width, 1.0f), c.stacked);
  }
}

TEST(Form, AutomaticLabelWidth) {
  EXPECT_FLOAT_EQ(field_row_auto_label_width(200.0f), 116.0f);
  EXPECT_FLOAT_EQ(field_row_auto_label_width(400.0f), 144.0f);
  EXPECT_FLOAT_EQ(field_row_auto_label_width(1000.0f), 180.0f);
}

TEST(Form, ResizableColumnWidthIsClamped) {
  KitHarness h;
  constexpr toolkit::MemoryKey kColumn = 0xC01;
  EXPECT_FLOAT_EQ(resizable_field_column_width(h.ui(), kColumn, 112.0f), 112.0f);
  h.ui().set(kColumn, 40.0f);
  EXPECT_FLOAT_EQ(resizable_field_column_width(h.ui(), kColumn, 112.0f), 88.0f);
  h.ui().set(kColumn, 500.0f);
  EXPECT_FLOAT_EQ(resizable_field_column_width(h.ui(), kColumn, 112.0f), 220.0f);
  h.ui().set(kColumn, 7);  // another type reads as absent
  EXPECT_FLOAT_EQ(resizable_field_column_width(h.ui(), kColumn, 112.0f), 112.0f);
}

TEST(Form, DraggingAColumnHandleStoresAtLeast88) {
  struct Case {
    float dx;
    float max;
    float want;
  };
  for (const Case c : {Case{-30.0f, 200.0f, 88.0f}, Case{150.0f, 200.0f, 200.0f}, Case{20.0f, 200.0f, 120.0f}}) {
    KitHarness h(500.0f, 200.0f);
    constexpr toolkit::MemoryKey kColumn = 0xC02;
    constexpr toolkit::MemoryKey kStart = 0xC03;
    ResizableFieldRowResponse r;
    const auto build = [&] {
      const float w = resizable_field_column_width(h.ui(), kColumn, 100.0f);
      const KitTheme k = kit_theme(h.ui());
      r = resizable_field_row(h.ui(), "Label", w, c.max, k.color.text_secondary, k.color.border_strong,
                              k.color.divider_subtle, 0xBEEF, kStart, kColumn, [] {});
    };
    h.step(build);
    const float x = r.label.rect.max_x;
    const float y = (r.label.rect.min_y + r.label.rect.max_y) * 0.5f;
    h.move(x, y);
    h.step(build);
    h.button(x, y, true);
    h.step(build);
    for (int i = 1; i <= 6; ++i) {
      h.move(x + c.dx * i / 6.0f, y);
      h.step(build);
    }
    h.button(x + c.dx, y, false);
    h.step(build);
    EXPECT_FLOAT_EQ(h.ui().get<float>(kColumn).value_or(-1.0f), c.want) << c.dx;
    EXPECT_FALSE(h.ui().get<float>(kStart).has_value());
  }
}

TEST(Form, FittedControlTextSize) {
  KitHarness h;
  float fits = 0, half = 0, floor = 0, empty = 0;
  h.step([&] {
    const float w = toolkit::measure_text("Wide label", 12.5f).width;
    empty = fitted_control_text_size("", 12.5f, 7.0f, 1.0f, 1.0f);
    fits = fitted_control_text_size("Wide label", 12.5f, 7.0f, w + 10.0f, 100.0f);
    half = fitted_control_text_size("Wide label", 12.5f, 5.0f, w / 2.0f, 100.0f);
    floor = fitted_control_text_size("Wide label", 12.5f, 7.0f, w / 4.0f, 100.0f);
  });
  EXPECT_FLOAT_EQ(empty, 12.5f);
  EXPECT_FLOAT_EQ(fits, 12.5f);
  EXPECT_NEAR(half, 6.25f, 1e-4);
  EXPECT_FLOAT_EQ(floor, 7.0f);
}

TEST(Sliders, HandleRadiusAndPosition) {
  EXPECT_FLOAT_EQ(white_handle_radius(8.0f), 3.0f);
  EXPECT_FLOAT_EQ(white_handle_radius(30.0f), 5.5f);
  EXPECT_FLOAT_EQ(white_handle_radius(16.0f), 4.0f);
  struct Case {
    double value, min, max;
    bool log;
    float t;
  };
  const Case cases[] = {
      {-5.0, 0.0, 10.0, false, 0.0f}, {15.0, 0.0, 10.0, false, 1.0f}, {5.0, 0.0, 10.0, false, 0.5f},
      {5.0, 10.0, 0.0, false, 0.0f},  {NAN, 0.0, 1.0, false, 0.0f},   {141.42136, 10.0, 2000.0, true, 0.5f},
  };
  for (const Case& c : cases) EXPECT_NEAR(slider_position(c.value, c.min, c.max, c.log), c.t, 1e-5) << c.value;
}

TEST(Sliders, SliderWithValueLaysOutSideBySideFrom132) {
  const auto wide = slider_with_value_layout(132.0f, 72.0f);
  EXPECT_TRUE(wide.side_by_side);
  EXPECT_FLOAT_EQ(wide.slider_length, 56.0f);
  EXPECT_FALSE(slider_with_value_layout(131.0f, 72.0f).side_by_side);
}

// Clicks a toolbar slider at an x and returns the value it takes.
float click_toolbar_slider(float x_fraction, bool logarithmic, bool disabled = false) {
  KitHarness h;
  float value = 10.0f;
  toolkit::WidgetResponse r;
  const auto build = [&] {
    if (disabled) ImGui::BeginDisabled();
    r = toolbar_slider(h.ui(), value, 10.0f, 2000.0f, logarithmic, 206.0f);
    if (disabled) ImGui::EndDisabled();
  };
  h.step(build);
  const float x = r.rect.min_x + 3.0f + (r.rect.max_x - r.rect.min_x - 6.0f) * x_fraction;
  h.click(x, (r.rect.min_y + r.rect.max_y) * 0.5f, build);
  return value;
}

TEST(Sliders, ToolbarSliderPicksFromTheInnerTrack) {
  EXPECT_NEAR(click_toolbar_slider(0.5f, true), 141.42f, 0.01f);
  EXPECT_NEAR(click_toolbar_slider(0.5f, false), 1005.0f, 0.01f);
  EXPECT_FLOAT_EQ(click_toolbar_slider(0.0f, true), 10.0f);
  EXPECT_FLOAT_EQ(click_toolbar_slider(1.01f, true), 2000.0f);
  EXPECT_FLOAT_EQ(click_toolbar_slider(0.5f, true, true), 10.0f);
}

TEST(Sliders, GridSliderNeverClampsAnOutsideValue) {
  KitHarness h;
  float value = 5.0f;
  h.step([&] { slider_with_height(h.ui(), value, 0.0f, 1.0f, 150.0f, 24.0f, toolkit::Clamping::Never, false); });
  EXPECT_FLOAT_EQ(value, 5.0f);
  uint32_t mb = 5000;
  h.step([&] { slider_with_height(h.ui(), mb, 256u, 4096u, 150.0f, 24.0f, toolkit::Clamping::Always, true); });
  EXPECT_EQ(mb, 4096u);
}

}  // namespace
}  // namespace quorble::ui::components
