// Property grid rows and value controls, in the headless kit harness.
#include "ui/components/property_grid.h"

#include <SDL.h>
#include <imgui_internal.h>

#include <cmath>

#include <gtest/gtest.h>

#include "kit_harness.h"

namespace quorble::ui::components {
namespace {

using testing::KitHarness;
using toolkit::Rect;

TEST(PropertyGrid, NameColumnDefaultFollowsTheClipWidth) {
  struct Case {
    float clip;
    float scale;
    float want;
  };
  const Case cases[] = {
      {500.0f, 1.0f, 130.5f},  // 0.28 × 500 = 140, lowered to 1.45 × 90
      {300.0f, 1.0f, 100.8f},  // the 360 floor applies
      {NAN, 1.0f, 100.8f},
      {200.0f, 0.85f, 82.62f},  // avail 306: 0.27 × 306
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(default_label_column_width(c.clip, 12.5f * c.scale, 90.0f * c.scale), c.want, 1e-3) << c.clip;
  }
}

// One inspector row: slots, label, a numeric control.
struct Row {
  double value = 1.0;
  std::optional<WidgetResponse> first_slot;
  std::optional<WidgetResponse> second_slot;
  WidgetResponse label;
  WidgetResponse control;
  std::optional<Rect> whip;

  void draw(Context& ui, bool with_pickwhip, const char* text = "Opacity") {
    toolkit::begin_row(toolkit::child_id(toolkit::current_scope_id(), 7), 24.0f, 3.0f);
    if (with_pickwhip) whip = begin_property_row_with_pickwhip(ui);
    label = draw_property_label(ui, false, text);
    toolkit::DragValue d;
    d.value = &value;
    d.decimals = 2;
    control = add_drag_value(ui, d);
    first_slot = property_keyframe_slot(ui);
    second_slot = property_keyframe_slot(ui);
    toolkit::end_row();
  }
};

TEST(PropertyGrid, TheKeyframeSlotIsHandedOutOncePerFrame) {
  KitHarness h;
  Row row;
  h.step([&] { row.draw(h.ui(), true); });
  ASSERT_TRUE(row.first_slot.has_value());
  EXPECT_FALSE(row.second_slot.has_value());
  // A later frame without a new reservation has none.
  std::optional<WidgetResponse> later;
  h.step([&] {
    toolkit::begin_row(toolkit::child_id(toolkit::current_scope_id(), 7), 24.0f, 3.0f);
    later = property_keyframe_slot(h.ui());
    toolkit::end_row();
  });
  EXPECT_FALSE(later.has_value());
}

TEST(PropertyGrid, ARowWithoutPickwhipStillHasBothSlotsBeforeItsLabel) {
  KitHarness h;
  Row with;
  Row without;
  h.step([&] { with.draw(h.ui(), true); });
  h.step([&] { without.draw(h.ui(), false); });
  ASSERT_TRUE(without.first_slot.has_value());
  EXPECT_FLOAT_EQ(without.first_slot->rect.max_x - without.first_slot->rect.min_x, 24.0f);
  // The label starts where it starts after a pickwhip slot.
  EXPECT_FLOAT_EQ(without.label.rect.min_x, with.label.rect.min_x);
  EXPECT_FLOAT_EQ(without.label.rect.min_x, 2 * 24.0f + 2 * 3.0f);
  EXPECT_FLOAT_EQ(with.whip->max_x - with.whip->min_x, 24.0f);
}

TEST(PropertyGrid, ControlsAreLabelledByTheirRowsLabel) {
  KitHarness h;
  Row row;
  h.step([&] { row.draw(h.ui(), true); });
  EXPECT_EQ(row.control.labelled_by[0], row.label.id);
  const auto info = toolkit::find_widget_info(h.ui(), row.control.id);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->labelled_by[0], row.label.id);
  // A control in a container whose label is of an earlier pass is not.
  WidgetResponse later;
  h.step([&] {
    toolkit::begin_row(toolkit::child_id(toolkit::current_scope_id(), 7), 24.0f, 3.0f);
    later = label_property_control(h.ui(), WidgetResponse{});
    toolkit::end_row();
  });
  EXPECT_EQ(later.labelled_by[0], 0u);
}

TEST(PropertyGrid, TheLatestLabelIsTakenOnce) {
  KitHarness h;
  Row row;
  std::optional<WidgetResponse> first, second;
  h.step([&] {
    row.draw(h.ui(), true);
    first = take_last_property_label_response(h.ui());
    second = take_last_property_label_response(h.ui());
  });
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->id, row.label.id);
  EXPECT_FALSE(second.has_value());
}

