#include "api/component_descriptors/catalogue.h"
#include "api/component_descriptors/property_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"

namespace quorble::api::component_descriptors {
namespace {

using core::PropertyValue;

const PropertyDescriptor* property(std::span<const PropertyDescriptor> list, std::string_view name) {
  for (const auto& d : list) {
    if (d.name == name) return &d;
  }
  return nullptr;
}

TEST(ComponentCatalogueTest, CountsOrderAndAddableList) {
  const auto& effects = all_effect_descriptors();
  ASSERT_EQ(effects.size(), 86u);
  EXPECT_EQ(&effects, &all_effect_descriptors());
  EXPECT_EQ(effects.front().id, "blur");
  EXPECT_EQ(effects.back().id, "text_control");
  std::set<std::string_view> ids;
  std::size_t addable = 0;
  std::size_t property_count = 0;
  for (const auto& e : effects) {
    ids.insert(e.id);
    addable += e.addable ? 1 : 0;
    property_count += e.properties.size();
    EXPECT_NE(e.category, EffectCategory::Other) << e.id;
    EXPECT_EQ(e.label_key, "effect." + std::string(e.id) + ".label");
    ASSERT_EQ(e.aliases.size(), 1u);
    EXPECT_EQ(e.aliases[0], e.type_name);
  }
  EXPECT_EQ(ids.size(), 86u);
  EXPECT_EQ(addable, 79u);
  EXPECT_EQ(property_count, 448u);
  for (const char* id : {"particle", "blend", "mask"}) {
    EXPECT_EQ(effect_descriptor(id)->availability, EffectAvailability::ReplacedByLayerFeature) << id;
  }
  for (const char* id : {"rect", "circle", "text_selector", "angle_control"}) {
    EXPECT_EQ(effect_descriptor(id)->availability, EffectAvailability::LegacyOnly) << id;
    EXPECT_FALSE(effect_descriptor(id)->addable);
  }

  const auto& contents = all_content_descriptors();
  ASSERT_EQ(contents.size(), 11u);
  const std::size_t counts[] = {39, 33, 3, 42, 2, 5, 6, 22, 2, 8, 0};
  const char* order[] = {"shape", "path", "solid", "text", "image", "video", "audio", "particle", "adjustment",
                         "precomposition", "null"};
  for (std::size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(contents[i].id, order[i]);
    EXPECT_EQ(contents[i].properties.size(), counts[i]) << order[i];
  }
  EXPECT_EQ(content_descriptor("Shape"), &contents[0]);
  EXPECT_EQ(contents[2].icon, DescriptorIcon::Shape);

  const auto& blur = motion_blur_property_descriptors();
  ASSERT_EQ(blur.size(), 2u);
  EXPECT_EQ(blur[0].name, "samples");
  EXPECT_EQ(blur[0].display_label, "Samples:");
  EXPECT_EQ(blur[0].constraint, PropertyConstraint(ConstraintIntegerRange{2.0, 64.0}));
  EXPECT_EQ(std::get<float>(blur[0].default_value), 8.0f);
  EXPECT_EQ(blur[1].name, "shutter_angle");
  EXPECT_EQ(blur[1].constraint, PropertyConstraint(ConstraintInclusiveRange{0.0f, 720.0f}));
  EXPECT_EQ(std::get<float>(blur[1].default_value), 180.0f);
  EXPECT_EQ(blur[0].label_key, "property.motion_blur.samples.label");
}

TEST(ComponentCatalogueTest, IconsAndDefaults) {
  const EffectDescriptor* transform = effect_descriptor("transform");
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(transform, effect_descriptor("Transform"));
  EXPECT_EQ(effect_descriptor("TransformEffect"), nullptr);
  EXPECT_EQ(effect_descriptor("BLUR"), nullptr);
  EXPECT_EQ(transform->category, EffectCategory::CompositeMatte);
  EXPECT_EQ(transform->icon, DescriptorIcon::Composite);
  EXPECT_EQ(effect_descriptor("particle")->icon, DescriptorIcon::Particle);
  EXPECT_EQ(effect_descriptor("echo")->icon, DescriptorIcon::Time);
  EXPECT_TRUE(effect_descriptor("unmult")->properties.empty());

  const PropertyDescriptor* position = property(transform->properties, "position");
  ASSERT_NE(position, nullptr);
  ASSERT_TRUE(std::holds_alternative<core::Vec3>(position->default_value));
  const core::Effect effect = core::Effect::create_default(core::EffectKind::Transform);
  const core::Vec3 v = std::get<core::Vec3>(position->default_value);
  EXPECT_EQ(v.x, *effect.get_property("position_x"));
  EXPECT_EQ(v.y, *effect.get_property("position_y"));
  EXPECT_EQ(v.z, *effect.get_property("position_z"));

  // A choice's default is its index as a number.
  bool saw_choice = false;
  for (const auto& e : all_effect_descriptors()) {
    for (const auto& p : e.properties) {
      if (p.editor.kind != PropertyEditorKind::Choice) continue;
      saw_choice = true;
      EXPECT_TRUE(std::holds_alternative<float>(p.default_value)) << e.id << "." << p.name;
      EXPECT_EQ(p.constraint, PropertyConstraint(ConstraintChoice{p.editor.choices.size()})) << e.id << "." << p.name;
    }
  }
  EXPECT_TRUE(saw_choice);
}

TEST(ComponentCatalogueTest, UnitsByRule) {
  const core::ComponentPropertyInfo rotation = core::prop_info::plain("rotation", "Rotation:", core::EditorKind::Number);
  EXPECT_EQ(classify_unit("blur", rotation), PropertyUnit::Degrees);
  EXPECT_EQ(classify_unit("blur", core::prop_info::plain("radius", "", core::EditorKind::Number)), PropertyUnit::Pixels);
  EXPECT_EQ(classify_unit("bulge", core::prop_info::plain("radius", "", core::EditorKind::Number)),
            PropertyUnit::Normalized);
  EXPECT_EQ(classify_unit("x", core::prop_info::plain("frame_rate", "", core::EditorKind::Number)),
            PropertyUnit::FramesPerSecond);
  EXPECT_EQ(classify_unit("x", core::prop_info::plain("hold_frames", "", core::EditorKind::Number)), PropertyUnit::Frames);
  EXPECT_EQ(classify_unit("x", core::prop_info::plain("name", "", core::EditorKind::Choice)), PropertyUnit::Choice);
  EXPECT_EQ(classify_unit("x", core::prop_info::slider("mix", "", 0.0f, 1.0f)), PropertyUnit::Ratio);
}

class PropertyPathTest : public ::testing::Test {
 protected:
  core::Composition comp;
  core::EntityId layer = comp.create_entity("L");
  core::EntityId bare = comp.create_entity("bare");

