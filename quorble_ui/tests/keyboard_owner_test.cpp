// Who keeps a navigation key: a focused control, unless its panel marked
// it as a keyboard target this frame.

#include <gtest/gtest.h>

#include "kit_harness.h"
#include "ui/system/hotkeys.h"

namespace quorble::ui::system::hotkeys {
namespace {

KeyEvent named(const char* name) { return KeyEvent{LogicalKind::Named, name, {}}; }

TEST(KeyboardOwner, FocusedControlsKeepNavigationKeysUnlessTheirPanelTakesThem) {
  testing::KitHarness h;
  constexpr std::uint64_t kRow = 0x51'0042;
  // Nothing focused: the bindings get every key.
  h.step([] {});
  EXPECT_FALSE(focused_control_owns_navigation_key(h.ui(), named("ArrowDown")));

  h.step([&] { toolkit::request_focus(h.ui(), kRow); });
  for (const char* key : {"Enter", "Tab", "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp", "End", "Home", "PageDown",
                          "PageUp"}) {
    EXPECT_TRUE(focused_control_owns_navigation_key(h.ui(), named(key))) << key;
  }
  EXPECT_FALSE(focused_control_owns_navigation_key(h.ui(), named("Space")));
  EXPECT_FALSE(focused_control_owns_navigation_key(h.ui(), KeyEvent{LogicalKind::Character, "j", "KeyJ"}));

  // A row its panel handles: marked in the frame it is drawn.
  h.step([&] {
    toolkit::request_focus(h.ui(), kRow);
    panel_keyboard_target(h.ui(), kRow);
  });
  EXPECT_FALSE(focused_control_owns_navigation_key(h.ui(), named("ArrowDown")));
  // The mark lasts one frame: a frame without it gives the key back.
  h.step([&] { toolkit::request_focus(h.ui(), kRow); });
  EXPECT_TRUE(focused_control_owns_navigation_key(h.ui(), named("ArrowDown")));
}

}  // namespace
}  // namespace quorble::ui::system::hotkeys
