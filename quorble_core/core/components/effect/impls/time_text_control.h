#pragma once

// Time effects, text animators and expression controls.
// Each record is one field list (field_table.h): by-name access,
// keyframes, metadata, evaluation, hashing and the JSON body are derived
// from it in time_text_control.cpp. Members are in the order of the stored body.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "core/component/component_ops.h"
#include "core/component/field_table.h"
#include "core/components/effect/effect_body.h"
#include "core/components/effect/effect_choices.h"
#include "core/components/effect/effect_kind.h"
#include "core/components/effect/effect_value_types.h"
#include "core/property/property.h"
#include "core/types/color.h"
#include "core/types/enums.h"
#include "core/types/path.h"
#include "core/types/vec.h"

namespace quorble::core {

struct TimeRemapEffect {
  static constexpr std::string_view kTypeName = "TimeRemapEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> current_time{0.0f};
  Property<float> speed{1.0f};
  Property<bool> enabled{true};

  static constexpr auto fields() {
    using K = TimeRemapEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("current_time", &K::current_time,
              {.row = prop_row::number("Time:", 0.01f, -1000.0f, 1000.0f)}),
        field("speed", &K::speed,
              {.default_value = 1.0f,
               .row = prop_row::number("Speed:", 0.01f, -10.0f, 10.0f)}),
        field("enabled", &K::enabled, {.default_value = 1.0f}));
  }

