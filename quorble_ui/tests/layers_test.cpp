#include "ui/toolkit/layers.h"

#include <gtest/gtest.h>

namespace quorble::ui::toolkit {
namespace {

constexpr Rect kScreen{0, 0, 400, 300};
constexpr LayerId kPanel{LayerOrder::Background, 1};
constexpr LayerId kFloating{LayerOrder::Middle, 2};
constexpr LayerId kMenu{LayerOrder::Popup, 3};
constexpr LayerId kModal{LayerOrder::Popup, 4};
constexpr LayerId kComboInModal{LayerOrder::Popup, 5};
constexpr LayerId kTooltip{LayerOrder::Tooltip, 6};

TEST(Layers, TheTopmostLayerAtAPointFollowsOrderThenRegistration) {
  Layers layers;
  layers.begin_frame();
  layers.cover(kMenu, {100, 100, 200, 200});
  layers.cover(kFloating, {50, 50, 150, 150});
  layers.cover(kPanel, kScreen);
  layers.begin_frame();
  struct Case {
    float x, y;
    LayerId expected;
  };
  const Case cases[] = {{10, 10, kPanel}, {60, 60, kFloating}, {120, 120, kMenu}, {180, 180, kMenu}};
  for (const Case& c : cases) {
    const auto top = layers.topmost_at(c.x, c.y);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->id, c.expected.id) << c.x << ", " << c.y;
  }
  EXPECT_FALSE(layers.topmost_at(500, 10));
}

TEST(Layers, AModalsBackdropTakesThePointerFromEverythingBelowIt) {
  Layers layers;
  layers.begin_frame();
  layers.cover(kPanel, kScreen);
  layers.cover(kMenu, {0, 0, 50, 50});
  layers.open_modal(kModal, {100, 100, 300, 200});
  layers.cover(kComboInModal, {150, 150, 250, 260});
  layers.cover(kTooltip, {0, 280, 40, 300});
  layers.begin_frame();
  EXPECT_TRUE(layers.modal_open());
  struct Case {
    float x, y;
    LayerId expected;
  };
  const Case cases[] = {
      {10, 100, kModal},          // over the panel: the backdrop
      {10, 10, kModal},           // over a popup opened before the modal
      {120, 120, kModal},         // on the modal itself
      {200, 240, kComboInModal},  // a popup opened from the modal
      {10, 290, kTooltip},        // a higher order stays on top
  };
  for (const Case& c : cases) {
    const auto top = layers.topmost_at(c.x, c.y);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->id, c.expected.id) << c.x << ", " << c.y;
  }
  // The modal closes when a frame no longer opens it.
  layers.begin_frame();
  EXPECT_FALSE(layers.modal_open());
}

}  // namespace
}  // namespace quorble::ui::toolkit
