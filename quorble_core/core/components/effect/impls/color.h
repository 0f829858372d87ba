#pragma once

// Colour corrections and per-pixel filters.
// Each record is one field list (field_table.h): by-name access,
// keyframes, metadata, evaluation, hashing and the JSON body are derived
// from it in color.cpp. Members are in the order of the stored body.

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

struct BrightnessContrastEffect {
  static constexpr std::string_view kTypeName = "BrightnessContrastEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> brightness{0.0f};
  Property<float> contrast{1.0f};

  static constexpr auto fields() {
    using K = BrightnessContrastEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("brightness", &K::brightness,
              {.row = prop_row::number("Brightness:", 0.01f, -1.0f, 1.0f)}),
        field("contrast", &K::contrast,
              {.default_value = 1.0f,
               .row = prop_row::number("Contrast:", 0.01f, 0.0f, 2.0f).bounded(0, kUnboundedMax)}));
  }

  friend bool operator==(const BrightnessContrastEffect&, const BrightnessContrastEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<BrightnessContrastEffect> = EffectKind::BrightnessContrast;
QUORBLE_DECLARE_COMPONENT_OPS(BrightnessContrastEffect);
QUORBLE_DECLARE_EFFECT_BODY(BrightnessContrastEffect);

struct HueSaturationEffect {
  static constexpr std::string_view kTypeName = "HueSaturationEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> hue{0.0f};
  Property<float> saturation{1.0f};
  Property<float> lightness{0.0f};

  static constexpr auto fields() {
    using K = HueSaturationEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("hue", &K::hue,
              {.row = prop_row::number("Hue:", 1.0f, -180.0f, 180.0f)}),
        field("saturation", &K::saturation,
              {.default_value = 1.0f,
               .row = prop_row::number("Saturation:", 0.01f, 0.0f, 2.0f)
                          .bounded(0, kUnboundedMax)}),
        field("lightness", &K::lightness,
              {.row = prop_row::number("Lightness:", 0.01f, -1.0f, 1.0f).bounded(-1, 1)}));
  }

  friend bool operator==(const HueSaturationEffect&, const HueSaturationEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<HueSaturationEffect> = EffectKind::HueSaturation;
QUORBLE_DECLARE_COMPONENT_OPS(HueSaturationEffect);
QUORBLE_DECLARE_EFFECT_BODY(HueSaturationEffect);

struct ThresholdEffect {
  static constexpr std::string_view kTypeName = "ThresholdEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> threshold{0.5f};
  Property<ColorValue> low_color{ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 1.0f})};
  Property<ColorValue> high_color{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};

  static constexpr auto fields() {
    using K = ThresholdEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("threshold", &K::threshold,
              {.default_value = 0.5f,
               .row = prop_row::slider("Threshold:", 0.0f, 1.0f).bounded(0, 1)}),
        field("low_color", &K::low_color,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Dark Color:")}),
        field("high_color", &K::high_color,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Light Color:")}));
  }

  friend bool operator==(const ThresholdEffect&, const ThresholdEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<ThresholdEffect> = EffectKind::Threshold;
QUORBLE_DECLARE_COMPONENT_OPS(ThresholdEffect);
QUORBLE_DECLARE_EFFECT_BODY(ThresholdEffect);

struct PosterizeEffect {
  static constexpr std::string_view kTypeName = "PosterizeEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<std::uint32_t> levels{8u};

  static constexpr auto fields() {
    using K = PosterizeEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("levels", &K::levels,
              {.default_value = 8.0f,
               .row = prop_row::number("Levels:", 1.0f, 2.0f, 256.0f).whole(2, 256)}));
  }

  friend bool operator==(const PosterizeEffect&, const PosterizeEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<PosterizeEffect> = EffectKind::Posterize;
QUORBLE_DECLARE_COMPONENT_OPS(PosterizeEffect);
QUORBLE_DECLARE_EFFECT_BODY(PosterizeEffect);

struct InvertEffect {
  static constexpr std::string_view kTypeName = "InvertEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> strength{1.0f};

  static constexpr auto fields() {
    using K = InvertEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("strength", &K::strength,
              {.default_value = 1.0f,
               .row = prop_row::slider("Strength:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const InvertEffect&, const InvertEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<InvertEffect> = EffectKind::Invert;
QUORBLE_DECLARE_COMPONENT_OPS(InvertEffect);
QUORBLE_DECLARE_EFFECT_BODY(InvertEffect);

struct SepiaEffect {
  static constexpr std::string_view kTypeName = "SepiaEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> intensity{1.0f};

  static constexpr auto fields() {
    using K = SepiaEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("intensity", &K::intensity,
              {.default_value = 1.0f,
               .row = prop_row::slider("Intensity:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const SepiaEffect&, const SepiaEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<SepiaEffect> = EffectKind::Sepia;
QUORBLE_DECLARE_COMPONENT_OPS(SepiaEffect);
QUORBLE_DECLARE_EFFECT_BODY(SepiaEffect);

struct GrayscaleEffect {
  static constexpr std::string_view kTypeName = "GrayscaleEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> amount{1.0f};

  static constexpr auto fields() {
    using K = GrayscaleEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("amount", &K::amount,
              {.default_value = 1.0f,
               .row = prop_row::slider("Intensity:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const GrayscaleEffect&, const GrayscaleEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<GrayscaleEffect> = EffectKind::Grayscale;
QUORBLE_DECLARE_COMPONENT_OPS(GrayscaleEffect);
QUORBLE_DECLARE_EFFECT_BODY(GrayscaleEffect);

struct TintEffect {
  static constexpr std::string_view kTypeName = "TintEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<ColorValue> map_white{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};
  Property<ColorValue> map_black{ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 1.0f})};
  Property<float> amount{1.0f};

  static constexpr auto fields() {
    using K = TintEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("map_white", &K::map_white,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Highlights")}),
        field("map_black", &K::map_black,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Shadows")}),
        field("amount", &K::amount,
              {.default_value = 1.0f,
               .row = prop_row::slider("Intensity", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const TintEffect&, const TintEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<TintEffect> = EffectKind::Tint;
QUORBLE_DECLARE_COMPONENT_OPS(TintEffect);
QUORBLE_DECLARE_EFFECT_BODY(TintEffect);

struct HalftoneEffect {
  static constexpr std::string_view kTypeName = "HalftoneEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> size{10.0f};
  Property<float> spacing{10.0f};
  Property<float> angle{45.0f};
  Property<float> offset_x{0.0f};
  Property<float> offset_y{0.0f};
  Property<bool> composite_original{false};
  Property<float> opacity{1.0f};
  Property<float> monochromatic{0.0f};
  Property<ColorValue> monochrome_color{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};

  static constexpr auto fields() {
    using K = HalftoneEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("size", &K::size,
              {.default_value = 10.0f,
               .row = prop_row::number("Dot Size:", 0.1f, 1.0f, 100.0f).bounded(0, kUnboundedMax)}),
        field("spacing", &K::spacing,
              {.default_value = 10.0f,
               .row = prop_row::number("Spacing:", 0.1f, 1.0f, 1000.0f)
                          .bounded(0.001, kUnboundedMax)}),
        field("angle", &K::angle,
              {.default_value = 45.0f,
               .row = prop_row::angle("Pattern Angle:")}),
        field("offset_x", &K::offset_x,
              {.row = prop_row::number("Offset X:", 0.1f, -2000.0f, 2000.0f)}),
        field("offset_y", &K::offset_y,
              {.row = prop_row::number("Offset Y:", 0.1f, -2000.0f, 2000.0f)}),
        field("composite_original", &K::composite_original,
              {.row = prop_row::checkbox("Composite Original")}),
        field("opacity", &K::opacity,
              {.default_value = 1.0f,
               .row = prop_row::slider("Intensity:", 0.0f, 1.0f).bounded(0, 1)}),
        field("monochromatic", &K::monochromatic,
              {.row = prop_row::toggle("Fill:", 0.0f, 1.0f)}),
        field("monochrome_color", &K::monochrome_color,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Color:")}));
  }

  friend bool operator==(const HalftoneEffect&, const HalftoneEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<HalftoneEffect> = EffectKind::Halftone;
QUORBLE_DECLARE_COMPONENT_OPS(HalftoneEffect);
QUORBLE_DECLARE_EFFECT_BODY(HalftoneEffect);

struct FindEdgesEffect {
  static constexpr std::string_view kTypeName = "FindEdgesEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> magnitude{1.0f};
  Property<float> invert{0.0f};
  Property<float> blend_with_original{0.0f};
  Property<ColorValue> edge_color{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};

  static constexpr auto fields() {
    using K = FindEdgesEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("magnitude", &K::magnitude,
              {.default_value = 1.0f,
               .row = prop_row::number("Edge Contrast:", 0.02f, 0.0f, 10.0f)
                          .bounded(0, kUnboundedMax)}),
        field("invert", &K::invert,
              {.row = prop_row::toggle("Invert:", 0.0f, 1.0f)}),
        field("blend_with_original", &K::blend_with_original,
              {.row = prop_row::slider("Intensity", 0.0f, 100.0f)
                          .bounded(0, 100)
                          .shown(DisplayMapping::linear(-0.01, 1.0))}),
        field("edge_color", &K::edge_color,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Edge Color")}));
  }

  friend bool operator==(const FindEdgesEffect&, const FindEdgesEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<FindEdgesEffect> = EffectKind::FindEdges;
QUORBLE_DECLARE_COMPONENT_OPS(FindEdgesEffect);
QUORBLE_DECLARE_EFFECT_BODY(FindEdgesEffect);

struct EmbossEffect {
  static constexpr std::string_view kTypeName = "EmbossEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> direction{45.0f};
  Property<float> relief{2.0f};
  Property<float> contrast{1.0f};

  static constexpr auto fields() {
    using K = EmbossEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("direction", &K::direction,
              {.default_value = 45.0f,
               .row = prop_row::angle("Direction:")}),
        field("relief", &K::relief,
              {.default_value = 2.0f,
               .row = prop_row::number("Relief:", 0.02f, 0.0f, 10.0f).bounded(0, kUnboundedMax)}),
        field("contrast", &K::contrast,
              {.default_value = 1.0f,
               .row = prop_row::number("Contrast:", 0.01f, 0.0f, 5.0f).bounded(0, kUnboundedMax)}));
  }

  friend bool operator==(const EmbossEffect&, const EmbossEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<EmbossEffect> = EffectKind::Emboss;
QUORBLE_DECLARE_COMPONENT_OPS(EmbossEffect);
QUORBLE_DECLARE_EFFECT_BODY(EmbossEffect);

struct TritoneEffect {
  static constexpr std::string_view kTypeName = "TritoneEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<ColorValue> highlights{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};
  Property<ColorValue> midtones{ColorValue::make_solid(Color{0.5f, 0.5f, 0.5f, 1.0f})};
  Property<ColorValue> shadows{ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 1.0f})};
  Property<float> blend_amount{1.0f};

  static constexpr auto fields() {
    using K = TritoneEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("highlights", &K::highlights,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Highlights:")}),
        field("midtones", &K::midtones,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Mid:")}),
        field("shadows", &K::shadows,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Shadows:")}),
        field("blend_amount", &K::blend_amount,
              {.default_value = 1.0f,
               .row = prop_row::slider("Intensity:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const TritoneEffect&, const TritoneEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<TritoneEffect> = EffectKind::Tritone;
QUORBLE_DECLARE_COMPONENT_OPS(TritoneEffect);
QUORBLE_DECLARE_EFFECT_BODY(TritoneEffect);

struct ColorBalanceEffect {
  static constexpr std::string_view kTypeName = "ColorBalanceEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> red{1.0f};
  Property<float> green{1.0f};
  Property<float> blue{1.0f};

  static constexpr auto fields() {
    using K = ColorBalanceEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("red", &K::red,
              {.default_value = 1.0f,
               .row = prop_row::slider("Red:", 0.0f, 2.0f).bounded(0, kUnboundedMax)}),
        field("green", &K::green,
              {.default_value = 1.0f,
               .row = prop_row::slider("Green:", 0.0f, 2.0f).bounded(0, kUnboundedMax)}),
        field("blue", &K::blue,
              {.default_value = 1.0f,
               .row = prop_row::slider("Blue:", 0.0f, 2.0f).bounded(0, kUnboundedMax)}));
  }

  friend bool operator==(const ColorBalanceEffect&, const ColorBalanceEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<ColorBalanceEffect> = EffectKind::ColorBalance;
QUORBLE_DECLARE_COMPONENT_OPS(ColorBalanceEffect);
QUORBLE_DECLARE_EFFECT_BODY(ColorBalanceEffect);

struct ShiftChannelsEffect {
  static constexpr std::string_view kTypeName = "ShiftChannelsEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<std::uint32_t> take_red{0u};
  Property<std::uint32_t> take_green{1u};
  Property<std::uint32_t> take_blue{2u};
  Property<std::uint32_t> take_alpha{3u};
  Property<float> alpha_in_min{0.0f};
  Property<float> alpha_in_max{1.0f};
  Property<float> alpha_out_min{0.0f};
  Property<float> alpha_out_max{1.0f};
  Property<float> alpha_gamma{1.0f};

  static constexpr auto fields() {
    using K = ShiftChannelsEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("take_red", &K::take_red,
              {.row = prop_row::choice("Take Red From", effect_choices::kChannelSourceChoices)}),
        field("take_green", &K::take_green,
              {.default_value = 1.0f,
               .row = prop_row::choice("Take Green From", effect_choices::kChannelSourceChoices)}),
        field("take_blue", &K::take_blue,
              {.default_value = 2.0f,
               .row = prop_row::choice("Take Blue From", effect_choices::kChannelSourceChoices)}),
        field("take_alpha", &K::take_alpha,
              {.default_value = 3.0f,
               .row = prop_row::choice("Take Alpha From", effect_choices::kChannelSourceChoices)}),
        field("alpha_in_min", &K::alpha_in_min,
              {.row = prop_row::slider("Alpha Input Min", 0.0f, 1.0f).bounded(0, 1)}),
        field("alpha_in_max", &K::alpha_in_max,
              {.default_value = 1.0f,
               .row = prop_row::slider("Alpha Input Max", 0.0f, 1.0f).bounded(0, 1)}),
        field("alpha_out_min", &K::alpha_out_min,
              {.row = prop_row::slider("Alpha Output Min", 0.0f, 1.0f).bounded(0, 1)}),
        field("alpha_out_max", &K::alpha_out_max,
              {.default_value = 1.0f,
               .row = prop_row::slider("Alpha Output Max", 0.0f, 1.0f).bounded(0, 1)}),
        field("alpha_gamma", &K::alpha_gamma,
              {.default_value = 1.0f,
               .row = prop_row::slider("Alpha Gamma", 0.1f, 10.0f).bounded(0.01, kUnboundedMax)}));
  }

  friend bool operator==(const ShiftChannelsEffect&, const ShiftChannelsEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<ShiftChannelsEffect> = EffectKind::ShiftChannels;
QUORBLE_DECLARE_COMPONENT_OPS(ShiftChannelsEffect);
QUORBLE_DECLARE_EFFECT_BODY(ShiftChannelsEffect);

struct UnmultEffect {
  static constexpr std::string_view kTypeName = "UnmultEffect";

  Property<bool> is_enabled{true};
  std::string display_name;

  static constexpr auto fields() {
    using K = UnmultEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}));
  }

  friend bool operator==(const UnmultEffect&, const UnmultEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<UnmultEffect> = EffectKind::Unmult;
QUORBLE_DECLARE_COMPONENT_OPS(UnmultEffect);
QUORBLE_DECLARE_EFFECT_BODY(UnmultEffect);

struct KeyingEffect {
  static constexpr std::string_view kTypeName = "KeyingEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<ColorValue> key_color{ColorValue::make_solid(Color{0.0f, 1.0f, 0.0f, 1.0f})};
  Property<float> tolerance{0.15f};
  Property<float> edge_feather{0.05f};

  static constexpr auto fields() {
    using K = KeyingEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("key_color", &K::key_color,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Key Color")}),
        field("tolerance", &K::tolerance,
              {.default_value = 0.15f,
               .row = prop_row::slider("Tolerance", 0.0f, 1.0f).bounded(0, 1)}),
        field("edge_feather", &K::edge_feather,
              {.default_value = 0.05f,
               .row = prop_row::slider("Edge Feather", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const KeyingEffect&, const KeyingEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<KeyingEffect> = EffectKind::Keying;
QUORBLE_DECLARE_COMPONENT_OPS(KeyingEffect);
QUORBLE_DECLARE_EFFECT_BODY(KeyingEffect);

struct ExposureEffect {
  static constexpr std::string_view kTypeName = "ExposureEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> exposure{0.0f};

  static constexpr auto fields() {
    using K = ExposureEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("exposure", &K::exposure,
              {.row = prop_row::number("Exposure (EV):", 0.01f, -10.0f, 10.0f)
                          .bounded(-126, 126)}));
  }

  friend bool operator==(const ExposureEffect&, const ExposureEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<ExposureEffect> = EffectKind::Exposure;
QUORBLE_DECLARE_COMPONENT_OPS(ExposureEffect);
QUORBLE_DECLARE_EFFECT_BODY(ExposureEffect);

struct LevelsEffect {
  static constexpr std::string_view kTypeName = "LevelsEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> input_black{0.0f};
  Property<float> input_white{1.0f};
  Property<float> gamma{1.0f};
  Property<float> output_black{0.0f};
  Property<float> output_white{1.0f};

  static constexpr auto fields() {
    using K = LevelsEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("input_black", &K::input_black,
              {.row = prop_row::slider("Input Black:", 0.0f, 1.0f).bounded(0, 1)}),
        field("input_white", &K::input_white,
              {.default_value = 1.0f,
               .row = prop_row::slider("Input White:", 0.0f, 1.0f).bounded(0, 1)}),
        field("gamma", &K::gamma,
              {.default_value = 1.0f,
               .row = prop_row::number("Gamma:", 0.01f, 0.1f, 10.0f).bounded(0.01, kUnboundedMax)}),
        field("output_black", &K::output_black,
              {.row = prop_row::slider("Output Black:", 0.0f, 1.0f).bounded(0, 1)}),
        field("output_white", &K::output_white,
              {.default_value = 1.0f,
               .row = prop_row::slider("Output White:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const LevelsEffect&, const LevelsEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<LevelsEffect> = EffectKind::Levels;
QUORBLE_DECLARE_COMPONENT_OPS(LevelsEffect);
QUORBLE_DECLARE_EFFECT_BODY(LevelsEffect);

struct DitherEffect {
  static constexpr std::string_view kTypeName = "DitherEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<std::uint32_t> levels{8u};
  Property<float> strength{1.0f};

  static constexpr auto fields() {
    using K = DitherEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("levels", &K::levels,
              {.default_value = 8.0f,
               .row = prop_row::number("Levels:", 1.0f, 2.0f, 256.0f).whole(2, 256)}),
        field("strength", &K::strength,
              {.default_value = 1.0f,
               .row = prop_row::slider("Intensity:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const DitherEffect&, const DitherEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<DitherEffect> = EffectKind::Dither;
QUORBLE_DECLARE_COMPONENT_OPS(DitherEffect);
QUORBLE_DECLARE_EFFECT_BODY(DitherEffect);

struct SolarizeEffect {
  static constexpr std::string_view kTypeName = "SolarizeEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> threshold{0.5f};

  static constexpr auto fields() {
    using K = SolarizeEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("threshold", &K::threshold,
              {.default_value = 0.5f,
               .row = prop_row::slider("Threshold:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const SolarizeEffect&, const SolarizeEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<SolarizeEffect> = EffectKind::Solarize;
QUORBLE_DECLARE_COMPONENT_OPS(SolarizeEffect);
QUORBLE_DECLARE_EFFECT_BODY(SolarizeEffect);

struct AlphaChokerEffect {
  static constexpr std::string_view kTypeName = "AlphaChokerEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> amount{4.0f};
  Property<float> softness{0.35f};

  static constexpr auto fields() {
    using K = AlphaChokerEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("amount", &K::amount,
              {.default_value = 4.0f,
               .row = prop_row::number("Amount:", 0.1f, -64.0f, 64.0f)}),
        field("softness", &K::softness,
              {.default_value = 0.35f,
               .row = prop_row::slider("Softness:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const AlphaChokerEffect&, const AlphaChokerEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<AlphaChokerEffect> = EffectKind::AlphaChoker;
QUORBLE_DECLARE_COMPONENT_OPS(AlphaChokerEffect);
QUORBLE_DECLARE_EFFECT_BODY(AlphaChokerEffect);

struct ChannelMixerEffect {
  static constexpr std::string_view kTypeName = "ChannelMixerEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> red_red{1.0f};
  Property<float> red_green{0.0f};
  Property<float> red_blue{0.0f};
  Property<float> green_red{0.0f};
  Property<float> green_green{1.0f};
  Property<float> green_blue{0.0f};
  Property<float> blue_red{0.0f};
  Property<float> blue_green{0.0f};
  Property<float> blue_blue{1.0f};

  static constexpr auto fields() {
    using K = ChannelMixerEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("red_red", &K::red_red,
              {.default_value = 1.0f,
               .row = prop_row::slider("Red from Red:", -2.0f, 2.0f)}),
        field("red_green", &K::red_green,
              {.row = prop_row::slider("Red from Green:", -2.0f, 2.0f)}),
        field("red_blue", &K::red_blue,
              {.row = prop_row::slider("Red from Blue:", -2.0f, 2.0f)}),
        field("green_red", &K::green_red,
              {.row = prop_row::slider("Green from Red:", -2.0f, 2.0f)}),
        field("green_green", &K::green_green,
              {.default_value = 1.0f,
               .row = prop_row::slider("Green from Green:", -2.0f, 2.0f)}),
        field("green_blue", &K::green_blue,
              {.row = prop_row::slider("Green from Blue:", -2.0f, 2.0f)}),
        field("blue_red", &K::blue_red,
              {.row = prop_row::slider("Blue from Red:", -2.0f, 2.0f)}),
        field("blue_green", &K::blue_green,
              {.row = prop_row::slider("Blue from Green:", -2.0f, 2.0f)}),
        field("blue_blue", &K::blue_blue,
              {.default_value = 1.0f,
               .row = prop_row::slider("Blue from Blue:", -2.0f, 2.0f)}));
  }

  friend bool operator==(const ChannelMixerEffect&, const ChannelMixerEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<ChannelMixerEffect> = EffectKind::ChannelMixer;
QUORBLE_DECLARE_COMPONENT_OPS(ChannelMixerEffect);
QUORBLE_DECLARE_EFFECT_BODY(ChannelMixerEffect);

}  // namespace quorble::core
