#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/effect_visit.h"
#include "core/components/effect/impls/color.h"
#include "core/components/effect/impls/distort.h"
#include "core/components/effect/impls/time_text_control.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "core/components/metadata.h"
#include "core/components/motion_blur.h"

namespace quorble::core {
namespace {

// ---- small builders ----------------------------------------------------------------------

// The held record as its own type; a wrong kind fails the test.
template <class K, class E>
auto& effect_record(E& entry) {
  auto* record = entry.effect() != nullptr ? entry.effect()->template get_if<K>() : nullptr;
  if (record == nullptr) throw std::logic_error("entry holds another effect");
  return *record;
}
template <class K, class E>
auto& content_record(E& entry) {
  auto* record = entry.content() != nullptr ? entry.content()->template get_if<K>() : nullptr;
  if (record == nullptr) throw std::logic_error("entry holds another content");
  return *record;
}
template <class E>
auto& transform_of(E& entry) {
  if (entry.layer_transform() == nullptr) throw std::logic_error("entry is no layer transform");
  return *entry.layer_transform();
}

Keyframe layer_component_key(double time, float value) {
  Keyframe k;
  k.time = time;
  k.value = value;
  return k;
}

LayerComponent shape_entry() { return LayerComponent(Content(ShapeContent{})); }
LayerComponent path_entry() { return LayerComponent(Content::create_default(ContentKind::Path)); }

LayerComponent transform_entry(float opacity = 1.0f) {
  TransformEffect t;
  t.opacity.set_base(opacity);
  return LayerComponent(std::move(t));
}

LayerComponent effect_entry(EffectKind kind) {
  return LayerComponent(Effect::create_default(kind));
}

LayerComponent mask_entry(float strength = 1.0f) {
  DirectMaskEffect m;
  m.strength.set_base(strength);
  return LayerComponent(std::move(m));
}

LayerComponent motion_blur_entry(std::uint32_t samples = 16) {
  MotionBlurComponent mb;
  mb.samples.set_base(samples);
  return LayerComponent(std::move(mb));
}

// One word per entry, enough to tell replaced entries from kept ones.
std::string describe(const LayerComponent& c) {
  switch (c.kind()) {
    case LayerComponentKind::Content: return std::string(c.display_name());
    case LayerComponentKind::LayerTransform:
      return "T" + std::to_string(static_cast<int>(transform_of(c).opacity.base() * 10));
    case LayerComponentKind::DirectMask: return "Mask";
    case LayerComponentKind::Effect: return std::string(c.display_name());
    case LayerComponentKind::MotionBlur:
      return "MB" + std::to_string(c.motion_blur()->samples.base());
  }
  return "?";
}

std::vector<std::string> describe(const ComponentStack& stack) {
  std::vector<std::string> out;
  for (const auto& c : stack) out.push_back(describe(c));
  return out;
}

// ---- the stack -----------------------------------------------------------------------------

struct InsertCase {
  const char* what;
  std::function<ComponentStack()> stack;
  std::function<LayerComponent()> added;
  std::vector<std::string> expected;
};

TEST(ComponentStack, AddComponentPlacesContentAndTransformAndAppendsTheRest) {
  const auto stack_of = [](auto... makers) {
    return [=] {
      ComponentStack s;
      (s.push_back(makers()), ...);
      return s;
    };
  };
  const auto blur = [] { return effect_entry(EffectKind::Blur); };
  const auto glow = [] { return effect_entry(EffectKind::Glow); };
  const auto t2 = [] { return transform_entry(0.2f); };
  const auto t7 = [] { return transform_entry(0.7f); };
  const auto mb3 = [] { return motion_blur_entry(3); };

  const std::vector<InsertCase> cases = {
      {"content goes in front", stack_of(t2, blur), shape_entry, {"Shape", "T2", "Blur"}},
      {"second content replaces the first in place",
       stack_of(blur, shape_entry, t2),
       path_entry,
       {"Blur", "Path", "T2"}},
      {"transform right after content", stack_of(shape_entry, blur), t7,
       {"Shape", "T7", "Blur"}},
      {"transform after a content that is not first",
       stack_of(blur, shape_entry, glow),
       t7,
       {"Blur", "Shape", "T7", "Glow"}},
      {"transform in front without content", stack_of(blur), t7, {"T7", "Blur"}},
      {"transform into an empty stack", stack_of(), t7, {"T7"}},
      {"transform replaces where it stands",
       stack_of(blur, t2, shape_entry),
       t7,
       {"Blur", "T7", "Shape"}},
      {"motion blur appended beside another",
       stack_of(shape_entry, [] { return motion_blur_entry(8); }),
       mb3,
       {"Shape", "MB8", "MB3"}},
      {"direct mask appended", stack_of(shape_entry, t2), [] { return mask_entry(); },
       {"Shape", "T2", "Mask"}},
      {"effect appended after a repeat", stack_of(blur), blur, {"Blur", "Blur"}},
  };
  for (const auto& c : cases) {
    ComponentStack stack = c.stack();
    add_component(stack, c.added());
    EXPECT_EQ(describe(stack), c.expected) << c.what;
  }
}

TEST(ComponentStack, ProcessingEffectsAreTheEffectsAndMasksInOrder) {
  ComponentStack stack;
  stack.push_back(shape_entry());
  stack.push_back(transform_entry());
  stack.push_back(effect_entry(EffectKind::Blur));
  stack.push_back(mask_entry(0.25f));
  stack.push_back(motion_blur_entry());
  stack.push_back(effect_entry(EffectKind::Glow));

  const std::vector<Effect> effects = get_processing_effects(stack);
  ASSERT_EQ(effects.size(), 3u);
  EXPECT_EQ(effects[0].kind(), EffectKind::Blur);
  EXPECT_EQ(effects[1].kind(), EffectKind::DirectMask);
  EXPECT_EQ(effects[1].get_property("strength"), 0.25f);
  EXPECT_EQ(effects[2].kind(), EffectKind::Glow);

  // Copies: editing the list leaves the stack alone.
  std::vector<Effect> copy = get_processing_effects(stack);
  copy[0].set_base_f32("radius", 40.0f);
  EXPECT_NE(stack[2].get_property("radius"), 40.0f);

  ComponentStack without;
  without.push_back(shape_entry());
  without.push_back(transform_entry());
  without.push_back(motion_blur_entry());
  EXPECT_TRUE(get_processing_effects(without).empty());
}

TEST(LayerComponent, DisplayNames) {
  MotionBlurComponent labelled;
  labelled.display_name = "Fast shutter";
  const std::vector<std::pair<LayerComponent, std::string_view>> cases = {
      {transform_entry(), "LayerTransform"},
      {mask_entry(), "Direct Mask"},
      {effect_entry(EffectKind::WaveWarp), "WaveWarp"},
      {effect_entry(EffectKind::AngleControl), "AngleControl"},
      {LayerComponent(labelled), "Motion Blur"},
  };
  for (const auto& [entry, name] : cases) EXPECT_EQ(entry.display_name(), name);

  const std::vector<std::string_view> content_names = {
      "Shape", "Path",     "Solid",      "Text",           "Image", "Video",
      "Audio", "Particle", "Adjustment", "Precomposition", "Null"};
  for (std::size_t i = 0; i < content_names.size(); ++i) {
    const LayerComponent entry(Content::create_default(static_cast<ContentKind>(i)));
    EXPECT_EQ(entry.display_name(), content_names[i]);
  }
}

TEST(LayerComponent, CopiesShareNothing) {
  std::vector<LayerComponent> originals;
  originals.push_back(shape_entry());
  originals.push_back(transform_entry());
  originals.push_back(mask_entry());
  originals.push_back(effect_entry(EffectKind::Blur));
  originals.push_back(motion_blur_entry());
  const std::vector<std::string_view> names = {"width", "opacity", "strength", "radius",
                                               "shutter_angle"};
  for (std::size_t i = 0; i < originals.size(); ++i) {
    LayerComponent& original = originals[i];
    original.apply_keyframe(names[i], layer_component_key(1.0, 0.5f));
    LayerComponent copy = original;
    copy.set_base_f32(names[i], 0.75f);
    copy.apply_keyframe(names[i], layer_component_key(2.0, 0.25f));
    copy.set_property_expression(names[i], "time");

    EXPECT_NE(original.get_property(names[i]), 0.75f) << names[i];
    ASSERT_TRUE(original.get_keyframes(names[i]).has_value()) << names[i];
    EXPECT_EQ(original.get_keyframes(names[i])->size(), 1u) << names[i];
    EXPECT_EQ(copy.get_keyframes(names[i])->size(), 2u) << names[i];

    LayerComponent assigned = motion_blur_entry();
    assigned = copy;
    EXPECT_EQ(assigned.kind(), original.kind());
    EXPECT_EQ(assigned.get_property(names[i]), 0.75f) << names[i];
  }
}

// ---- keyframes and metadata forward to the held component ------------------------------

TEST(LayerComponent, KeyframeOperationsReachEveryVariant) {
  struct Case {
    LayerComponent entry;
    std::string_view name;
    std::string_view declared;
  };
  std::vector<Case> cases;
  cases.push_back({shape_entry(), "ShapeContent.width", "width"});
  cases.push_back({transform_entry(), "LayerTransform.opacity", "opacity"});
  cases.push_back({mask_entry(), "strength", "strength"});
  cases.push_back({effect_entry(EffectKind::Blur), "Blur.radius", "radius"});
  cases.push_back({motion_blur_entry(), "MotionBlurComponent.shutter_angle", "shutter_angle"});

  for (auto& [entry, name, declared] : cases) {
    EXPECT_FALSE(entry.has_keyframes(name)) << name;
    EXPECT_FALSE(entry.get_keyframes(name).has_value()) << name;
    entry.apply_keyframe(name, layer_component_key(0.5, 0.25f));
    entry.apply_keyframe(name, layer_component_key(1.0, 0.75f));
    EXPECT_TRUE(entry.has_keyframes(name)) << name;
    entry.shift_keyframes(name, -2.0);
    auto keys = entry.get_keyframes(name);
    ASSERT_TRUE(keys.has_value()) << name;
    ASSERT_EQ(keys->size(), 2u) << name;
    EXPECT_EQ((*keys)[0].time, -1.5) << name;
    EXPECT_EQ((*keys)[1].time, -1.0) << name;
    entry.remove_keyframe(name, -1.0005);
    entry.remove_keyframe(name, -1.5);
    EXPECT_FALSE(entry.has_keyframes(name)) << name;

    const auto meta = entry.get_property_metadata(name);
    ASSERT_TRUE(meta.has_value()) << name;
    EXPECT_EQ(meta->name, declared);
    EXPECT_FALSE(entry.get_property_metadata("no_such_property").has_value()) << name;
  }
}

TEST(LayerComponent, MotionBlurHasKeyframesFollowsTheComponentRules) {
  MotionBlurComponent mb;
  mb.is_enabled.add_keyframe(true, 0.0);
  mb.samples.add_keyframe(4u, 1.0);
  const LayerComponent entry(mb);
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {"is_enabled", true},
      {"MotionBlurComponent.is_enabled", false},
      {"is_enabled.x", false},
      {"samples", true},
      {"MotionBlurComponent.samples", true},
      {"samples.x", true},
      {"shutter_angle", false},
      {"display_name", false},
      {"opacity", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(entry.has_keyframes(name), expected) << name;
}

// ---- layer metadata ----------------------------------------------------------------------

TEST(LayerMetadata, EqualOnlyWhenEverySixteenFieldsAgree) {
  const LayerMetadata base;
  EXPECT_EQ(base, LayerMetadata{});

  const std::vector<std::pair<const char*, std::function<void(LayerMetadata&)>>> edits = {
      {"visible", [](LayerMetadata& m) { m.visible = !m.visible; }},
      {"is_3d_layer", [](LayerMetadata& m) { m.is_3d_layer = !m.is_3d_layer; }},
      {"is_camera_layer", [](LayerMetadata& m) { m.is_camera_layer = !m.is_camera_layer; }},
      {"camera_fov_deg", [](LayerMetadata& m) { m.camera_fov_deg += 1.0f; }},
      {"viewport_hit_test_enabled",
       [](LayerMetadata& m) { m.viewport_hit_test_enabled = !m.viewport_hit_test_enabled; }},
      {"solo", [](LayerMetadata& m) { m.solo = !m.solo; }},
      {"start_time", [](LayerMetadata& m) { m.start_time += 0.5; }},
      {"duration", [](LayerMetadata& m) { m.duration += 0.5; }},
      {"motion_blur_enabled", [](LayerMetadata& m) { m.motion_blur_enabled = !m.motion_blur_enabled; }},
      {"motion_blur_samples", [](LayerMetadata& m) { m.motion_blur_samples += 1; }},
      {"motion_blur_shutter_angle", [](LayerMetadata& m) { m.motion_blur_shutter_angle += 1.0f; }},
      {"name", [](LayerMetadata& m) { m.name = "Layer 2"; }},
      {"label_color absent against red", [](LayerMetadata& m) { m.label_color = LayerLabelColor::Red; }},
      {"blend_mode", [](LayerMetadata& m) { m.blend_mode = BlendMode::Multiply; }},
      {"mask_layer absent against empty", [](LayerMetadata& m) { m.mask_layer = std::string(); }},
      {"mask_mode", [](LayerMetadata& m) { m.mask_mode = MaskMode::Luminance; }},
  };
  for (const auto& [what, edit] : edits) {
    LayerMetadata changed = base;
    edit(changed);
    EXPECT_NE(changed, base) << what;
    EXPECT_NE(base, changed) << what;
  }

  LayerMetadata red;
  red.label_color = LayerLabelColor::Red;
  LayerMetadata blue = red;
  blue.label_color = LayerLabelColor::Blue;
  EXPECT_NE(red, blue);

  LayerMetadata nan_fov;
  nan_fov.camera_fov_deg = std::numeric_limits<float>::quiet_NaN();
  const LayerMetadata same_nan = nan_fov;
  EXPECT_NE(nan_fov, same_nan);
  EXPECT_FALSE(nan_fov == nan_fov);
}

// ---- property container on an entry ----------------------------------------------------

TEST(LayerComponent, TransformEntryAnswersIntegerAndTextWritesItself) {
  LayerComponent entry = transform_entry();
  entry.set_base_u32("opacity", 3);
  EXPECT_EQ(entry.get_property("opacity"), 3.0f);
  entry.set_base_u32("TransformEffect.lock_scale", 0);
  EXPECT_EQ(entry.get_property_bool("lock_scale"), false);
  // The enable switch is not an integer on the layer's own transform.
  entry.set_base_u32("is_enabled", 0);
  EXPECT_EQ(entry.get_property_bool("is_enabled"), true);
  entry.set_base_string("opacity", "0.5");
  EXPECT_EQ(entry.get_property("opacity"), 3.0f);
  EXPECT_FALSE(entry.get_property_string("opacity").has_value());

  // An effect of the transform kind keeps the kind's own integer rule.
  LayerComponent effect = effect_entry(EffectKind::Transform);
  effect.set_base_u32("is_enabled", 0);
  EXPECT_EQ(effect.get_property_bool("is_enabled"), false);
}

TEST(LayerComponent, NonFiniteNumbersNeverEnter) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<std::pair<LayerComponent, std::string_view>> cases;
  cases.emplace_back(shape_entry(), "width");
  cases.emplace_back(transform_entry(), "opacity");
  cases.emplace_back(effect_entry(EffectKind::Blur), "radius");
  cases.emplace_back(motion_blur_entry(), "shutter_angle");
  for (auto& [entry, name] : cases) {
    const auto before = entry.get_property(name);
    entry.set_base_f32(name, nan);
    entry.set_property_unified(name, float_value(inf));
    entry.apply_property_value(name, float_value(nan), 1.0);
    EXPECT_EQ(entry.get_property(name), before) << name;
    EXPECT_FALSE(entry.has_keyframes(name)) << name;

    entry.apply_keyframe(name, layer_component_key(0.0, 1.0f));
    entry.apply_property_value(name, float_value(nan), 0.0);
    entry.apply_property_value(name, float_value(2.0f), std::nan(""));
    const auto keys = entry.get_keyframes(name);
    ASSERT_TRUE(keys.has_value()) << name;
    ASSERT_EQ(keys->size(), 1u) << name;
    EXPECT_EQ((*keys)[0].value, 1.0f) << name;
  }

  LayerComponent t = transform_entry();
  t.set_property_unified("position", PropertyValue(std::in_place_index<6>, Vec3{1.0f, nan, 3.0f}));
  const auto pos = t.get_property_unified("position");
  ASSERT_TRUE(pos.has_value());
  EXPECT_EQ(std::get<Vec3>(*pos), (Vec3{0.0f, 0.0f, 0.0f}));
}

// ---- unified read ------------------------------------------------------------------------

struct ReadCase {
  const char* what;
  std::function<LayerComponent()> entry;
  std::string_view name;
  std::optional<PropertyValue> expected;
};

PropertyValue vec3_value(float x, float y, float z) {
  return PropertyValue(std::in_place_index<6>, Vec3{x, y, z});
}

TEST(LayerComponent, UnifiedReadTriesTheTypesInOrder) {
  const auto placed = [] {
    TransformEffect t;
    t.position.combined().set_base(Vec3{10.0f, 20.0f, 30.0f});
    t.opacity.set_base(0.5f);
    return LayerComponent(std::move(t));
  };
  const auto transform_kind_effect = [] {
    TransformEffect t;
    t.scale.combined().set_base(Vec3{2.0f, 3.0f, 4.0f});
    return LayerComponent(Effect(std::move(t)));
  };
  const auto shape = [] {
    ShapeContent s;
    s.fill_color.set_base(ColorValue::make_solid(Color{0.1f, 0.2f, 0.3f, 1.0f}));
    s.fill_gradient_start.set_base(Color{0.4f, 0.5f, 0.6f, 0.7f});
    s.fill_gradient_center.set_base(Vec2{5.0f, 6.0f});
    return LayerComponent(Content(std::move(s)));
  };
  const auto text = [] {
    TextContent t;
    t.text.set_base("Hello");
    return LayerComponent(Content(std::move(t)));
  };
  const auto posterize = [] { return effect_entry(EffectKind::Posterize); };

  const std::vector<ReadCase> cases = {
      {"opacity", placed, "opacity", float_value(0.5f)},
      {"whole vector", placed, "position", vec3_value(10.0f, 20.0f, 30.0f)},
      {"whole vector with scope", placed, "LayerTransform.position", vec3_value(10.0f, 20.0f, 30.0f)},
      {"a channel is a number", placed, "position.y", float_value(20.0f)},
      {"a channel is a number, underscore", placed, "position_x", float_value(10.0f)},
      {"split flag", placed, "position.is_split", float_value(0.0f)},
      {"unknown", placed, "blur", std::nullopt},
      {"transform effect by scope", transform_kind_effect, "Transform.scale", vec3_value(2.0f, 3.0f, 4.0f)},
      {"transform effect by label scope", transform_kind_effect, "Transform(effect).scale",
       vec3_value(2.0f, 3.0f, 4.0f)},
      {"transform effect channel", transform_kind_effect, "Transform(effect).scale.z", float_value(4.0f)},
      {"paint", shape, "fill_color",
       PropertyValue(std::in_place_index<4>, ColorValue::make_solid(Color{0.1f, 0.2f, 0.3f, 1.0f}))},
      {"paint channel", shape, "fill_color.g", float_value(0.2f)},
      {"colour", shape, "fill_gradient_start",
       PropertyValue(std::in_place_index<3>, Color{0.4f, 0.5f, 0.6f, 0.7f})},
      {"2-D vector", shape, "ShapeContent.fill_gradient_center", PropertyValue(Vec2{5.0f, 6.0f})},
      {"flag reads as a number", shape, "lock_size", float_value(1.0f)},
      {"enum reads as a number", shape, "stroke_line_join", float_value(1.0f)},
      {"no vectors on content", shape, "position", std::nullopt},
      {"text", text, "text", string_value("Hello")},
      {"integer reads as a number", posterize, "levels", float_value(8.0f)},
      {"enable switch of an effect", posterize, "Posterize.is_enabled", float_value(1.0f)},
      {"direct mask", [] { return mask_entry(0.25f); }, "strength", float_value(0.25f)},
      {"motion blur samples", [] { return motion_blur_entry(12); }, "samples", float_value(12.0f)},
  };
  for (const auto& c : cases) {
    const LayerComponent entry = c.entry();
    EXPECT_EQ(entry.get_property_unified(c.name), c.expected) << c.what;
  }
}

TEST(LayerComponent, VectorReadFollowsTheAxisTracksOfASplitVector) {
  TransformEffect t;
  t.position.combined().set_base(Vec3{1.0f, 2.0f, 3.0f});
  t.position.split_from_combined();
  LayerComponent entry(std::move(t));
  entry.set_base_f32("position.y", 7.0f);
  EXPECT_EQ(entry.get_property_unified("position"), vec3_value(1.0f, 7.0f, 3.0f));
}

// ---- unified write -----------------------------------------------------------------------

TEST(LayerComponent, UnifiedWriteSetsBasesByValueType) {
  LayerComponent shape = shape_entry();
  const Color red{1.0f, 0.0f, 0.0f, 1.0f};
  shape.set_property_unified("fill_color", PropertyValue(std::in_place_index<3>, red));
  EXPECT_EQ(content_record<ShapeContent>(shape).fill_color.base(), ColorValue::make_solid(red));
  shape.set_property_unified("fill_gradient_end", PropertyValue(std::in_place_index<3>, red));
  EXPECT_EQ(content_record<ShapeContent>(shape).fill_gradient_end.base(), red);
  shape.set_property_unified("fill_gradient_center", PropertyValue(Vec2{3.0f, 4.0f}));
  EXPECT_EQ(content_record<ShapeContent>(shape).fill_gradient_center.base(), (Vec2{3.0f, 4.0f}));
  // A colour for a field of another type changes nothing.
  const Content before = *shape.content();
  shape.set_property_unified("width", PropertyValue(std::in_place_index<3>, red));
  shape.set_property_unified("fill_color", PropertyValue(Vec2{1.0f, 1.0f}));
  EXPECT_EQ(*shape.content(), before);

  // A 3-D vector only means something to a transform.
  LayerComponent wave = effect_entry(EffectKind::Bulge);
  const Effect wave_before = *wave.effect();
  wave.set_property_unified("center", vec3_value(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(*wave.effect(), wave_before);

  LayerComponent t = transform_entry();
  transform_of(t).anchor_point.split_from_combined();
  t.set_property_unified("LayerTransform.anchor_point", vec3_value(4.0f, 5.0f, 6.0f));
  const Vec3Property& anchor = transform_of(t).anchor_point;
  EXPECT_EQ(anchor.combined().base(), (Vec3{4.0f, 5.0f, 6.0f}));
  ASSERT_TRUE(anchor.split_track(Axis::Z).has_value());
  EXPECT_EQ(anchor.split_track(Axis::Z)->base(), 6.0f);
  // With a channel suffix the name is not the whole vector.
  t.set_property_unified("anchor_point.x", vec3_value(9.0f, 9.0f, 9.0f));
  EXPECT_EQ(anchor.combined().base(), (Vec3{4.0f, 5.0f, 6.0f}));

  LayerComponent fx = effect_entry(EffectKind::Transform);
  fx.set_property_unified("Transform(effect).position", vec3_value(7.0f, 8.0f, 9.0f));
  EXPECT_EQ(fx.get_property_unified("Transform.position"), vec3_value(7.0f, 8.0f, 9.0f));

  LayerComponent control = effect_entry(EffectKind::TextControl);
  control.set_property_unified("value", string_value("hi"));
  EXPECT_EQ(control.get_property_string("value"), "hi");
  LayerComponent posterize = effect_entry(EffectKind::Posterize);
  posterize.set_property_unified("levels", u32_value(5));
  EXPECT_EQ(posterize.get_property("levels"), 5.0f);
}

// ---- edits at a time -----------------------------------------------------------------------

TEST(LayerComponent, ApplyValueWritesBaseOrKeyframe) {
  const auto radius_keys = [](const LayerComponent& e) {
    return effect_record<BlurEffect>(e).radius.keyframes();
  };

  LayerComponent still = effect_entry(EffectKind::Blur);
  still.apply_property_value("radius", float_value(3.0f), 2.0);
  EXPECT_EQ(still.get_property("radius"), 3.0f);
  EXPECT_TRUE(radius_keys(still).empty());

  LayerComponent near = effect_entry(EffectKind::Blur);
  Property<float>& near_radius = effect_record<BlurEffect>(near).radius;
  near_radius.add_keyframe_full({2.0004, 1.0f, Vec2{0.3f, 0.3f}, Vec2{0.6f, 0.6f},
                                 InterpolationType::Bezier});
  near.apply_property_value("radius", float_value(3.0f), 2.0);
  ASSERT_EQ(radius_keys(near).size(), 1u);
  EXPECT_EQ(radius_keys(near)[0].time, 2.0004);
  EXPECT_EQ(radius_keys(near)[0].value, 3.0f);
  EXPECT_EQ(radius_keys(near)[0].interpolation, InterpolationType::Bezier);
  EXPECT_EQ(radius_keys(near)[0].ease_in, (Vec2{0.3f, 0.3f}));

  LayerComponent between = effect_entry(EffectKind::Blur);
  Property<float>& radius = effect_record<BlurEffect>(between).radius;
  radius.add_keyframe(1.0f, 1.0);
  radius.add_keyframe(5.0f, 3.0);
  between.apply_property_value("Blur.radius", float_value(3.0f), 2.0);
  const auto keys = radius_keys(between);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[1].time, 2.0);
  EXPECT_EQ(keys[1].value, 3.0f);
  EXPECT_EQ(keys[1].interpolation, InterpolationType::Linear);
  EXPECT_EQ(keys[1].ease_in, (Vec2{1.0f, 1.0f}));
  EXPECT_EQ(keys[1].ease_out, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(between.get_property("radius"), 5.0f);
}

TEST(LayerComponent, ApplyValueOnAnimatedFlagsIntegersAndTextsHolds) {
  LayerComponent blur = effect_entry(EffectKind::Blur);
  effect_record<BlurEffect>(blur).inside_only.add_keyframe(false, 0.0);
  blur.apply_property_value("inside_only", bool_value(true), 2.0);
  const auto flag = effect_record<BlurEffect>(blur).inside_only.keyframes();
  ASSERT_EQ(flag.size(), 2u);
  EXPECT_EQ(flag[1].time, 2.0);
  EXPECT_TRUE(flag[1].value);
  EXPECT_EQ(flag[1].interpolation, InterpolationType::Hold);
  EXPECT_FALSE(effect_record<BlurEffect>(blur).inside_only.base());

  LayerComponent posterize = effect_entry(EffectKind::Posterize);
  effect_record<PosterizeEffect>(posterize).levels.add_keyframe(8u, 0.0);
  posterize.apply_property_value("levels", u32_value(5), 2.0);
  const auto levels = effect_record<PosterizeEffect>(posterize).levels.keyframes();
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[1].value, 5u);
  EXPECT_EQ(levels[1].interpolation, InterpolationType::Hold);

  LayerComponent text(Content(TextContent{}));
  content_record<TextContent>(text).text.add_keyframe("a", 0.0);
  text.apply_property_value("text", string_value("b"), 1.0);
  const auto texts = content_record<TextContent>(text).text.keyframes();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].value, "b");
  EXPECT_EQ(texts[1].interpolation, InterpolationType::Hold);