  void SetUp() override {
    comp.set_content(layer, core::Content::create_default(core::ContentKind::Shape));
    comp.set_component_stack(bare, {});
    for (int i = 0; i < 3; ++i) comp.add_effect(layer, core::Effect::create_default(core::EffectKind::Blur));
  }
};

TEST_F(PropertyPathTest, DescriptorLookups) {
  const PropertyDescriptor* radius = component_property_descriptor(comp, layer, "Blur[0].radius.x");
  ASSERT_NE(radius, nullptr);
  EXPECT_EQ(radius->name, "radius");
  const PropertyDescriptor* position = component_property_descriptor(comp, layer, "LayerTransform.position_x");
  ASSERT_NE(position, nullptr);
  EXPECT_EQ(position->name, "position");
  EXPECT_NE(component_property_descriptor(comp, layer, "MotionBlur.samples"), nullptr);
  EXPECT_EQ(component_property_descriptor(comp, bare, "Content.fill_color"), nullptr);
}

TEST_F(PropertyPathTest, ResolvingScriptPaths) {
  auto indexed = resolve_automation_property_path(comp, layer, "Blur[2].radius.x");
  ASSERT_TRUE(indexed);
  EXPECT_EQ(*indexed, (ResolvedAutomationPropertyPath{"blur[2].radius.x", "Blur[2].radius.x", true}));
  auto plain = resolve_automation_property_path(comp, layer, "blur.radius");
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, (ResolvedAutomationPropertyPath{"blur.radius", "Blur.radius", false}));
  for (const char* untouched : {"MotionBlur.samples", "opacity", "LayerTransform.position"}) {
    auto r = resolve_automation_property_path(comp, layer, untouched);
    ASSERT_TRUE(r) << untouched;
    EXPECT_EQ(*r, (ResolvedAutomationPropertyPath{untouched, untouched, false})) << untouched;
  }
  auto unknown = resolve_automation_property_path(comp, layer, "blur.nope");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), (ComponentPropertyValidationFailure{"blur.nope", UnknownProperty{}}));
  EXPECT_FALSE(resolve_automation_property_path(comp, bare, "Content.fill_color"));
}

