#include "core/property/eval_at.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/evaluation_context.h"
#include "core/systems/property/evaluate_at.h"
#include "core/types/color.h"

namespace quorble::core {
namespace {

constexpr EntityId kEvalAtLayer(3, 1);

// An evaluation system that records what it was asked and answers fixed
// values, so a test sees which road evaluate_only took.
class RecordingSystem final : public PropertyEvaluationSystem {
 public:
  mutable std::vector<PropertyTarget> asked;
  mutable std::vector<double> times;
  float f32_answer = 42.0f;
  std::uint32_t u32_answer = 4294967295u;

  float evaluate_f32(const EvaluationContext&, const PropertyTarget& t, double time) const override {
    record(t, time);
    return f32_answer;
  }
  std::uint32_t evaluate_u32(const EvaluationContext&, const PropertyTarget& t,
                             double time) const override {
    record(t, time);
    return u32_answer;
  }
  std::string evaluate_text(const EvaluationContext&, const PropertyTarget& t,
                            double time) const override {
    record(t, time);
    return "from system";
  }
  Vec2 evaluate_vec2(const EvaluationContext&, const PropertyTarget& t, double time) const override {
    record(t, time);
    return {7.0f, 8.0f};
  }
  Color evaluate_color(const EvaluationContext&, const PropertyTarget& t, double time) const override {
    record(t, time);
    return {0.5f, 0.5f, 0.5f, 1.0f};
  }
  ColorValue evaluate_color_value(const EvaluationContext&, const PropertyTarget& t,
                                  double time) const override {
    record(t, time);
    return ColorValue::make_solid({0.25f, 0.5f, 0.75f, 1.0f});
  }

 private:
  void record(const PropertyTarget& t, double time) const {
    asked.push_back(t);
    times.push_back(time);
  }
};

class FakeContext final : public EvaluationContext {
 public:
  double fps = 30.0;
  bool layer_expressions = false;
  RecordingSystem system;

  double frame_rate() const override { return fps; }
  bool layer_has_expressions(EntityId) const override { return layer_expressions; }
  bool first_content_is_particle(EntityId) const override { return false; }
  const PropertyEvaluationSystem& property_evaluation() const override { return system; }
};

// 0 at 0 s rising linearly to 100 at 1 s: the value shows the time used.
Property<float> ramp() {
  Property<float> p(-1.0f);
  p.add_keyframe(0.0f, 0.0);
  p.add_keyframe(100.0f, 1.0);
  return p;
}

TEST(EvaluateOnlyTest, WithoutExpressionsEvaluatesKeyframesAtFrameSnappedTime) {
  const struct {
    double fps;
    double time;
    float expected;
  } cases[] = {
      {30.0, 0.51, 50.0f},  // frame 15.3 -> 15 -> 0.5 s
      {30.0, 0.25, 100.0f * (8.0f / 30.0f)},  // frame 7.5 rounds away from zero
      {0.0, 0.51, 100.0f},
      {std::numeric_limits<double>::quiet_NaN(), 0.49, 0.0f},
      {0.5, 0.6, 100.0f},
      {24.0, std::numeric_limits<double>::quiet_NaN(), -1.0f},
      {-30.0, 0.51, 100.0f},
      {std::numeric_limits<double>::infinity(), 0.25, 25.0f},
      {1e308, 0.25, 25.0f},
  };
  for (const auto& c : cases) {
    FakeContext ctx;
    ctx.fps = c.fps;
    EXPECT_FLOAT_EQ(evaluate_only(ramp(), ctx, kEvalAtLayer, "opacity", c.time), c.expected)
        << c.fps << " fps at " << c.time;
    EXPECT_TRUE(ctx.system.asked.empty());
  }
}

TEST(EvaluateOnlyTest, AnyExpressionOnTheLayerGoesThroughTheSystemUnsnapped) {
  FakeContext ctx;
  ctx.layer_expressions = true;
  EXPECT_EQ(evaluate_only(ramp(), ctx, kEvalAtLayer, " Transform.scale_y ", 0.51), 42.0f);
  ASSERT_EQ(ctx.system.asked.size(), 1u);
  EXPECT_EQ(ctx.system.times[0], 0.51);
  const PropertyAddress& address = ctx.system.asked[0].address;
  EXPECT_EQ(ctx.system.asked[0].entity, kEvalAtLayer);
  EXPECT_EQ(address.field, "scale");
  EXPECT_TRUE(address.component.is_layer_transform());
  EXPECT_EQ(address.channel, AddressChannel::Y);
  EXPECT_EQ(address.composition_id, std::nullopt);
}

TEST(EvaluateOnlyTest, OwnExpressionGoesThroughTheSystemForEveryType) {
  FakeContext ctx;
  Property<bool> flag(false);
  flag.set_expression("1");
  EXPECT_TRUE(evaluate_only(flag, ctx, kEvalAtLayer, "visible", 0.0));
  ctx.system.f32_answer = 0.49f;
  EXPECT_FALSE(evaluate_only(flag, ctx, kEvalAtLayer, "visible", 0.0));

  Property<std::uint32_t> count(3);
  count.set_expression("x");
  EXPECT_EQ(evaluate_only(count, ctx, kEvalAtLayer, "count", 0.0), 4294967295u);

  Property<std::string> text(std::string("keyed"));
  text.set_expression("x");
  EXPECT_EQ(evaluate_only(text, ctx, kEvalAtLayer, "text", 0.0), "from system");

  Property<ColorValue> fill(ColorValue{});
  fill.set_expression("x");
  EXPECT_EQ(evaluate_only(fill, ctx, kEvalAtLayer, "fill_color", 0.0),
            ColorValue::make_solid({0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(ctx.system.asked.back().address.field, "fill_color");
  EXPECT_TRUE(ctx.system.asked.back().address.component.is_content());
}

TEST(EvaluateOnlyTest, EnumIndexOutOfRangeFallsBackToSnappedKeyframeValue) {
  FakeContext ctx;
  ctx.layer_expressions = true;
  Property<TextVerticalAlign> align(TextVerticalAlign::FontCenter);
  align.set_keyframes({{0.0, TextVerticalAlign::Baseline, kDefaultEaseIn, kDefaultEaseOut,
                        InterpolationType::Hold},
                       {1.0, TextVerticalAlign::GlyphCenter}});

  ctx.system.u32_answer = 7;
  EXPECT_EQ(evaluate_only(align, ctx, kEvalAtLayer, "vertical_align", 0.99), TextVerticalAlign::GlyphCenter)
      << "0.99 s snaps to frame 30 = 1 s";
  EXPECT_EQ(evaluate_only(align, ctx, kEvalAtLayer, "vertical_align", 0.5), TextVerticalAlign::Baseline);
  ctx.system.u32_answer = 2;
  EXPECT_EQ(evaluate_only(align, ctx, kEvalAtLayer, "vertical_align", 0.5),
            TextVerticalAlign::GlyphCenter);

  Property<TextGradientScope> scope(TextGradientScope::WholeText);
  ctx.system.u32_answer = 1;
  EXPECT_EQ(evaluate_only(scope, ctx, kEvalAtLayer, "gradient_scope", 0.0),
            TextGradientScope::EachCharacter);
  ctx.system.u32_answer = 2;
  EXPECT_EQ(evaluate_only(scope, ctx, kEvalAtLayer, "gradient_scope", 0.0), TextGradientScope::WholeText);
}

}  // namespace
}  // namespace quorble::core