TEST(PropertyGrid, DraggingTheDividerStoresAClampedSharedWidth) {
  struct Case {
    float dx;
    float want;
  };
  for (const Case c : {Case{500.0f, 220.0f}, Case{-500.0f, 72.0f}}) {
    KitHarness h(500.0f, 200.0f);
    Row row;
    h.step([&] { row.draw(h.ui(), true); });
    const float x = row.label.rect.max_x;
    const float y = (row.label.rect.min_y + row.label.rect.max_y) * 0.5f;
    h.move(x, y);
    h.step([&] { row.draw(h.ui(), true); });
    h.button(x, y, true);
    h.step([&] { row.draw(h.ui(), true); });
    for (int i = 1; i <= 10; ++i) {
      h.move(x + c.dx * i / 10.0f, y);
      h.step([&] { row.draw(h.ui(), true); });
    }
    h.button(x + c.dx, y, false);
    h.step([&] { row.draw(h.ui(), true); });
    float width = 0.0f;
    h.step([&] { width = property_label_width(h.ui()); });
    EXPECT_FLOAT_EQ(width, c.want) << c.dx;
  }
}

TEST(PropertyValueControls, NumericFieldSizeFollowsTheScale) {
  struct Case {
    float scale;
    float w;
    float h;
  };
  for (const Case c : {Case{1.0f, 74.5f, 24.0f}, Case{2.0f, 137.0f, 48.0f}}) {
    KitHarness h(800.0f, 300.0f, c.scale);
    Row row;
    h.step([&] { row.draw(h.ui(), true); });
    EXPECT_FLOAT_EQ(row.control.rect.max_x - row.control.rect.min_x, c.w) << c.scale;
    EXPECT_FLOAT_EQ(row.control.rect.max_y - row.control.rect.min_y, c.h) << c.scale;
  }
}

TEST(PropertyValueControls, FocusWithoutAnEditIsNoChange) {
  KitHarness h;
  Row row;
  row.value = 1.23456;  // shown rounded as 1.23
  bool changed = false;
  const auto build = [&] {
    row.draw(h.ui(), true);
    changed |= row.control.changed;
  };
  h.step(build);
  const float x = (row.control.rect.min_x + row.control.rect.max_x) * 0.5f;
  const float y = (row.control.rect.min_y + row.control.rect.max_y) * 0.5f;
  h.click(x, y, build);
  h.step(build);
  EXPECT_TRUE(toolkit::drag_value_typing(row.control.id));
  // Leave by clicking elsewhere.
  h.click(400.0f, 300.0f, build);
  h.step(build);
  EXPECT_FALSE(toolkit::drag_value_typing(row.control.id));
  EXPECT_FALSE(changed);
  EXPECT_DOUBLE_EQ(row.value, 1.23456);
}

TEST(PropertyValueControls, TypingADigitAndEnterReportsTheChange) {
  KitHarness h;
  Row row;
  bool changed = false;
  const auto build = [&] {
    row.draw(h.ui(), true);
    changed |= row.control.changed;
  };
  h.step(build);
  const float x = (row.control.rect.min_x + row.control.rect.max_x) * 0.5f;
  const float y = (row.control.rect.min_y + row.control.rect.max_y) * 0.5f;
  h.click(x, y, build);
  h.step(build);
  h.text("7");
  h.step(build);
  h.tap(SDLK_RETURN, SDL_SCANCODE_RETURN, build);
  h.step(build);
  EXPECT_TRUE(changed);
  EXPECT_DOUBLE_EQ(row.value, 7.0);
  EXPECT_FALSE(toolkit::drag_value_typing(row.control.id));
}

