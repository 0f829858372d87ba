// The direct mask, the mask (track matte) and the blend effect: their stored
// form, by-name access, keyframes, evaluation and hashing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"
#include "core/base/json_write.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/effect_body.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/mask.h"
#include "core/components/matte.h"
#include "core/evaluation_context.h"

namespace quorble::core {
namespace {

class FrameContext final : public EvaluationContext {
 public:
  double frame_rate() const override { return 10.0; }
  bool layer_has_expressions(EntityId) const override { return false; }
  bool first_content_is_particle(EntityId) const override { return false; }
  const PropertyEvaluationSystem& property_evaluation() const override { std::abort(); }
};

template <class K>
std::string body_text(const K& k) {
  JsonWriter w;
  EXPECT_TRUE(stream_effect_body(w, k));
  return w.text();
}

template <class K>
JsonResult<K> read_body(std::string_view text) {
  auto tree = parse_json(text);
  EXPECT_TRUE(tree) << text;
  return read_effect_body<K>(*tree);
}

template <class K>
std::string error_of(std::string_view text) {
  auto r = read_body<K>(text);
  EXPECT_FALSE(r) << text;
  return r ? std::string() : r.error().message;
}

template <class K>
const ComponentOps<K>& ops() {
  return component_ops<K>();
}

Keyframe mask_effects_record(double time, float value) {
  Keyframe k;
  k.time = time;
  k.value = value;
  return k;
}

PathStack one_rect(bool enabled = true, std::string name = "Path 1") {
  PathItem item;
  item.name = std::move(name);
  item.enabled = enabled;
  item.path = Path::rectangle(10.0f, 10.0f);
  return PathStack{{item}};
}

template <class K>
std::uint64_t evaluated_hash(const K& k, double time = 0.0) {
  const FrameContext ctx;
  Hasher h;
  ops<K>().hash_evaluated_fields_with_prefix(k, ctx, EntityId{}, h, std::nullopt, time);
  return h.finish();
}

// ---- direct mask -------------------------------------------------------------------------

TEST(DirectMaskEffectJson, DefaultWritesFiveBareValuesAndEmptyObjectReadsBack) {
  const DirectMaskEffect d;
  EXPECT_EQ(body_text(d),
            R"({"is_enabled":true,"paths":{"items":[]},"inverted":false,"strength":1.0,"soft_edge":0.0})");
  auto empty = read_body<DirectMaskEffect>("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, d);
  auto effect = Effect::create_default("DirectMask");
  ASSERT_TRUE(effect);
  EXPECT_EQ(*effect->get_if<DirectMaskEffect>(), d);
}

TEST(DirectMaskEffectJson, ObjectArrayAndErrors) {
  auto half = read_body<DirectMaskEffect>(R"({"strength":0.5,"opacity":3})");
  ASSERT_TRUE(half);
  EXPECT_EQ(half->strength.base(), 0.5f);
  EXPECT_TRUE(half->is_enabled.base());
  auto off = read_body<DirectMaskEffect>("[false]");
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->is_enabled.base());
  EXPECT_EQ(off->strength.base(), 1.0f);
  EXPECT_NE(error_of<DirectMaskEffect>(R"({"display_name":null})").find("expected a string"),
            std::string::npos);
  EXPECT_NE(error_of<DirectMaskEffect>(R"([true,"",{"items":[]},false,1,0,7])")
                .find("fewer elements in array"),
            std::string::npos);
  EXPECT_NE(error_of<DirectMaskEffect>("3").find("struct DirectMaskEffect"), std::string::npos);
}

TEST(DirectMaskEffectAccess, NamesAndConversions) {
  DirectMaskEffect d;
  const auto& o = ops<DirectMaskEffect>();
  for (std::string_view name : {"strength", "DirectMask.strength", "DirectMaskEffect.strength",
                                "strength.x", "strength_a"}) {
    EXPECT_EQ(o.get_property(d, name), 1.0f) << name;
  }
  for (std::string_view name : {"directmask.strength", "Mask.strength", "strength.w", "strength_value",
                                "display_name"}) {
    EXPECT_EQ(o.get_property(d, name), std::nullopt) << name;
  }
  // The switch answers every name form here, but keyframes and metadata
  // only its exact name.
  EXPECT_EQ(o.get_property(d, "DirectMask.is_enabled"), 1.0f);
  d.is_enabled.add_keyframe(false, 1.0);
  EXPECT_EQ(o.get_keyframes(d, "DirectMask.is_enabled"), std::nullopt);
  EXPECT_EQ(o.get_property_metadata(d, "DirectMask.is_enabled"), std::nullopt);

  o.set_base_f32(d, "inverted.x", 1.0f);
  EXPECT_FALSE(d.inverted.base());
  o.set_base_f32(d, "strength_x", 0.25f);
  EXPECT_EQ(d.strength.base(), 0.25f);
  o.set_base_bool(d, "soft_edge", true);
  EXPECT_EQ(d.soft_edge.base(), 1.0f);
  EXPECT_EQ(o.get_property_bool(d, "strength"), false);
  o.set_base_f32(d, "strength", 0.5f);
  EXPECT_EQ(o.get_property_bool(d, "strength"), true);

  // The path stack has no number: none bare, 0.0 through a channel, and no
  // setter reaches it.
  d.paths.set_base(one_rect());
  EXPECT_EQ(o.get_property(d, "paths"), std::nullopt);
  EXPECT_EQ(o.get_property(d, "paths.x"), 0.0f);
  o.set_base_f32(d, "paths", 5.0f);
  o.set_base_u32(d, "paths", 5);
  o.set_base_bool(d, "paths", false);
  EXPECT_EQ(d.paths.base(), one_rect());
  EXPECT_EQ(o.get_property_bool(d, "paths"), std::nullopt);
}

TEST(DirectMaskEffectMetadata, KindsPerNameForm) {
  const DirectMaskEffect d;
  const auto& o = ops<DirectMaskEffect>();
  struct Case {
    std::string_view name;
    std::string_view field;
    PropertyValueType kind;
    float default_value;
  };
  const Case cases[] = {
      {"is_enabled", "is_enabled", PropertyValueType::Bool, 1.0f},
      {"paths", "paths", PropertyValueType::Other, 0.0f},
      {"paths.x", "paths", PropertyValueType::Float, 0.0f},
      {"inverted", "inverted", PropertyValueType::Bool, 0.0f},
      {"DirectMask.inverted", "inverted", PropertyValueType::Float, 0.0f},
      {"strength", "strength", PropertyValueType::Float, 1.0f},
      {"soft_edge", "soft_edge", PropertyValueType::Float, 0.0f},
  };
  for (const auto& c : cases) {
    const auto meta = o.get_property_metadata(d, c.name);
    ASSERT_TRUE(meta) << c.name;
    EXPECT_EQ(meta->name, c.field);
    EXPECT_EQ(meta->value_type, c.kind) << c.name;
    EXPECT_EQ(meta->default_value, c.default_value) << c.name;
    EXPECT_FALSE(meta->enum_options);
  }
  EXPECT_EQ(o.get_property_metadata(d, "display_name"), std::nullopt);
}

TEST(DirectMaskEffectKeyframes, RemovingTheOnlyKeyframeKeepsItsValue) {
  DirectMaskEffect d;
  const auto& o = ops<DirectMaskEffect>();
  EXPECT_EQ(o.get_keyframes(d, "strength"), std::nullopt);
  o.apply_keyframe(d, "strength", mask_effects_record(2.0005, 0.3f));
  ASSERT_TRUE(o.get_keyframes(d, "strength"));
  o.remove_keyframe(d, "strength", 2.0);
  EXPECT_FALSE(d.strength.has_keyframes());
  EXPECT_EQ(d.strength.base(), 0.3f);
  // A path keyframe lists with the value 0.0.
  d.paths.add_keyframe(one_rect(), 1.5);
  const auto listed = o.get_keyframes(d, "paths");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].time, 1.5);
  EXPECT_EQ((*listed)[0].value, 0.0f);
}

