#pragma once

// Wipes, crops, blends and masks.
// Each record is one field list (field_table.h): by-name access,
// keyframes, metadata, evaluation, hashing and the JSON body are derived
// from it in transition.cpp. Members are in the order of the stored body.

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

struct CropEffect {
  static constexpr std::string_view kTypeName = "CropEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> left{0.0f};
  Property<float> right{0.0f};
  Property<float> top{0.0f};
  Property<float> bottom{0.0f};
  Property<float> feather{0.0f};

  static constexpr auto fields() {
    using K = CropEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("left", &K::left,
              {.row = prop_row::number("Left:", 1.0f, 0.0f, 2000.0f).bounded(0, kUnboundedMax)}),
        field("right", &K::right,
              {.row = prop_row::number("Right:", 1.0f, 0.0f, 2000.0f).bounded(0, kUnboundedMax)}),
        field("top", &K::top,
              {.row = prop_row::number("Top:", 1.0f, 0.0f, 2000.0f).bounded(0, kUnboundedMax)}),
        field("bottom", &K::bottom,
              {.row = prop_row::number("Bottom:", 1.0f, 0.0f, 2000.0f).bounded(0, kUnboundedMax)}),
        field("feather", &K::feather,
              {.row = prop_row::number("Feather:", 0.1f, 0.0f, 100.0f).bounded(0, kUnboundedMax)}));
  }

  friend bool operator==(const CropEffect&, const CropEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<CropEffect> = EffectKind::Crop;
QUORBLE_DECLARE_COMPONENT_OPS(CropEffect);
QUORBLE_DECLARE_EFFECT_BODY(CropEffect);

struct LinearWipeEffect {
  static constexpr std::string_view kTypeName = "LinearWipeEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> transition_completion{0.0f};
  Property<float> angle{90.0f};
  Property<float> feather{0.0f};

  static constexpr auto fields() {
    using K = LinearWipeEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("transition_completion", &K::transition_completion,
              {.row = prop_row::slider("Completion", 0.0f, 100.0f).bounded(0, 100)}),
        field("angle", &K::angle,
              {.default_value = 90.0f,
               .row = prop_row::angle("Angle")}),
        field("feather", &K::feather,
              {.row = prop_row::slider("Feather", 0.0f, 300.0f).bounded(0, kUnboundedMax)}));
  }

  friend bool operator==(const LinearWipeEffect&, const LinearWipeEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<LinearWipeEffect> = EffectKind::LinearWipe;
QUORBLE_DECLARE_COMPONENT_OPS(LinearWipeEffect);
QUORBLE_DECLARE_EFFECT_BODY(LinearWipeEffect);

struct BlendEffect {
  static constexpr std::string_view kTypeName = "BlendEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<BlendMode> mode{BlendMode::Normal};

  static constexpr auto fields() {
    using K = BlendEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("mode", &K::mode, {.keyframes_only = true}));
  }

  friend bool operator==(const BlendEffect&, const BlendEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<BlendEffect> = EffectKind::Blend;
QUORBLE_DECLARE_COMPONENT_OPS(BlendEffect);
QUORBLE_DECLARE_EFFECT_BODY(BlendEffect);

struct MaskEffect {
  static constexpr std::string_view kTypeName = "MaskEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<MaskSource> source{MaskSource{}};
  Property<MaskMode> mode{MaskMode::Alpha};
  Property<bool> inverted{false};

  static constexpr auto fields() {
    using K = MaskEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("source", &K::source, {.keyframes_only = true}),
        field("mode", &K::mode, {.keyframes_only = true}),
        field("inverted", &K::inverted));
  }

  friend bool operator==(const MaskEffect&, const MaskEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<MaskEffect> = EffectKind::Mask;
QUORBLE_DECLARE_COMPONENT_OPS(MaskEffect);
QUORBLE_DECLARE_EFFECT_BODY(MaskEffect);

struct DirectMaskEffect {
  static constexpr std::string_view kTypeName = "DirectMaskEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<PathStack> paths{PathStack{}};
  Property<bool> inverted{false};
  Property<float> strength{1.0f};
  Property<float> soft_edge{0.0f};

  static constexpr auto fields() {
    using K = DirectMaskEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("paths", &K::paths, {.keyframes_only = true}),
        field("inverted", &K::inverted,
              {.row = prop_row::checkbox("Inverted")}),
        field("strength", &K::strength,
              {.default_value = 1.0f,
               .row = prop_row::slider("Mask Strength", 0.0f, 1.0f).bounded(0, 1)}),
        field("soft_edge", &K::soft_edge,
              {.row = prop_row::number("Soft Edge", 0.1f, 0.0f, 500.0f)
                          .bounded(0, kUnboundedMax)}));
  }

  friend bool operator==(const DirectMaskEffect&, const DirectMaskEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<DirectMaskEffect> = EffectKind::DirectMask;
QUORBLE_DECLARE_COMPONENT_OPS(DirectMaskEffect);
QUORBLE_DECLARE_EFFECT_BODY(DirectMaskEffect);

struct RadialWipeEffect {
  static constexpr std::string_view kTypeName = "RadialWipeEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> completion{0.0f};
  Property<float> start_angle{0.0f};
  Property<Vec2> center{Vec2{0.0f, 0.0f}};
  Property<std::uint32_t> wipe_direction{0u};
  Property<float> feather{0.0f};

  static constexpr auto fields() {
    using K = RadialWipeEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("completion", &K::completion,
              {.row = prop_row::slider("Completion:", 0.0f, 1.0f).bounded(0, 1)}),
        field("start_angle", &K::start_angle,
              {.row = prop_row::angle("Start Angle:")}),
        field("center", &K::center,
              {.row = prop_row::two_axis("Center X", 0.1f, -1000.0f, 1000.0f)
                          .axes("Center X", "Center Y")}),
        field("wipe_direction", &K::wipe_direction,
              {.row = prop_row::choice("Wipe Direction:", effect_choices::kWipeDirectionChoices)}),
        field("feather", &K::feather,
              {.row = prop_row::number("Feather:", 0.1f, 0.0f, 100.0f).bounded(0, kUnboundedMax)}));
  }

  friend bool operator==(const RadialWipeEffect&, const RadialWipeEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<RadialWipeEffect> = EffectKind::RadialWipe;
QUORBLE_DECLARE_COMPONENT_OPS(RadialWipeEffect);
QUORBLE_DECLARE_EFFECT_BODY(RadialWipeEffect);

struct VenetianBlindsEffect {
  static constexpr std::string_view kTypeName = "VenetianBlindsEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> completion{0.0f};
  Property<float> direction{0.0f};
  Property<float> width{20.0f};
  Property<float> feather{0.0f};

  static constexpr auto fields() {
    using K = VenetianBlindsEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("completion", &K::completion,
              {.row = prop_row::slider("Completion:", 0.0f, 1.0f).bounded(0, 1)}),
        field("direction", &K::direction,
              {.row = prop_row::angle("Angle:")}),
        field("width", &K::width,
              {.default_value = 20.0f,
               .row = prop_row::number("Width:", 0.5f, 0.0f, 1000.0f).bounded(0, kUnboundedMax)}),
        field("feather", &K::feather,
              {.row = prop_row::number("Feather:", 0.1f, 0.0f, 1000.0f)
                          .bounded(0, kUnboundedMax)}));
  }

  friend bool operator==(const VenetianBlindsEffect&, const VenetianBlindsEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<VenetianBlindsEffect> = EffectKind::VenetianBlinds;
QUORBLE_DECLARE_COMPONENT_OPS(VenetianBlindsEffect);
QUORBLE_DECLARE_EFFECT_BODY(VenetianBlindsEffect);

struct BlockDissolveEffect {
  static constexpr std::string_view kTypeName = "BlockDissolveEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> transition_completion{45.0f};
  Property<float> block_size{18.0f};
  Property<float> softness{18.0f};
  Property<float> seed{17.0f};
  Property<bool> invert{false};

  static constexpr auto fields() {
    using K = BlockDissolveEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("transition_completion", &K::transition_completion,
              {.default_value = 45.0f,
               .row = prop_row::slider("Completion:", 0.0f, 100.0f).bounded(0, 100)}),
        field("block_size", &K::block_size,
              {.default_value = 18.0f,
               .row = prop_row::number("Block Size:", 0.25f, 2.0f, 128.0f)
                          .bounded(0.001, kUnboundedMax)}),
        field("softness", &K::softness,
              {.default_value = 18.0f,
               .row = prop_row::slider("Softness:", 0.0f, 100.0f).bounded(0, 100)}),
        field("seed", &K::seed,
              {.default_value = 17.0f,
               .row = prop_row::number("Seed:", 1.0f, 0.0f, 10000.0f)}),
        field("invert", &K::invert,
              {.row = prop_row::checkbox("Invert")}));
  }

  friend bool operator==(const BlockDissolveEffect&, const BlockDissolveEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<BlockDissolveEffect> = EffectKind::BlockDissolve;
QUORBLE_DECLARE_COMPONENT_OPS(BlockDissolveEffect);
QUORBLE_DECLARE_EFFECT_BODY(BlockDissolveEffect);

}  // namespace quorble::core
