#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/hash.h"
#include "core/base/json_parse.h"
#include "core/base/json_write.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transform_matrix.h"
#include "core/evaluation_context.h"

namespace quorble::core {
namespace {

constexpr float kTransformEffectNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kTransformEffectInf = std::numeric_limits<float>::infinity();

const ComponentOps<TransformEffect>& transform_effect_ops() { return component_ops<TransformEffect>(); }

// position (1, 2, 3), rotation (4, 5, 6), scale (7, 8, 9), anchor (10, 11, 12),
// opacity 0.25, scale unlocked.
TransformEffect distinct_values() {
  TransformEffect t;
  t.position.combined().set_base({1, 2, 3});
  t.rotation.combined().set_base({4, 5, 6});
  t.scale.combined().set_base({7, 8, 9});
  t.anchor_point.combined().set_base({10, 11, 12});
  t.opacity.set_base(0.25f);
  t.lock_scale.set_base(false);
  return t;
}

class TransformEffectFixedRateContext : public EvaluationContext {
 public:
  double frame_rate() const override { return 10.0; }
  bool layer_has_expressions(EntityId) const override { return false; }
  bool first_content_is_particle(EntityId) const override { return false; }
  const PropertyEvaluationSystem& property_evaluation() const override { std::abort(); }
};

// ---- model and JSON --------------------------------------------------------------

TEST(TransformEffectJson, EmptyObjectAndUnknownKeysGiveTheDefault) {
  for (const char* text : {"{}", R"({"Position": [5, 5, 5], "anchor": [1, 2, 3], "extra": null})"}) {
    const auto read = read_transform_effect_json(*parse_json(text));
    ASSERT_TRUE(read.has_value()) << text << ": " << read.error().message;
    EXPECT_EQ(*read, TransformEffect{}) << text;
    EXPECT_TRUE(read->is_enabled.base());
    EXPECT_EQ(read->opacity.base(), 1.0f);
    EXPECT_TRUE(read->lock_scale.base());
    EXPECT_EQ(read->scale.combined().base(), (Vec3{1, 1, 1}));
    EXPECT_FALSE(read->scale.is_split());
  }
}

TEST(TransformEffectJson, SplitScaleAloneLeavesTheRestAtDefaults) {
  const auto read = read_transform_effect_json(*parse_json(
      R"({"scale": {"combined": {"base": [2, 3, 4]}, "is_split": true,
           "split_x": {"base": 2}, "split_y": {"base": 3}, "split_z": {"base": 4}}})"));
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_TRUE(read->scale.is_split());
  EXPECT_EQ(read->scale.split_track(Axis::Y)->base(), 3.0f);
  TransformEffect rest = *read;
  rest.scale = TransformEffect{}.scale;
  EXPECT_EQ(rest, TransformEffect{});
}

TEST(TransformEffectJson, RoundTripKeepsEveryFieldAndLeavesOutAnEmptyLabel) {
  TransformEffect t = distinct_values();
  t.opacity.add_keyframe(0.0f, 0.0);
  t.opacity.add_keyframe(1.0f, 2.0);
  t.rotation.split_from_combined();
  t.is_enabled.set_expression("time > 1");

  const auto written = write_transform_effect_json(t);
  ASSERT_TRUE(written.has_value());
  EXPECT_FALSE(written->contains("display_name"));
  const auto read = read_transform_effect_json(*written);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, t);
  EXPECT_TRUE(read->rotation.is_split());

  t.display_name = "Camera \"A\"";
  JsonWriter writer;
  write_transform_effect_json(writer, t);
  const std::string text = std::move(writer).take();
  // Declared order, not the sorted order of a JSON object.
  const std::vector<std::string> keys = {"is_enabled", "display_name", "opacity", "lock_scale",
                                         "position", "rotation", "scale", "anchor_point"};
  std::size_t at = 0;
  for (const auto& key : keys) {
    const std::size_t found = text.find("\"" + key + "\":", at);
    ASSERT_NE(found, std::string::npos) << key << " in " << text;
    at = found;
  }
  const auto reread = read_transform_effect_json(*parse_json(text));
  ASSERT_TRUE(reread.has_value()) << reread.error().message;
  EXPECT_EQ(*reread, t);
}

