#pragma once

// Lights, shadows, outlines and stylising overlays.
// Each record is one field list (field_table.h): by-name access,
// keyframes, metadata, evaluation, hashing and the JSON body are derived
// from it in stylize.cpp. Members are in the order of the stored body.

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

struct GlowEffect {
  static constexpr std::string_view kTypeName = "GlowEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> intensity{1.0f};
  Property<float> radius{10.0f};
  Property<float> threshold{0.5f};
  Property<ColorValue> color{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};

  static constexpr auto fields() {
    using K = GlowEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("intensity", &K::intensity,
              {.default_value = 1.0f,
               .row = prop_row::number("Amount:", 0.01f, 0.0f, 5.0f).bounded(0, kUnboundedMax)}),
        field("radius", &K::radius,
              {.default_value = 10.0f,
               .row = prop_row::number("Radius:", 0.1f, 0.0f, 50.0f).bounded(0, kUnboundedMax)}),
        field("threshold", &K::threshold,
              {.default_value = 0.5f,
               .row = prop_row::number("Threshold:", 0.01f, 0.0f, 1.0f).bounded(0, 1)}),
        field("color", &K::color,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Color:")}));
  }

  friend bool operator==(const GlowEffect&, const GlowEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<GlowEffect> = EffectKind::Glow;
QUORBLE_DECLARE_COMPONENT_OPS(GlowEffect);
QUORBLE_DECLARE_EFFECT_BODY(GlowEffect);

struct DropShadowEffect {
  static constexpr std::string_view kTypeName = "DropShadowEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> offset_x{5.0f};
  Property<float> offset_y{5.0f};
  Property<float> blur_radius{5.0f};
  Property<ColorValue> shadow_color{ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 1.0f})};
  Property<float> shadow_opacity{1.0f};

  static constexpr auto fields() {
    using K = DropShadowEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("offset_x", &K::offset_x,
              {.default_value = 5.0f,
               .row = prop_row::number("Offset X:", 0.1f, -500.0f, 500.0f)}),
        field("offset_y", &K::offset_y,
              {.default_value = 5.0f,
               .row = prop_row::number("Offset Y:", 0.1f, -500.0f, 500.0f)}),
        field("blur_radius", &K::blur_radius,
              {.default_value = 5.0f,
               .row = prop_row::number("Blur Radius:", 0.1f, 0.0f, 200.0f)
                          .bounded(0, kUnboundedMax)}),
        field("shadow_color", &K::shadow_color,
              {.row = prop_row::colour(EditorKind::ColorSolidOpaque, "Color:")}),
        field("shadow_opacity", &K::shadow_opacity,
              {.default_value = 1.0f,
               .row = prop_row::slider("Opacity:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const DropShadowEffect&, const DropShadowEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<DropShadowEffect> = EffectKind::DropShadow;
QUORBLE_DECLARE_COMPONENT_OPS(DropShadowEffect);
QUORBLE_DECLARE_EFFECT_BODY(DropShadowEffect);

struct FillEffect {
  static constexpr std::string_view kTypeName = "FillEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<ColorValue> fill_color{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};
  Property<float> fill_opacity{1.0f};
  Property<float> blend_mode{0.0f};

  static constexpr auto fields() {
    using K = FillEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("fill_color", &K::fill_color,
              {.row = prop_row::colour(EditorKind::ColorGradient, "Color:")}),
        field("fill_opacity", &K::fill_opacity,
              {.default_value = 1.0f,
               .row = prop_row::slider("Intensity:", 0.0f, 1.0f).bounded(0, 1)}),
        field("blend_mode", &K::blend_mode,
              {.row = prop_row::choice("Blend Mode:", effect_choices::kBlendModeChoices)}));
  }

  friend bool operator==(const FillEffect&, const FillEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<FillEffect> = EffectKind::Fill;
QUORBLE_DECLARE_COMPONENT_OPS(FillEffect);
QUORBLE_DECLARE_EFFECT_BODY(FillEffect);

struct StrokeEffect {
  static constexpr std::string_view kTypeName = "StrokeEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<ColorValue> stroke_color{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};
  Property<float> stroke_width{4.0f};
  Property<float> stroke_opacity{1.0f};

  static constexpr auto fields() {
    using K = StrokeEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("stroke_color", &K::stroke_color,
              {.row = prop_row::colour(EditorKind::ColorGradient, "Color:")}),
        field("stroke_width", &K::stroke_width,
              {.default_value = 4.0f,
               .row = prop_row::number("Width:", 0.1f, 0.0f, 100.0f).bounded(0, kUnboundedMax)}),
        field("stroke_opacity", &K::stroke_opacity,
              {.default_value = 1.0f,
               .row = prop_row::slider("Opacity:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const StrokeEffect&, const StrokeEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<StrokeEffect> = EffectKind::Stroke;
QUORBLE_DECLARE_COMPONENT_OPS(StrokeEffect);
QUORBLE_DECLARE_EFFECT_BODY(StrokeEffect);

struct VignetteEffect {
  static constexpr std::string_view kTypeName = "VignetteEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> intensity{0.5f};
  Property<float> smoothness{0.5f};

  static constexpr auto fields() {
    using K = VignetteEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("intensity", &K::intensity,
              {.default_value = 0.5f,
               .row = prop_row::slider("Intensity:", 0.0f, 1.0f).bounded(0, 1)}),
        field("smoothness", &K::smoothness,
              {.default_value = 0.5f,
               .row = prop_row::slider("Smoothness:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const VignetteEffect&, const VignetteEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<VignetteEffect> = EffectKind::Vignette;
QUORBLE_DECLARE_COMPONENT_OPS(VignetteEffect);
QUORBLE_DECLARE_EFFECT_BODY(VignetteEffect);

struct ScanlineEffect {
  static constexpr std::string_view kTypeName = "ScanlineEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> density{1.0f};
  Property<float> scanline_opacity{0.5f};
  Property<float> speed{1.0f};
  Property<float> phase{0.0f};
  Property<float> _calculated_phase{0.0f};

  static constexpr auto fields() {
    using K = ScanlineEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("density", &K::density,
              {.default_value = 1.0f,
               .row = prop_row::number("Density:", 0.01f, 0.1f, 10.0f)
                          .bounded(0.001, kUnboundedMax)}),
        field("scanline_opacity", &K::scanline_opacity,
              {.default_value = 0.5f,
               .row = prop_row::slider("Intensity:", 0.0f, 1.0f).bounded(0, 1)}),
        field("speed", &K::speed,
              {.default_value = 1.0f,
               .row = prop_row::number("Speed:", 0.01f, -10.0f, 10.0f)}),
        field("phase", &K::phase,
              {.row = prop_row::number("Phase:", 0.1f, 0.0f, 100.0f)}),
        field("_calculated_phase", &K::_calculated_phase));
  }

  friend bool operator==(const ScanlineEffect&, const ScanlineEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<ScanlineEffect> = EffectKind::Scanline;
QUORBLE_DECLARE_COMPONENT_OPS(ScanlineEffect);
QUORBLE_DECLARE_EFFECT_BODY(ScanlineEffect);

struct EchoEffect {
  static constexpr std::string_view kTypeName = "EchoEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> echo_frames{-1.0f};
  Property<float> number_of_echoes{2.0f};
  Property<float> decay{0.9f};
  Property<float> size_decay{1.0f};
  Property<bool> use_global_transform{true};

  static constexpr auto fields() {
    using K = EchoEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("echo_frames", &K::echo_frames,
              {.default_value = -1.0f,
               .row = prop_row::number("Echo Frames:", 0.1f, -100.0f, 100.0f)}),
        field("number_of_echoes", &K::number_of_echoes,
              {.default_value = 2.0f,
               .row = prop_row::number("Number of Echoes:", 1.0f, 0.0f, 20.0f).whole(0, 50)}),
        field("decay", &K::decay,
              {.default_value = 0.9f,
               .row = prop_row::slider("Opacity Decay:", 0.0f, 1.0f).bounded(0, 1)}),
        field("size_decay", &K::size_decay,
              {.default_value = 1.0f,
               .row = prop_row::slider("Size Decay:", 0.0f, 2.0f).bounded(0, kUnboundedMax)}),
        field("use_global_transform", &K::use_global_transform,
              {.default_value = 1.0f,
               .row = prop_row::checkbox("Use Global Transform")}));
  }

  friend bool operator==(const EchoEffect&, const EchoEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<EchoEffect> = EffectKind::Echo;
QUORBLE_DECLARE_COMPONENT_OPS(EchoEffect);
QUORBLE_DECLARE_EFFECT_BODY(EchoEffect);

struct RoughenEdgesEffect {
  static constexpr std::string_view kTypeName = "RoughenEdgesEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<std::uint32_t> edge_type{0u};
  Property<ColorValue> edge_color{ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 1.0f})};
  Property<float> border{8.0f};
  Property<float> edge_sharpness{1.0f};
  Property<float> fractal_influence{1.0f};
  Property<float> roughen_scale{100.0f};
  Property<float> stretch_width_or_height{0.0f};
  Property<Vec2> offset{Vec2{0.0f, 0.0f}};
  Property<float> complexity{2.0f};
  Property<float> evolution{0.0f};

  static constexpr auto fields() {
    using K = RoughenEdgesEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("edge_type", &K::edge_type,
              {.row = prop_row::choice("Edge Type", effect_choices::kEdgeTypeChoices)}),
        field("edge_color", &K::edge_color,
              {.row = prop_row::colour(EditorKind::ColorSolidOpaque, "Edge Color:")}),
        field("border", &K::border,
              {.default_value = 8.0f,
               .row = prop_row::slider("Border", 0.0f, 500.0f).bounded(0, kUnboundedMax)}),
        field("edge_sharpness", &K::edge_sharpness,
              {.default_value = 1.0f,
               .row = prop_row::slider("Edge Sharpness", 0.0f, 10.0f).bounded(0, kUnboundedMax)}),
        field("fractal_influence", &K::fractal_influence,
              {.default_value = 1.0f,
               .row = prop_row::slider("Fractal Influence", 0.0f, 1.0f).bounded(0, 1)}),
        field("roughen_scale", &K::roughen_scale,
              {.default_value = 100.0f,
               .row = prop_row::slider("Scale", 1.0f, 500.0f).bounded(0.1, kUnboundedMax)}),
        field("stretch_width_or_height", &K::stretch_width_or_height,
              {.row = prop_row::slider("Stretch", -10.0f, 10.0f).bounded(-126, 126)}),
        field("offset", &K::offset,
              {.row = prop_row::two_axis("X", 1.0f, -10000.0f, 10000.0f).axes("X", "Y")}),
        field("complexity", &K::complexity,
              {.default_value = 2.0f,
               .row = prop_row::number("Complexity", 1.0f, 1.0f, 6.0f).whole(1, 6)}),
        field("evolution", &K::evolution,
              {.row = prop_row::angle("Evolution")}));
  }

  friend bool operator==(const RoughenEdgesEffect&, const RoughenEdgesEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<RoughenEdgesEffect> = EffectKind::RoughenEdges;
QUORBLE_DECLARE_COMPONENT_OPS(RoughenEdgesEffect);
QUORBLE_DECLARE_EFFECT_BODY(RoughenEdgesEffect);

struct FlatShadowEffect {
  static constexpr std::string_view kTypeName = "FlatShadowEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> angle{135.0f};
  Property<float> length{50.0f};
  Property<ColorValue> shadow_color{ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 0.5f})};
  Property<float> opacity{1.0f};

  static constexpr auto fields() {
    using K = FlatShadowEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("angle", &K::angle,
              {.default_value = 135.0f,
               .row = prop_row::number("Angle:", 1.0f, 0.0f, 360.0f)}),
        field("length", &K::length,
              {.default_value = 50.0f,
               .row = prop_row::number("Length:", 0.5f, 0.0f, 500.0f).bounded(0, kUnboundedMax)}),
        field("shadow_color", &K::shadow_color,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Color:")}),
        field("opacity", &K::opacity,
              {.default_value = 1.0f,
               .row = prop_row::slider("Opacity:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const FlatShadowEffect&, const FlatShadowEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<FlatShadowEffect> = EffectKind::FlatShadow;
QUORBLE_DECLARE_COMPONENT_OPS(FlatShadowEffect);
QUORBLE_DECLARE_EFFECT_BODY(FlatShadowEffect);

struct InnerGlowEffect {
  static constexpr std::string_view kTypeName = "InnerGlowEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<ColorValue> glow_color{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};
  Property<float> radius{20.0f};
  Property<float> intensity{1.0f};
  Property<float> opacity{1.0f};

  static constexpr auto fields() {
    using K = InnerGlowEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("glow_color", &K::glow_color,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Color:")}),
        field("radius", &K::radius,
              {.default_value = 20.0f,
               .row = prop_row::number("Radius:", 0.1f, 0.0f, 200.0f).bounded(0, kUnboundedMax)}),
        field("intensity", &K::intensity,
              {.default_value = 1.0f,
               .row = prop_row::slider("Amount:", 0.0f, 3.0f).bounded(0, kUnboundedMax)}),
        field("opacity", &K::opacity,
              {.default_value = 1.0f,
               .row = prop_row::slider("Intensity:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const InnerGlowEffect&, const InnerGlowEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<InnerGlowEffect> = EffectKind::InnerGlow;
QUORBLE_DECLARE_COMPONENT_OPS(InnerGlowEffect);
QUORBLE_DECLARE_EFFECT_BODY(InnerGlowEffect);

struct InnerShadowEffect {
  static constexpr std::string_view kTypeName = "InnerShadowEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<ColorValue> shadow_color{ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 0.8f})};
  Property<float> radius{10.0f};
  Property<float> offset_x{5.0f};
  Property<float> offset_y{5.0f};
  Property<float> opacity{1.0f};

  static constexpr auto fields() {
    using K = InnerShadowEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("shadow_color", &K::shadow_color,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Color:")}),
        field("radius", &K::radius,
              {.default_value = 10.0f,
               .row = prop_row::number("Radius:", 0.1f, 0.0f, 200.0f).bounded(0, kUnboundedMax)}),
        field("offset_x", &K::offset_x,
              {.default_value = 5.0f,
               .row = prop_row::number("Offset X:", 0.1f, -500.0f, 500.0f)}),
        field("offset_y", &K::offset_y,
              {.default_value = 5.0f,
               .row = prop_row::number("Offset Y:", 0.1f, -500.0f, 500.0f)}),
        field("opacity", &K::opacity,
              {.default_value = 1.0f,
               .row = prop_row::slider("Opacity:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const InnerShadowEffect&, const InnerShadowEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<InnerShadowEffect> = EffectKind::InnerShadow;
QUORBLE_DECLARE_COMPONENT_OPS(InnerShadowEffect);
QUORBLE_DECLARE_EFFECT_BODY(InnerShadowEffect);

struct FilmGrainEffect {
  static constexpr std::string_view kTypeName = "FilmGrainEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> amount{0.08f};
  Property<float> size{1.0f};
  Property<float> monochrome{1.0f};
  Property<float> seed{0.0f};

  static constexpr auto fields() {
    using K = FilmGrainEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("amount", &K::amount,
              {.default_value = 0.08f,
               .row = prop_row::slider("Intensity:", 0.0f, 1.0f).bounded(0, 1)}),
        field("size", &K::size,
              {.default_value = 1.0f,
               .row = prop_row::number("Size:", 0.1f, 0.1f, 32.0f).bounded(0.001, kUnboundedMax)}),
        field("monochrome", &K::monochrome,
              {.default_value = 1.0f,
               .row = prop_row::slider("Monochrome:", 0.0f, 1.0f).bounded(0, 1)}),
        field("seed", &K::seed,
              {.row = prop_row::number("Seed:", 1.0f, -10000.0f, 10000.0f)}));
  }

  friend bool operator==(const FilmGrainEffect&, const FilmGrainEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<FilmGrainEffect> = EffectKind::FilmGrain;
QUORBLE_DECLARE_COMPONENT_OPS(FilmGrainEffect);
QUORBLE_DECLARE_EFFECT_BODY(FilmGrainEffect);

struct BevelEdgeEffect {
  static constexpr std::string_view kTypeName = "BevelEdgeEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> bevel_size{5.0f};
  Property<float> light_angle{135.0f};
  Property<float> depth{0.75f};
  Property<float> softness{0.0f};
  Property<ColorValue> highlight_color{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};
  Property<ColorValue> shadow_color{ColorValue::make_solid(Color{0.05f, 0.08f, 0.16f, 1.0f})};

  static constexpr auto fields() {
    using K = BevelEdgeEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("bevel_size", &K::bevel_size,
              {.default_value = 5.0f,
               .row = prop_row::number("Size:", 0.1f, 0.0f, 64.0f).bounded(0, kUnboundedMax)}),
        field("light_angle", &K::light_angle,
              {.default_value = 135.0f,
               .row = prop_row::angle("Light Angle:")}),
        field("depth", &K::depth,
              {.default_value = 0.75f,
               .row = prop_row::slider("Depth:", 0.0f, 1.0f).bounded(0, 1)}),
        field("softness", &K::softness,
              {.row = prop_row::slider("Softness:", 0.0f, 4.0f).bounded(0, kUnboundedMax)}),
        field("highlight_color", &K::highlight_color,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Highlight:")}),
        field("shadow_color", &K::shadow_color,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Shadow:")}));
  }

  friend bool operator==(const BevelEdgeEffect&, const BevelEdgeEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<BevelEdgeEffect> = EffectKind::BevelEdge;
QUORBLE_DECLARE_COMPONENT_OPS(BevelEdgeEffect);
QUORBLE_DECLARE_EFFECT_BODY(BevelEdgeEffect);

struct GlitchEffect {
  static constexpr std::string_view kTypeName = "GlitchEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<Vec2> amount{Vec2{0.18f, 0.0f}};
  Property<Vec2> block_size{Vec2{14.0f, 14.0f}};
  Property<float> channel_shift{6.0f};
  Property<float> scanline_strength{0.2f};
  Property<float> seed{31.0f};

  static constexpr auto fields() {
    using K = GlitchEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("amount", &K::amount,
              {.row = prop_row::two_axis("Amount X:", 0.001f, 0.0f, 1.0f)
                          .axes("Amount X:", "Amount Y:")
                          .bounded(0, 1)}),
        field("block_size", &K::block_size,
              {.row = prop_row::two_axis("Block Size X:", 0.25f, 2.0f, 128.0f)
                          .axes("Block Size X:", "Block Size Y:")
                          .bounded(0.001, kUnboundedMax)}),
        field("channel_shift", &K::channel_shift,
              {.default_value = 6.0f,
               .row = prop_row::number("Channel Shift:", 0.1f, 0.0f, 64.0f)
                          .bounded(0, kUnboundedMax)}),
        field("scanline_strength", &K::scanline_strength,
              {.default_value = 0.2f,
               .row = prop_row::slider("Scanline:", 0.0f, 1.0f).bounded(0, 1)}),
        field("seed", &K::seed,
              {.default_value = 31.0f,
               .row = prop_row::number("Seed:", 1.0f, 0.0f, 10000.0f)}));
  }

  friend bool operator==(const GlitchEffect&, const GlitchEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<GlitchEffect> = EffectKind::Glitch;
QUORBLE_DECLARE_COMPONENT_OPS(GlitchEffect);
QUORBLE_DECLARE_EFFECT_BODY(GlitchEffect);

}  // namespace quorble::core
