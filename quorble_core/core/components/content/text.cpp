#include "core/components/content/text.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/components/content/color_hash.h"
#include "core/component/field_json_impl.h"
#include "core/component_macros/property_info.h"
#include "core/component/field_ops_impl.h"

namespace quorble::core {

namespace {

using TextK = TextContent;

// A whole integer or flag written to a 2-D vector sets both components,
// whatever the channel suffix says (the inspector's link-scale rows write
// offsets and centres this way).
void text_set_base_u32(TextK& c, std::string_view name, std::uint32_t v) {
  if (field_ops::set_vec2_both(c, name, static_cast<float>(v))) return;
  field_ops::set_base_u32<TextK>(c, name, v);
}

void text_set_base_bool(TextK& c, std::string_view name, bool v) {
  if (field_ops::set_vec2_both(c, name, v ? 1.0f : 0.0f)) return;
  field_ops::set_base_bool<TextK>(c, name, v);
}

ComponentOps<TextK> make_text_ops() {
  ComponentOps<TextK> ops = field_ops::make_component_ops<TextK>();
  ops.table.set_base_u32 = field_ops::erased<&text_set_base_u32>;
  ops.table.set_base_bool = field_ops::erased<&text_set_base_bool>;
  return ops;
}

}  // namespace

namespace {

constexpr std::string_view kScopeChoices[] = {"Whole Text", "Each Character"};
constexpr std::string_view kAlignChoices[] = {"Left", "Center", "Right"};
constexpr std::string_view kLayoutChoices[] = {"Horizontal", "Vertical"};
constexpr std::string_view kVerticalAlignChoices[] = {"Font Center", "Baseline", "Glyph Center"};
constexpr double kTextMax = kUnboundedMax;

constexpr ComponentPropertyInfo row(std::string_view name, EditorKind kind,
                                    std::string_view label) {
  return prop_row::make(kind, label).named(name);
}
constexpr ComponentPropertyInfo text_hidden(std::string_view name) {
  return prop_row::hidden().named(name);
}
constexpr ComponentPropertyInfo check(std::string_view name, std::string_view label) {
  return prop_row::checkbox(label).named(name);
}
constexpr ComponentPropertyInfo pick(std::string_view name, std::string_view label,
                                     std::span<const std::string_view> choices) {
  return prop_row::choice(label, choices, true).named(name);
}
constexpr ComponentPropertyInfo text_number(std::string_view name, std::string_view label, float low,
                                       float high, double min, double max) {
  return prop_row::number(label, 0.1f, low, high).named(name).bounded(min, max);
}

constexpr std::array<ComponentPropertyInfo, 42> kTextInfos = {
    row("text", EditorKind::TextContent, "Source Text"),
    text_number("font_size", "Font Size", 1.0f, 500.0f, 0.1, kTextMax),
    row("font_family", EditorKind::FontFamily, "Font Family"),
    check("bold", "Bold"),
    check("italic", "Italic"),
    text_hidden("fill_color"),
    text_hidden("fill_use_gradient"),
    text_hidden("fill_gradient_type"),
    text_hidden("fill_gradient_start"),
    text_hidden("fill_gradient_end"),
    text_hidden("fill_gradient_center"),
    text_hidden("fill_gradient_angle"),
    text_hidden("fill_gradient_length"),
    text_hidden("fill_gradient_radius"),
    pick("gradient_scope", "Gradient Scope", kScopeChoices),
    text_hidden("stroke_color"),
    text_hidden("stroke_use_gradient"),
    text_hidden("stroke_gradient_type"),
    text_hidden("stroke_gradient_start"),
    text_hidden("stroke_gradient_end"),
    text_hidden("stroke_gradient_center"),
    text_hidden("stroke_gradient_angle"),
    text_hidden("stroke_gradient_length"),
    text_hidden("stroke_gradient_radius"),
    text_number("stroke_width", "Stroke Width", 0.0f, 50.0f, 0.0, kTextMax),
    check("stroke_over_fill", "Stroke Over Fill"),
    pick("align", "Align", kAlignChoices),
    prop_row::number("Line Height", 0.01f, 0.5f, 3.0f).named("line_height").bounded(0.0, kTextMax),
    check("kerning", "Auto Kerning"),
    text_number("tracking", "Tracking", -200.0f, 200.0f, -kTextMax, kTextMax),
    text_number("baseline_shift", "Baseline Shift", -10000.0f, 10000.0f, -kTextMax, kTextMax),
    pick("layout_mode", "Layout", kLayoutChoices),
    pick("vertical_align", "Vertical Align", kVerticalAlignChoices),
    text_hidden("font_path"),
    text_hidden("style_runs"),
    text_hidden("content_offset"),
    text_hidden("text_path"),
    check("reverse_path", "Reverse Path"),
    check("perpendicular_to_path", "Perpendicular to Path"),
    check("force_alignment", "Force Alignment"),
    text_number("first_margin", "First Margin", -10000.0f, 10000.0f, -kTextMax, kTextMax),
    text_number("last_margin", "Last Margin", 0.0f, 10000.0f, -kTextMax, kTextMax),
};

}  // namespace

std::span<const ComponentPropertyInfo> TextContent::property_infos() { return kTextInfos; }

template <>
const ComponentOps<TextContent>& component_ops<TextContent>() {
  static const ComponentOps<TextContent> kOps = make_text_ops();
  return kOps;
}

namespace {

// Style runs and the path a text follows are whole values the expression
// engine never produces; they are taken from their keyframes at the exact
// time so run boundaries and path shapes do not jump to frame edges.
template <class T>
concept OwnKeyframesValue = std::same_as<T, TextStyleRuns> || std::same_as<T, Path>;

template <class T>
T evaluate_text_field(const Property<T>& p, const EvaluationContext& ctx, EntityId entity,
                      std::string_view name, double time) {
  if constexpr (OwnKeyframesValue<T>) {
    return p.evaluate(time);
  } else {
    return field_ops::evaluate_in_context(p, ctx, entity, name, time);
  }
}

template <class T, class F>
void feed_opt(const std::optional<T>& v, Hasher& h, F&& write) {
  h.write_u8(v ? 1 : 0);
  if (v) write(*v);
}

void feed_paint(const TextPaintOverride& p, Hasher& h) {
  auto f32 = [&](float x) { h.write_f32(x); };
  auto color = [&](const Color& c) { hash_into(c, h); };
  feed_opt(p.use_gradient, h, [&](bool x) { h.write_bool(x); });
  feed_opt(p.gradient_type, h, [&](GradientType t) { h.write_u32(static_cast<std::uint32_t>(t)); });
  feed_opt(p.color, h, color);
  feed_opt(p.gradient_start, h, color);
  feed_opt(p.gradient_end, h, color);
  feed_opt(p.gradient_center, h, [&](Vec2 v) {
    h.write_f32(v.x);
    h.write_f32(v.y);
  });
  feed_opt(p.gradient_angle, h, f32);
  feed_opt(p.gradient_length, h, f32);
  feed_opt(p.gradient_radius, h, f32);
}

// The runs' own content hash leaves out the per-character paints (complete
// paints and the older paint settings); they are fed here after it, so a
// paint edit on a character range changes the content version and the
// layer is drawn again.
void feed_run_paints(const TextStyleRuns& runs, Hasher& h) {
  for (const TextStyleRun& r : runs.runs) {
    const TextStyleOverride& s = r.style;
    feed_opt(s.fill_value, h, [&](const ColorValue& v) { hash_into(v, h); });
    feed_opt(s.stroke_value, h, [&](const ColorValue& v) { hash_into(v, h); });
    feed_paint(s.fill, h);
    feed_paint(s.stroke, h);
  }
}

// The bytes of one evaluated value. They key the layer's content version
// (and through it cached render data), so each type's encoding is fixed.
template <class T>
void feed(const T& v, Hasher& h) {
  if constexpr (std::same_as<T, std::string>) {
    h.write_str(v);
  } else if constexpr (std::same_as<T, float>) {
    h.write_f32(v);
  } else if constexpr (std::same_as<T, bool>) {
    h.write_bool(v);
  } else if constexpr (std::same_as<T, GradientType>) {
    h.write_u32(static_cast<std::uint32_t>(v));
  } else if constexpr (ClosedEnum<T>) {
    h.write_u64(static_cast<std::uint64_t>(enum_index(v)));
  } else if constexpr (std::same_as<T, Color>) {
    hash_into(v, h);
  } else if constexpr (std::same_as<T, Vec2>) {
    h.write_f32(v.x);
    h.write_f32(v.y);
  } else if constexpr (std::same_as<T, ColorValue>) {
    hash_into(v, h);
  } else {
    static_assert(std::same_as<T, TextStyleRuns> || std::same_as<T, Path>);
    hash_content(v, h);
    if constexpr (std::same_as<T, TextStyleRuns>) feed_run_paints(v, h);
  }
}

}  // namespace

TextContent TextContent::default_with(std::string text, float font_size, std::string font_path,
                                      TextAlign align, float line_height) {
  TextContent c;
  c.text = Property<std::string>(std::move(text));
  // A non-finite size or line height never enters the model: the default stays.
  c.font_size.set_base(font_size);
  c.font_path = Property<std::string>(std::move(font_path));
  c.align = Property<TextAlign>(align);
  c.line_height.set_base(line_height);
  return c;
}

JsonResult<TextContent> TextContent::deserialize(const Json& value) {
  return read_component_json<TextContent>(value);
}

JsonResult<Json> TextContent::serialize() const { return write_component_json(*this); }

void TextContent::apply_cached_values(EntityId entity, const EvaluationContext& ctx, double time) {
  field_ops::any_field<TextContent>([&](const auto& d) {
    auto& p = this->*d.member;
    using T = typename field_ops::PropertyTraits<std::remove_cvref_t<decltype(p)>>::value_type;
    T value = evaluate_text_field(p, ctx, entity, d.name, time);
    // Texts, runs and paths keep their keyframes: the text tools re-evaluate
    // the frozen copy (run remapping compares against the keyed text).
    if constexpr (!OwnKeyframesValue<T> && !std::same_as<T, std::string>) p.clear_keyframes();
    p.set_base(std::move(value));
    return false;
  });
}

void TextContent::compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId entity,
                                                  Hasher& hasher, double time) const {
  field_ops::any_field<TextContent>([&](const auto& d) {
    feed(evaluate_text_field(this->*d.member, ctx, entity, d.name, time), hasher);
    return false;
  });
}

}  // namespace quorble::core