  // The motion blur's samples are animated as its own rules say.
  LayerComponent mb = motion_blur_entry();
  mb.apply_keyframe("samples", layer_component_key(0.0, 4.0f));
  mb.apply_property_value("MotionBlurComponent.samples", u32_value(12), 1.0);
  const auto samples = mb.motion_blur()->samples.keyframes();
  ASSERT_EQ(samples.size(), 2u);
  EXPECT_EQ(samples[1].value, 12u);
  EXPECT_EQ(samples[1].interpolation, InterpolationType::Hold);
}

TEST(LayerComponent, ApplyValueOnCompoundValuesFollowsTheirOwnKeyframes) {
  const Color green{0.0f, 1.0f, 0.0f, 1.0f};
  LayerComponent shape = shape_entry();
  shape.apply_property_value("fill_color", PropertyValue(std::in_place_index<3>, green), 1.0);
  const ShapeContent& s = content_record<ShapeContent>(shape);
  EXPECT_EQ(s.fill_color.base(), ColorValue::make_solid(green));
  EXPECT_FALSE(s.fill_color.has_keyframes());

  content_record<ShapeContent>(shape).fill_gradient_center.add_keyframe(Vec2{}, 0.0);
  shape.apply_property_value("fill_gradient_center", PropertyValue(Vec2{2.0f, 2.0f}), 1.0);
  ASSERT_EQ(s.fill_gradient_center.keyframes().size(), 2u);
  EXPECT_EQ(s.fill_gradient_center.keyframes()[1].value, (Vec2{2.0f, 2.0f}));
  EXPECT_EQ(s.fill_gradient_center.base(), Vec2{});

  LayerComponent t = transform_entry();
  t.apply_property_value("position", vec3_value(1.0f, 2.0f, 3.0f), 0.5);
  EXPECT_EQ(transform_of(t).position.combined().base(), (Vec3{1.0f, 2.0f, 3.0f}));
  EXPECT_FALSE(transform_of(t).position.combined().has_keyframes());
  transform_of(t).position.combined().add_keyframe(Vec3{}, 0.0);
  t.apply_property_value("position", vec3_value(4.0f, 5.0f, 6.0f), 1.0);
  const auto keys = transform_of(t).position.combined().keyframes();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].time, 1.0);
  EXPECT_EQ(keys[1].value, (Vec3{4.0f, 5.0f, 6.0f}));
  EXPECT_EQ(keys[1].interpolation, InterpolationType::Linear);
  EXPECT_EQ(transform_of(t).position.combined().base(), (Vec3{1.0f, 2.0f, 3.0f}));

  // The effect-stack spelling of a transform effect's scope edits the same
  // properties.
  LayerComponent fx = effect_entry(EffectKind::Transform);
  fx.apply_keyframe("Transform(effect).opacity", layer_component_key(0.0, 1.0f));
  fx.apply_property_value("Transform(effect).opacity", float_value(0.5f), 1.0);
  const auto opacity = fx.get_keyframes("Transform.opacity");
  ASSERT_TRUE(opacity.has_value());
  ASSERT_EQ(opacity->size(), 2u);
  EXPECT_EQ((*opacity)[1].value, 0.5f);
  fx.apply_property_value("Transform(effect).anchor_point", vec3_value(1.0f, 1.0f, 0.0f), 0.0);
  EXPECT_EQ(fx.get_property_unified("anchor_point"), vec3_value(1.0f, 1.0f, 0.0f));
}

