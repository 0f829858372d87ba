// The UI lab gallery, in the headless kit harness.
#include "ui/components/gallery.h"

#include <gtest/gtest.h>

#include "kit_harness.h"
#include "ui/components/section.h"

namespace quorble::ui::components {
namespace {

using testing::KitHarness;

struct Lab {
  KitHarness h{700.0f, 1400.0f};
  toolkit::WidgetId scope = 0;
  std::function<void()> build = [this] {
    scope = toolkit::current_scope_id();
    draw_ui_lab(h.ui());
  };

  std::optional<toolkit::WidgetRecord> find(toolkit::WidgetRole role, std::string_view label) {
    for (const auto& i : toolkit::widget_infos(h.ui()))
      if (i.role == role && i.label == label) return i;
    return std::nullopt;
  }
  int count(toolkit::WidgetRole role, std::string_view label) {
    int n = 0;
    for (const auto& i : toolkit::widget_infos(h.ui())) n += i.role == role && i.label == label;
    return n;
  }
};

TEST(Gallery, TypedTextStaysOnLaterFrames) {
  Lab lab;
  lab.h.step(lab.build);
  const auto field = lab.find(toolkit::WidgetRole::TextInput, kUiLabTextDefault);
  ASSERT_TRUE(field.has_value());
  const float x = (field->bounds.min_x + field->bounds.max_x) * 0.5f;
  const float y = (field->bounds.min_y + field->bounds.max_y) * 0.5f;
  lab.h.click(x, y, lab.build);
  lab.h.key(0x40000000 + 77, 77);  // End
  lab.h.step(lab.build);
  lab.h.text("!");
  lab.h.step(lab.build);
  lab.h.click(5.0f, 1390.0f, lab.build);
  lab.h.step(lab.build);
  EXPECT_EQ(lab.h.ui().get<std::string>(ui_lab_text_key(lab.scope)), std::string(kUiLabTextDefault) + "!");
}

TEST(Gallery, TheNumberSampleComesBackEachFrame) {
  Lab lab;
  lab.h.step(lab.build);
  const auto number = lab.find(toolkit::WidgetRole::DragValue, "128 px");
  ASSERT_TRUE(number.has_value());
  const float x = (number->bounds.min_x + number->bounds.max_x) * 0.5f;
  const float y = (number->bounds.min_y + number->bounds.max_y) * 0.5f;
  lab.h.move(x, y);
  lab.h.step(lab.build);
  lab.h.button(x, y, true);
  lab.h.step(lab.build);
  lab.h.move(x + 40.0f, y);
  lab.h.step(lab.build);
  lab.h.button(x + 40.0f, y, false);
  lab.h.step(lab.build);
  lab.h.step(lab.build);
  EXPECT_TRUE(lab.find(toolkit::WidgetRole::DragValue, "128 px").has_value());
}

TEST(Gallery, CollapsingOneSectionHidesOnlyItsRow) {
  Lab lab;
  lab.h.step(lab.build);
  // Two sample rows named Opacity with a drag value, one per section.
  EXPECT_EQ(lab.count(toolkit::WidgetRole::DragValue, "100"), 2);
  const auto title = lab.find(toolkit::WidgetRole::Button, "Single selection / 単一選択");
  ASSERT_TRUE(title.has_value());
  lab.h.click((title->bounds.min_x + title->bounds.max_x) * 0.5f, (title->bounds.min_y + title->bounds.max_y) * 0.5f,
              lab.build);
  lab.h.step(lab.build);
  lab.h.step(lab.build);
  EXPECT_FALSE(section_open_state(lab.h.ui(), toolkit::child_id(lab.scope, 0), true));
  EXPECT_TRUE(section_open_state(lab.h.ui(), toolkit::child_id(lab.scope, 1), true));
  EXPECT_EQ(lab.count(toolkit::WidgetRole::DragValue, "100"), 1);
}

TEST(Gallery, TheMixedSectionsSwitchIsUnchecked) {
  Lab lab;
  lab.h.step(lab.build);
  int enabled_switches = 0;
  int checked = 0;
  for (const auto& i : toolkit::widget_infos(lab.h.ui())) {
    if (i.role != toolkit::WidgetRole::CheckBox || i.label != "Enabled") continue;
    ++enabled_switches;
    checked += i.checked.value_or(false);
  }
  EXPECT_EQ(enabled_switches, 2);
  EXPECT_EQ(checked, 1);
}

}  // namespace
}  // namespace quorble::ui::components