TEST(TransformEffectJson, ArrayFormAndErrors) {
  const auto from_array = read_transform_effect_json(*parse_json(R"([false, "Label", 0.5])"));
  ASSERT_TRUE(from_array.has_value()) << from_array.error().message;
  EXPECT_FALSE(from_array->is_enabled.base());
  EXPECT_EQ(from_array->display_name, "Label");
  EXPECT_EQ(from_array->opacity.base(), 0.5f);
  EXPECT_EQ(from_array->scale.combined().base(), (Vec3{1, 1, 1}));

  struct Case {
    const char* text;
    const char* message;
  };
  for (const Case& c : {
           Case{"null", "invalid type: unit value, expected struct TransformEffect"},
           Case{"7", "invalid type: integer `7`, expected struct TransformEffect"},
           Case{R"("x")", "invalid type: string \"x\", expected struct TransformEffect"},
           Case{R"({"display_name": null})", "invalid type: unit value, expected a string"},
           Case{"[true, \"\", 1, true, null, null, null, null, 9]",
                "invalid length 9, expected fewer elements in array"},
       }) {
    const auto read = read_transform_effect_json(*parse_json(c.text));
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_EQ(read.error().message, c.message) << c.text;
  }
}

TEST(TransformEffect, EqualityIncludesTheLabel) {
  TransformEffect a, b;
  EXPECT_EQ(a, b);
  b.display_name = "b";
  EXPECT_NE(a, b);
  TransformEffect copy = distinct_values();
  EXPECT_EQ(copy, distinct_values());
}

TEST(TransformEffectLegacy, SplitFlagsDecideTheStorageForm) {
  LegacyTransformValues v;
  v.position = {1, 2, 3};
  v.rotation = {4, 5, 6};
  v.scale = {0.5f, 2, 3};
  v.anchor_point = {7, 8, 9};
  v.opacity = 0.75f;
  v.lock_scale = false;
  const TransformEffect combined = migrate_from_legacy(v);
  for (const Vec3Property* p :
       {&combined.position, &combined.rotation, &combined.scale, &combined.anchor_point}) {
    EXPECT_FALSE(p->is_split());
  }
  EXPECT_EQ(combined.scale.combined().base(), (Vec3{0.5f, 2, 3}));
  EXPECT_EQ(combined.opacity.base(), 0.75f);
  EXPECT_FALSE(combined.lock_scale.base());
  EXPECT_TRUE(combined.is_enabled.base());
  EXPECT_EQ(combined.display_name, "");

  v.split_scale = true;
  const TransformEffect split = migrate_from_legacy(v);
  ASSERT_TRUE(split.scale.is_split());
  EXPECT_EQ(split.scale.split_track(Axis::X)->base(), 0.5f);
  EXPECT_EQ(split.scale.split_track(Axis::Y)->base(), 2.0f);
  EXPECT_EQ(split.scale.split_track(Axis::Z)->base(), 3.0f);
  EXPECT_FALSE(split.position.is_split());
  EXPECT_FALSE(split.rotation.is_split());
  EXPECT_FALSE(split.anchor_point.is_split());
  EXPECT_FALSE(split.scale.split_track(Axis::X)->has_keyframes());
}

TEST(TransformEffectLegacy, RecordRotationInRadiansBecomesTheZAngle) {
  const TransformEffect t = transform_from_legacy_record(3, 4, 1.5707964f, 2, 5, 0.5f);
  EXPECT_EQ(t.position.combined().base(), (Vec3{3, 4, 0}));
  EXPECT_EQ(t.rotation.combined().base().x, 0.0f);
  EXPECT_EQ(t.rotation.combined().base().y, 0.0f);
  EXPECT_FLOAT_EQ(t.rotation.combined().base().z, 90.0f);
  EXPECT_EQ(t.scale.combined().base(), (Vec3{2, 5, 1}));
  EXPECT_EQ(t.anchor_point.combined().base(), (Vec3{0, 0, 0}));
  EXPECT_EQ(t.opacity.base(), 0.5f);
  EXPECT_TRUE(t.lock_scale.base());
}

// ---- property access ---------------------------------------------------------------