TEST(PropertyValueControls, EditKeysCountAsAnEdit) {
  struct Case {
    int32_t key;
    bool edit;
  };
  const Case cases[] = {{SDLK_UP, true}, {SDLK_DOWN, true}, {SDLK_BACKSPACE, true}, {SDLK_DELETE, true},
                        {SDLK_LEFT, false}, {SDLK_RETURN, false}, {SDLK_SPACE, false}};
  for (const Case& c : cases) {
    KitHarness h;
    bool edit = false;
    h.key(c.key, 0);
    h.step([&] { edit = frame_has_edit_input(h.ui()); });
    EXPECT_EQ(edit, c.edit) << c.key;
  }
}

TEST(PropertyValueControls, AValueOutsideTheRangeIsShownUnchanged) {
  KitHarness h;
  double value = 250.0;
  WidgetResponse r;
  h.step([&] {
    toolkit::DragValue d;
    d.value = &value;
    d.min = 0.0;
    d.max = 100.0;
    r = add_drag_value(h.ui(), d);
  });
  EXPECT_DOUBLE_EQ(value, 250.0);
  EXPECT_FALSE(r.changed);
}

TEST(PropertyValueControls, DraggingChangesTheValueAndLeavesNoTyping) {
  KitHarness h;
  Row row;
  bool changed = false;
  const auto build = [&] {
    row.draw(h.ui(), true);
    changed |= row.control.changed;
  };
  h.step(build);
  const float x = (row.control.rect.min_x + row.control.rect.max_x) * 0.5f;
  const float y = (row.control.rect.min_y + row.control.rect.max_y) * 0.5f;
  h.move(x, y);
  h.step(build);
  h.button(x, y, true);
  h.step(build);
  for (int i = 1; i <= 5; ++i) {
    h.move(x + 10.0f * i, y);
    h.step(build);
  }
  h.button(x + 50.0f, y, false);
  h.step(build);
  h.step(build);
  EXPECT_TRUE(changed);
  EXPECT_GT(row.value, 1.0);
  EXPECT_FALSE(toolkit::drag_value_typing(row.control.id));
}

TEST(PropertyValueControls, GridSliderWidthAndHandle) {
  KitHarness h;
  const KitTheme k = kit_theme(h.ui());
  EXPECT_FLOAT_EQ(grid_slider_width(k, 500.0f), 150.0f);  // t = 317.5
  EXPECT_FLOAT_EQ(grid_slider_width(k, 300.0f), 150.0f);
}

TEST(PropertyValueControls, TextFieldMinimumWidthAndFocusRelease) {
  KitHarness h;
  std::string text = "name";
  WidgetResponse r;
  const auto build = [&] { r = add_text_edit_singleline(h.ui(), text, 40.0f); };
  h.step(build);
  EXPECT_FLOAT_EQ(r.rect.max_x - r.rect.min_x, 60.0f);
  const float cy = (r.rect.min_y + r.rect.max_y) * 0.5f;
  h.click(30.0f, cy, build);
  h.step(build);
  ASSERT_TRUE(r.has_focus);
  // A click on the field's border keeps the focus.
  h.click(r.rect.max_x - 0.5f, cy, build);
  h.step(build);
  EXPECT_TRUE(r.has_focus);
  h.click(300.0f, 300.0f, build);
  h.step(build);
  EXPECT_FALSE(r.has_focus);
}

}  // namespace
}  // namespace quorble::ui::components

namespace quorble::ui::components {
namespace {

TEST(PropertyGrid, ALabelTooWideShowsItsWholeTextAfterTheHoverDelay) {
  struct Case {
    std::string text;
    bool tooltip;
  };
  const Case cases[] = {
      {"Opacity", false},
      {"A property label far too long for the name column of the grid", true},
  };
  for (const Case& c : cases) {
    KitHarness h;
    Row row;
    const auto build = [&] { row.draw(h.ui(), true, c.text.c_str()); };
    h.step(build);
    h.move(row.label.rect.min_x + 20.0f, (row.label.rect.min_y + row.label.rect.max_y) * 0.5f);
    h.step(build);
    h.step(build);
    EXPECT_FALSE(toolkit::shown_hover_text(h.ui()).has_value()) << "before the delay: " << c.text;
    for (int i = 0; i < 40; ++i) h.step(build);
    const auto shown = toolkit::shown_hover_text(h.ui());
    EXPECT_EQ(shown.has_value(), c.tooltip) << c.text;
    if (c.tooltip && shown) {
      EXPECT_EQ(*shown, c.text);
    }
  }
}

}  // namespace
}  // namespace quorble::ui::components
