#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/base/hash.h"
#include "core/component/field_ops_impl.h"
#include "core/components/motion_blur.h"
#include "core/evaluation_context.h"

namespace quorble::core {

// A kind with one field of each value family, declared the way real kinds
// are; the field order puts a Vec2 before a colour so the f32 view's walk on
// to later fields shows.
struct ProbeEffect {
  static constexpr std::string_view kTypeName = "ProbeEffect";
  Property<bool> is_enabled{true};
  Property<float> amount{0.0f};
  Property<std::uint32_t> count{3u};
  Property<StrokeLineJoin> join{StrokeLineJoin::Miter};
  Property<Vec2> offset{Vec2{1.0f, 2.0f}};
  Property<Color> tint{Color{0.1f, 0.2f, 0.3f, 0.4f}};
  Property<ColorValue> fill{ColorValue::make_solid(Color{0.5f, 0.6f, 0.7f, 0.8f})};
  Property<std::string> label{std::string("hello")};

  static constexpr auto fields() {
    using K = ProbeEffect;
    return std::make_tuple(field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
                           field("amount", &K::amount, {.default_value = 0.5f}),
                           field("count", &K::count, {.default_value = 3.0f}),
                           field("join", &K::join), field("offset", &K::offset),
                           field("tint", &K::tint), field("fill", &K::fill),
                           field("label", &K::label));
  }
};
QUORBLE_DECLARE_COMPONENT_OPS(ProbeEffect);
QUORBLE_DEFINE_COMPONENT_OPS(ProbeEffect)

struct SwitchAndAmount {
  static constexpr std::string_view kTypeName = "SwitchAndAmountEffect";
  Property<bool> is_enabled{true};
  Property<float> amount{1.0f};
  static constexpr auto fields() {
    using K = SwitchAndAmount;
    return std::make_tuple(field("is_enabled", &K::is_enabled), field("amount", &K::amount));
  }
};
QUORBLE_DECLARE_COMPONENT_OPS(SwitchAndAmount);
QUORBLE_DEFINE_COMPONENT_OPS(SwitchAndAmount)

namespace {

const ComponentOps<ProbeEffect>& probe = component_ops<ProbeEffect>();
const ComponentOps<MotionBlurComponent>& blur = component_ops<MotionBlurComponent>();
constexpr float kComponentFieldOpsNaN = std::numeric_limits<float>::quiet_NaN();

TEST(PropertyContainer, ReadsEveryFieldAsANumber) {
  ProbeEffect e;
  e.fill.set_base([] {
    ColorValue v = ColorValue::make_solid(Color{0.5f, 0.6f, 0.7f, 0.8f});
    v.style = ColorStyle::Radial;
    v.gradient_start = Color{0.0f, 0.25f, 0.0f, 1.0f};
    return v;
  }());
  struct Case {
    std::string_view name;
    std::optional<float> value;
  };
  for (const Case& c : {Case{"is_enabled", 1.0f}, Case{"ProbeEffect.count", 3.0f},
                        Case{"Probe.join", 0.0f}, Case{"amount.x", 0.0f},
                        Case{"offset", std::nullopt}, Case{"offset.y", 2.0f},
                        Case{"offset.g", 1.0f}, Case{"tint", std::nullopt}, Case{"tint.a", 0.4f},
                        Case{"tint.z", 0.1f}, Case{"fill.g", 0.25f},
                        Case{"fill", std::nullopt}, Case{"label", std::nullopt},
                        Case{"label.x", 0.0f}, Case{"blur", std::nullopt}}) {
    EXPECT_EQ(probe.get_property(e, c.name), c.value) << c.name;
  }
}

TEST(PropertyContainer, FlagReadsAsOneOrZeroAndNumbersReadAsFlagsFromHalf) {
  ProbeEffect e;
  e.is_enabled.set_base(false);
  EXPECT_EQ(probe.get_property(e, "is_enabled"), 0.0f);
  e.amount.set_base(0.49f);
  EXPECT_EQ(probe.get_property_bool(e, "amount"), false);
  e.amount.set_base(0.5f);
  EXPECT_EQ(probe.get_property_bool(e, "amount"), true);
  EXPECT_EQ(probe.get_property_bool(e, "join"), false);
  EXPECT_EQ(probe.get_property_bool(e, "offset"), std::nullopt);
}

TEST(PropertyContainer, NumbersIntoFlagsIntegersAndEnums) {
  struct Case {
    std::string_view name;
    float in;
    std::optional<float> out;  // read back through get_property
  };
  const std::uint32_t max = std::numeric_limits<std::uint32_t>::max();
  for (const Case& c :
       {Case{"is_enabled", 0.49f, 0.0f}, Case{"is_enabled", 0.5f, 1.0f},
        Case{"is_enabled.x", 0.0f, 1.0f}, Case{"count", 7.9f, 7.0f}, Case{"count", -3.0f, 0.0f},
        Case{"count", kComponentFieldOpsNaN, 0.0f}, Case{"count", 1e20f, static_cast<float>(max)},
        Case{"count_y", 9.0f, 3.0f}, Case{"join", 0.6f, 1.0f}, Case{"join", 2.6f, 0.0f},
        Case{"join", -4.0f, 0.0f}, Case{"join", kComponentFieldOpsNaN, 0.0f}, Case{"amount", kComponentFieldOpsNaN, 0.0f},
        Case{"amount.x", 2.0f, 2.0f}}) {
    ProbeEffect e;
    probe.set_base_f32(e, c.name, c.in);
    EXPECT_EQ(probe.get_property(e, c.name), c.out) << c.name << " <- " << c.in;
  }
  ProbeEffect e;
  probe.set_base_f32(e, "count", 1e20f);
  EXPECT_EQ(e.count.base(), max);  // stored exactly, not through f32
  probe.set_base_u32(e, "count", 16777217u);
  EXPECT_EQ(e.count.base(), 16777217u);
}

TEST(PropertyContainer, CompoundChannelsAndTexts) {
  ProbeEffect e;
  probe.set_base_f32(e, "offset", 5.0f);
  EXPECT_EQ(e.offset.base(), (Vec2{5.0f, 5.0f}));
  probe.set_base_f32(e, "offset_y", 6.0f);
  EXPECT_EQ(e.offset.base(), (Vec2{5.0f, 6.0f}));
  probe.set_base_f32(e, "offset.z", 9.0f);
  EXPECT_EQ(e.offset.base(), (Vec2{5.0f, 6.0f}));
  probe.set_base_f32(e, "tint", 9.0f);
  probe.set_base_f32(e, "tint.x", 9.0f);
  probe.set_base_f32(e, "tint.b", 0.9f);
  EXPECT_EQ(e.tint.base(), (Color{0.1f, 0.2f, 0.9f, 0.4f}));
  probe.set_base_f32(e, "fill.r", 0.0f);
  EXPECT_EQ(e.fill.base().solid.r, 0.0f);

  probe.set_base_string(e, "label", "bye");
  probe.set_base_string(e, "amount", "ignored");
  EXPECT_EQ(probe.get_property_string(e, "Probe.label"), std::optional<std::string>("bye"));
  EXPECT_EQ(probe.get_property_string(e, "amount"), std::nullopt);

  probe.set_base_u32(e, "join", 2);
  EXPECT_EQ(e.join.base(), StrokeLineJoin::Bevel);
  probe.set_base_u32(e, "join", 3);
  EXPECT_EQ(e.join.base(), StrokeLineJoin::Bevel);
  probe.set_base_bool(e, "amount", true);
  EXPECT_EQ(e.amount.base(), 1.0f);
}

TEST(PropertyContainer, ExpressionsGoToTheFirstMatchingFieldOfAnyType) {
  ProbeEffect e;
  EXPECT_TRUE(probe.set_property_expression(e, "ProbeEffect.fill.g", "time"));
  EXPECT_EQ(e.fill.expression(), std::optional<std::string>("time"));
  EXPECT_TRUE(probe.set_property_expression(e, "fill", std::nullopt));
  EXPECT_FALSE(e.fill.expression().has_value());
  EXPECT_FALSE(probe.set_property_expression(e, "blur", "time"));
}

TEST(PropertyContainer, FloatViewAndAccessGoOnPastFieldsThatCannotServe) {
  ProbeEffect e;
  float seen = -1.0f;
  // A bare colour name has no float view; a Vec2 accessor declines a bare
  // name, and the walk continues (here to nothing).
  EXPECT_FALSE(probe.view_property_f32(e, "tint", [&](const Property<float>& p) { seen = p.base(); }));
  EXPECT_TRUE(probe.view_property_f32(e, "tint.g", [&](const Property<float>& p) { seen = p.base(); }));
  EXPECT_EQ(seen, 0.2f);
  EXPECT_FALSE(probe.access_property_f32(e, "offset", [](Property<float>&) {}));
  EXPECT_TRUE(probe.access_property_f32(e, "tint", [](Property<float>& p) { p.set_base(1.0f); }));
  EXPECT_EQ(e.tint.base().r, 1.0f);

  bool u32_seen = false;
  EXPECT_TRUE(probe.view_property_u32(e, "count", [&](const Property<std::uint32_t>& p) {
    u32_seen = p.base() == 3u;
  }));
  EXPECT_TRUE(u32_seen);
  // An f32 is served rounded half away from zero; a colour is not.
  e.amount.set_base(2.5f);
  std::uint32_t rounded = 0;
  EXPECT_TRUE(probe.view_property_u32(e, "amount", [&](const Property<std::uint32_t>& p) {
    rounded = p.base();
  }));
  EXPECT_EQ(rounded, 3u);
  EXPECT_FALSE(probe.view_property_u32(e, "tint", [](const Property<std::uint32_t>&) {}));
}

// ---- keyframes and metadata -------------------------------------------------------------

TEST(ComponentKeyframes, SwitchIsReachedOnlyByItsExactName) {
  MotionBlurComponent mb;
  mb.is_enabled.add_keyframe(false, 1.0);
  EXPECT_EQ(blur.get_keyframes(mb, "MotionBlurComponent.is_enabled"), std::nullopt);
  EXPECT_FALSE(blur.has_keyframes(mb, "MotionBlurComponent.is_enabled"));
  EXPECT_TRUE(blur.has_keyframes(mb, "is_enabled"));
  EXPECT_EQ(blur.get_property(mb, "MotionBlurComponent.is_enabled"), 1.0f);
  EXPECT_EQ(blur.get_keyframes(mb, "samples"), std::nullopt);
}

TEST(ComponentKeyframes, AppliedRecordsConvertByValueType) {
  MotionBlurComponent mb;
  Keyframe k;
  k.time = 1.0;
  k.value = 7.9f;
  k.interpolation = InterpolationType::Hold;
  blur.apply_keyframe(mb, "samples", k);
  k.value = 0.5f;
  blur.apply_keyframe(mb, "is_enabled", k);
  k.value = 90.0f;
  blur.apply_keyframe(mb, "MotionBlurComponent.shutter_angle", k);
  ASSERT_EQ(mb.samples.keyframes().size(), 1u);
  EXPECT_EQ(mb.samples.keyframes()[0].value, 7u);
  EXPECT_EQ(mb.is_enabled.keyframes()[0].value, true);
  EXPECT_EQ(mb.shutter_angle.keyframes()[0].value, 90.0f);
  const auto listed = blur.get_keyframes(mb, "samples");
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ((*listed)[0].value, 7.0f);
  EXPECT_EQ((*listed)[0].interpolation, InterpolationType::Hold);
}

TEST(ComponentKeyframes, RemoveAndShiftByName) {
  MotionBlurComponent mb;
  mb.shutter_angle.add_keyframe(90.0f, 2.0005);
  blur.remove_keyframe(mb, "shutter_angle", 2.0);
  EXPECT_FALSE(mb.shutter_angle.has_keyframes());
  EXPECT_EQ(mb.shutter_angle.base(), 90.0f);

  mb.shutter_angle.set_keyframes({{2.0, 10.0f, {1, 1}, {0, 0}, InterpolationType::Linear},
                                  {2.0008, 20.0f, {1, 1}, {0, 0}, InterpolationType::Linear},
                                  {2.002, 30.0f, {1, 1}, {0, 0}, InterpolationType::Linear}});
  blur.remove_keyframe(mb, "MotionBlurComponent.shutter_angle", 2.0);
  ASSERT_EQ(mb.shutter_angle.keyframes().size(), 1u);
  EXPECT_EQ(mb.shutter_angle.keyframes()[0].time, 2.002);
  EXPECT_EQ(mb.shutter_angle.base(), 90.0f);

  mb.samples.add_keyframe(4u, 0.5);
  mb.samples.add_keyframe(8u, 1.0);
  blur.shift_keyframes(mb, "samples", -2.0);
  EXPECT_EQ(mb.samples.keyframes()[0].time, -1.5);
  EXPECT_EQ(mb.samples.keyframes()[1].time, -1.0);
}

TEST(ComponentMetadata, ValueTypeAndOptionsOnlyForTheExactName) {
  MotionBlurComponent mb;
  struct Case {
    std::string_view query;
    std::optional<std::string_view> name;
    PropertyValueType type;
    float default_value;
  };
  for (const Case& c :
       {Case{"is_enabled", "is_enabled", PropertyValueType::Bool, 1.0f},
        Case{"samples", "samples", PropertyValueType::Enum, 8.0f},
        Case{"MotionBlurComponent.samples", "samples", PropertyValueType::Float, 8.0f},
        Case{"samples.x", "samples", PropertyValueType::Float, 8.0f},
        Case{"shutter_angle", "shutter_angle", PropertyValueType::Float, 180.0f},
        Case{"MotionBlurComponent.is_enabled", std::nullopt, PropertyValueType::Float, 0.0f},
        Case{"display_name", std::nullopt, PropertyValueType::Float, 0.0f}}) {
    const auto meta = blur.get_property_metadata(mb, c.query);
    ASSERT_EQ(meta.has_value(), c.name.has_value()) << c.query;
    if (!meta) continue;
    EXPECT_EQ(meta->name, *c.name);
    EXPECT_EQ(meta->value_type, c.type) << c.query;
    EXPECT_EQ(meta->default_value, c.default_value);
    EXPECT_TRUE(meta->names.empty());
  }
  ProbeEffect e;
  const auto join = probe.get_property_metadata(e, "join");
  ASSERT_TRUE(join && join->enum_options);
  EXPECT_EQ(std::vector<std::string_view>(join->enum_options->begin(), join->enum_options->end()),
            (std::vector<std::string_view>{"Miter", "Round", "Bevel"}));
  EXPECT_FALSE(probe.get_property_metadata(e, "Probe.join")->enum_options.has_value());
}

// ---- evaluation -------------------------------------------------------------------------

class FixedRateContext : public EvaluationContext {
 public:
  double frame_rate() const override { return 10.0; }
  bool layer_has_expressions(EntityId) const override { return false; }
  bool first_content_is_particle(EntityId) const override { return false; }
  const PropertyEvaluationSystem& property_evaluation() const override { std::abort(); }
};


TEST(ComponentEvaluation, HashFeedsOnlyTheValuesInFieldOrder) {
  const FixedRateContext ctx;
  SwitchAndAmount e;
  Hasher h;
  component_ops<SwitchAndAmount>().hash_evaluated_fields_with_prefix(e, ctx, EntityId{}, h,
                                                                    std::nullopt, 0.0);
  const unsigned char bytes[] = {0x01, 0x00, 0x00, 0x80, 0x3F};
  Hasher expected;
  expected.write_bytes(bytes, sizeof bytes);
  EXPECT_EQ(h.finish(), expected.finish());
}

TEST(ComponentEvaluation, BakingFreezesValuesAtTheFrameTime) {
  const FixedRateContext ctx;
  ProbeEffect e;
  e.amount.add_keyframe(0.0f, 0.0);
  e.amount.add_keyframe(10.0f, 1.0);
  e.join.add_keyframe(StrokeLineJoin::Round, 0.0);
  e.join.add_keyframe_full({1.0, StrokeLineJoin::Bevel, {1, 1}, {0, 0}, InterpolationType::Hold});
  probe.evaluate_fields_with_prefix(e, ctx, EntityId{}, std::nullopt, 0.42);  // frame 0.4
  EXPECT_FALSE(e.amount.has_keyframes());
  EXPECT_FALSE(e.join.has_keyframes());
  EXPECT_FLOAT_EQ(e.amount.base(), 4.0f);
  EXPECT_EQ(e.join.base(), StrokeLineJoin::Round);
}

}  // namespace
}  // namespace quorble::core
