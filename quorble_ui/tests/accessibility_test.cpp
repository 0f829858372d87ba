#include "ui/toolkit/accessibility.h"

#include <gtest/gtest.h>

namespace quorble::ui::toolkit {
namespace {

TEST(AccessibilityTree, EachFrameHoldsOnlyItsOwnWidgets) {
  AccessibilityTree tree;
  const WidgetId window = make_id(0, 1);
  const WidgetId play = make_id(window, 2);
  tree.begin_frame();
  tree.add({window, 0, AccessRole::Window, "Timeline", {0, 0, 400, 200}});
  tree.add({play, window, AccessRole::Button, "Play", {10, 10, 40, 30}, true});
  ASSERT_NE(tree.find(play), nullptr);
  EXPECT_EQ(tree.find(play)->label, "Play");
  ASSERT_EQ(tree.children(window).size(), 1u);
  EXPECT_EQ(tree.children(window)[0]->id, play);

  tree.begin_frame();
  tree.add({window, 0, AccessRole::Window, "Timeline", {0, 0, 400, 200}});
  EXPECT_EQ(tree.find(play), nullptr);
}

TEST(AccessibilityActions, ClickAndFocusRequestsReachTheirWidgets) {
  const WidgetId button = make_id(0, 7);
  const WidgetId field = make_id(0, 8);
  EventLog log;
  log.push({.kind = InputKind::AccessibilityAction, .text = "Click", .target = button});
  log.push({.kind = InputKind::AccessibilityAction, .text = "Focus", .target = field});
  log.push({.kind = InputKind::AccessibilityAction, .text = "ScrollDown", .target = field});
  Interaction ui;
  route_accessibility_actions(log, ui);
  EXPECT_TRUE(log.events()[0].consumed);
  EXPECT_TRUE(log.events()[1].consumed);
  EXPECT_FALSE(log.events()[2].consumed);

  ui.begin_frame({});
  const Response b = ui.interact({0, 0, 10, 10}, button);
  const Response f = ui.interact({20, 0, 30, 10}, field);
  ui.end_frame();
  EXPECT_TRUE(b.clicked);
  EXPECT_FALSE(f.clicked);
  EXPECT_TRUE(f.has_focus);
}

}  // namespace
}  // namespace quorble::ui::toolkit