  friend bool operator==(const TimeRemapEffect&, const TimeRemapEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<TimeRemapEffect> = EffectKind::TimeRemap;
QUORBLE_DECLARE_COMPONENT_OPS(TimeRemapEffect);
QUORBLE_DECLARE_EFFECT_BODY(TimeRemapEffect);

struct PosterizeTimeEffect {
  static constexpr std::string_view kTypeName = "PosterizeTimeEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> frame_rate{12.0f};
  Property<bool> affect_layer_transform{false};

  static constexpr auto fields() {
    using K = PosterizeTimeEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("frame_rate", &K::frame_rate,
              {.default_value = 12.0f,
               .row = prop_row::number("Frame Rate:", 1.0f, 1.0f, 60.0f)
                          .bounded(0.001, kUnboundedMax)}),
        field("affect_layer_transform", &K::affect_layer_transform,
              {.row = prop_row::checkbox("Affect Layer Transform")}));
  }

  friend bool operator==(const PosterizeTimeEffect&, const PosterizeTimeEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<PosterizeTimeEffect> = EffectKind::PosterizeTime;
QUORBLE_DECLARE_COMPONENT_OPS(PosterizeTimeEffect);
QUORBLE_DECLARE_EFFECT_BODY(PosterizeTimeEffect);

struct FreezeFrameEffect {
  static constexpr std::string_view kTypeName = "FreezeFrameEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> freeze_time{0.0f};

  static constexpr auto fields() {
    using K = FreezeFrameEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("freeze_time", &K::freeze_time,
              {.row = prop_row::number("Freeze At:", 0.01f, 0.0f, 1000.0f)
                          .bounded(0, kUnboundedMax)}));
  }

  friend bool operator==(const FreezeFrameEffect&, const FreezeFrameEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<FreezeFrameEffect> = EffectKind::FreezeFrame;
QUORBLE_DECLARE_COMPONENT_OPS(FreezeFrameEffect);
QUORBLE_DECLARE_EFFECT_BODY(FreezeFrameEffect);

struct TextAnimatorEffect {
  static constexpr std::string_view kTypeName = "TextAnimatorEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<TextAnimatorUnit> unit{TextAnimatorUnit::Characters};
  Property<bool> include_spaces{false};
  Property<TextSelectorRangeUnits> range_units{TextSelectorRangeUnits::Percentage};
  Property<TextSelectorMode> mode{TextSelectorMode::Add};
  Property<float> range_start{0.0f};
  Property<float> range_end{100.0f};
  Property<float> offset{0.0f};
  Property<float> ease_low{0.0f};
  Property<float> ease_high{0.0f};
  Property<float> weight_min{0.0f};
  Property<float> weight_max{1.0f};
  Property<TextAnimatorShape> shape{TextAnimatorShape::Square};
  Property<TextAnimatorOrder> order{TextAnimatorOrder::Forward};
  Property<float> random_seed{0.0f};
  Property<bool> random_dynamic{false};
  Property<float> random_speed{1.0f};
  Property<float> smoothness{0.0f};
  Property<bool> apply_position{false};
  Property<bool> use_negative_position{true};
  Property<bool> apply_rotation{false};
  Property<bool> use_negative_rotation{true};
  Property<bool> apply_scale{false};
  Property<bool> use_negative_scale{true};
  Property<bool> apply_opacity{false};
  Property<bool> use_negative_opacity{true};
  Property<bool> apply_fill_color{false};
  Property<bool> use_negative_fill_color{true};
  Property<bool> apply_stroke_width{false};
  Property<bool> use_negative_stroke_width{true};
  Property<bool> apply_tracking{false};
  Property<bool> use_negative_tracking{true};
  Property<bool> apply_character_offset{false};
  Property<float> global_influence{100.0f};
  Property<float> anim_position_x{0.0f};
  Property<float> anim_position_y{0.0f};
  Property<bool> anim_separate_position{false};
  Property<float> anim_rotation{0.0f};
  Property<float> anim_scale_x{100.0f};
  Property<float> anim_scale_y{100.0f};
  Property<bool> anim_separate_scale{false};
  Property<bool> anim_lock_scale{true};
  Property<float> anim_opacity{0.0f};
  Property<ColorValue> anim_fill_color{ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 0.0f})};
  Property<float> anim_stroke_width{0.0f};
  Property<float> anim_tracking{0.0f};
  Property<float> anim_character_offset{0.0f};
  Property<float> anim_blur{0.0f};

  static constexpr auto fields() {
    using K = TextAnimatorEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("unit", &K::unit,
              {.row = prop_row::choice("Based On:", effect_choices::kTextUnitChoices)}),
        field("include_spaces", &K::include_spaces,
              {.row = prop_row::checkbox("Include Spaces")}),
        field("range_units", &K::range_units,
              {.row = prop_row::choice("Units:", effect_choices::kTextRangeUnitChoices)}),
        field("mode", &K::mode,
              {.row = prop_row::choice("Mode:", effect_choices::kTextModeChoices)}),
        field("range_start", &K::range_start,
              {.row = prop_row::slider("Range Start:", 0.0f, 100.0f).bounded(0, 100)}),
        field("range_end", &K::range_end,
              {.default_value = 100.0f,
               .row = prop_row::slider("Range End:", 0.0f, 100.0f).bounded(0, 100)}),
        field("offset", &K::offset,
              {.row = prop_row::slider("Offset:", -100.0f, 100.0f)}),
        field("ease_low", &K::ease_low,
              {.row = prop_row::slider("Ease Low:", 0.0f, 100.0f).bounded(0, 100)}),
        field("ease_high", &K::ease_high,
              {.row = prop_row::slider("Ease High:", 0.0f, 100.0f).bounded(0, 100)}),
        field("weight_min", &K::weight_min,
              {.row = prop_row::number("Weight Min:", 0.01f, -5.0f, 5.0f)}),
        field("weight_max", &K::weight_max,
              {.default_value = 1.0f,
               .row = prop_row::number("Weight Max:", 0.01f, -5.0f, 5.0f)}),
        field("shape", &K::shape,
              {.row = prop_row::choice("Shape:", effect_choices::kTextShapeChoices)}),
        field("order", &K::order,
              {.row = prop_row::choice("Order:", effect_choices::kTextOrderChoices)}),
        field("random_seed", &K::random_seed,
              {.row = prop_row::number("Random Seed:", 1.0f, 0.0f, 10000.0f)}),
        field("random_dynamic", &K::random_dynamic,
              {.row = prop_row::checkbox("Random Dynamic")}),
        field("random_speed", &K::random_speed,
              {.default_value = 1.0f,
               .row = prop_row::slider("Random Speed:", 0.0f, 20.0f)}),
        field("smoothness", &K::smoothness,
              {.row = prop_row::slider("Smoothness:", 0.0f, 100.0f).bounded(0, 100)}),
        field("apply_position", &K::apply_position,
              {.row = prop_row::checkbox("Apply Position")}),
        field("use_negative_position", &K::use_negative_position,
              {.default_value = 1.0f,
               .row = prop_row::checkbox("Use Negative Weight (Position)")}),
        field("apply_rotation", &K::apply_rotation,
              {.row = prop_row::checkbox("Apply Rotation")}),
        field("use_negative_rotation", &K::use_negative_rotation,
              {.default_value = 1.0f,
               .row = prop_row::checkbox("Use Negative Weight (Rotation)")}),
        field("apply_scale", &K::apply_scale,
              {.row = prop_row::checkbox("Apply Scale")}),
        field("use_negative_scale", &K::use_negative_scale,
              {.default_value = 1.0f,
               .row = prop_row::checkbox("Use Negative Weight (Scale)")}),
        field("apply_opacity", &K::apply_opacity,
              {.row = prop_row::checkbox("Apply Opacity")}),
        field("use_negative_opacity", &K::use_negative_opacity,
              {.default_value = 1.0f,
               .row = prop_row::checkbox("Use Negative Weight (Opacity)")}),
        field("apply_fill_color", &K::apply_fill_color,
              {.row = prop_row::checkbox("Apply Fill Color")}),
        field("use_negative_fill_color", &K::use_negative_fill_color,
              {.default_value = 1.0f,
               .row = prop_row::checkbox("Use Negative Weight (Fill Color)")}),
        field("apply_stroke_width", &K::apply_stroke_width,
              {.row = prop_row::checkbox("Apply Stroke Width")}),
        field("use_negative_stroke_width", &K::use_negative_stroke_width,
              {.default_value = 1.0f,
               .row = prop_row::checkbox("Use Negative Weight (Stroke Width)")}),
        field("apply_tracking", &K::apply_tracking,
              {.row = prop_row::checkbox("Apply Tracking")}),
        field("use_negative_tracking", &K::use_negative_tracking,
              {.default_value = 1.0f,
               .row = prop_row::checkbox("Use Negative Weight (Tracking)")}),
        field("apply_character_offset", &K::apply_character_offset,
              {.row = prop_row::checkbox("Apply Character Offset")}),
        field("global_influence", &K::global_influence,
              {.default_value = 100.0f,
               .row = prop_row::number("Amount %:", 0.1f, -100.0f, 100.0f)}),
        field("anim_position_x", &K::anim_position_x,
              {.row = prop_row::pair("Position", 1.0f, "anim_position_y")
                          .separated_by("anim_separate_position")}),
        field("anim_position_y", &K::anim_position_y),
        field("anim_separate_position", &K::anim_separate_position),
        field("anim_rotation", &K::anim_rotation,
              {.row = prop_row::number("Rotation:", 0.5f, -360.0f, 360.0f)}),
        field("anim_scale_x", &K::anim_scale_x,
              {.default_value = 100.0f,
               .row = prop_row::pair("Scale", 1.0f, "anim_scale_y")
                          .locked_by("anim_lock_scale")
                          .separated_by("anim_separate_scale")}),
        field("anim_scale_y", &K::anim_scale_y, {.default_value = 100.0f}),
        field("anim_separate_scale", &K::anim_separate_scale),
        field("anim_lock_scale", &K::anim_lock_scale, {.default_value = 1.0f}),
        field("anim_opacity", &K::anim_opacity,
              {.row = prop_row::slider("Opacity:", 0.0f, 100.0f).bounded(0, 100)}),
        field("anim_fill_color", &K::anim_fill_color,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Fill Color:")}),
        field("anim_stroke_width", &K::anim_stroke_width,
              {.row = prop_row::number("Stroke Width:", 0.1f, -50.0f, 50.0f)}),
        field("anim_tracking", &K::anim_tracking,
              {.row = prop_row::number("Tracking:", 0.1f, -500.0f, 500.0f)}),
        field("anim_character_offset", &K::anim_character_offset,
              {.row = prop_row::number("Character Offset:", 1.0f, -10000.0f, 10000.0f)
                          .whole(-2147483648, 2147483647)}),
        field("anim_blur", &K::anim_blur,
              {.row = prop_row::hidden().bounded(0, kUnboundedMax)}));
  }

  friend bool operator==(const TextAnimatorEffect&, const TextAnimatorEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<TextAnimatorEffect> = EffectKind::TextAnimator;
QUORBLE_DECLARE_COMPONENT_OPS(TextAnimatorEffect);
QUORBLE_DECLARE_EFFECT_BODY(TextAnimatorEffect);

struct TextSelectorEffect {
  static constexpr std::string_view kTypeName = "TextSelectorEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<std::uint32_t> selector_id{1u};
  Property<TextAnimatorUnit> unit{TextAnimatorUnit::Characters};
  Property<bool> include_spaces{false};
  Property<TextSelectorRangeUnits> range_units{TextSelectorRangeUnits::Percentage};
  Property<TextSelectorMode> mode{TextSelectorMode::Add};
  Property<float> range_start{0.0f};
  Property<float> range_end{100.0f};
  Property<float> offset{0.0f};
  Property<float> ease_low{0.0f};
  Property<float> ease_high{0.0f};
  Property<float> weight_min{0.0f};
  Property<float> weight_max{1.0f};
  Property<TextAnimatorShape> shape{TextAnimatorShape::Square};
  Property<TextAnimatorOrder> order{TextAnimatorOrder::Forward};
  Property<float> random_seed{0.0f};
  Property<bool> random_dynamic{false};
  Property<float> random_speed{1.0f};
  Property<float> smoothness{0.0f};

  static constexpr auto fields() {
    using K = TextSelectorEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("selector_id", &K::selector_id,
              {.default_value = 1.0f,
               .row = prop_row::number("Selector ID:", 1.0f, 1.0f, 9999.0f).whole(1, 4294967295)}),
        field("unit", &K::unit,
              {.row = prop_row::choice("Based On:", effect_choices::kTextUnitChoices)}),
        field("include_spaces", &K::include_spaces,
              {.row = prop_row::checkbox("Include Spaces")}),
        field("range_units", &K::range_units,
              {.row = prop_row::choice("Units:", effect_choices::kTextRangeUnitChoices)}),
        field("mode", &K::mode,
              {.row = prop_row::choice("Mode:", effect_choices::kTextModeChoices)}),
        field("range_start", &K::range_start,
              {.row = prop_row::slider("Range Start:", 0.0f, 100.0f).bounded(0, 100)}),
        field("range_end", &K::range_end,
              {.default_value = 100.0f,
               .row = prop_row::slider("Range End:", 0.0f, 100.0f).bounded(0, 100)}),
        field("offset", &K::offset,
              {.row = prop_row::slider("Offset:", -100.0f, 100.0f)}),
        field("ease_low", &K::ease_low,
              {.row = prop_row::slider("Ease Low:", 0.0f, 100.0f).bounded(0, 100)}),
        field("ease_high", &K::ease_high,
              {.row = prop_row::slider("Ease High:", 0.0f, 100.0f).bounded(0, 100)}),
        field("weight_min", &K::weight_min,
              {.row = prop_row::number("Weight Min:", 0.01f, -5.0f, 5.0f)}),
        field("weight_max", &K::weight_max,
              {.default_value = 1.0f,
               .row = prop_row::number("Weight Max:", 0.01f, -5.0f, 5.0f)}),
        field("shape", &K::shape,
              {.row = prop_row::choice("Shape:", effect_choices::kTextShapeChoices)}),
        field("order", &K::order,
              {.row = prop_row::choice("Order:", effect_choices::kTextOrderChoices)}),
        field("random_seed", &K::random_seed,
              {.row = prop_row::number("Random Seed:", 1.0f, 0.0f, 10000.0f)}),
        field("random_dynamic", &K::random_dynamic,
              {.row = prop_row::checkbox("Random Dynamic")}),
        field("random_speed", &K::random_speed,
              {.default_value = 1.0f,
               .row = prop_row::slider("Random Speed:", 0.0f, 20.0f)}),
        field("smoothness", &K::smoothness,
              {.row = prop_row::slider("Smoothness:", 0.0f, 100.0f).bounded(0, 100)}));
  }

  friend bool operator==(const TextSelectorEffect&, const TextSelectorEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<TextSelectorEffect> = EffectKind::TextSelector;
QUORBLE_DECLARE_COMPONENT_OPS(TextSelectorEffect);
QUORBLE_DECLARE_EFFECT_BODY(TextSelectorEffect);

struct ScalarControlEffect {
  static constexpr std::string_view kTypeName = "ScalarControlEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> value{0.0f};

  static constexpr auto fields() {
    using K = ScalarControlEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("value", &K::value,
              {.row = prop_row::number("Value:", 0.1f, -1000000.0f, 1000000.0f)}));
  }

  friend bool operator==(const ScalarControlEffect&, const ScalarControlEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<ScalarControlEffect> = EffectKind::ScalarControl;
QUORBLE_DECLARE_COMPONENT_OPS(ScalarControlEffect);
QUORBLE_DECLARE_EFFECT_BODY(ScalarControlEffect);

struct VectorControlEffect {
  static constexpr std::string_view kTypeName = "VectorControlEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<Vec2> value{Vec2{0.0f, 0.0f}};

  static constexpr auto fields() {
    using K = VectorControlEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("value", &K::value,
              {.row = prop_row::two_axis("X:", 0.1f, -1000000.0f, 1000000.0f).axes("X:", "Y:")}));
  }

  friend bool operator==(const VectorControlEffect&, const VectorControlEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<VectorControlEffect> = EffectKind::VectorControl;
QUORBLE_DECLARE_COMPONENT_OPS(VectorControlEffect);
QUORBLE_DECLARE_EFFECT_BODY(VectorControlEffect);

struct ColorControlEffect {
  static constexpr std::string_view kTypeName = "ColorControlEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<ColorValue> value{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};

  static constexpr auto fields() {
    using K = ColorControlEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("value", &K::value,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Color:")}));
  }

  friend bool operator==(const ColorControlEffect&, const ColorControlEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<ColorControlEffect> = EffectKind::ColorControl;
QUORBLE_DECLARE_COMPONENT_OPS(ColorControlEffect);
QUORBLE_DECLARE_EFFECT_BODY(ColorControlEffect);

struct CheckboxControlEffect {
  static constexpr std::string_view kTypeName = "CheckboxControlEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<bool> value{false};

  static constexpr auto fields() {
    using K = CheckboxControlEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("value", &K::value,
              {.row = prop_row::checkbox("Value")}));
  }

  friend bool operator==(const CheckboxControlEffect&, const CheckboxControlEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<CheckboxControlEffect> = EffectKind::CheckboxControl;
QUORBLE_DECLARE_COMPONENT_OPS(CheckboxControlEffect);
QUORBLE_DECLARE_EFFECT_BODY(CheckboxControlEffect);

struct AngleControlEffect {
  static constexpr std::string_view kTypeName = "AngleControlEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<std::string> label{std::string()};
  Property<float> value{0.0f};

  static constexpr auto fields() {
    using K = AngleControlEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("label", &K::label),
        field("value", &K::value,
              {.row = prop_row::angle("Value:")}));
  }

  friend bool operator==(const AngleControlEffect&, const AngleControlEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<AngleControlEffect> = EffectKind::AngleControl;
QUORBLE_DECLARE_COMPONENT_OPS(AngleControlEffect);
QUORBLE_DECLARE_EFFECT_BODY(AngleControlEffect);

struct TextControlEffect {
  static constexpr std::string_view kTypeName = "TextControlEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<std::string> value{std::string()};

  static constexpr auto fields() {
    using K = TextControlEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("value", &K::value,
              {.row = prop_row::text("Value")}));
  }

  friend bool operator==(const TextControlEffect&, const TextControlEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<TextControlEffect> = EffectKind::TextControl;
QUORBLE_DECLARE_COMPONENT_OPS(TextControlEffect);
QUORBLE_DECLARE_EFFECT_BODY(TextControlEffect);

}  // namespace quorble::core