TEST(TransformEffectAccess, NamesWithEveryPrefixAndChannel) {
  TransformEffect t = distinct_values();
  t.anchor_point.split_from_combined();
  struct Case {
    const char* name;
    std::optional<float> value;
  };
  for (const Case& c : std::vector<Case>{
           {"opacity", 0.25f},
           {"TransformEffect.opacity", 0.25f},
           {"LayerTransform.opacity", 0.25f},
           {"Transform.opacity", 0.25f},
           {"opacity.x", 0.25f},
           {"is_enabled", 1.0f},
           {"Transform.lock_scale", 0.0f},
           {"position", 1.0f},
           {"position.y", 2.0f},
           {"position_z", 3.0f},
           {"TransformEffect.position.x", 1.0f},
           {"rotation", 6.0f},  // the in-plane angle
           {"LayerTransform.rotation", 6.0f},
           {"rotation_x", 4.0f},
           {"Transform.rotation.y", 5.0f},
           {"scale", 7.0f},
           {"Transform.scale_z", 9.0f},
           {"anchor_point", 10.0f},
           {"anchor_point.y", 11.0f},
           {"scale.r", std::nullopt},
           {"scale.is_split", 0.0f},
           {"Transform.anchor_point.is_split", 1.0f},
           {"anchor_point.x.is_split", 1.0f},
           {".is_split", std::nullopt},
           {"display_name", std::nullopt},
           {"Transform(effect).opacity", std::nullopt},
           {"transform.opacity", std::nullopt},
           {"Position", std::nullopt},
           {"Exposure.opacity", std::nullopt},
           {"position.xx", std::nullopt},
       }) {
    EXPECT_EQ(transform_effect_ops().get_property(t, c.name), c.value) << c.name;
  }
}

TEST(TransformEffectAccess, SettersRefuseNonFiniteValuesAndHonourSuffixRules) {
  TransformEffect t = distinct_values();
  for (float bad : {kTransformEffectNaN, kTransformEffectInf, -kTransformEffectInf}) {
    for (const char* name : {"opacity", "position.x", "rotation", "lock_scale", "is_enabled"}) {
      transform_effect_ops().set_base_f32(t, name, bad);
    }
  }
  EXPECT_EQ(t, distinct_values());

  transform_effect_ops().set_base_f32(t, "lock_scale.x", 1.0f);
  EXPECT_FALSE(t.lock_scale.base());
  transform_effect_ops().set_base_f32(t, "Transform.lock_scale", 1.0f);
  EXPECT_TRUE(t.lock_scale.base());
  transform_effect_ops().set_base_u32(t, "lock_scale.x", 0);
  EXPECT_FALSE(t.lock_scale.base());

  transform_effect_ops().set_base_f32(t, "rotation", 45.0f);
  EXPECT_EQ(t.rotation.combined().base(), (Vec3{4, 5, 45}));
  transform_effect_ops().set_base_f32(t, "LayerTransform.scale_y", 0.5f);
  EXPECT_EQ(t.scale.combined().base(), (Vec3{7, 0.5f, 9}));
  transform_effect_ops().set_base_f32(t, "scale.g", 100.0f);
  transform_effect_ops().set_base_f32(t, "scale.is_split", 1.0f);
  EXPECT_EQ(t.scale.combined().base(), (Vec3{7, 0.5f, 9}));
  EXPECT_FALSE(t.scale.is_split());

  transform_effect_ops().set_base_bool(t, "Transform.scale.is_split", true);
  ASSERT_TRUE(t.scale.is_split());
  transform_effect_ops().set_base_f32(t, "scale.y", 3.0f);
  EXPECT_EQ(t.scale.split_track(Axis::Y)->base(), 3.0f);
  EXPECT_EQ(transform_effect_ops().get_property(t, "scale.y"), 3.0f);
  transform_effect_ops().set_base_bool(t, "scale.is_split", false);
  EXPECT_FALSE(t.scale.is_split());

  transform_effect_ops().set_base_u32(t, "opacity", 3);
  EXPECT_EQ(t.opacity.base(), 3.0f);
  EXPECT_EQ(transform_effect_ops().get_property_bool(t, "opacity"), true);
  EXPECT_EQ(transform_effect_ops().get_property_bool(t, "position"), std::nullopt);
  EXPECT_EQ(transform_effect_ops().get_property_string(t, "display_name"), std::nullopt);
}

TEST(TransformEffectAccess, ExpressionsOnlyOnSingleProperties) {
  TransformEffect t;
  EXPECT_TRUE(transform_effect_ops().set_property_expression(t, "Transform.opacity", "0.5"));
  EXPECT_EQ(t.opacity.expression(), "0.5");
  EXPECT_TRUE(transform_effect_ops().set_property_expression(t, "lock_scale", "1"));
  EXPECT_TRUE(transform_effect_ops().set_property_expression(t, "opacity", std::nullopt));
  EXPECT_EQ(t.opacity.expression(), std::nullopt);
  for (const char* name : {"position", "rotation.z", "scale.is_split", "display_name"}) {
    EXPECT_FALSE(transform_effect_ops().set_property_expression(t, name, "1")) << name;
  }
  EXPECT_EQ(t.position, TransformEffect{}.position);
}