TEST(DirectMaskEffectEvaluation, PathsKeepTheirKeyframesTheRestFreezes) {
  DirectMaskEffect d;
  d.is_enabled.add_keyframe(true, 0.0);
  d.inverted.add_keyframe(true, 0.0);
  d.strength.add_keyframe(0.25f, 0.0);
  d.soft_edge.add_keyframe(4.0f, 0.0);
  d.paths.add_keyframe(PathStack{}, 0.0);
  d.paths.add_keyframe(one_rect(), 1.0);
  auto& o = ops<DirectMaskEffect>();
  const FrameContext ctx;
  // 0.46 s snaps to 0.5 on the 10 fps grid, but the paths are read at the
  // exact time: before the midpoint of the segment, the first stack.
  o.evaluate_fields_with_prefix(d, ctx, EntityId{}, std::nullopt, 0.46);
  for (std::string_view name : {"is_enabled", "inverted", "strength", "soft_edge"}) {
    EXPECT_FALSE(o.has_keyframes(d, name)) << name;
  }
  EXPECT_TRUE(o.has_keyframes(d, "paths"));
  EXPECT_EQ(d.paths.base(), PathStack{});
  EXPECT_TRUE(d.inverted.base());
  EXPECT_EQ(d.strength.base(), 0.25f);
}

