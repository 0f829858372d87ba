#pragma once

// Content of a text layer: the text, its font, fill and stroke paints with
// their optional gradients, paragraph settings, per-character style runs and
// its placement along a path. Every field is animatable; the field list
// below is its stored form (keyed and positional), its by-name addressing and
// its keyframe and metadata operations.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "core/base/hash.h"
#include "core/base/json_read.h"
#include "core/component/component_ops.h"
#include "core/component/field_table.h"
#include "core/component/property_value.h"
#include "core/property/property.h"
#include "core/types/color.h"
#include "core/types/entity.h"
#include "core/types/enums.h"
#include "core/types/path.h"
#include "core/types/text_style.h"
#include "core/types/vec.h"

namespace quorble::core {

class EvaluationContext;
struct ComponentPropertyInfo;

struct TextContent {
  static constexpr std::string_view kTypeName = "TextContent";

  // The family new text layers ask for; font resolution falls back when the
  // system lacks it.
  static constexpr std::string_view kDefaultFontFamily = "Hiragino Sans GB";

  Property<std::string> text{std::string("Text")};
  Property<float> font_size{48.0f};
  Property<std::string> font_family{std::string(kDefaultFontFamily)};
  Property<bool> bold{false};
  Property<bool> italic{false};
  Property<ColorValue> fill_color{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};
  Property<bool> fill_use_gradient{false};
  Property<GradientType> fill_gradient_type{GradientType::Linear};
  Property<Color> fill_gradient_start{Color{1.0f, 1.0f, 1.0f, 1.0f}};
  Property<Color> fill_gradient_end{Color{0.0f, 0.0f, 0.0f, 1.0f}};
  Property<Vec2> fill_gradient_center{Vec2{0.0f, 0.0f}};
  Property<float> fill_gradient_angle{0.0f};
  Property<float> fill_gradient_length{200.0f};
  Property<float> fill_gradient_radius{100.0f};
  Property<TextGradientScope> gradient_scope{TextGradientScope::WholeText};
  Property<ColorValue> stroke_color{ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 1.0f})};
  Property<bool> stroke_use_gradient{false};
  Property<GradientType> stroke_gradient_type{GradientType::Linear};
  Property<Color> stroke_gradient_start{Color{0.0f, 0.0f, 0.0f, 1.0f}};
  Property<Color> stroke_gradient_end{Color{0.0f, 0.0f, 0.0f, 1.0f}};
  Property<Vec2> stroke_gradient_center{Vec2{0.0f, 0.0f}};
  Property<float> stroke_gradient_angle{0.0f};
  Property<float> stroke_gradient_length{200.0f};
  Property<float> stroke_gradient_radius{100.0f};
  Property<float> stroke_width{0.0f};
  Property<bool> stroke_over_fill{false};
  Property<TextAlign> align{TextAlign::Left};
  Property<float> line_height{1.2f};
  Property<bool> kerning{true};
  Property<float> tracking{0.0f};
  Property<float> baseline_shift{0.0f};
  Property<TextLayoutMode> layout_mode{TextLayoutMode::Horizontal};
  Property<TextVerticalAlign> vertical_align{TextVerticalAlign::FontCenter};
  Property<std::string> font_path{std::string()};
  Property<TextStyleRuns> style_runs{TextStyleRuns{}};
  Property<Vec2> content_offset{Vec2{0.0f, 0.0f}};
  Property<Path> text_path{Path{}};
  Property<bool> reverse_path{false};
  Property<bool> perpendicular_to_path{true};
  Property<bool> force_alignment{false};
  Property<float> first_margin{0.0f};
  Property<float> last_margin{0.0f};

  // Declaration order is the stored key order, the positional JSON form and
  // the order in which by-name lookups, evaluation and hashing visit fields.
  // `default_value` is what metadata reports: numbers their default, flags
  // 1/0, everything else 0.
  static constexpr auto fields() {
    using K = TextContent;
    return std::make_tuple(
        field("text", &K::text), field("font_size", &K::font_size, {.default_value = 48.0f}),
        field("font_family", &K::font_family), field("bold", &K::bold),
        field("italic", &K::italic), field("fill_color", &K::fill_color),
        field("fill_use_gradient", &K::fill_use_gradient),
        field("fill_gradient_type", &K::fill_gradient_type),
        field("fill_gradient_start", &K::fill_gradient_start),
        field("fill_gradient_end", &K::fill_gradient_end),
        field("fill_gradient_center", &K::fill_gradient_center),
        field("fill_gradient_angle", &K::fill_gradient_angle),
        field("fill_gradient_length", &K::fill_gradient_length, {.default_value = 200.0f}),
        field("fill_gradient_radius", &K::fill_gradient_radius, {.default_value = 100.0f}),
        field("gradient_scope", &K::gradient_scope), field("stroke_color", &K::stroke_color),
        field("stroke_use_gradient", &K::stroke_use_gradient),
        field("stroke_gradient_type", &K::stroke_gradient_type),
        field("stroke_gradient_start", &K::stroke_gradient_start),
        field("stroke_gradient_end", &K::stroke_gradient_end),
        field("stroke_gradient_center", &K::stroke_gradient_center),
        field("stroke_gradient_angle", &K::stroke_gradient_angle),
        field("stroke_gradient_length", &K::stroke_gradient_length, {.default_value = 200.0f}),
        field("stroke_gradient_radius", &K::stroke_gradient_radius, {.default_value = 100.0f}),
        field("stroke_width", &K::stroke_width),
        field("stroke_over_fill", &K::stroke_over_fill), field("align", &K::align),
        field("line_height", &K::line_height, {.default_value = 1.2f}),
        field("kerning", &K::kerning, {.default_value = 1.0f}),
        field("tracking", &K::tracking), field("baseline_shift", &K::baseline_shift),
        field("layout_mode", &K::layout_mode), field("vertical_align", &K::vertical_align),
        field("font_path", &K::font_path), field("style_runs", &K::style_runs),
        field("content_offset", &K::content_offset), field("text_path", &K::text_path),
        field("reverse_path", &K::reverse_path),
        field("perpendicular_to_path", &K::perpendicular_to_path, {.default_value = 1.0f}),
        field("force_alignment", &K::force_alignment),
        field("first_margin", &K::first_margin), field("last_margin", &K::last_margin));
  }

  // ---- construction ------------------------------------------------------------
  // The default-constructed record is the default text content. This one
  // replaces the base values scripts name when they create a text layer;
  // every other field (font_family included) keeps its default.
  static TextContent default_with(std::string text, float font_size, std::string font_path,
                                  TextAlign align, float line_height);

  // ---- stored form ---------------------------------------------------------------
  // An object keyed by field name (exact keys; unknown keys skipped, absent
  // ones default) or an array by position (missing trailing elements
  // default; more than 42 is "invalid length N, expected fewer elements in
  // array"); anything else "invalid type: ..., expected struct TextContent".
  static JsonResult<TextContent> deserialize(const Json& value);
  // All 42 keys in declaration order, each property in its stored form.
  JsonResult<Json> serialize() const;

  // ---- evaluated values --------------------------------------------------------
  // Bakes the values at `time` into this (discardable) copy: style runs and
  // the text path by their keyframes alone, every other field through the
  // context under its field name. Text-valued fields, style runs and the
  // text path keep their keyframes; expressions stay everywhere.
  void apply_cached_values(EntityId entity, const EvaluationContext& ctx, double time);
  // Feeds the same values into `hasher` in field order: texts as bytes plus
  // 0xFF, f32 by bit pattern, flags one byte, gradient types as u32, the
  // other enums as u64, colours and vectors per component, paints, runs and
  // paths by their content hashes.
  void compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId entity,
                                       Hasher& hasher, double time) const;

  // ---- style runs and first-character values ---------------------------------
  // The runs at `time` by their keyframes alone, moved from the text that
  // `text` holds at that time onto `displayed_text` when the two differ (an
  // expression or a keyframe changed what is shown), so styles stay with
  // their characters.
  TextStyleRuns remapped_style_runs(std::string_view displayed_text, double time) const;
  // As above, minus every run member that a layer property carrying an
  // expression overrides, so the expression's value reaches every
  // character. Keyframes on the layer property leave the runs alone.
  TextStyleRuns evaluated_style_runs(std::string_view displayed_text, double time) const;
  // The value a style property has at character 0 ("font_size", "tracking",
  // "stroke_width", "baseline_shift" as Float; "bold", "italic" as Bool;
  // "font_family" as String; "fill_color", "stroke_color" as the resolved
  // ColorValue). The name may carry the "Content." scope; anything else,
  // channel suffixes included, gives none.
  std::optional<PropertyValue> first_character_property_value(std::string_view name,
                                                              double time) const;
  // The layer paint at `time` (legacy solid storage with the gradient flag
  // set becomes the gradient of the legacy gradient fields), before any
  // per-character override.
  ColorValue layer_fill_value(double time) const;
  ColorValue layer_stroke_value(double time) const;

  // One inspector/catalogue row per field, in field order.
  static std::span<const ComponentPropertyInfo> property_infos();

  bool operator==(const TextContent&) const = default;
};

QUORBLE_DECLARE_COMPONENT_OPS(TextContent);

}  // namespace quorble::core