TEST(TransformEffectAccess, TypedViewsReachWhatTheNameSelects) {
  TransformEffect t = distinct_values();
  t.opacity.set_base(2.5f);
  t.opacity.add_keyframe(-1.0f, 1.0);

  const auto vec3_base = [&](std::string_view name) {
    std::optional<Vec3> out;
    view_property_vec3(t, name, [&](const Vec3Property& v) { out = v.combined().base(); });
    return out;
  };
  EXPECT_EQ(vec3_base("Transform.scale"), (Vec3{7, 8, 9}));
  EXPECT_EQ(vec3_base("rotation"), (Vec3{4, 5, 6}));
  EXPECT_EQ(vec3_base("scale.x"), std::nullopt);
  EXPECT_EQ(vec3_base("scale.is_split"), std::nullopt);

  std::optional<std::uint32_t> u32_base, u32_key;
  transform_effect_ops().view_property_u32(t, "opacity", [&](const Property<std::uint32_t>& p) {
    u32_base = p.base();
    u32_key = p.keyframes()[0].value;
  });
  EXPECT_EQ(u32_base, 3u);  // halves away from zero
  EXPECT_EQ(u32_key, 0u);   // negatives give 0
  EXPECT_FALSE(transform_effect_ops().view_property_u32(t, "position", [](const auto&) { FAIL(); }));

  std::optional<float> lock_view;
  transform_effect_ops().view_property_f32(t, "lock_scale", [&](const Property<float>& p) { lock_view = p.base(); });
  EXPECT_EQ(lock_view, 0.0f);
  EXPECT_FALSE(transform_effect_ops().access_property_f32(t, "lock_scale", [](auto&) { FAIL(); }));
  EXPECT_FALSE(transform_effect_ops().view_property_bool(t, "opacity", [](const auto&) { FAIL(); }));
  EXPECT_FALSE(transform_effect_ops().view_property_f32(t, "scale.a", [](const auto&) { FAIL(); }));
  EXPECT_FALSE(transform_effect_ops().view_property_color(t, "opacity", [](const auto&) { FAIL(); }));

  // A combined channel edited through the accessor is written back.
  transform_effect_ops().access_property_f32(t, "position.y", [](Property<float>& p) { p.set_base(-4.0f); });
  EXPECT_EQ(t.position.combined().base(), (Vec3{1, -4, 3}));
  // A split vector without that axis track is not viewed, but the accessor
  // makes the track.
  t.position.split_from_combined();
  t.position.split_track(Axis::Z).reset();
  EXPECT_FALSE(transform_effect_ops().view_property_f32(t, "position.z", [](const auto&) { FAIL(); }));
  EXPECT_TRUE(transform_effect_ops().access_property_f32(t, "position.z", [](Property<float>& p) {
    EXPECT_EQ(p.base(), 3.0f);
  }));
  EXPECT_TRUE(t.position.split_track(Axis::Z).has_value());
}

TEST(TransformEffectViews, ScopePrefixesAndChannelsOfTheScalarFields) {
  TransformEffect t = distinct_values();
  const auto reaches = [&](std::string_view name) {
    bool f32 = false, u32 = false, access = false;
    transform_effect_ops().view_property_f32(t, name, [&](const Property<float>& p) { f32 = p.base() == 0.25f; });
    transform_effect_ops().view_property_u32(t, name, [&](const Property<std::uint32_t>&) { u32 = true; });
    transform_effect_ops().access_property_f32(t, name, [&](Property<float>& p) { access = p.base() == 0.25f; });
    EXPECT_TRUE(f32 == u32 && u32 == access) << name;
    return f32;
  };
  for (std::string_view name : {"opacity", "TransformEffect.opacity", "LayerTransform.opacity",
                                "Transform.opacity", "opacity.x", "opacity_b", "Transform.opacity.a"}) {
    EXPECT_TRUE(reaches(name)) << name;
  }
  for (std::string_view name : {"layertransform.opacity", "Opacity", "Layer 1.opacity",
                                "Transform.LayerTransform.opacity", "opacity.X", "opacity.w",
                                "opacity.xx", "opacity_"}) {
    EXPECT_FALSE(reaches(name)) << name;
  }
}

