// What the renderer learns of each layer of a frame: order, slots, mattes
// (hidden ones included), blend and mask modes, motion blur settings.
#include <gtest/gtest.h>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transition.h"
#include "core/composition/composition.h"
#include "render/bridge.h"

namespace quorble::render {
namespace {

core::Effect mask_from(std::string source, core::MaskMode mode, bool inverted) {
  core::MaskEffect m;
  m.source.set_base(core::MaskSource{std::move(source)});
  m.mode.set_base(mode);
  m.inverted.set_base(inverted);
  return core::Effect(std::move(m));
}

core::Effect blend(core::BlendMode mode) {
  core::BlendEffect b;
  b.mode.set_base(mode);
  return core::Effect(std::move(b));
}

struct RenderBridgeFixture {
  core::Composition composition;
  core::EntityId a = layer("A", true);
  core::EntityId b = layer("B", false);

  core::EntityId layer(const std::string& name, bool visible, double start = 0.0) {
    const auto id = composition.create_entity(name);
    core::LayerMetadata meta = *composition.get_layer(id);
    meta.visible = visible;
    meta.start_time = start;
    meta.duration = 10.0;
    EXPECT_TRUE(composition.set_layer(id, meta));
    return id;
  }
};

TEST(RenderBridge, HiddenMatteSourceGetsASlotAfterTheActiveLayers) {
  RenderBridgeFixture f;
  f.composition.add_effect(f.a, mask_from("B", core::MaskMode::Alpha, false));
  f.composition.add_effect(f.b, blend(core::BlendMode::Normal));  // gives B a stack
  const auto frame = collect_layer_info(f.composition);
  ASSERT_EQ(frame.active, std::vector<core::EntityId>{f.a});
  ASSERT_EQ(frame.info.count(f.a), 1u);
  ASSERT_EQ(frame.info.count(f.b), 1u);
  EXPECT_EQ(frame.info.at(f.a).slot, 0u);
  EXPECT_TRUE(frame.info.at(f.a).in_active_list);
  EXPECT_EQ(frame.info.at(f.a).matte, f.b);
  EXPECT_EQ(frame.info.at(f.b).slot, 1u);
  EXPECT_FALSE(frame.info.at(f.b).in_active_list);
}

TEST(RenderBridge, MatteOutsideItsSpanIsNamedButNotDrawn) {
  RenderBridgeFixture f;
  const auto late = f.layer("Late", false, 20.0);
  f.composition.add_effect(f.a, mask_from("Late", core::MaskMode::Alpha, false));
  f.composition.add_effect(late, blend(core::BlendMode::Normal));
  const auto frame = collect_layer_info(f.composition);
  EXPECT_EQ(frame.info.count(late), 0u);
  EXPECT_EQ(frame.info.at(f.a).matte, late);
}

TEST(RenderBridge, LastBlendWinsAndInversionFlipsTheMaskMode) {
  RenderBridgeFixture f;
  f.composition.add_effect(f.a, blend(core::BlendMode::Multiply));
  f.composition.add_effect(f.a, blend(core::BlendMode::Screen));
  f.composition.add_effect(f.a, mask_from("Nobody", core::MaskMode::Luminance, true));
  const auto frame = collect_layer_info(f.composition);
  const auto& info = frame.info.at(f.a);
  EXPECT_EQ(info.blend_mode, 3u);
  EXPECT_EQ(info.mask_mode, 3u);  // InverseLuminance
  EXPECT_FALSE(info.matte.has_value());
  EXPECT_FALSE(info.is_adjustment);
}

TEST(RenderBridge, MotionBlurSettings) {
  using P = std::pair<std::uint32_t, float>;
  EXPECT_EQ(motion_blur_settings(8, 180, 4, 90), (P{8, 180}));
  EXPECT_EQ(motion_blur_settings(1, 0, 0, 0), (P{2, 0}));
  EXPECT_EQ(motion_blur_settings(16, 180, 100, 900), (P{64, 720}));
}

}  // namespace
}  // namespace quorble::render
