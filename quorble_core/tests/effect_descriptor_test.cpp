#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/component_macros/property_info.h"
#include "core/components/effect/effect.h"

namespace quorble::core {
namespace {

constexpr double kEffectDescriptorMax = kUnboundedMax;

const ComponentPropertyInfo* find_info(const Effect& e, std::string_view name) {
  for (const auto& info : e.properties()) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

struct RowCase {
  std::string_view effect;
  std::string_view field;
  std::string_view label;
  int kind;
  float speed;
  float low;
  float high;
  double min;
  double max;
  RangeKind range;
};

TEST(EffectDescriptors, RowsCarryTheirLabelsKindsAndNumbers) {
  const RowCase cases[] = {
      {"blur", "radius", "Radius:", 0, 0.1f, 0.0f, 50.0f, 0.0, kEffectDescriptorMax, RangeKind::Real},
      {"blur", "inside_only", "Inside Only", 15, 0.0f, 0.0f, 0.0f, -kEffectDescriptorMax, kEffectDescriptorMax, RangeKind::None},
      {"exposure", "exposure", "Exposure (EV):", 0, 0.01f, -10.0f, 10.0f, -126.0, 126.0,
       RangeKind::Real},
      {"fractal_noise", "octaves", "Octaves:", 0, 1.0f, 1.0f, 10.0f, 1.0, 16.0, RangeKind::Whole},
      {"echo", "number_of_echoes", "Number of Echoes:", 0, 1.0f, 0.0f, 20.0f, 0.0, 50.0,
       RangeKind::Whole},
      {"repeater", "rep_copies_y", "Copies Y:", 0, 1.0f, 1.0f, 100.0f, 0.0, 100.0,
       RangeKind::Whole},
      {"particle", "seed", "Seed:", 0, 1.0f, 0.0f, 10000.0f, 0.0, 4294967295.0, RangeKind::Whole},
      {"drop_shadow", "shadow_opacity", "Opacity:", 1, 0.0f, 0.0f, 1.0f, 0.0, 1.0, RangeKind::Real},
      {"drop_shadow", "shadow_color", "Color:", 7, 0.0f, 0.0f, 0.0f, -kEffectDescriptorMax, kEffectDescriptorMax, RangeKind::None},
      {"fill", "fill_color", "Color:", 4, 0.0f, 0.0f, 0.0f, -kEffectDescriptorMax, kEffectDescriptorMax, RangeKind::None},
      {"glow", "color", "Color:", 6, 0.0f, 0.0f, 0.0f, -kEffectDescriptorMax, kEffectDescriptorMax, RangeKind::None},
      {"mosaic", "block_size", "Block Width", 8, 0.1f, 1.0f, 100.0f, 0.001, kEffectDescriptorMax, RangeKind::Real},
      {"halftone", "monochromatic", "Fill:", 16, 0.0f, 0.0f, 1.0f, -kEffectDescriptorMax, kEffectDescriptorMax, RangeKind::Real},
      {"chromatic_aberration", "angle", "Angle:", 14, 0.0f, 0.0f, 0.0f, -kEffectDescriptorMax, kEffectDescriptorMax,
       RangeKind::Real},
      {"particle", "source_layer", "Source Layer:", 19, 0.0f, 0.0f, 0.0f, -kEffectDescriptorMax, kEffectDescriptorMax,
       RangeKind::None},
      {"text_control", "value", "Value", 21, 0.0f, 0.0f, 0.0f, -kEffectDescriptorMax, kEffectDescriptorMax, RangeKind::None},
      {"text_animator", "anim_blur", "", 23, 0.0f, 0.0f, 0.0f, 0.0, kEffectDescriptorMax, RangeKind::Real},
      {"direct_mask", "strength", "Mask Strength", 1, 0.0f, 0.0f, 1.0f, 0.0, 1.0, RangeKind::Real},
      {"direct_mask", "soft_edge", "Soft Edge", 0, 0.1f, 0.0f, 500.0f, 0.0, kEffectDescriptorMax, RangeKind::Real},
      {"transform", "opacity", "Opacity:", 1, 0.0f, 0.0f, 1.0f, 0.0, 1.0, RangeKind::Real},
      {"transform", "scale", "Scale", 12, 0.01f, 0.0f, 0.0f, -kEffectDescriptorMax, kEffectDescriptorMax, RangeKind::Real},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.effect) + "." + std::string(c.field));
    const Effect e = *Effect::create_default(c.effect);
    const ComponentPropertyInfo* info = find_info(e, c.field);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->label, c.label);
    EXPECT_EQ(info->kind_byte(), c.kind);
    EXPECT_EQ(info->params.speed, c.speed);
    EXPECT_EQ(info->params.low, c.low);
    EXPECT_EQ(info->params.high, c.high);
    EXPECT_EQ(info->min, c.min);
    EXPECT_EQ(info->max, c.max);
    EXPECT_EQ(info->range, c.range);
    EXPECT_EQ(info->display.mode, DisplayMapping::Mode::None) << "only two rows convert";
    EXPECT_EQ(info->extra_index, 0);
    EXPECT_EQ(info->extra_value, 0.0f);
  }
}