TEST(TransformEffectViews, AxesOfTheVectorsInTheFloatView) {
  const TransformEffect t = distinct_values();
  const auto axis = [&](std::string_view name) {
    std::optional<float> out;
    transform_effect_ops().view_property_f32(t, name, [&](const Property<float>& p) { out = p.base(); });
    return out;
  };
  EXPECT_EQ(axis("position"), 1.0f);
  EXPECT_EQ(axis("rotation"), 6.0f);
  EXPECT_EQ(axis("rotation.x"), 4.0f);
  EXPECT_EQ(axis("Transform.scale_y"), 8.0f);
  EXPECT_EQ(axis("LayerTransform.anchor_point.z"), 12.0f);
  EXPECT_EQ(axis("position.r"), std::nullopt);
  EXPECT_EQ(axis("position.is_split"), std::nullopt);
}

TEST(TransformEffectViews, WholeNumberReadingOfOpacity) {
  TransformEffect t;
  for (const auto& [base, expected] : {std::pair{0.5f, 1u}, {0.49f, 0u}, {2.5f, 3u}, {-0.7f, 0u}}) {
    t.opacity.set_base(base);
    std::optional<std::uint32_t> out;
    transform_effect_ops().view_property_u32(t, "opacity", [&](const Property<std::uint32_t>& p) { out = p.base(); });
    EXPECT_EQ(out, expected) << base;
  }
  t.lock_scale.set_base(true);
  std::optional<std::uint32_t> lock;
  transform_effect_ops().view_property_u32(t, "lock_scale", [&](const Property<std::uint32_t>& p) { lock = p.base(); });
  EXPECT_EQ(lock, 1u);
}

TEST(TransformEffectViews, TheSwitchAndTheLabelReachNothing) {
  TransformEffect t;
  for (std::string_view name : {"is_enabled", "Transform.is_enabled", "display_name"}) {
    EXPECT_FALSE(transform_effect_ops().view_property_f32(t, name, [](const auto&) { FAIL(); })) << name;
    EXPECT_FALSE(transform_effect_ops().view_property_u32(t, name, [](const auto&) { FAIL(); })) << name;
    EXPECT_FALSE(transform_effect_ops().view_property_bool(t, name, [](const auto&) { FAIL(); })) << name;
    EXPECT_FALSE(transform_effect_ops().access_property_f32(t, name, [](auto&) { FAIL(); })) << name;
    EXPECT_FALSE(view_property_vec3(t, name, [](const auto&) { FAIL(); })) << name;
  }
  // The plain getter still answers it.
  EXPECT_EQ(transform_effect_ops().get_property(t, "is_enabled"), 1.0f);
}

// ---- keyframes and metadata ------------------------------------------------------------

Keyframe transform_effect_record(double time, float value) {
  Keyframe k;
  k.time = time;
  k.value = value;
  return k;
}

TEST(TransformEffectKeyframes, SelectionAndTheEnableSwitchByExactName) {
  TransformEffect t;
  EXPECT_EQ(transform_effect_ops().get_keyframes(t, "is_enabled"), std::nullopt);
  transform_effect_ops().apply_keyframe(t, "is_enabled", transform_effect_record(0.0, 1.0f));
  transform_effect_ops().apply_keyframe(t, "is_enabled", transform_effect_record(1.0, 0.2f));
  transform_effect_ops().apply_keyframe(t, "Transform.is_enabled", transform_effect_record(2.0, 1.0f));
  const auto enabled = transform_effect_ops().get_keyframes(t, "is_enabled");
  ASSERT_TRUE(enabled.has_value());
  ASSERT_EQ(enabled->size(), 2u);
  EXPECT_EQ((*enabled)[0].value, 1.0f);
  EXPECT_EQ((*enabled)[1].value, 0.0f);
  EXPECT_EQ(transform_effect_ops().get_keyframes(t, "Transform.is_enabled"), std::nullopt);

  transform_effect_ops().apply_keyframe(t, "Transform.opacity", transform_effect_record(1.0, 0.5f));
  EXPECT_TRUE(transform_effect_ops().has_keyframes(t, "opacity.x"));
  ASSERT_TRUE(transform_effect_ops().get_keyframes(t, "opacity.x").has_value());
  EXPECT_EQ((*transform_effect_ops().get_keyframes(t, "opacity.x"))[0].value, 0.5f);

  // Non-finite records never enter the model.
  const TransformEffect before = t;
  transform_effect_ops().apply_keyframe(t, "opacity", transform_effect_record(3.0, kTransformEffectNaN));
  transform_effect_ops().apply_keyframe(t, "position.x", transform_effect_record(3.0, kTransformEffectInf));
  transform_effect_ops().apply_keyframe(t, "opacity", transform_effect_record(std::numeric_limits<double>::infinity(), 1.0f));
  EXPECT_EQ(t, before);

  // A bare rotation keys the in-plane angle.
  t.rotation.split_from_combined();
  transform_effect_ops().apply_keyframe(t, "LayerTransform.rotation", transform_effect_record(0.5, 30.0f));
  EXPECT_TRUE(t.rotation.split_track(Axis::Z)->has_keyframes());
  EXPECT_FALSE(t.rotation.split_track(Axis::X)->has_keyframes());
  EXPECT_TRUE(transform_effect_ops().has_keyframes(t, "rotation_z"));
  EXPECT_FALSE(transform_effect_ops().has_keyframes(t, "rotation.x"));
  EXPECT_FALSE(transform_effect_ops().has_keyframes(t, "scale.is_split"));
}

