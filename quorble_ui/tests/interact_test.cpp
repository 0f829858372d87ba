#include "ui/toolkit/interact.h"

#include <gtest/gtest.h>

#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"

namespace quorble::ui::toolkit {
namespace {

constexpr Rect kBack{0, 0, 100, 100};
constexpr Rect kFront{50, 50, 150, 150};
constexpr WidgetId kRoot = 0x51;

// Runs frames over two overlapping areas, the front one registered last, and
// returns the responses of the last frame.
std::pair<Response, Response> run(Interaction& ui, const std::vector<PointerFrame>& frames) {
  const WidgetId back = make_id(kRoot, 1);
  const WidgetId front = make_id(kRoot, 2);
  std::pair<Response, Response> last;
  for (const PointerFrame& f : frames) {
    ui.begin_frame(f);
    last = {ui.interact(kBack, back), ui.interact(kFront, front)};
    ui.end_frame();
  }
  return last;
}

PointerFrame at(float x, float y, bool pressed = false, bool released = false) {
  return {std::make_pair(x, y), pressed, released};
}

TEST(Interact, LaterRegisteredAreasWinThePointer) {
  Interaction ui;
  auto [back, front] = run(ui, {at(75, 75), at(75, 75)});
  EXPECT_FALSE(back.hovered);
  EXPECT_TRUE(front.hovered);
  std::tie(back, front) = run(ui, {at(20, 20)});
  EXPECT_TRUE(back.hovered);
  EXPECT_FALSE(front.hovered);
}

TEST(Interact, ClicksAndDragsAreToldApartByTheClickTolerance) {
  struct Case {
    const char* name;
    float release_x;
    bool clicked;
    bool drag_stopped;
  };
  const Case cases[] = {
      {"release 6 points away: a click", 26.0f, true, false},
      {"release 7 points away: a drag", 27.0f, false, true},
  };
  for (const Case& c : cases) {
    Interaction ui;
    const auto [back, front] = run(ui, {at(20, 20), at(20, 20, true), at(c.release_x, 20, false, true)});
    EXPECT_EQ(back.clicked, c.clicked) << c.name;
    EXPECT_EQ(back.drag_stopped, c.drag_stopped) << c.name;
    EXPECT_FALSE(front.clicked) << c.name;
  }
}

TEST(Interact, ADragReportsItsStartAndMovementToThePressedWidgetOnly) {
  Interaction ui;
  run(ui, {at(20, 20), at(20, 20, true)});
  auto [back, front] = run(ui, {at(80, 70)});  // now over the front area too
  EXPECT_TRUE(back.dragged);
  EXPECT_TRUE(back.drag_started);
  EXPECT_FLOAT_EQ(back.drag_delta_x, 60.0f);
  EXPECT_FALSE(front.dragged);
  std::tie(back, front) = run(ui, {at(90, 70)});
  EXPECT_TRUE(back.dragged);
  EXPECT_FALSE(back.drag_started);
  EXPECT_FLOAT_EQ(back.drag_delta_x, 10.0f);
}

TEST(Interact, FocusFollowsRequestsAndPressesAndClicksCanBeSynthesised) {
  Interaction ui;
  const WidgetId back = make_id(kRoot, 1);
  const WidgetId front = make_id(kRoot, 2);
  ui.request_focus(front);
  auto [b, f] = run(ui, {at(200, 200)});
  EXPECT_TRUE(f.has_focus);
  EXPECT_FALSE(b.has_focus);
  std::tie(b, f) = run(ui, {at(20, 20), at(20, 20, true)});
  EXPECT_TRUE(b.has_focus);
  EXPECT_FALSE(f.has_focus);
  EXPECT_EQ(ui.focused(), back);

  ui.synthesize_click(front);
  std::tie(b, f) = run(ui, {at(200, 200)});
  EXPECT_TRUE(f.clicked);
  std::tie(b, f) = run(ui, {at(200, 200)});
  EXPECT_FALSE(f.clicked);
}

TEST(Interact, IdsFromSaltsDifferAcrossParentsAndSalts) {
  EXPECT_NE(make_id(1, 2), make_id(2, 1));
  EXPECT_NE(make_id(1, 2), make_id(1, 3));
  EXPECT_EQ(make_id(7, 9), make_id(7, 9));
}

TEST(ValueAnimator, MovesOverTheMotionDurationOrJumpsWithReducedMotion) {
  Context context;
  const WidgetId id = make_id(kRoot, 42);
  EXPECT_FLOAT_EQ(animate_value(context, id, 0.0f, 0.12f, 10.0), 0.0f);
  EXPECT_FLOAT_EQ(animate_value(context, id, 1.0f, 0.12f, 10.0), 0.0f);
  EXPECT_NEAR(animate_value(context, id, 1.0f, 0.12f, 10.06), 0.5f, 1e-4);
  EXPECT_FLOAT_EQ(animate_value(context, id, 1.0f, 0.12f, 10.2), 1.0f);

  theme::set_reduced_motion(context, true);
  EXPECT_FLOAT_EQ(animate_value(context, id, 0.0f, 0.12f, 11.0), 0.0f);
}

}  // namespace
}  // namespace quorble::ui::toolkit