TEST(DirectMaskEffectEvaluation, HashSeesWhatDrawsOnly) {
  DirectMaskEffect a;
  a.paths.set_base(one_rect(true, "first"));
  DirectMaskEffect renamed = a;
  renamed.paths.set_base(one_rect(true, "second"));
  renamed.display_name = "label";
  DirectMaskEffect disabled = a;
  disabled.paths.set_base(one_rect(false, "first"));
  EXPECT_EQ(evaluated_hash(a), evaluated_hash(renamed));
  EXPECT_NE(evaluated_hash(a), evaluated_hash(disabled));
  // The bytes: switch, the stack, inversion, strength, soft edge.
  Hasher expected;
  expected.write_bool(true);
  hash_into(a.paths.base(), expected);
  expected.write_bool(false);
  expected.write_f32(1.0f);
  expected.write_f32(0.0f);
  EXPECT_EQ(evaluated_hash(a), expected.finish());
}

TEST(DirectMaskEffectViews, WhatEachViewHandsOver) {
  DirectMaskEffect d;
  d.inverted.set_base(true);
  d.soft_edge.set_base(2.5f);
  d.soft_edge.add_keyframe(7.5f, 1.0);
  d.paths.add_keyframe(one_rect(), 2.0);
  d.paths.set_expression("thisLayer");
  const auto& o = ops<DirectMaskEffect>();
  std::optional<float> f;
  EXPECT_TRUE(o.view_property_f32(d, "inverted", [&](const Property<float>& p) { f = p.base(); }));
  EXPECT_EQ(f, 1.0f);
  std::optional<std::uint32_t> u, uk;
  EXPECT_TRUE(o.view_property_u32(d, "soft_edge", [&](const Property<std::uint32_t>& p) {
    u = p.base();
    uk = p.keyframes()[0].value;
  }));
  EXPECT_EQ(u, 3u);
  EXPECT_EQ(uk, 8u);
  EXPECT_TRUE(o.view_property_u32(d, "is_enabled", [&](const Property<std::uint32_t>& p) { u = p.base(); }));
  EXPECT_EQ(u, 1u);
  // The path stack: nothing bare; through a channel zeros at the keyframe
  // times, with the expression.
  EXPECT_FALSE(o.view_property_f32(d, "paths", [](const auto&) { FAIL(); }));
  EXPECT_TRUE(o.view_property_f32(d, "paths.x", [&](const Property<float>& p) {
    EXPECT_EQ(p.base(), 0.0f);
    ASSERT_EQ(p.keyframes().size(), 1u);
    EXPECT_EQ(p.keyframes()[0].time, 2.0);
    EXPECT_EQ(p.keyframes()[0].value, 0.0f);
    EXPECT_EQ(p.expression(), std::optional<std::string>("thisLayer"));
  }));
  EXPECT_FALSE(o.view_property_u32(d, "paths", [](const auto&) { FAIL(); }));
  EXPECT_FALSE(o.view_property_bool(d, "strength", [](const auto&) { FAIL(); }));
  EXPECT_FALSE(o.access_property_f32(d, "inverted", [](auto&) { FAIL(); }));
  EXPECT_FALSE(o.access_property_bool(d, "soft_edge", [](auto&) { FAIL(); }));
  EXPECT_FALSE(o.view_property_vec2(d, "strength", [](const auto&) { FAIL(); }));
  EXPECT_FALSE(o.view_property_f32(d, "display_name", [](const auto&) { FAIL(); }));
  // Writing through a temporary changes nothing.
  o.view_property_u32(d, "soft_edge", [](const Property<std::uint32_t>& p) {
    const_cast<Property<std::uint32_t>&>(p).set_base(40u);
  });
  EXPECT_EQ(d.soft_edge.base(), 2.5f);
}