TEST(TransformEffectKeyframes, RemoveWithinToleranceAndShift) {
  TransformEffect t;
  transform_effect_ops().apply_keyframe(t, "opacity", transform_effect_record(1.0, 0.25f));
  transform_effect_ops().remove_keyframe(t, "opacity", 1.0005);
  EXPECT_FALSE(t.opacity.has_keyframes());
  EXPECT_EQ(t.opacity.base(), 0.25f);

  t.opacity.set_base(1.0f);
  transform_effect_ops().apply_keyframe(t, "opacity", transform_effect_record(1.0, 0.25f));
  transform_effect_ops().apply_keyframe(t, "opacity", transform_effect_record(2.0, 0.5f));
  transform_effect_ops().remove_keyframe(t, "opacity", 1.0);
  ASSERT_EQ(t.opacity.keyframes().size(), 1u);
  EXPECT_EQ(t.opacity.base(), 1.0f);

  transform_effect_ops().apply_keyframe(t, "opacity", transform_effect_record(1.0, 0.1f));
  transform_effect_ops().apply_keyframe(t, "opacity", transform_effect_record(1.0008, 0.2f));  // overwrites the one at 1.0
  ASSERT_EQ(t.opacity.keyframes().size(), 2u);
  EXPECT_EQ(t.opacity.keyframes()[0].value, 0.2f);
  transform_effect_ops().remove_keyframe(t, "opacity", std::nan(""));
  EXPECT_EQ(t.opacity.keyframes().size(), 2u);

  transform_effect_ops().shift_keyframes(t, "Transform.opacity", -5.0);
  EXPECT_EQ(t.opacity.keyframes()[0].time, 1.0008 - 5.0);
  EXPECT_EQ(t.opacity.keyframes()[1].time, 2.0 - 5.0);
}

TEST(TransformEffectMetadata, KindAndDefaultPerNameForm) {
  TransformEffect t = distinct_values();
  using V = PropertyValueType;
  struct Case {
    const char* name;
    const char* field;
    V type;
    float default_value;
  };
  for (const Case& c : std::vector<Case>{
           {"is_enabled", "is_enabled", V::Bool, 1.0f},
           {"Transform.opacity", "opacity", V::Float, 1.0f},
           {"lock_scale", "lock_scale", V::Bool, 1.0f},
           {"Transform.lock_scale", "lock_scale", V::Float, 1.0f},
           {"position.is_split", "position", V::Bool, 0.0f},
           {"Transform.position", "position", V::Vec3, 1.0f},
           {"rotation", "rotation", V::Vec3, 4.0f},  // whole vector reports x
           {"position.y", "position", V::Float, 2.0f},
           {"rotation_z", "rotation", V::Float, 6.0f},
           {"scale.b", "scale", V::Float, 0.0f},
       }) {
    const auto m = transform_effect_ops().get_property_metadata(t, c.name);
    ASSERT_TRUE(m.has_value()) << c.name;
    EXPECT_EQ(m->name, c.field) << c.name;
    EXPECT_EQ(m->value_type, c.type) << c.name;
    EXPECT_EQ(m->default_value, c.default_value) << c.name;
    EXPECT_TRUE(m->names.empty());
    EXPECT_FALSE(m->enum_options.has_value());
  }
  for (const char* name : {"display_name", "Transform.is_enabled", "anchor"}) {
    EXPECT_EQ(transform_effect_ops().get_property_metadata(t, name), std::nullopt) << name;
  }
}