// ---- descriptors -----------------------------------------------------------------------

TEST(LayerComponentDescriptors, ListsInFieldOrderWithoutTheEnableSwitch) {
  const auto names = [](std::span<const ComponentPropertyInfo> infos) {
    std::vector<std::string_view> out;
    for (const auto& i : infos) out.push_back(i.name);
    return out;
  };
  EXPECT_EQ(names(layer_transform_property_infos()),
            (std::vector<std::string_view>{"opacity", "lock_scale", "position", "rotation",
                                           "scale", "anchor_point"}));
  EXPECT_EQ(names(direct_mask_property_infos()),
            (std::vector<std::string_view>{"paths", "inverted", "strength", "soft_edge"}));
  EXPECT_EQ(names(motion_blur_property_infos()),
            (std::vector<std::string_view>{"samples", "shutter_angle"}));

  // Every listed name reaches a property of its component.
  const LayerComponent t = transform_entry();
  for (const auto& info : layer_transform_property_infos()) {
    EXPECT_TRUE(t.get_property_unified(info.name).has_value()) << info.name;
  }
  const LayerComponent m = mask_entry();
  for (const auto& info : direct_mask_property_infos()) {
    EXPECT_TRUE(m.get_property_metadata(info.name).has_value()) << info.name;
  }

  const auto& scale = layer_transform_property_infos()[4];
  EXPECT_EQ(scale.kind_byte(), 12);
  EXPECT_EQ(scale.params.speed, 0.01f);
  EXPECT_EQ(scale.params.lock_property, "lock_scale");
  const auto& opacity = layer_transform_property_infos()[0];
  EXPECT_EQ(opacity.kind_byte(), 1);
  EXPECT_EQ(opacity.label, "Opacity:");
  EXPECT_TRUE(opacity.has_bounded_range());
  const auto& soft_edge = direct_mask_property_infos()[3];
  EXPECT_EQ(soft_edge.kind_byte(), 0);
  EXPECT_EQ(soft_edge.params.high, 500.0f);
}

}  // namespace
}  // namespace quorble::core