TEST(DirectMaskEffect, CopiesAreDeep) {
  DirectMaskEffect d;
  d.paths.add_keyframe(one_rect(), 1.0);
  d.paths.set_expression("e");
  DirectMaskEffect copy = d;
  copy.paths.add_keyframe(PathStack{}, 2.0);
  EXPECT_EQ(d.paths.keyframes().size(), 1u);
  EXPECT_EQ(copy.display_name, "");
}

TEST(DirectMaskEffect, VisualNoopWhenNoItemDraws) {
  Effect e = Effect::create_default(EffectKind::DirectMask);
  EXPECT_TRUE(e.is_visual_noop());
  auto& d = *e.get_if<DirectMaskEffect>();
  d.paths.add_keyframe(one_rect(), 1.0);
  EXPECT_FALSE(e.is_visual_noop());
  d.paths.clear_keyframes();
  d.paths.set_base(one_rect(false));
  EXPECT_TRUE(e.is_visual_noop());
  d.paths.set_expression("x");
  EXPECT_FALSE(e.is_visual_noop());
}

// ---- mask effect -------------------------------------------------------------------------

TEST(MaskEffectJson, RoundTripInFieldOrder) {
  auto m = read_body<MaskEffect>(R"({"source":{"Layer":"A"},"mode":"InverseLuminance"})");
  ASSERT_TRUE(m);
  EXPECT_TRUE(m->is_enabled.base());
  EXPECT_FALSE(m->inverted.base());
  EXPECT_EQ(m->source.base().layer, "A");
  EXPECT_EQ(body_text(*m),
            R"({"is_enabled":true,"source":{"Layer":"A"},"mode":"InverseLuminance","inverted":false})");
  auto named = read_body<MaskEffect>(R"({"display_name":""})");
  ASSERT_TRUE(named);
  EXPECT_EQ(body_text(*named).find("display_name"), std::string::npos);
  auto empty = read_body<MaskEffect>("[]");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, MaskEffect{});
  auto two = read_body<MaskEffect>(R"([false,"matte"])");
  ASSERT_TRUE(two);
  EXPECT_FALSE(two->is_enabled.base());
  EXPECT_EQ(two->display_name, "matte");
  EXPECT_EQ(two->mode.base(), MaskMode::Alpha);
}