// ---- evaluation and hashing -------------------------------------------------------------

std::uint64_t hash_of(const TransformEffect& t, std::optional<std::string_view> prefix) {
  const TransformEffectFixedRateContext ctx;
  Hasher h;
  transform_effect_ops().hash_evaluated_fields_with_prefix(t, ctx, EntityId{}, h, prefix, 0.5);
  return h.finish();
}

TEST(TransformEffectEvaluation, FreezesValuesAtTheTime) {
  const TransformEffectFixedRateContext ctx;
  TransformEffect t;
  t.opacity.add_keyframe(0.0f, 0.0);
  t.opacity.add_keyframe(1.0f, 1.0);
  t.position.combined().add_keyframe({0, 0, 0}, 0.0);
  t.position.combined().add_keyframe({10, 20, 30}, 1.0);
  t.display_name = "kept";
  transform_effect_ops().evaluate_fields_with_prefix(t, ctx, EntityId{}, std::nullopt, 0.5);
  EXPECT_FALSE(t.opacity.has_keyframes());
  EXPECT_FLOAT_EQ(t.opacity.base(), 0.5f);
  EXPECT_FALSE(t.position.combined().has_keyframes());
  EXPECT_EQ(t.position.combined().base(), (Vec3{5, 10, 15}));
  EXPECT_EQ(t.display_name, "kept");
}

TEST(TransformEffectEvaluation, HashIgnoresTheLabelButSeesTheSignOfZero) {
  TransformEffect a = distinct_values();
  TransformEffect b = a;
  b.display_name = "renamed";
  EXPECT_EQ(hash_of(a, "Transform"), hash_of(b, "Transform"));
  b.opacity.set_base(0.0f);
  a.opacity.set_base(-0.0f);
  EXPECT_NE(hash_of(a, std::nullopt), hash_of(b, std::nullopt));
  b.opacity.set_base(-0.0f);
  b.scale.combined().set_base({7, 8, 9.5f});
  EXPECT_NE(hash_of(a, std::nullopt), hash_of(b, std::nullopt));
}

// ---- matrix and bounds ------------------------------------------------------------------

void transform_effect_expect_matrix_near(const Mat4& got, const Mat4& want) {
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_NEAR(got.columns[i], want.columns[i], 1e-5f) << "element " << i;
  }
}