TEST_F(PropertyPathTest, Validation) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* path;
    PropertyValue value;
    std::optional<PropertyValidationError> reason;
  };
  const float max = std::numeric_limits<float>::max();
  const Case cases[] = {
      {"Nothing.known", core::float_value(nan), NonFinite{}},
      {"Nothing.known", core::float_value(5.0f), std::nullopt},
      {"Blur.radius", core::float_value(-1.0f), OutsideInclusiveRange{0.0f, max}},
      {"Blur.radius", core::float_value(std::numeric_limits<float>::infinity()), NonFinite{}},
      {"Blur.radius", core::float_value(3.0f), std::nullopt},
      // Every spelling that reaches the blur's radius is checked as it.
      {"blur.radius", core::float_value(-1.0f), OutsideInclusiveRange{0.0f, max}},
      {"blur[0].radius", core::float_value(-1.0f), OutsideInclusiveRange{0.0f, max}},
      {"Blur[0].radius", core::float_value(-1.0f), OutsideInclusiveRange{0.0f, max}},
      {"blur.radius", core::float_value(3.0f), std::nullopt},
      {"transform.opacity", core::float_value(2.0f), OutsideInclusiveRange{0.0f, 1.0f}},
      {"MotionBlur.samples", core::float_value(2.5f), OutsideIntegerRange{2.0, 64.0}},
      {"MotionBlur.samples", core::float_value(64.0f), std::nullopt},
      {"MotionBlur.samples", core::float_value(65.0f), OutsideIntegerRange{2.0, 64.0}},
      {"MotionBlur.samples", core::u32_value(1), OutsideIntegerRange{2.0, 64.0}},
      {"MotionBlur.shutter_angle", core::float_value(720.0f), std::nullopt},
      {"LayerTransform.position", PropertyValue(std::in_place_index<6>, core::Vec3{1.0f, nan, 0.0f}), NonFinite{}},
  };
  for (const Case& c : cases) {
    auto r = validate_component_property_value(comp, layer, c.path, c.value);
    if (!c.reason) {
      EXPECT_TRUE(r) << c.path << ": " << r.error().display_text();
    } else {
      ASSERT_FALSE(r) << c.path;
      EXPECT_EQ(r.error().reason, *c.reason) << c.path << ": " << r.error().display_text();
      EXPECT_EQ(r.error().property_path, c.path);
    }
  }
  EXPECT_EQ(validate_component_property_value(comp, layer, "Blur.radius", core::float_value(-1.0f)).error().display_text(),
            "invalid value for property 'Blur.radius': OutsideInclusiveRange { min: 0.0, max: 3.4028235e38 }");
}

TEST(PropertyValidationTextTest, ReasonDebugTexts) {
  EXPECT_EQ(validation_error_debug_text(OutsideIntegerRange{2.0, 64.0}), "OutsideIntegerRange { min: 2.0, max: 64.0 }");
  EXPECT_EQ(validation_error_debug_text(InvalidChoiceIndex{3}), "InvalidChoiceIndex { count: 3 }");
  EXPECT_EQ(validation_error_debug_text(NonFinite{}), "NonFinite");
  EXPECT_EQ((ComponentPropertyValidationFailure{"Blur.radius", InvalidChoiceIndex{2}}).debug_text(),
            R"(ComponentPropertyValidationFailure { property_path: "Blur.radius", reason: InvalidChoiceIndex { count: 2 } })");
  EXPECT_EQ(validation_error_debug_text(OutsideInclusiveRange{0.0f, 1.0f}), "OutsideInclusiveRange { min: 0.0, max: 1.0 }");
  EXPECT_EQ(validation_error_debug_text(OutsideInclusiveRange{-0.5f, 0.00001f}),
            "OutsideInclusiveRange { min: -0.5, max: 1e-5 }");
  EXPECT_EQ(validation_error_debug_text(OutsideIntegerRange{-2147483648.0, 1e17}),
            "OutsideIntegerRange { min: -2147483648.0, max: 1e17 }");
}

}  // namespace
}  // namespace quorble::api::component_descriptors