TEST(MaskEffectJson, Refusals) {
  struct Case {
    std::string_view text;
    std::string_view message_part;
  };
  const Case cases[] = {
      // A property value the property reader does not take: the message
      // shows the value it met.
      {R"({"mode":"alpha"})", "String(\"alpha\")"},
      {R"([true,"",{"Layer":""},"Alpha",false,true])", "fewer elements in array"},
      {R"({"display_name":null})", "expected a string"},
      {R"("mask")", "struct MaskEffect"},
      {R"({"source":{"Layer":3}})", "Number(3)"},
  };
  for (const auto& c : cases) {
    const std::string message = error_of<MaskEffect>(c.text);
    EXPECT_NE(message.find(c.message_part), std::string::npos) << c.text << ": " << message;
  }
  // Unknown keys are skipped.
  EXPECT_TRUE(read_body<MaskEffect>(R"({"opacity":1})"));
  // A source stored as a bare string (a script's form) names the layer.
  const auto bare = read_body<MaskEffect>(R"({"source":"A"})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->source.base(), MaskSource{"A"});
}

TEST(MaskEffectAccess, ModeAndSwitchesByName) {
  MaskEffect m;
  const auto& o = ops<MaskEffect>();
  struct Case {
    float value;
    MaskMode expected;
  };
  for (const Case c : {Case{2.5f, MaskMode::InverseLuminance}, Case{3.6f, MaskMode::InverseLuminance},
                       Case{-1.0f, MaskMode::Alpha}, Case{1.0f, MaskMode::Luminance},
                       Case{std::nanf(""), MaskMode::Luminance}}) {
    o.set_base_f32(m, "mode", c.value);
    EXPECT_EQ(m.mode.base(), c.expected) << c.value;
  }
  o.set_base_f32(m, "mode.x", 0.0f);
  EXPECT_EQ(m.mode.base(), MaskMode::Luminance);
  o.set_base_u32(m, "mode", 4);
  EXPECT_EQ(m.mode.base(), MaskMode::Luminance);
  o.set_base_bool(m, "mode", false);
  EXPECT_EQ(m.mode.base(), MaskMode::Alpha);
  EXPECT_EQ(o.get_property_bool(m, "mode"), false);
  o.set_base_f32(m, "Mask.inverted", 0.5f);
  EXPECT_TRUE(m.inverted.base());
  o.set_base_f32(m, "inverted.x", 0.0f);
  EXPECT_TRUE(m.inverted.base());
  EXPECT_EQ(o.get_property(m, "source"), std::nullopt);
  EXPECT_EQ(o.get_property(m, "source.x"), 0.0f);
  EXPECT_EQ(o.get_property_bool(m, "source"), std::nullopt);
  EXPECT_EQ(o.get_property(m, "Mask.mode"), 0.0f);
  EXPECT_EQ(o.get_property(m, "MODE"), std::nullopt);
  EXPECT_TRUE(o.set_property_expression(m, "source", "x"));
  EXPECT_FALSE(o.set_property_expression(m, "display_name", "x"));
}

TEST(MaskEffectKeyframes, ExactSwitchAndTheOnlyKeyframe) {
  MaskEffect m;
  const auto& o = ops<MaskEffect>();
  m.is_enabled.add_keyframe(false, 1.0);
  m.inverted.add_keyframe(true, 1.0);
  EXPECT_FALSE(o.has_keyframes(m, "MaskEffect.is_enabled"));
  EXPECT_TRUE(o.has_keyframes(m, "is_enabled"));
  EXPECT_TRUE(o.has_keyframes(m, "MaskEffect.inverted"));
  m.mode.add_keyframe(MaskMode::InverseAlpha, 3.0);
  o.remove_keyframe(m, "mode", 3.0009);
  EXPECT_FALSE(m.mode.has_keyframes());
  EXPECT_EQ(m.mode.base(), MaskMode::InverseAlpha);
  // A mode index beyond the four keys nothing without a channel, and the
  // current mode with one.
  o.apply_keyframe(m, "mode", mask_effects_record(1.0, 9.0f));
  EXPECT_FALSE(m.mode.has_keyframes());
  o.apply_keyframe(m, "mode.x", mask_effects_record(1.0, 9.0f));
  ASSERT_EQ(m.mode.keyframes().size(), 1u);
  EXPECT_EQ(m.mode.keyframes()[0].value, MaskMode::InverseAlpha);
}

TEST(MaskEffectMetadata, KindsAndOptions) {
  const MaskEffect m;
  const auto& o = ops<MaskEffect>();
  const auto mode = o.get_property_metadata(m, "mode");
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->value_type, PropertyValueType::Enum);
  ASSERT_TRUE(mode->enum_options);
  ASSERT_EQ(mode->enum_options->size(), 4u);
  EXPECT_EQ((*mode->enum_options)[3], "InverseLuminance");
  const auto prefixed = o.get_property_metadata(m, "Mask.mode");
  ASSERT_TRUE(prefixed);
  EXPECT_EQ(prefixed->value_type, PropertyValueType::Float);
  EXPECT_FALSE(prefixed->enum_options);
  EXPECT_EQ(o.get_property_metadata(m, "source")->value_type, PropertyValueType::Enum);
  EXPECT_EQ(o.get_property_metadata(m, "source.x")->value_type, PropertyValueType::Float);
  EXPECT_EQ(o.get_property_metadata(m, "inverted")->value_type, PropertyValueType::Bool);
  EXPECT_EQ(o.get_property_metadata(m, "is_enabled")->default_value, 1.0f);
  EXPECT_EQ(o.get_property_metadata(m, "Mask.is_enabled"), std::nullopt);
}