TEST(TransformMatrix, FactorsInOrder) {
  EXPECT_EQ(evaluate_matrix(TransformEffect{}, 0.0), Mat4::identity());

  TransformEffect t;
  t.position.combined().set_base({10, 20, 30});
  t.scale.combined().set_base({2, 3, 4});
  t.anchor_point.combined().set_base({1, 1, 50});
  // p + S (v - (a.x, a.y, 0)); the anchor's z stays out.
  EXPECT_EQ(evaluate_matrix(t, 0.0),
            (Mat4{{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 8, 17, 30, 1}}));

  TransformEffect z;
  z.rotation.combined().set_base({0, 0, 90});
  const float r = 90.0f * 0.017453292f;
  const float k = std::cos(r), n = std::sin(r);
  EXPECT_EQ(evaluate_matrix(z, 0.0), (Mat4{{k, n, 0, 0, -n, k, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}));

  // Rx acts first, then Ry, then Rz: x goes to -z, y to y, z to x.
  TransformEffect xyz;
  xyz.rotation.combined().set_base({90, 90, 90});
  transform_effect_expect_matrix_near(evaluate_matrix(xyz, 0.0),
                     Mat4{{0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}});
}

TEST(TransformMatrix, SplitAxisWithoutTrackUsesTheCombinedBase) {
  TransformEffect t;
  t.position.combined().set_base({1, 2, 3});
  t.position.combined().add_keyframe({100, 200, 300}, 0.0);
  t.position.combined().add_keyframe({500, 600, 700}, 1.0);
  t.position.split_from_combined();
  t.position.split_track(Axis::Y).reset();
  t.position.split_track(Axis::X)->set_keyframes({});
  t.position.split_track(Axis::X)->set_base(7.0f);
  t.position.set_spatial_tangent({}, 0.0);
  for (double time : {0.0, 0.5, 1.0}) {
    const Mat4 m = evaluate_matrix(t, time);
    EXPECT_EQ(m.at(0, 3), 7.0f) << time;
    EXPECT_EQ(m.at(1, 3), t.position.combined().base().y) << time;
  }
}

TEST(TransformBounds, BoxCases) {
  struct Case {
    const char* what;
    Vec3 position, rotation, scale, anchor;
    Box box, want;
  };
  const Vec3 one{1, 1, 1};
  for (const Case& c : std::vector<Case>{
           {"identity, corners normalised", {}, {}, one, {}, {10, 20, 0, 5}, {0, 5, 10, 20}},
           {"position moves y the other way", {10, 20, 0}, {}, one, {}, {0, 0, 4, 2}, {10, -20, 14, -18}},
           {"anchor", {}, {}, one, {10, 20, 0}, {0, 0, 4, 2}, {-10, 20, -6, 22}},
           {"anchor z is ignored", {}, {}, one, {0, 0, 50}, {0, 0, 4, 2}, {0, 0, 4, 2}},
           {"zero x scale", {3, 0, 0}, {}, {0, 1, 1}, {}, {0, 0, 4, 2}, {5, 0, 5, 2}},
           {"zero-size box", {3, 4, 0}, {}, {2, 2, 1}, {}, {1, 1, 1, 1}, {4, -3, 4, -3}},
       }) {
    TransformEffect t;
    t.position.combined().set_base(c.position);
    t.rotation.combined().set_base(c.rotation);
    t.scale.combined().set_base(c.scale);
    t.anchor_point.combined().set_base(c.anchor);
    EXPECT_EQ(evaluate_transformed_aabb(t, c.box, 0.0), c.want) << c.what;
  }
}

TEST(TransformBounds, RotationsTurnAndCollapseTheBox) {
  TransformEffect z;
  z.rotation.combined().set_base({0, 0, 90});
  const Box turned = evaluate_transformed_aabb(z, {0, 0, 100, 50}, 0.0);
  EXPECT_NEAR(turned[0], 25.0f, 1e-4f);
  EXPECT_NEAR(turned[1], -25.0f, 1e-4f);
  EXPECT_NEAR(turned[2], 75.0f, 1e-4f);
  EXPECT_NEAR(turned[3], 75.0f, 1e-4f);

  TransformEffect x;
  x.rotation.combined().set_base({90, 0, 0});
  const Box flat = evaluate_transformed_aabb(x, {0, 0, 100, 50}, 0.0);
  EXPECT_EQ(flat[0], 0.0f);
  EXPECT_EQ(flat[2], 100.0f);
  EXPECT_NEAR(flat[3] - flat[1], 0.0f, 1e-4f);
  EXPECT_NEAR(flat[1], 25.0f, 1e-4f);
}

TEST(TransformBounds, NothingNonFiniteLeaves) {
  TransformEffect huge;
  huge.scale.combined().set_base({3e38f, 3e38f, 1});
  EXPECT_EQ(evaluate_transformed_aabb(huge, {-10, -10, 10, 10}, 0.0), (Box{0, 0, 0, 0}));
  EXPECT_EQ(evaluate_transformed_aabb(TransformEffect{}, {kTransformEffectNaN, kTransformEffectNaN, kTransformEffectNaN, kTransformEffectNaN}, 0.0),
            (Box{0, 0, 0, 0}));
  // One NaN corner coordinate gives way to the other.
  EXPECT_EQ(evaluate_transformed_aabb(TransformEffect{}, {kTransformEffectNaN, 0, 4, 2}, 0.0), (Box{4, 0, 4, 2}));
}

TEST(TransformMatrix, InverseRefusedForSingularTransforms) {
  TransformEffect t = distinct_values();
  const Mat4 m = evaluate_matrix(t, 0.0);
  const auto inv = invert_matrix(m);
  ASSERT_TRUE(inv.has_value());
  transform_effect_expect_matrix_near(m * *inv, Mat4::identity());

  for (Vec3 s : {Vec3{0, 1, 1}, Vec3{1, 0, 1}, Vec3{1, 1, 0}}) {
    TransformEffect flat;
    flat.scale.combined().set_base(s);
    EXPECT_EQ(invert_matrix(evaluate_matrix(flat, 0.0)), std::nullopt);
  }
  // Invertible in exact arithmetic, but the inverse's 1e39 is beyond f32.
  TransformEffect tiny;
  tiny.scale.combined().set_base({1e-39f, 1, 1});
  EXPECT_EQ(invert_matrix(evaluate_matrix(tiny, 0.0)), std::nullopt);
}

}  // namespace
}  // namespace quorble::core