TEST(EffectDescriptors, ListsFollowTheFieldOrderWithoutTheCommonFields) {
  const Effect blur = *Effect::create_default("blur");
  ASSERT_EQ(blur.properties().size(), 2u);
  EXPECT_EQ(blur.properties()[0].name, "radius");
  EXPECT_EQ(blur.properties()[1].name, "inside_only");
  const Effect transform = *Effect::create_default("transform");
  const std::string_view order[] = {"opacity", "lock_scale", "position",
                                    "rotation", "scale", "anchor_point"};
  ASSERT_EQ(transform.properties().size(), std::size(order));
  for (std::size_t i = 0; i < std::size(order); ++i) {
    EXPECT_EQ(transform.properties()[i].name, order[i]);
  }
  EXPECT_TRUE(Effect::create_default("unmult")->properties().empty());

  // Across every kind: no common field, every name reaches a field of its
  // kind, and the rows without a label are exactly the hidden ones.
  std::size_t unlabelled = 0;
  for (const auto& data : effect_catalogue()) {
    const Effect e = *Effect::create_default(data.id);
    for (const auto& info : e.properties()) {
      SCOPED_TRACE(std::string(data.id) + "." + std::string(info.name));
      EXPECT_NE(info.name, "is_enabled");
      EXPECT_NE(info.name, "display_name");
      EXPECT_TRUE(e.get_property_metadata(info.name).has_value());
      EXPECT_EQ(info.label.empty(), info.kind == EditorKind::Hidden);
      if (info.name.starts_with("_")) {
        EXPECT_EQ(info.kind, EditorKind::Hidden);
      }
      unlabelled += info.label.empty() ? 1 : 0;
    }
  }
  EXPECT_EQ(unlabelled, 31u);
}

TEST(EffectDescriptors, PartnersLocksAndSeparateFlagsNameFieldsOfTheSameKind) {
  for (const auto& data : effect_catalogue()) {
    const Effect e = *Effect::create_default(data.id);
    for (const auto& info : e.properties()) {
      SCOPED_TRACE(std::string(data.id) + "." + std::string(info.name));
      for (std::string_view other : {info.params.lock_property, info.params.partner_property,
                                     info.params.separate_property}) {
        if (other.empty()) continue;
        EXPECT_TRUE(e.get_property_bool(other).has_value() || e.get_property(other).has_value())
            << other;
      }
      if (info.kind == EditorKind::Pair) {
        EXPECT_FALSE(info.params.partner_property.empty());
      }
      if (info.kind == EditorKind::TwoAxisLock) {
        EXPECT_FALSE(info.params.lock_property.empty());
      }
    }
  }
  const Effect animator = *Effect::create_default("text_animator");
  const auto* scale = find_info(animator, "anim_scale_x");
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->params.partner_property, "anim_scale_y");
  EXPECT_EQ(scale->params.group_label, "Scale");
  EXPECT_EQ(scale->params.lock_property, "anim_lock_scale");
  EXPECT_EQ(scale->params.separate_property, "anim_separate_scale");
  const Effect corner_pin = *Effect::create_default("corner_pin");
  const auto* top_left = find_info(corner_pin, "top_left");
  ASSERT_NE(top_left, nullptr);
  EXPECT_EQ(top_left->params.axis_labels[0], "Top Left X");
  EXPECT_EQ(top_left->params.axis_labels[1], "Top Left Y");
}