TEST(MaskEffect, EqualityIgnoresCachesButNotTheLabel) {
  MaskEffect a;
  a.mode.add_keyframe(MaskMode::Alpha, 0.0);
  a.mode.add_keyframe(MaskMode::Luminance, 1.0);
  MaskEffect b = a;
  (void)b.mode.evaluate(0.7);  // fills b's segment cache
  EXPECT_EQ(a, b);
  b.display_name = "x";
  EXPECT_NE(a, b);
}

TEST(MaskEffectEvaluation, ChoicesKeepKeyframesSwitchesFreeze) {
  MaskEffect m;
  m.source.add_keyframe(MaskSource{"A"}, 0.0);
  m.source.add_keyframe(MaskSource{"B"}, 1.0);
  m.mode.add_keyframe(MaskMode::Alpha, 0.0);
  m.mode.add_keyframe(MaskMode::Luminance, 1.0);
  m.inverted.add_keyframe(true, 0.0);
  const FrameContext ctx;
  MaskEffect frozen = m;
  // The choices are read at the exact time, not the frame-snapped 0.5.
  ops<MaskEffect>().evaluate_fields_with_prefix(frozen, ctx, EntityId{}, std::nullopt, 0.46);
  EXPECT_EQ(frozen.source.base().layer, "A");
  EXPECT_EQ(frozen.mode.base(), MaskMode::Alpha);
  EXPECT_TRUE(frozen.source.has_keyframes());
  EXPECT_TRUE(frozen.mode.has_keyframes());
  EXPECT_FALSE(frozen.inverted.has_keyframes());
  EXPECT_TRUE(frozen.inverted.base());
  // Hash: switch, source (variant, name, 0xFF), mode, inversion.
  Hasher expected;
  expected.write_bool(true);
  expected.write_u64(0);
  expected.write_str("A");
  expected.write_u64(0);
  expected.write_bool(true);
  EXPECT_EQ(evaluated_hash(m, 0.46), expected.finish());
}

