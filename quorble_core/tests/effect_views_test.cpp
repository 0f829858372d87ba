#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "core/components/effect/effect.h"
#include "core/property/vec3_property.h"

namespace quorble::core {
namespace {

Keyframe effect_views_keyframe_at(double time, float value) {
  Keyframe k;
  k.time = time;
  k.value = value;
  return k;
}

Effect effect_views_make(std::string_view id) { return *Effect::create_default(id); }

std::optional<float> f32_base(const Effect& e, std::string_view name) {
  std::optional<float> out;
  e.view_property_f32(name, [&](const Property<float>& p) { out = p.base(); });
  return out;
}

std::optional<std::uint32_t> u32_base(const Effect& e, std::string_view name) {
  std::optional<std::uint32_t> out;
  e.view_property_u32(name, [&](const Property<std::uint32_t>& p) { out = p.base(); });
  return out;
}

TEST(EffectViews, TransformScopeIsRewrittenOnlyExactlyAndOnlyOnTheTransform) {
  Effect t = effect_views_make("transform");
  t.set_base_f32("opacity", 0.25f);
  struct Case {
    std::string_view name;
    std::optional<float> seen;
  };
  const Case cases[] = {
      {"opacity", 0.25f},
      {"Transform.opacity", 0.25f},
      {"Transform(effect).opacity", 0.25f},
      {"Transform(effect).", std::nullopt},  // becomes "Transform.", which names nothing
      {"Transform(effect)opacity", std::nullopt},
      {"transform(effect).opacity", std::nullopt},
      {"Transform(effect)", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(f32_base(t, c.name), c.seen) << c.name;
  }
  Effect blur = effect_views_make("blur");
  blur.set_base_f32("radius", 3.0f);
  EXPECT_EQ(f32_base(blur, "Blur.radius"), 3.0f);
  EXPECT_EQ(f32_base(blur, "Transform(effect).radius"), std::nullopt);
}

TEST(EffectViews, U32ViewReadsScalarsAsWholeNumbers) {
  struct Case {
    std::string_view effect;
    std::string_view name;
    float set;  // through set_base_f32
    std::optional<std::uint32_t> seen;
  };
  const Case cases[] = {
      {"blur", "radius", 2.5f, 3u},
      {"blur", "radius", 2.49f, 2u},
      {"blur", "radius", -1.0f, 0u},
      {"blur", "radius", 5e9f, 4294967295u},
      {"blur", "inside_only", 1.0f, 1u},
      {"fill", "blend_mode", 5.0f, 5u},  // an enum: its position
      {"posterize", "levels", 12.0f, 12u},
      {"mosaic", "block_size", 4.0f, std::nullopt},  // a vector ends the search
      {"glow", "color", 0.0f, std::nullopt},
      {"blur", "no_such_field", 0.0f, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.effect) + "." + std::string(c.name));
    Effect e = effect_views_make(c.effect);
    e.set_base_f32(c.name, c.set);
    EXPECT_EQ(u32_base(e, c.name), c.seen);
  }
}

TEST(EffectViews, U32ViewConvertsKeyframesAndKeepsTheExpression) {
  Effect e = effect_views_make("blur");
  e.apply_keyframe("radius", effect_views_keyframe_at(1.0, 2.5f));
  e.apply_keyframe("radius", effect_views_keyframe_at(2.0, -4.0f));
  e.set_property_expression("radius", "time * 2");
  bool called = false;
  e.view_property_u32("radius", [&](const Property<std::uint32_t>& p) {
    called = true;
    ASSERT_EQ(p.keyframes().size(), 2u);
    EXPECT_EQ(p.keyframes()[0].time, 1.0);
    EXPECT_EQ(p.keyframes()[0].value, 3u);
    EXPECT_EQ(p.keyframes()[1].value, 0u);
    EXPECT_EQ(p.expression(), std::optional<std::string>("time * 2"));
  });
  EXPECT_TRUE(called);
}

TEST(EffectViews, BoolViewAnswersFlagsOnly) {
  Effect e = effect_views_make("blur");
  e.set_base_bool("inside_only", true);
  std::optional<bool> seen;
  e.view_property_bool("inside_only", [&](const Property<bool>& p) { seen = p.base(); });
  EXPECT_EQ(seen, true);
  seen.reset();
  e.view_property_bool("radius", [&](const Property<bool>& p) { seen = p.base(); });
  EXPECT_EQ(seen, std::nullopt);
}

TEST(EffectViews, UnifiedReadTriesEachValueTypeInTurn) {
  Effect t = effect_views_make("transform");
  const auto position = t.get_property_unified("Transform(effect).position");
  ASSERT_TRUE(position && std::holds_alternative<Vec3>(*position));
  const auto scale = t.get_property_unified("scale");
  ASSERT_TRUE(scale && std::holds_alternative<Vec3>(*scale));
  EXPECT_EQ(std::get<Vec3>(*scale).x, 1.0f);
  const auto position_x = t.get_property_unified("position.x");  // a channel: the f32 read
  ASSERT_TRUE(position_x && std::holds_alternative<float>(*position_x));

  const auto radius = effect_views_make("blur").get_property_unified("radius");
  ASSERT_TRUE(radius && std::holds_alternative<float>(*radius));
  const auto colour = effect_views_make("glow").get_property_unified("color");
  EXPECT_TRUE(colour && std::holds_alternative<ColorValue>(*colour));
  const auto vector = effect_views_make("mosaic").get_property_unified("block_size");
  EXPECT_TRUE(vector && std::holds_alternative<Vec2>(*vector));
  Effect text = effect_views_make("text_control");
  text.set_base_string("value", "hello");
  const auto value = text.get_property_unified("value");
  ASSERT_TRUE(value && std::holds_alternative<std::string>(*value));
  EXPECT_EQ(std::get<std::string>(*value), "hello");
  EXPECT_FALSE(effect_views_make("blur").get_property_unified("nothing").has_value());
}

TEST(EffectViews, ARewrittenNameSurvivesAnUnwindingClosure) {
  const Effect t = effect_views_make("transform");
  EXPECT_THROW(t.view_property_f32("Transform(effect).opacity",
                                   [](const Property<float>&) { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_EQ(f32_base(t, "Transform(effect).opacity"), 1.0f);
}

}  // namespace
}  // namespace quorble::core
