#pragma once

// Blurs and warps: kinds that move or smear pixels of the layer.
// Each record is one field list (field_table.h): by-name access,
// keyframes, metadata, evaluation, hashing and the JSON body are derived
// from it in distort.cpp. Members are in the order of the stored body.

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

struct BlurEffect {
  static constexpr std::string_view kTypeName = "BlurEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> radius{5.0f};
  Property<bool> inside_only{false};

  static constexpr auto fields() {
    using K = BlurEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("radius", &K::radius,
              {.default_value = 5.0f,
               .row = prop_row::number("Radius:", 0.1f, 0.0f, 50.0f).bounded(0, kUnboundedMax)}),
        field("inside_only", &K::inside_only,
              {.row = prop_row::checkbox("Inside Only")}));
  }

  friend bool operator==(const BlurEffect&, const BlurEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<BlurEffect> = EffectKind::Blur;
QUORBLE_DECLARE_COMPONENT_OPS(BlurEffect);
QUORBLE_DECLARE_EFFECT_BODY(BlurEffect);

struct WaveWarpEffect {
  static constexpr std::string_view kTypeName = "WaveWarpEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> wave_type{0.0f};
  Property<float> height{10.0f};
  Property<float> width{40.0f};
  Property<float> direction{90.0f};
  Property<float> speed{1.0f};
  Property<float> phase{0.0f};
  Property<float> _calculated_phase{0.0f};

  static constexpr auto fields() {
    using K = WaveWarpEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("wave_type", &K::wave_type,
              {.row = prop_row::choice("Wave Type", effect_choices::kWaveTypeChoices)}),
        field("height", &K::height,
              {.default_value = 10.0f,
               .row = prop_row::number("Height:", 0.5f, -1000.0f, 1000.0f)}),
        field("width", &K::width,
              {.default_value = 40.0f,
               .row = prop_row::number("Width:", 0.5f, 0.001f, 2000.0f)
                          .bounded(0.001, kUnboundedMax)}),
        field("direction", &K::direction,
              {.default_value = 90.0f,
               .row = prop_row::number("Direction:", 1.0f, -360.0f, 360.0f)}),
        field("speed", &K::speed,
              {.default_value = 1.0f,
               .row = prop_row::number("Speed:", 0.01f, -10.0f, 10.0f)}),
        field("phase", &K::phase,
              {.row = prop_row::number("Phase:", 1.0f, -360.0f, 360.0f)}),
        field("_calculated_phase", &K::_calculated_phase));
  }

  friend bool operator==(const WaveWarpEffect&, const WaveWarpEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<WaveWarpEffect> = EffectKind::WaveWarp;
QUORBLE_DECLARE_COMPONENT_OPS(WaveWarpEffect);
QUORBLE_DECLARE_EFFECT_BODY(WaveWarpEffect);

struct LensDistortionEffect {
  static constexpr std::string_view kTypeName = "LensDistortionEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> strength{0.5f};
  Property<float> center_x{0.0f};
  Property<float> center_y{0.0f};
  Property<bool> use_global{false};

  static constexpr auto fields() {
    using K = LensDistortionEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("strength", &K::strength,
              {.default_value = 0.5f,
               .row = prop_row::number("Strength:", 0.005f, -2.0f, 2.0f)}),
        field("center_x", &K::center_x,
              {.row = prop_row::number("Center X:", 0.001f, -2.0f, 2.0f)}),
        field("center_y", &K::center_y,
              {.row = prop_row::number("Center Y:", 0.001f, -2.0f, 2.0f)}),
        field("use_global", &K::use_global,
              {.row = prop_row::checkbox("Use Global Coordinates")}));
  }

  friend bool operator==(const LensDistortionEffect&, const LensDistortionEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<LensDistortionEffect> = EffectKind::LensDistortion;
QUORBLE_DECLARE_COMPONENT_OPS(LensDistortionEffect);
QUORBLE_DECLARE_EFFECT_BODY(LensDistortionEffect);

struct ChromaticAberrationEffect {
  static constexpr std::string_view kTypeName = "ChromaticAberrationEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> offset{0.01f};
  Property<float> angle{0.0f};

  static constexpr auto fields() {
    using K = ChromaticAberrationEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("offset", &K::offset,
              {.default_value = 0.01f,
               .row = prop_row::slider("Offset:", 0.0f, 0.1f)}),
        field("angle", &K::angle,
              {.row = prop_row::angle("Angle:")}));
  }

  friend bool operator==(const ChromaticAberrationEffect&, const ChromaticAberrationEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<ChromaticAberrationEffect> = EffectKind::ChromaticAberration;
QUORBLE_DECLARE_COMPONENT_OPS(ChromaticAberrationEffect);
QUORBLE_DECLARE_EFFECT_BODY(ChromaticAberrationEffect);

struct MosaicEffect {
  static constexpr std::string_view kTypeName = "MosaicEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<Vec2> block_size{Vec2{10.0f, 10.0f}};

  static constexpr auto fields() {
    using K = MosaicEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("block_size", &K::block_size,
              {.row = prop_row::two_axis("Block Width", 0.1f, 1.0f, 100.0f)
                          .axes("Block Width", "Block Height")
                          .bounded(0.001, kUnboundedMax)}));
  }

  friend bool operator==(const MosaicEffect&, const MosaicEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<MosaicEffect> = EffectKind::Mosaic;
QUORBLE_DECLARE_COMPONENT_OPS(MosaicEffect);
QUORBLE_DECLARE_EFFECT_BODY(MosaicEffect);

struct TurbulentDisplaceEffect {
  static constexpr std::string_view kTypeName = "TurbulentDisplaceEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> amount{50.0f};
  Property<float> size{100.0f};
  Property<float> complexity{3.0f};
  Property<float> evolution{0.0f};
  Property<float> evolution_speed{0.0f};
  Property<bool> use_manual_evolution{false};
  Property<float> _calculated_evolution{0.0f};

  static constexpr auto fields() {
    using K = TurbulentDisplaceEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("amount", &K::amount,
              {.default_value = 50.0f,
               .row = prop_row::number("Amount:", 0.5f, -500.0f, 500.0f)}),
        field("size", &K::size,
              {.default_value = 100.0f,
               .row = prop_row::number("Size:", 0.5f, 0.001f, 1000.0f)
                          .bounded(0.001, kUnboundedMax)}),
        field("complexity", &K::complexity,
              {.default_value = 3.0f,
               .row = prop_row::number("Complexity:", 1.0f, 1.0f, 16.0f).whole(1, 16)}),
        field("evolution", &K::evolution,
              {.row = prop_row::number("Evolution:", 0.01f, -1000.0f, 1000.0f)}),
        field("evolution_speed", &K::evolution_speed,
              {.row = prop_row::number("Evolution Speed:", 0.01f, -10.0f, 10.0f)}),
        field("use_manual_evolution", &K::use_manual_evolution,
              {.row = prop_row::checkbox("Manual Evolution")}),
        field("_calculated_evolution", &K::_calculated_evolution));
  }

  friend bool operator==(const TurbulentDisplaceEffect&, const TurbulentDisplaceEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<TurbulentDisplaceEffect> = EffectKind::TurbulentDisplace;
QUORBLE_DECLARE_COMPONENT_OPS(TurbulentDisplaceEffect);
QUORBLE_DECLARE_EFFECT_BODY(TurbulentDisplaceEffect);

struct RadialBlurEffect {
  static constexpr std::string_view kTypeName = "RadialBlurEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<RadialBlurType> blur_type{RadialBlurType::Zoom};
  Property<float> amount{10.0f};
  Property<float> center_x{0.0f};
  Property<float> center_y{0.0f};
  Property<std::uint32_t> quality{16u};

  static constexpr auto fields() {
    using K = RadialBlurEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("blur_type", &K::blur_type,
              {.row = prop_row::choice("Type", effect_choices::kRadialBlurTypeChoices)}),
        field("amount", &K::amount,
              {.default_value = 10.0f,
               .row = prop_row::number("Amount:", 0.1f, 0.0f, 100.0f).bounded(0, kUnboundedMax)}),
        field("center_x", &K::center_x,
              {.row = prop_row::number("Center X:", 0.001f, -2.0f, 2.0f)}),
        field("center_y", &K::center_y,
              {.row = prop_row::number("Center Y:", 0.001f, -2.0f, 2.0f)}),
        field("quality", &K::quality,
              {.default_value = 16.0f,
               .row = prop_row::number("Quality:", 1.0f, 4.0f, 64.0f).whole(2, 64)}));
  }

  friend bool operator==(const RadialBlurEffect&, const RadialBlurEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<RadialBlurEffect> = EffectKind::RadialBlur;
QUORBLE_DECLARE_COMPONENT_OPS(RadialBlurEffect);
QUORBLE_DECLARE_EFFECT_BODY(RadialBlurEffect);

struct BulgeEffect {
  static constexpr std::string_view kTypeName = "BulgeEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<Vec2> center{Vec2{0.5f, 0.5f}};
  Property<Vec2> radius{Vec2{0.25f, 0.25f}};
  Property<float> height{1.0f};
  Property<float> taper{0.0f};

  static constexpr auto fields() {
    using K = BulgeEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("center", &K::center,
              {.row = prop_row::two_axis("Center X", 0.001f, -2.0f, 2.0f)
                          .axes("Center X", "Center Y")}),
        field("radius", &K::radius,
              {.row = prop_row::two_axis("Radius X", 0.001f, 0.0f, 2.0f)
                          .axes("Radius X", "Radius Y")
                          .bounded(0, kUnboundedMax)}),
        field("height", &K::height,
              {.default_value = 1.0f,
               .row = prop_row::number("Bulge Height:", 0.01f, -4.0f, 4.0f)}),
        field("taper", &K::taper,
              {.row = prop_row::slider("Taper Radius:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const BulgeEffect&, const BulgeEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<BulgeEffect> = EffectKind::Bulge;
QUORBLE_DECLARE_COMPONENT_OPS(BulgeEffect);
QUORBLE_DECLARE_EFFECT_BODY(BulgeEffect);

struct TwirlEffect {
  static constexpr std::string_view kTypeName = "TwirlEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<Vec2> center{Vec2{0.5f, 0.5f}};
  Property<float> radius{0.3f};
  Property<float> angle{0.0f};

  static constexpr auto fields() {
    using K = TwirlEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("center", &K::center,
              {.row = prop_row::two_axis("Center X", 0.001f, -2.0f, 2.0f)
                          .axes("Center X", "Center Y")}),
        field("radius", &K::radius,
              {.default_value = 0.3f,
               .row = prop_row::number("Radius:", 0.001f, 0.0f, 2.0f).bounded(0, kUnboundedMax)}),
        field("angle", &K::angle,
              {.row = prop_row::angle("Angle:")}));
  }

  friend bool operator==(const TwirlEffect&, const TwirlEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<TwirlEffect> = EffectKind::Twirl;
QUORBLE_DECLARE_COMPONENT_OPS(TwirlEffect);
QUORBLE_DECLARE_EFFECT_BODY(TwirlEffect);

struct MirrorEffect {
  static constexpr std::string_view kTypeName = "MirrorEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<Vec2> reflection_center{Vec2{0.5f, 0.5f}};
  Property<float> reflection_angle{0.0f};

  static constexpr auto fields() {
    using K = MirrorEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("reflection_center", &K::reflection_center,
              {.row = prop_row::two_axis("Center", 0.001f, -2.0f, 2.0f)
                          .axes("Center X", "Center Y")}),
        field("reflection_angle", &K::reflection_angle,
              {.row = prop_row::angle("Angle:")}));
  }

  friend bool operator==(const MirrorEffect&, const MirrorEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<MirrorEffect> = EffectKind::Mirror;
QUORBLE_DECLARE_COMPONENT_OPS(MirrorEffect);
QUORBLE_DECLARE_EFFECT_BODY(MirrorEffect);

struct PolarCoordinatesEffect {
  static constexpr std::string_view kTypeName = "PolarCoordinatesEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> interpolation{1.0f};
  Property<std::uint32_t> conversion_type{0u};

  static constexpr auto fields() {
    using K = PolarCoordinatesEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("interpolation", &K::interpolation,
              {.default_value = 1.0f,
               .row = prop_row::slider("Interpolation:", 0.0f, 1.0f).bounded(0, 1)}),
        field("conversion_type", &K::conversion_type,
              {.row = prop_row::choice("Type:", effect_choices::kPolarConversionChoices)}));
  }

  friend bool operator==(const PolarCoordinatesEffect&, const PolarCoordinatesEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<PolarCoordinatesEffect> = EffectKind::PolarCoordinates;
QUORBLE_DECLARE_COMPONENT_OPS(PolarCoordinatesEffect);
QUORBLE_DECLARE_EFFECT_BODY(PolarCoordinatesEffect);

struct SharpenEffect {
  static constexpr std::string_view kTypeName = "SharpenEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> amount{1.0f};

  static constexpr auto fields() {
    using K = SharpenEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("amount", &K::amount,
              {.default_value = 1.0f,
               .row = prop_row::number("Intensity:", 0.02f, 0.0f, 10.0f)
                          .bounded(0, kUnboundedMax)}));
  }

  friend bool operator==(const SharpenEffect&, const SharpenEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<SharpenEffect> = EffectKind::Sharpen;
QUORBLE_DECLARE_COMPONENT_OPS(SharpenEffect);
QUORBLE_DECLARE_EFFECT_BODY(SharpenEffect);

struct DisplacementMapEffect {
  static constexpr std::string_view kTypeName = "DisplacementMapEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<std::string> map_layer{std::string()};
  Property<float> horizontal_displacement{10.0f};
  Property<std::uint32_t> horizontal_selector{0u};
  Property<float> vertical_displacement{10.0f};
  Property<std::uint32_t> vertical_selector{0u};
  Property<std::uint32_t> edge_behavior{0u};
  Property<std::uint32_t> map_behavior{0u};

  static constexpr auto fields() {
    using K = DisplacementMapEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("map_layer", &K::map_layer,
              {.row = prop_row::layer("Displacement Map Layer")}),
        field("horizontal_displacement", &K::horizontal_displacement,
              {.default_value = 10.0f,
               .row = prop_row::slider("Max Horizontal Displacement", -500.0f, 500.0f)}),
        field("horizontal_selector", &K::horizontal_selector,
              {.row = prop_row::choice("Horizontal Displacement",
                                       effect_choices::kDisplacementChannelChoices)}),
        field("vertical_displacement", &K::vertical_displacement,
              {.default_value = 10.0f,
               .row = prop_row::slider("Max Vertical Displacement", -500.0f, 500.0f)}),
        field("vertical_selector", &K::vertical_selector,
              {.row = prop_row::choice("Vertical Displacement",
                                       effect_choices::kDisplacementChannelChoices)}),
        field("edge_behavior", &K::edge_behavior,
              {.row = prop_row::choice("Edge Behavior", effect_choices::kDisplacementEdgeChoices)}),
        field("map_behavior", &K::map_behavior,
              {.row = prop_row::choice("Map Behavior", effect_choices::kDisplacementMapChoices)}));
  }

  friend bool operator==(const DisplacementMapEffect&, const DisplacementMapEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<DisplacementMapEffect> = EffectKind::DisplacementMap;
QUORBLE_DECLARE_COMPONENT_OPS(DisplacementMapEffect);
QUORBLE_DECLARE_EFFECT_BODY(DisplacementMapEffect);

struct KaleidoscopeEffect {
  static constexpr std::string_view kTypeName = "KaleidoscopeEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> segment_count{6.0f};
  Property<Vec2> center{Vec2{0.5f, 0.5f}};
  Property<float> angle{0.0f};

  static constexpr auto fields() {
    using K = KaleidoscopeEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("segment_count", &K::segment_count,
              {.default_value = 6.0f,
               .row = prop_row::number("Segments", 1.0f, 1.0f, 32.0f).whole(1, 128)}),
        field("center", &K::center,
              {.row = prop_row::two_axis("Center X", 0.001f, -2.0f, 2.0f)
                          .axes("Center X", "Center Y")}),
        field("angle", &K::angle,
              {.row = prop_row::angle("Angle")}));
  }

  friend bool operator==(const KaleidoscopeEffect&, const KaleidoscopeEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<KaleidoscopeEffect> = EffectKind::Kaleidoscope;
QUORBLE_DECLARE_COMPONENT_OPS(KaleidoscopeEffect);
QUORBLE_DECLARE_EFFECT_BODY(KaleidoscopeEffect);

struct OffsetTileEffect {
  static constexpr std::string_view kTypeName = "OffsetTileEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<Vec2> offset{Vec2{0.0f, 0.0f}};
  Property<Vec2> tile{Vec2{1.0f, 1.0f}};
  Property<float> mirror{0.0f};

  static constexpr auto fields() {
    using K = OffsetTileEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("offset", &K::offset,
              {.row = prop_row::two_axis("Offset X", 0.01f, -10.0f, 10.0f)
                          .axes("Offset X", "Offset Y")}),
        field("tile", &K::tile,
              {.row = prop_row::two_axis("Tiles X", 0.02f, 0.1f, 20.0f)
                          .axes("Tiles X", "Tiles Y")
                          .bounded(0.001, kUnboundedMax)}),
        field("mirror", &K::mirror,
              {.row = prop_row::slider("Mirror Tiles:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const OffsetTileEffect&, const OffsetTileEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<OffsetTileEffect> = EffectKind::OffsetTile;
QUORBLE_DECLARE_COMPONENT_OPS(OffsetTileEffect);
QUORBLE_DECLARE_EFFECT_BODY(OffsetTileEffect);

struct SpherizeEffect {
  static constexpr std::string_view kTypeName = "SpherizeEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<Vec2> center{Vec2{0.5f, 0.5f}};
  Property<float> amount{0.5f};
  Property<float> radius{0.5f};

  static constexpr auto fields() {
    using K = SpherizeEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("center", &K::center,
              {.row = prop_row::two_axis("Center X", 0.001f, 0.0f, 1.0f)
                          .axes("Center X", "Center Y")}),
        field("amount", &K::amount,
              {.default_value = 0.5f,
               .row = prop_row::slider("Amount:", -1.0f, 1.0f).bounded(-1, 1)}),
        field("radius", &K::radius,
              {.default_value = 0.5f,
               .row = prop_row::slider("Radius:", 0.01f, 1.0f).bounded(0, kUnboundedMax)}));
  }

  friend bool operator==(const SpherizeEffect&, const SpherizeEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<SpherizeEffect> = EffectKind::Spherize;
QUORBLE_DECLARE_COMPONENT_OPS(SpherizeEffect);
QUORBLE_DECLARE_EFFECT_BODY(SpherizeEffect);

struct SlantEffect {
  static constexpr std::string_view kTypeName = "SlantEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> amount{0.25f};
  Property<std::uint32_t> axis{0u};
  Property<float> anchor{0.5f};

  static constexpr auto fields() {
    using K = SlantEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("amount", &K::amount,
              {.default_value = 0.25f,
               .row = prop_row::number("Amount:", 0.01f, -5.0f, 5.0f)}),
        field("axis", &K::axis,
              {.row = prop_row::choice("Axis", effect_choices::kSlantAxisChoices, true)}),
        field("anchor", &K::anchor,
              {.default_value = 0.5f,
               .row = prop_row::slider("Anchor:", 0.0f, 1.0f)}));
  }

  friend bool operator==(const SlantEffect&, const SlantEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<SlantEffect> = EffectKind::Slant;
QUORBLE_DECLARE_COMPONENT_OPS(SlantEffect);
QUORBLE_DECLARE_EFFECT_BODY(SlantEffect);

struct RippleEffect {
  static constexpr std::string_view kTypeName = "RippleEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<Vec2> center{Vec2{0.5f, 0.5f}};
  Property<float> radius{0.5f};
  Property<float> amplitude{0.025f};
  Property<float> frequency{12.0f};
  Property<float> phase{0.0f};
  Property<float> speed{0.0f};
  Property<float> decay{2.0f};

  static constexpr auto fields() {
    using K = RippleEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("center", &K::center,
              {.row = prop_row::two_axis("Center X", 0.001f, 0.0f, 1.0f)
                          .axes("Center X", "Center Y")}),
        field("radius", &K::radius,
              {.default_value = 0.5f,
               .row = prop_row::slider("Radius:", 0.01f, 1.5f).bounded(0, kUnboundedMax)}),
        field("amplitude", &K::amplitude,
              {.default_value = 0.025f,
               .row = prop_row::slider("Amplitude:", -0.2f, 0.2f)}),
        field("frequency", &K::frequency,
              {.default_value = 12.0f,
               .row = prop_row::number("Frequency:", 0.1f, 0.1f, 80.0f).bounded(0, kUnboundedMax)}),
        field("phase", &K::phase,
              {.row = prop_row::angle("Phase:")}),
        field("speed", &K::speed,
              {.row = prop_row::number("Speed:", 0.01f, -100.0f, 100.0f)}),
        field("decay", &K::decay,
              {.default_value = 2.0f,
               .row = prop_row::slider("Decay:", 0.0f, 12.0f).bounded(0, kUnboundedMax)}));
  }

  friend bool operator==(const RippleEffect&, const RippleEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<RippleEffect> = EffectKind::Ripple;
QUORBLE_DECLARE_COMPONENT_OPS(RippleEffect);
QUORBLE_DECLARE_EFFECT_BODY(RippleEffect);

struct CornerPinEffect {
  static constexpr std::string_view kTypeName = "CornerPinEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<Vec2> top_left{Vec2{0.0f, 0.0f}};
  Property<Vec2> top_right{Vec2{1.0f, 0.0f}};
  Property<Vec2> bottom_left{Vec2{0.0f, 1.0f}};
  Property<Vec2> bottom_right{Vec2{1.0f, 1.0f}};

  static constexpr auto fields() {
    using K = CornerPinEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("top_left", &K::top_left,
              {.row = prop_row::two_axis("Top Left X", 0.001f, -2.0f, 3.0f)
                          .axes("Top Left X", "Top Left Y")}),
        field("top_right", &K::top_right,
              {.row = prop_row::two_axis("Top Right X", 0.001f, -2.0f, 3.0f)
                          .axes("Top Right X", "Top Right Y")}),
        field("bottom_left", &K::bottom_left,
              {.row = prop_row::two_axis("Bottom Left X", 0.001f, -2.0f, 3.0f)
                          .axes("Bottom Left X", "Bottom Left Y")}),
        field("bottom_right", &K::bottom_right,
              {.row = prop_row::two_axis("Bottom Right X", 0.001f, -2.0f, 3.0f)
                          .axes("Bottom Right X", "Bottom Right Y")}));
  }

  friend bool operator==(const CornerPinEffect&, const CornerPinEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<CornerPinEffect> = EffectKind::CornerPin;
QUORBLE_DECLARE_COMPONENT_OPS(CornerPinEffect);
QUORBLE_DECLARE_EFFECT_BODY(CornerPinEffect);

}  // namespace quorble::core