TEST(MaskEffectViews, WhatEachViewHandsOver) {
  MaskEffect m;
  m.mode.set_base(MaskMode::InverseAlpha);
  m.source.set_expression("src");
  m.source.add_keyframe(MaskSource{"A"}, 2.0);
  const auto& o = ops<MaskEffect>();
  EXPECT_TRUE(o.view_property_bool(m, "Mask.inverted", [](const Property<bool>&) {}));
  EXPECT_FALSE(o.view_property_bool(m, "mode", [](const auto&) { FAIL(); }));
  EXPECT_FALSE(o.view_property_f32(m, "source", [](const auto&) { FAIL(); }));
  for (std::string_view name : {"source.r", "Mask.source_x"}) {
    EXPECT_TRUE(o.view_property_f32(m, name, [&](const Property<float>& p) {
      EXPECT_EQ(p.base(), 0.0f);
      ASSERT_EQ(p.keyframes().size(), 1u);
      EXPECT_EQ(p.keyframes()[0].value, 0.0f);
      EXPECT_EQ(p.expression(), std::optional<std::string>("src"));
    })) << name;
  }
  std::optional<std::uint32_t> index;
  EXPECT_TRUE(o.view_property_u32(m, "MaskEffect.mode.y", [&](const Property<std::uint32_t>& p) { index = p.base(); }));
  EXPECT_EQ(index, 2u);
  EXPECT_FALSE(o.view_property_u32(m, "source", [](const auto&) { FAIL(); }));
  std::optional<float> as_float;
  EXPECT_TRUE(o.view_property_f32(m, "mode", [&](const Property<float>& p) { as_float = p.base(); }));
  EXPECT_EQ(as_float, 2.0f);
  for (std::string_view name : {"mode", "inverted", "source", "is_enabled"}) {
    EXPECT_FALSE(o.view_property_vec2(m, name, [](const auto&) { FAIL(); }));
    EXPECT_FALSE(o.access_property_f32(m, name, [](auto&) { FAIL(); }));
  }
  EXPECT_FALSE(o.view_property_f32(m, "Inverted", [](const auto&) { FAIL(); }));
  // Expressions set through the bool access read back through the bool view.
  o.access_property_bool(m, "inverted", [](Property<bool>& p) { p.set_expression("e"); });
  std::optional<std::string> text;
  o.view_property_bool(m, "inverted", [&](const Property<bool>& p) { text = p.expression(); });
  EXPECT_EQ(text, std::optional<std::string>("e"));
  // A temporary copy of the mode changed by the callback leaves the mode.
  o.view_property_u32(m, "mode", [](const Property<std::uint32_t>& p) {
    const_cast<Property<std::uint32_t>&>(p).set_base(0u);
  });
  EXPECT_EQ(m.mode.base(), MaskMode::InverseAlpha);
}

TEST(MatteMode, InversionSwapsEachMeasureWithItsInverse) {
  struct Case {
    MaskMode mode;
    MaskMode inverted;
  };
  const Case cases[] = {{MaskMode::Alpha, MaskMode::InverseAlpha},
                        {MaskMode::InverseAlpha, MaskMode::Alpha},
                        {MaskMode::Luminance, MaskMode::InverseLuminance},
                        {MaskMode::InverseLuminance, MaskMode::Luminance}};
  for (const auto& c : cases) {
    EXPECT_EQ(applied_matte_mode(c.mode, false), c.mode);
    EXPECT_EQ(applied_matte_mode(c.mode, true), c.inverted);
  }
}

// ---- blend effect ------------------------------------------------------------------------

TEST(BlendEffectJson, FormsAndErrors) {
  auto empty = read_body<BlendEffect>("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, BlendEffect{});
  auto off = read_body<BlendEffect>("[false]");
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->is_enabled.base());
  EXPECT_EQ(off->mode.base(), BlendMode::Normal);
  EXPECT_NE(error_of<BlendEffect>(R"([true,"","Normal",1])").find("fewer elements in array"),
            std::string::npos);
  EXPECT_NE(error_of<BlendEffect>("1").find("struct BlendEffect"), std::string::npos);
  EXPECT_NE(error_of<BlendEffect>(R"({"display_name":2})").find("a string"), std::string::npos);
  BlendEffect screen;
  screen.mode.set_base(BlendMode::Screen);
  EXPECT_EQ(body_text(screen), R"({"is_enabled":true,"mode":"Screen"})");
}

