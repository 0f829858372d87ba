#pragma once

// Generators: noise, particles, shapes, patterns, gradients and copies.
// Each record is one field list (field_table.h): by-name access,
// keyframes, metadata, evaluation, hashing and the JSON body are derived
// from it in generate.cpp. Members are in the order of the stored body.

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

struct FractalNoiseEffect {
  static constexpr std::string_view kTypeName = "FractalNoiseEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<bool> fractal_scale_lock{true};
  Property<Vec2> fractal_scale{Vec2{10.0f, 10.0f}};
  Property<std::uint32_t> octaves{4u};
  Property<float> persistence{0.5f};
  Property<float> lacunarity{2.0f};
  Property<float> brightness{0.0f};
  Property<float> contrast{1.0f};
  Property<BlendMode> blend_mode{BlendMode::Normal};
  Property<float> opacity{1.0f};
  Property<Vec2> offset{Vec2{0.0f, 0.0f}};
  Property<float> evolution{0.0f};
  Property<float> evolution_speed{1.0f};
  Property<bool> use_manual_evolution{false};
  Property<float> _calculated_evolution{0.0f};

  static constexpr auto fields() {
    using K = FractalNoiseEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("fractal_scale_lock", &K::fractal_scale_lock, {.default_value = 1.0f}),
        field("fractal_scale", &K::fractal_scale,
              {.row = prop_row::two_axis_lock("Size", 0.1f, 0.1f, 500.0f, "fractal_scale_lock")
                          .axes("X", "Y")
                          .bounded(0.001, kUnboundedMax)
                          .shown(DisplayMapping::reciprocal(100.0))}),
        field("octaves", &K::octaves,
              {.default_value = 4.0f,
               .row = prop_row::number("Octaves:", 1.0f, 1.0f, 10.0f).whole(1, 16)}),
        field("persistence", &K::persistence,
              {.default_value = 0.5f,
               .row = prop_row::number("Persistence:", 0.005f, 0.0f, 1.0f).bounded(0, 1)}),
        field("lacunarity", &K::lacunarity,
              {.default_value = 2.0f,
               .row = prop_row::number("Lacunarity:", 0.01f, 1.0f, 5.0f)
                          .bounded(0.001, kUnboundedMax)}),
        field("brightness", &K::brightness,
              {.row = prop_row::number("Brightness:", 0.005f, -1.0f, 1.0f)}),
        field("contrast", &K::contrast,
              {.default_value = 1.0f,
               .row = prop_row::number("Contrast:", 0.01f, 0.0f, 5.0f).bounded(0, kUnboundedMax)}),
        field("blend_mode", &K::blend_mode,
              {.row = prop_row::choice("Blend Mode:", effect_choices::kBlendModeChoices)}),
        field("opacity", &K::opacity,
              {.default_value = 1.0f,
               .row = prop_row::slider("Intensity:", 0.0f, 1.0f).bounded(0, 1)}),
        field("offset", &K::offset,
              {.row = prop_row::two_axis("Offset X:", 1.0f, -1000.0f, 1000.0f)
                          .axes("Offset X:", "Offset Y:")}),
        field("evolution", &K::evolution,
              {.row = prop_row::number("Evolution:", 0.01f, -1000.0f, 1000.0f)}),
        field("evolution_speed", &K::evolution_speed,
              {.default_value = 1.0f,
               .row = prop_row::number("Evolution Speed:", 0.01f, -100.0f, 100.0f)}),
        field("use_manual_evolution", &K::use_manual_evolution,
              {.row = prop_row::checkbox("Manual Evolution")}),
        field("_calculated_evolution", &K::_calculated_evolution));
  }

  friend bool operator==(const FractalNoiseEffect&, const FractalNoiseEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<FractalNoiseEffect> = EffectKind::FractalNoise;
QUORBLE_DECLARE_COMPONENT_OPS(FractalNoiseEffect);
QUORBLE_DECLARE_EFFECT_BODY(FractalNoiseEffect);

struct ParticleEffect {
  static constexpr std::string_view kTypeName = "ParticleEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<std::uint32_t> source_type{0u};
  Property<std::string> source_layer{std::string()};
  Property<float> birth_rate{10.0f};
  Property<float> longevity{2.0f};
  Property<float> velocity{100.0f};
  Property<float> velocity_random{50.0f};
  Property<float> direction{0.0f};
  Property<float> direction_spread{360.0f};
  Property<float> gravity{100.0f};
  Property<float> size_start{10.0f};
  Property<float> size_end{0.0f};
  Property<float> size_random{0.0f};
  Property<ColorValue> color_start{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};
  Property<ColorValue> color_end{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};
  Property<float> opacity_fade_in{0.0f};
  Property<float> opacity_fade_out{0.0f};
  Property<float> emitter_x{0.0f};
  Property<float> emitter_y{0.0f};
  Property<Vec2> emitter_size{Vec2{0.0f, 0.0f}};
  Property<float> time_offset{0.0f};
  Property<ParticleShape> shape{ParticleShape::Circle};
  Property<std::uint32_t> seed{0u};

  static constexpr auto fields() {
    using K = ParticleEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("source_type", &K::source_type,
              {.row = prop_row::choice("Source Type:", effect_choices::kParticleSourceChoices)}),
        field("source_layer", &K::source_layer,
              {.row = prop_row::layer("Source Layer:")}),
        field("birth_rate", &K::birth_rate,
              {.default_value = 10.0f,
               .row = prop_row::number("Birth Rate:", 0.1f, 0.0f, 1000.0f)
                          .bounded(0, kUnboundedMax)}),
        field("longevity", &K::longevity,
              {.default_value = 2.0f,
               .row = prop_row::number("Longevity:", 0.01f, 0.1f, 30.0f)
                          .bounded(0.001, kUnboundedMax)}),
        field("velocity", &K::velocity,
              {.default_value = 100.0f,
               .row = prop_row::number("Velocity:", 1.0f, 0.0f, 1000.0f)
                          .bounded(0, kUnboundedMax)}),
        field("velocity_random", &K::velocity_random,
              {.default_value = 50.0f,
               .row = prop_row::number("Vel Random:", 1.0f, 0.0f, 500.0f)
                          .bounded(0, kUnboundedMax)}),
        field("direction", &K::direction,
              {.row = prop_row::number("Direction:", 1.0f, 0.0f, 360.0f)}),
        field("direction_spread", &K::direction_spread,
              {.default_value = 360.0f,
               .row = prop_row::number("Dir Spread:", 1.0f, 0.0f, 360.0f).bounded(0, 360)}),
        field("gravity", &K::gravity,
              {.default_value = 100.0f,
               .row = prop_row::number("Gravity:", 1.0f, -500.0f, 500.0f)}),
        field("size_start", &K::size_start,
              {.default_value = 10.0f,
               .row = prop_row::number("Size Start:", 0.01f, 0.0f, 200.0f)
                          .bounded(0, kUnboundedMax)}),
        field("size_end", &K::size_end,
              {.row = prop_row::number("Size End:", 0.01f, 0.0f, 200.0f)
                          .bounded(0, kUnboundedMax)}),
        field("size_random", &K::size_random,
              {.row = prop_row::number("Size Random:", 0.01f, 0.0f, 50.0f)
                          .bounded(0, kUnboundedMax)}),
        field("color_start", &K::color_start,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Start Color:")}),
        field("color_end", &K::color_end,
              {.row = prop_row::colour(EditorKind::ColorSolid, "End Color:")}),
        field("opacity_fade_in", &K::opacity_fade_in,
              {.row = prop_row::slider("Fade In %", 0.0f, 100.0f).bounded(0, 100)}),
        field("opacity_fade_out", &K::opacity_fade_out,
              {.row = prop_row::slider("Fade Out %", 0.0f, 100.0f).bounded(0, 100)}),
        field("emitter_x", &K::emitter_x,
              {.row = prop_row::number("Emitter X:", 1.0f, -1000.0f, 1000.0f)}),
        field("emitter_y", &K::emitter_y,
              {.row = prop_row::number("Emitter Y:", 1.0f, -1000.0f, 1000.0f)}),
        field("emitter_size", &K::emitter_size,
              {.row = prop_row::two_axis("Size X", 1.0f, 0.0f, 1000.0f)
                          .axes("Size X", "Size Y")
                          .bounded(0, kUnboundedMax)}),
        field("time_offset", &K::time_offset,
              {.row = prop_row::number("Time Offset:", 0.01f, -100.0f, 100.0f)}),
        field("shape", &K::shape,
              {.row = prop_row::choice("Shape", effect_choices::kParticleShapeChoices)}),
        field("seed", &K::seed,
              {.row = prop_row::number("Seed:", 1.0f, 0.0f, 10000.0f).whole(0, 4294967295)}));
  }

  friend bool operator==(const ParticleEffect&, const ParticleEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<ParticleEffect> = EffectKind::Particle;
QUORBLE_DECLARE_COMPONENT_OPS(ParticleEffect);
QUORBLE_DECLARE_EFFECT_BODY(ParticleEffect);

struct RectEffect {
  static constexpr std::string_view kTypeName = "RectEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> width{100.0f};
  Property<float> height{100.0f};
  Property<ColorValue> fill_color{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};
  Property<ColorValue> stroke_color{ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 1.0f})};
  Property<float> stroke_width{0.0f};
  Property<StrokeLineCap> stroke_line_cap{StrokeLineCap::Round};
  Property<StrokeLineJoin> stroke_line_join{StrokeLineJoin::Round};
  Property<float> roundness{0.0f};
  Property<float> trim_start{0.0f};
  Property<float> trim_end{1.0f};

  static constexpr auto fields() {
    using K = RectEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("width", &K::width,
              {.default_value = 100.0f,
               .row = prop_row::number("Width:", 1.0f, 0.0f, 10000.0f).bounded(0, kUnboundedMax)}),
        field("height", &K::height,
              {.default_value = 100.0f,
               .row = prop_row::number("Height:", 1.0f, 0.0f, 10000.0f).bounded(0, kUnboundedMax)}),
        field("fill_color", &K::fill_color,
              {.row = prop_row::colour(EditorKind::ColorGradient, "Fill Color:")}),
        field("stroke_color", &K::stroke_color,
              {.row = prop_row::colour(EditorKind::ColorGradient, "Stroke Color:")}),
        field("stroke_width", &K::stroke_width,
              {.row = prop_row::number("Stroke Width:", 0.1f, 0.0f, 500.0f)
                          .bounded(0, kUnboundedMax)}),
        field("stroke_line_cap", &K::stroke_line_cap),
        field("stroke_line_join", &K::stroke_line_join),
        field("roundness", &K::roundness,
              {.row = prop_row::number("Roundness:", 0.1f, 0.0f, 1000.0f)
                          .bounded(0, kUnboundedMax)}),
        field("trim_start", &K::trim_start,
              {.row = prop_row::slider("Trim Start:", 0.0f, 1.0f).bounded(0, 1)}),
        field("trim_end", &K::trim_end,
              {.default_value = 1.0f,
               .row = prop_row::slider("Trim End:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const RectEffect&, const RectEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<RectEffect> = EffectKind::Rect;
QUORBLE_DECLARE_COMPONENT_OPS(RectEffect);
QUORBLE_DECLARE_EFFECT_BODY(RectEffect);

struct CircleEffect {
  static constexpr std::string_view kTypeName = "CircleEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> radius{50.0f};
  Property<float> width{0.0f};
  Property<float> height{0.0f};
  Property<ColorValue> fill_color{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};
  Property<ColorValue> stroke_color{ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 1.0f})};
  Property<float> stroke_width{0.0f};
  Property<StrokeLineCap> stroke_line_cap{StrokeLineCap::Round};
  Property<StrokeLineJoin> stroke_line_join{StrokeLineJoin::Round};
  Property<float> trim_start{0.0f};
  Property<float> trim_end{1.0f};

  static constexpr auto fields() {
    using K = CircleEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("radius", &K::radius,
              {.default_value = 50.0f,
               .row = prop_row::number("Radius:", 0.1f, 0.0f, 10000.0f).bounded(0, kUnboundedMax)}),
        field("width", &K::width,
              {.row = prop_row::number("Width:", 1.0f, 0.0f, 10000.0f).bounded(0, kUnboundedMax)}),
        field("height", &K::height,
              {.row = prop_row::number("Height:", 1.0f, 0.0f, 10000.0f).bounded(0, kUnboundedMax)}),
        field("fill_color", &K::fill_color,
              {.row = prop_row::colour(EditorKind::ColorGradient, "Fill Color:")}),
        field("stroke_color", &K::stroke_color,
              {.row = prop_row::colour(EditorKind::ColorGradient, "Stroke Color:")}),
        field("stroke_width", &K::stroke_width,
              {.row = prop_row::number("Stroke Width:", 0.1f, 0.0f, 500.0f)
                          .bounded(0, kUnboundedMax)}),
        field("stroke_line_cap", &K::stroke_line_cap),
        field("stroke_line_join", &K::stroke_line_join),
        field("trim_start", &K::trim_start,
              {.row = prop_row::slider("Trim Start:", 0.0f, 1.0f).bounded(0, 1)}),
        field("trim_end", &K::trim_end,
              {.default_value = 1.0f,
               .row = prop_row::slider("Trim End:", 0.0f, 1.0f).bounded(0, 1)}));
  }

  friend bool operator==(const CircleEffect&, const CircleEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<CircleEffect> = EffectKind::Circle;
QUORBLE_DECLARE_COMPONENT_OPS(CircleEffect);
QUORBLE_DECLARE_EFFECT_BODY(CircleEffect);

struct GridEffect {
  static constexpr std::string_view kTypeName = "GridEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<Vec2> grid_anchor{Vec2{0.0f, 0.0f}};
  Property<std::uint32_t> size_from{1u};
  Property<Vec2> corner{Vec2{100.0f, 100.0f}};
  Property<float> width{100.0f};
  Property<float> height{100.0f};
  Property<float> border{2.0f};
  Property<float> invert{0.0f};
  Property<ColorValue> grid_color{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};
  Property<float> opacity{1.0f};
  Property<BlendMode> blend_mode{BlendMode::Normal};

  static constexpr auto fields() {
    using K = GridEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("grid_anchor", &K::grid_anchor,
              {.row = prop_row::two_axis("Anchor X", 1.0f, -1000.0f, 1000.0f)
                          .axes("Anchor X", "Anchor Y")}),
        field("size_from", &K::size_from,
              {.default_value = 1.0f,
               .row = prop_row::choice("Size From:", effect_choices::kSizeFromChoices)}),
        field("corner", &K::corner,
              {.row = prop_row::two_axis("Corner X", 1.0f, -1000.0f, 1000.0f)
                          .axes("Corner X", "Corner Y")}),
        field("width", &K::width,
              {.default_value = 100.0f,
               .row = prop_row::number("Width:", 1.0f, 1.0f, 1000.0f)
                          .bounded(0.001, kUnboundedMax)}),
        field("height", &K::height,
              {.default_value = 100.0f,
               .row = prop_row::number("Height:", 1.0f, 1.0f, 1000.0f)
                          .bounded(0.001, kUnboundedMax)}),
        field("border", &K::border,
              {.default_value = 2.0f,
               .row = prop_row::number("Border:", 0.1f, 0.1f, 100.0f).bounded(0, kUnboundedMax)}),
        field("invert", &K::invert,
              {.row = prop_row::toggle("Invert:", 0.0f, 1.0f)}),
        field("grid_color", &K::grid_color,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Color:")}),
        field("opacity", &K::opacity,
              {.default_value = 1.0f,
               .row = prop_row::slider("Intensity:", 0.0f, 1.0f).bounded(0, 1)}),
        field("blend_mode", &K::blend_mode,
              {.row = prop_row::choice("Blend Mode:", effect_choices::kBlendModeChoices)}));
  }

  friend bool operator==(const GridEffect&, const GridEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<GridEffect> = EffectKind::Grid;
QUORBLE_DECLARE_COMPONENT_OPS(GridEffect);
QUORBLE_DECLARE_EFFECT_BODY(GridEffect);

struct CheckerboardEffect {
  static constexpr std::string_view kTypeName = "CheckerboardEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<Vec2> checker_anchor{Vec2{0.0f, 0.0f}};
  Property<std::uint32_t> size_from{1u};
  Property<Vec2> corner{Vec2{100.0f, 100.0f}};
  Property<float> width{100.0f};
  Property<float> height{100.0f};
  Property<ColorValue> color1{ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 1.0f})};
  Property<ColorValue> color2{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};
  Property<float> checker_opacity{1.0f};
  Property<BlendMode> blend_mode{BlendMode::Normal};

  static constexpr auto fields() {
    using K = CheckerboardEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("checker_anchor", &K::checker_anchor,
              {.row = prop_row::two_axis("Anchor X", 1.0f, -1000.0f, 1000.0f)
                          .axes("Anchor X", "Anchor Y")}),
        field("size_from", &K::size_from,
              {.default_value = 1.0f,
               .row = prop_row::choice("Size From:", effect_choices::kSizeFromChoices)}),
        field("corner", &K::corner,
              {.row = prop_row::two_axis("Corner X", 1.0f, -1000.0f, 1000.0f)
                          .axes("Corner X", "Corner Y")}),
        field("width", &K::width,
              {.default_value = 100.0f,
               .row = prop_row::number("Width:", 1.0f, 1.0f, 1000.0f)
                          .bounded(0.001, kUnboundedMax)}),
        field("height", &K::height,
              {.default_value = 100.0f,
               .row = prop_row::number("Height:", 1.0f, 1.0f, 1000.0f)
                          .bounded(0.001, kUnboundedMax)}),
        field("color1", &K::color1,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Color 1:")}),
        field("color2", &K::color2,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Color 2:")}),
        field("checker_opacity", &K::checker_opacity,
              {.default_value = 1.0f,
               .row = prop_row::slider("Intensity:", 0.0f, 1.0f).bounded(0, 1)}),
        field("blend_mode", &K::blend_mode,
              {.row = prop_row::choice("Blend Mode:", effect_choices::kBlendModeChoices)}));
  }

  friend bool operator==(const CheckerboardEffect&, const CheckerboardEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<CheckerboardEffect> = EffectKind::Checkerboard;
QUORBLE_DECLARE_COMPONENT_OPS(CheckerboardEffect);
QUORBLE_DECLARE_EFFECT_BODY(CheckerboardEffect);

struct FourColorGradientEffect {
  static constexpr std::string_view kTypeName = "FourColorGradientEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<Vec2> point1{Vec2{100.0f, 100.0f}};
  Property<ColorValue> color1{ColorValue::make_solid(Color{1.0f, 1.0f, 0.0f, 1.0f})};
  Property<Vec2> point2{Vec2{800.0f, 100.0f}};
  Property<ColorValue> color2{ColorValue::make_solid(Color{1.0f, 0.0f, 0.0f, 1.0f})};
  Property<Vec2> point3{Vec2{800.0f, 600.0f}};
  Property<ColorValue> color3{ColorValue::make_solid(Color{0.0f, 0.0f, 1.0f, 1.0f})};
  Property<Vec2> point4{Vec2{100.0f, 600.0f}};
  Property<ColorValue> color4{ColorValue::make_solid(Color{0.0f, 1.0f, 0.0f, 1.0f})};
  Property<float> blend{100.0f};
  Property<float> gradient_opacity{100.0f};
  Property<BlendMode> blend_mode{BlendMode::Normal};

  static constexpr auto fields() {
    using K = FourColorGradientEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("point1", &K::point1,
              {.row = prop_row::two_axis("X", 1.0f, -2000.0f, 2000.0f).axes("X", "Y")}),
        field("color1", &K::color1,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Color 1")}),
        field("point2", &K::point2,
              {.row = prop_row::two_axis("X", 1.0f, -2000.0f, 2000.0f).axes("X", "Y")}),
        field("color2", &K::color2,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Color 2")}),
        field("point3", &K::point3,
              {.row = prop_row::two_axis("X", 1.0f, -2000.0f, 2000.0f).axes("X", "Y")}),
        field("color3", &K::color3,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Color 3")}),
        field("point4", &K::point4,
              {.row = prop_row::two_axis("X", 1.0f, -2000.0f, 2000.0f).axes("X", "Y")}),
        field("color4", &K::color4,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Color 4")}),
        field("blend", &K::blend,
              {.default_value = 100.0f,
               .row = prop_row::slider("Blend", 0.0f, 200.0f).bounded(0, kUnboundedMax)}),
        field("gradient_opacity", &K::gradient_opacity,
              {.default_value = 100.0f,
               .row = prop_row::slider("Opacity", 0.0f, 100.0f).bounded(0, 100)}),
        field("blend_mode", &K::blend_mode,
              {.row = prop_row::choice("Blend Mode:", effect_choices::kBlendModeChoices)}));
  }

  friend bool operator==(const FourColorGradientEffect&, const FourColorGradientEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<FourColorGradientEffect> = EffectKind::FourColorGradient;
QUORBLE_DECLARE_COMPONENT_OPS(FourColorGradientEffect);
QUORBLE_DECLARE_EFFECT_BODY(FourColorGradientEffect);

struct RepeaterEffect {
  static constexpr std::string_view kTypeName = "RepeaterEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> rep_copies_x{3.0f};
  Property<float> rep_copies_y{1.0f};
  Property<float> rep_center_x{0.0f};
  Property<float> rep_center_y{0.0f};
  Property<float> rep_offset_x_x{100.0f};
  Property<float> rep_offset_x_y{0.0f};
  Property<float> rep_rot_x{0.0f};
  Property<float> rep_scale_x_x{1.0f};
  Property<float> rep_scale_x_y{1.0f};
  Property<bool> rep_lock_scale_x{true};
  Property<float> rep_offset_y_x{0.0f};
  Property<float> rep_offset_y_y{100.0f};
  Property<float> rep_rot_y{0.0f};
  Property<float> rep_scale_y_x{1.0f};
  Property<float> rep_scale_y_y{1.0f};
  Property<bool> rep_lock_scale_y{true};
  Property<float> rep_anchor_x{0.0f};
  Property<float> rep_anchor_y{0.0f};
  Property<float> rep_start_opacity{1.0f};
  Property<float> rep_opacity_step_x{0.0f};
  Property<float> rep_opacity_step_y{0.0f};
  Property<float> rep_time_offset_x{0.0f};
  Property<float> rep_time_offset_y{0.0f};

  static constexpr auto fields() {
    using K = RepeaterEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("rep_copies_x", &K::rep_copies_x,
              {.default_value = 3.0f,
               .row = prop_row::number("Copies X:", 1.0f, 1.0f, 100.0f).whole(0, 100)}),
        field("rep_copies_y", &K::rep_copies_y,
              {.default_value = 1.0f,
               .row = prop_row::number("Copies Y:", 1.0f, 1.0f, 100.0f).whole(0, 100)}),
        field("rep_center_x", &K::rep_center_x,
              {.row = prop_row::number("Center Index X:", 0.1f, 0.0f, 100.0f)}),
        field("rep_center_y", &K::rep_center_y,
              {.row = prop_row::number("Center Index Y:", 0.1f, 0.0f, 100.0f)}),
        field("rep_offset_x_x", &K::rep_offset_x_x,
              {.default_value = 100.0f,
               .row = prop_row::pair("X Step Position", 1.0f, "rep_offset_x_y")}),
        field("rep_offset_x_y", &K::rep_offset_x_y),
        field("rep_rot_x", &K::rep_rot_x,
              {.row = prop_row::angle("X Step Rotation:")}),
        field("rep_scale_x_x", &K::rep_scale_x_x,
              {.default_value = 1.0f,
               .row = prop_row::pair("X Step Scale", 0.01f, "rep_scale_x_y")
                          .locked_by("rep_lock_scale_x")}),
        field("rep_scale_x_y", &K::rep_scale_x_y, {.default_value = 1.0f}),
        field("rep_lock_scale_x", &K::rep_lock_scale_x, {.default_value = 1.0f}),
        field("rep_offset_y_x", &K::rep_offset_y_x,
              {.row = prop_row::pair("Y Step Position", 1.0f, "rep_offset_y_y")}),
        field("rep_offset_y_y", &K::rep_offset_y_y, {.default_value = 100.0f}),
        field("rep_rot_y", &K::rep_rot_y,
              {.row = prop_row::angle("Y Step Rotation:")}),
        field("rep_scale_y_x", &K::rep_scale_y_x,
              {.default_value = 1.0f,
               .row = prop_row::pair("Y Step Scale", 0.01f, "rep_scale_y_y")
                          .locked_by("rep_lock_scale_y")}),
        field("rep_scale_y_y", &K::rep_scale_y_y, {.default_value = 1.0f}),
        field("rep_lock_scale_y", &K::rep_lock_scale_y, {.default_value = 1.0f}),
        field("rep_anchor_x", &K::rep_anchor_x,
              {.row = prop_row::pair("Repeater Anchor", 1.0f, "rep_anchor_y")}),
        field("rep_anchor_y", &K::rep_anchor_y),
        field("rep_start_opacity", &K::rep_start_opacity,
              {.default_value = 1.0f,
               .row = prop_row::slider("Base Opacity:", 0.0f, 1.0f).bounded(0, 1)}),
        field("rep_opacity_step_x", &K::rep_opacity_step_x,
              {.row = prop_row::number("Opacity Step X:", 0.01f, -1.0f, 1.0f)}),
        field("rep_opacity_step_y", &K::rep_opacity_step_y,
              {.row = prop_row::number("Opacity Step Y:", 0.01f, -1.0f, 1.0f)}),
        field("rep_time_offset_x", &K::rep_time_offset_x,
              {.row = prop_row::number("Time Offset X:", 0.01f, -10.0f, 10.0f)}),
        field("rep_time_offset_y", &K::rep_time_offset_y,
              {.row = prop_row::number("Time Offset Y:", 0.01f, -10.0f, 10.0f)}));
  }

  friend bool operator==(const RepeaterEffect&, const RepeaterEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<RepeaterEffect> = EffectKind::Repeater;
QUORBLE_DECLARE_COMPONENT_OPS(RepeaterEffect);
QUORBLE_DECLARE_EFFECT_BODY(RepeaterEffect);

struct NineSliceEffect {
  static constexpr std::string_view kTypeName = "NineSliceEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> border_left{20.0f};
  Property<float> border_right{20.0f};
  Property<float> border_top{20.0f};
  Property<float> border_bottom{20.0f};
  Property<float> output_width{100.0f};
  Property<float> output_height{100.0f};

  static constexpr auto fields() {
    using K = NineSliceEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("border_left", &K::border_left,
              {.default_value = 20.0f,
               .row = prop_row::number("Left:", 1.0f, 0.0f, 2000.0f).bounded(0, kUnboundedMax)}),
        field("border_right", &K::border_right,
              {.default_value = 20.0f,
               .row = prop_row::number("Right:", 1.0f, 0.0f, 2000.0f).bounded(0, kUnboundedMax)}),
        field("border_top", &K::border_top,
              {.default_value = 20.0f,
               .row = prop_row::number("Top:", 1.0f, 0.0f, 2000.0f).bounded(0, kUnboundedMax)}),
        field("border_bottom", &K::border_bottom,
              {.default_value = 20.0f,
               .row = prop_row::number("Bottom:", 1.0f, 0.0f, 2000.0f).bounded(0, kUnboundedMax)}),
        field("output_width", &K::output_width,
              {.default_value = 100.0f,
               .row = prop_row::number("Width (%):", 0.1f, 0.1f, 10000.0f)
                          .bounded(0.001, kUnboundedMax)}),
        field("output_height", &K::output_height,
              {.default_value = 100.0f,
               .row = prop_row::number("Height (%):", 0.1f, 0.1f, 10000.0f)
                          .bounded(0.001, kUnboundedMax)}));
  }

  friend bool operator==(const NineSliceEffect&, const NineSliceEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<NineSliceEffect> = EffectKind::NineSlice;
QUORBLE_DECLARE_COMPONENT_OPS(NineSliceEffect);
QUORBLE_DECLARE_EFFECT_BODY(NineSliceEffect);

struct GradientFillEffect {
  static constexpr std::string_view kTypeName = "GradientFillEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<GradientType> gradient_type{GradientType::Linear};
  Property<ColorValue> color_start{ColorValue::make_solid(Color{1.0f, 0.3f, 0.3f, 1.0f})};
  Property<ColorValue> color_end{ColorValue::make_solid(Color{0.3f, 0.3f, 1.0f, 1.0f})};
  Property<Vec2> start_point{Vec2{0.0f, -0.5f}};
  Property<Vec2> end_point{Vec2{0.0f, 0.5f}};

  static constexpr auto fields() {
    using K = GradientFillEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("gradient_type", &K::gradient_type),
        field("color_start", &K::color_start,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Start Color:")}),
        field("color_end", &K::color_end,
              {.row = prop_row::colour(EditorKind::ColorSolid, "End Color:")}),
        field("start_point", &K::start_point,
              {.row = prop_row::two_axis("Start X:", 0.001f, -2.0f, 2.0f)
                          .axes("Start X:", "Start Y:")}),
        field("end_point", &K::end_point,
              {.row = prop_row::two_axis("End X:", 0.001f, -2.0f, 2.0f).axes("End X:", "End Y:")}));
  }

  friend bool operator==(const GradientFillEffect&, const GradientFillEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<GradientFillEffect> = EffectKind::GradientFill;
QUORBLE_DECLARE_COMPONENT_OPS(GradientFillEffect);
QUORBLE_DECLARE_EFFECT_BODY(GradientFillEffect);

struct VoronoiEffect {
  static constexpr std::string_view kTypeName = "VoronoiEffect";

  Property<bool> is_enabled{true};
  std::string display_name;
  Property<float> scale{9.0f};
  Property<float> jitter{0.85f};
  Property<float> edge_width{0.07f};
  Property<ColorValue> color_a{ColorValue::make_solid(Color{0.03f, 0.12f, 0.28f, 1.0f})};
  Property<ColorValue> color_b{ColorValue::make_solid(Color{0.05f, 0.85f, 0.76f, 1.0f})};
  Property<ColorValue> edge_color{ColorValue::make_solid(Color{0.96f, 0.84f, 0.18f, 1.0f})};
  Property<float> seed{12.0f};
  Property<float> opacity{1.0f};
  Property<BlendMode> blend_mode{BlendMode::Normal};

  static constexpr auto fields() {
    using K = VoronoiEffect;
    return std::make_tuple(
        field("is_enabled", &K::is_enabled, {.default_value = 1.0f}),
        field("display_name", &K::display_name, {.by_name = false}),
        field("scale", &K::scale,
              {.default_value = 9.0f,
               .row = prop_row::number("Scale:", 0.1f, 1.0f, 128.0f)
                          .bounded(0.001, kUnboundedMax)}),
        field("jitter", &K::jitter,
              {.default_value = 0.85f,
               .row = prop_row::slider("Jitter:", 0.0f, 1.0f).bounded(0, 1)}),
        field("edge_width", &K::edge_width,
              {.default_value = 0.07f,
               .row = prop_row::slider("Edge Width:", 0.0f, 0.5f).bounded(0, 1)}),
        field("color_a", &K::color_a,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Cell Color A:")}),
        field("color_b", &K::color_b,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Cell Color B:")}),
        field("edge_color", &K::edge_color,
              {.row = prop_row::colour(EditorKind::ColorSolid, "Edge Color:")}),
        field("seed", &K::seed,
              {.default_value = 12.0f,
               .row = prop_row::number("Seed:", 1.0f, 0.0f, 10000.0f)}),
        field("opacity", &K::opacity,
              {.default_value = 1.0f,
               .row = prop_row::slider("Intensity:", 0.0f, 1.0f).bounded(0, 1)}),
        field("blend_mode", &K::blend_mode,
              {.row = prop_row::choice("Blend Mode:", effect_choices::kBlendModeChoices)}));
  }

  friend bool operator==(const VoronoiEffect&, const VoronoiEffect&) = default;
};
template <>
inline constexpr EffectKind kEffectKindOf<VoronoiEffect> = EffectKind::Voronoi;
QUORBLE_DECLARE_COMPONENT_OPS(VoronoiEffect);
QUORBLE_DECLARE_EFFECT_BODY(VoronoiEffect);

}  // namespace quorble::core