TEST(EffectDescriptors, ChoiceListsMatchTheirEnumerationsButShowTheirOwnLabels) {
  for (const auto& data : effect_catalogue()) {
    const Effect e = *Effect::create_default(data.id);
    for (const auto& info : e.properties()) {
      if (info.kind != EditorKind::Choice && info.kind != EditorKind::ChoiceClamped) continue;
      SCOPED_TRACE(std::string(data.id) + "." + std::string(info.name));
      const auto meta = e.get_property_metadata(info.name);
      ASSERT_TRUE(meta.has_value());
      // Closed enumerations list as many variants as the row shows labels;
      // index-valued fields (u32) have no variant list.
      if (meta->enum_options) {
        EXPECT_EQ(meta->enum_options->size(), info.params.choices.size());
      }
      EXPECT_FALSE(info.params.choices.empty());
    }
  }
  // Fill keeps its blend mode as a number; fractal noise as the enumeration.
  for (std::string_view id : {"fill", "fractal_noise"}) {
    const Effect e = *Effect::create_default(id);
    const auto* blend = find_info(e, "blend_mode");
    ASSERT_NE(blend, nullptr);
    ASSERT_EQ(blend->params.choices.size(), 18u);
    EXPECT_EQ(blend->params.choices[5], "Soft Light");
  }
  const auto noise_meta = Effect::create_default("fractal_noise")->get_property_metadata("blend_mode");
  ASSERT_TRUE(noise_meta && noise_meta->enum_options);
  EXPECT_EQ((*noise_meta->enum_options)[5], "SoftLight");
  const Effect slant = *Effect::create_default("slant");
  EXPECT_EQ(find_info(slant, "axis")->kind, EditorKind::ChoiceClamped);
}

TEST(EffectDescriptors, TwoRowsConvertWhatTheyShow) {
  const Effect noise = *Effect::create_default("fractal_noise");
  const DisplayMapping scale = find_info(noise, "fractal_scale")->display;
  EXPECT_EQ(scale.mode, DisplayMapping::Mode::Reciprocal);
  EXPECT_EQ(scale.to_display(10.0), 10.0);
  EXPECT_EQ(scale.to_display(4.0), 25.0);
  const Effect edges = *Effect::create_default("find_edges");
  const DisplayMapping blend = find_info(edges, "blend_with_original")->display;
  EXPECT_EQ(blend.mode, DisplayMapping::Mode::Linear);
  EXPECT_EQ(blend.to_display(0.0), 1.0);
  EXPECT_EQ(blend.to_display(100.0), 0.0);

  std::size_t converting = 0;
  for (const auto& data : effect_catalogue()) {
    for (const auto& info : Effect::create_default(data.id)->properties()) {
      converting += info.display.mode != DisplayMapping::Mode::None ? 1 : 0;
    }
  }
  EXPECT_EQ(converting, 2u);
}

TEST(EffectDescriptors, TransformRowsMarkTheRotationAndTheScaleLock) {
  const Effect t = *Effect::create_default("transform");
  const auto* rotation = find_info(t, "rotation");
  const auto* position = find_info(t, "position");
  const auto* lock = find_info(t, "lock_scale");
  ASSERT_TRUE(rotation && position && lock);
  EXPECT_TRUE(rotation->params.axes_3d_only);
  EXPECT_FALSE(position->params.axes_3d_only);
  EXPECT_EQ(position->params.group_label, "Position");
  EXPECT_EQ(find_info(t, "scale")->params.lock_property, "lock_scale");
  EXPECT_EQ(lock->kind, EditorKind::Hidden);
  EXPECT_TRUE(lock->label.empty());
}

}  // namespace
}  // namespace quorble::core