TEST(BlendEffectAccess, ModeByNameAndIndex) {
  BlendEffect b;
  const auto& o = ops<BlendEffect>();
  for (std::string_view name : {"mode", "Blend.mode", "BlendEffect.mode", "mode.x", "mode_a"}) {
    EXPECT_EQ(o.get_property(b, name), 0.0f) << name;
  }
  for (std::string_view name : {"blend.mode", "Effect.mode", "mode.w", "modes"}) {
    EXPECT_EQ(o.get_property(b, name), std::nullopt) << name;
  }
  o.set_base_f32(b, "mode", 2.5f);
  EXPECT_EQ(b.mode.base(), BlendMode::Screen);
  o.set_base_f32(b, "mode", 17.6f);
  EXPECT_EQ(b.mode.base(), BlendMode::Screen);
  o.set_base_f32(b, "mode", -3.0f);
  EXPECT_EQ(b.mode.base(), BlendMode::Normal);
  o.set_base_f32(b, "mode.x", 3.0f);
  EXPECT_EQ(b.mode.base(), BlendMode::Normal);
  EXPECT_EQ(o.get_property_bool(b, "mode"), false);
  o.set_base_u32(b, "mode", 17);
  EXPECT_EQ(b.mode.base(), BlendMode::Luminosity);
  o.set_base_u32(b, "mode", 18);
  EXPECT_EQ(b.mode.base(), BlendMode::Luminosity);
  o.set_base_bool(b, "mode", true);
  EXPECT_EQ(b.mode.base(), BlendMode::Add);
  EXPECT_EQ(o.get_property_bool(b, "mode"), true);
  EXPECT_EQ(o.get_property(b, "Blend.is_enabled"), 1.0f);
  EXPECT_FALSE(o.has_keyframes(b, "Blend.is_enabled"));
  EXPECT_EQ(o.get_property_metadata(b, "Blend.is_enabled"), std::nullopt);
  const auto meta = o.get_property_metadata(b, "mode");
  ASSERT_TRUE(meta && meta->enum_options);
  EXPECT_EQ(meta->value_type, PropertyValueType::Enum);
  EXPECT_EQ(meta->enum_options->size(), 18u);
  EXPECT_EQ(o.get_property_metadata(b, "Blend.mode")->value_type, PropertyValueType::Float);
  EXPECT_EQ(o.get_property_metadata(b, "display_name"), std::nullopt);
}

TEST(BlendEffectKeyframes, RemoveWithinToleranceAndEvaluate) {
  BlendEffect b;
  const auto& o = ops<BlendEffect>();
  b.mode.add_keyframe(BlendMode::Multiply, 2.0);
  o.remove_keyframe(b, "mode", 2.002);
  EXPECT_TRUE(b.mode.has_keyframes());
  o.remove_keyframe(b, "mode", 2.0004);
  EXPECT_FALSE(b.mode.has_keyframes());
  EXPECT_EQ(b.mode.base(), BlendMode::Multiply);

  b.is_enabled.add_keyframe(true, 0.0);
  b.mode.add_keyframe(BlendMode::Screen, 0.0);
  const FrameContext ctx;
  BlendEffect frozen = b;
  o.evaluate_fields_with_prefix(frozen, ctx, EntityId{}, std::nullopt, 0.5);
  EXPECT_FALSE(o.has_keyframes(frozen, "is_enabled"));
  EXPECT_TRUE(o.has_keyframes(frozen, "mode"));
  EXPECT_EQ(frozen.mode.base(), BlendMode::Screen);

  BlendEffect multiply;
  multiply.mode.set_base(BlendMode::Multiply);
  const unsigned char bytes[] = {0x01, 0x02, 0, 0, 0, 0, 0, 0, 0};
  Hasher expected;
  expected.write_bytes(bytes, sizeof bytes);
  EXPECT_EQ(evaluated_hash(multiply), expected.finish());
}

TEST(BlendEffectViews, WhatEachViewHandsOver) {
  BlendEffect b;
  b.mode.set_base(BlendMode::Overlay);
  const auto& o = ops<BlendEffect>();
  std::optional<float> f;
  EXPECT_TRUE(o.view_property_f32(b, "mode", [&](const Property<float>& p) { f = p.base(); }));
  EXPECT_EQ(f, 4.0f);
  std::optional<std::uint32_t> u;
  EXPECT_TRUE(o.view_property_u32(b, "is_enabled", [&](const Property<std::uint32_t>& p) { u = p.base(); }));
  EXPECT_EQ(u, 1u);
  EXPECT_FALSE(o.view_property_bool(b, "mode", [](const auto&) { FAIL(); }));
  EXPECT_FALSE(o.access_property_f32(b, "mode", [](auto&) { FAIL(); }));
  EXPECT_FALSE(o.view_property_vec2(b, "mode", [](const auto&) { FAIL(); }));
  EXPECT_TRUE(o.access_property_bool(b, "is_enabled", [](Property<bool>&) {}));
}

}  // namespace
}  // namespace quorble::core
