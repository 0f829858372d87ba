#include "api/component_descriptors/property_descriptor.h"

#include <cmath>
#include <cstdio>

#include "core/base/numeric.h"
#include "core/base/text.h"

namespace quorble::api::component_descriptors {

namespace {


DescriptorValueType from_metadata(core::PropertyValueType type) {
  switch (type) {
    case core::PropertyValueType::Float: return DescriptorValueType::Float;
    case core::PropertyValueType::String: return DescriptorValueType::String;
    case core::PropertyValueType::Bool: return DescriptorValueType::Bool;
    case core::PropertyValueType::Color: return DescriptorValueType::Color;
    case core::PropertyValueType::ColorValue: return DescriptorValueType::ColorValue;
    case core::PropertyValueType::Vec2: return DescriptorValueType::Vec2;
    case core::PropertyValueType::Vec3: return DescriptorValueType::Vec3;
    case core::PropertyValueType::Enum: return DescriptorValueType::Enum;
    case core::PropertyValueType::Other: return DescriptorValueType::Other;
  }
  return DescriptorValueType::Other;
}

struct FieldUnit {
  std::string_view owner;
  std::string_view field;
  PropertyUnit unit;
};

// Properties whose unit their name does not tell.
constexpr FieldUnit kFixedUnits[] = {
    {"lens_distortion", "center_x", PropertyUnit::Normalized},
    {"lens_distortion", "center_y", PropertyUnit::Normalized},
    {"radial_blur", "center_x", PropertyUnit::Normalized},
    {"radial_blur", "center_y", PropertyUnit::Normalized},
    {"chromatic_aberration", "offset", PropertyUnit::Normalized},
    {"bulge", "center", PropertyUnit::Normalized},
    {"bulge", "radius", PropertyUnit::Normalized},
    {"twirl", "center", PropertyUnit::Normalized},
    {"twirl", "radius", PropertyUnit::Normalized},
    {"mirror", "reflection_center", PropertyUnit::Normalized},
    {"kaleidoscope", "center", PropertyUnit::Normalized},
    {"gradient_fill", "start_point", PropertyUnit::Normalized},
    {"gradient_fill", "end_point", PropertyUnit::Normalized},
    {"offset_tile", "offset", PropertyUnit::Normalized},
    {"spherize", "center", PropertyUnit::Normalized},
    {"spherize", "radius", PropertyUnit::Normalized},
    {"ripple", "center", PropertyUnit::Normalized},
    {"ripple", "radius", PropertyUnit::Normalized},
    {"ripple", "amplitude", PropertyUnit::Normalized},
    {"corner_pin", "top_left", PropertyUnit::Normalized},
    {"corner_pin", "top_right", PropertyUnit::Normalized},
    {"corner_pin", "bottom_left", PropertyUnit::Normalized},
    {"corner_pin", "bottom_right", PropertyUnit::Normalized},
    {"glitch", "amount", PropertyUnit::Normalized},
    {"voronoi", "edge_width", PropertyUnit::Normalized},
    {"echo", "size_decay", PropertyUnit::Ratio},
    {"bulge", "height", PropertyUnit::Ratio},
    {"color_balance", "red", PropertyUnit::Ratio},
    {"color_balance", "green", PropertyUnit::Ratio},
    {"color_balance", "blue", PropertyUnit::Ratio},
    {"spherize", "amount", PropertyUnit::Ratio},
    {"channel_mixer", "red_red", PropertyUnit::Ratio},
    {"channel_mixer", "red_green", PropertyUnit::Ratio},
    {"channel_mixer", "red_blue", PropertyUnit::Ratio},
    {"channel_mixer", "green_red", PropertyUnit::Ratio},
    {"channel_mixer", "green_green", PropertyUnit::Ratio},
    {"channel_mixer", "green_blue", PropertyUnit::Ratio},
    {"channel_mixer", "blue_red", PropertyUnit::Ratio},
    {"channel_mixer", "blue_green", PropertyUnit::Ratio},
    {"channel_mixer", "blue_blue", PropertyUnit::Ratio},
    {"video", "playback_speed", PropertyUnit::Ratio},
    {"radial_blur", "amount", PropertyUnit::Percent},
    {"particle", "opacity_fade_in", PropertyUnit::Percent},
    {"particle", "opacity_fade_out", PropertyUnit::Percent},
    {"linear_wipe", "transition_completion", PropertyUnit::Percent},
    {"block_dissolve", "transition_completion", PropertyUnit::Percent},
    {"block_dissolve", "softness", PropertyUnit::Percent},
    {"find_edges", "blend_with_original", PropertyUnit::Percent},
    {"four_color_gradient", "blend", PropertyUnit::Percent},
    {"four_color_gradient", "gradient_opacity", PropertyUnit::Percent},
    {"nine_slice", "output_width", PropertyUnit::Percent},
    {"nine_slice", "output_height", PropertyUnit::Percent},
    {"text_animator", "range_start", PropertyUnit::Percent},
    {"text_animator", "range_end", PropertyUnit::Percent},
    {"text_animator", "offset", PropertyUnit::Percent},
    {"text_animator", "ease_low", PropertyUnit::Percent},
    {"text_animator", "ease_high", PropertyUnit::Percent},
    {"text_animator", "smoothness", PropertyUnit::Percent},
    {"text_animator", "global_influence", PropertyUnit::Percent},
    {"text_animator", "anim_scale_x", PropertyUnit::Percent},
    {"text_animator", "anim_scale_y", PropertyUnit::Percent},
    {"text_animator", "anim_opacity", PropertyUnit::Percent},
    {"text_selector", "range_start", PropertyUnit::Percent},
    {"text_selector", "range_end", PropertyUnit::Percent},
    {"text_selector", "offset", PropertyUnit::Percent},
    {"text_selector", "ease_low", PropertyUnit::Percent},
    {"text_selector", "ease_high", PropertyUnit::Percent},
    {"text_selector", "smoothness", PropertyUnit::Percent},
    {"turbulent_displace", "amount", PropertyUnit::Pixels},
    {"alpha_choker", "amount", PropertyUnit::Pixels},
    {"wave_warp", "direction", PropertyUnit::Degrees},
    {"wave_warp", "phase", PropertyUnit::Degrees},
    {"hue_saturation", "hue", PropertyUnit::Degrees},
    {"particle", "direction", PropertyUnit::Degrees},
    {"particle", "direction_spread", PropertyUnit::Degrees},
    {"video", "start_offset", PropertyUnit::Seconds},
    {"audio", "start_offset", PropertyUnit::Seconds},
    {"text_animator", "anim_character_offset", PropertyUnit::None},
};

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view w : words) {
    if (text.find(w) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

PropertyUnit classify_unit(std::string_view owner, const core::ComponentPropertyInfo& record) {
  const std::uint8_t kind = record.kind_byte();
  if (kind >= 2 && kind <= 7) return PropertyUnit::Color;
  if (kind >= 17 && kind <= 19) return PropertyUnit::Choice;
  if (kind >= 20 && kind <= 22) return PropertyUnit::Text;
  for (const FieldUnit& f : kFixedUnits) {
    if (f.owner == owner && f.field == record.name) return f.unit;
  }
  if (kind == 1 && record.params.low == 0.0f && record.params.high == 1.0f) return PropertyUnit::Ratio;
  if (kind == 14) return PropertyUnit::Degrees;
  if (record.name == "volume") return PropertyUnit::Ratio;
  if (owner == "transform" && record.name == "scale") return PropertyUnit::Ratio;
  if (record.name.starts_with("rep_scale_") || record.name.starts_with("rep_opacity_step_")) return PropertyUnit::Ratio;
  const std::string lower = core::ascii_lower(record.name);
  if (lower == "frame_rate") return PropertyUnit::FramesPerSecond;
  if (contains_any(lower, {"rotation", "angle"})) return PropertyUnit::Degrees;
  if (contains_any(lower, {"frame"})) return PropertyUnit::Frames;
  if (contains_any(lower, {"time", "duration", "delay"})) return PropertyUnit::Seconds;
  if (contains_any(lower, {"width", "height", "radius", "position", "offset", "size", "distance", "feather", "blur"})) {
    return PropertyUnit::Pixels;
  }
  return PropertyUnit::None;
}

PropertyDescriptor property_descriptor(std::string_view owner, const core::ComponentPropertyInfo& record,
                                       std::vector<std::string_view> aliases,
                                       core::PropertyValueType metadata_type, PropertyDefault default_value) {
  PropertyDescriptor d;
  d.display_hint = record.display;
  d.label_key = "property." + std::string(owner) + "." + std::string(record.name) + ".label";
  d.help_key = "property." + std::string(owner) + "." + std::string(record.name) + ".help";
  d.default_value = std::move(default_value);
  d.name = record.name;
  d.aliases = std::move(aliases);
  d.display_label = record.label;

  const std::uint8_t kind = record.kind_byte();
  const auto& p = record.params;
  PropertyConstraint derived = ConstraintNone{};
  d.value_type = from_metadata(metadata_type);
  switch (kind) {
    case 0:
      d.editor = {PropertyEditorKind::Number, p.speed, {}, false};
      d.ui_range = std::pair(p.low, p.high);
      break;
    case 1:
      d.editor = {PropertyEditorKind::Slider, 0.0f, {}, false};
      d.ui_range = std::pair(p.low, p.high);
      break;
    case 2:
    case 3:
      d.editor.kind = PropertyEditorKind::SimpleColor;
      d.value_type = DescriptorValueType::Color;
      d.ui_range = std::pair(0.0f, 1.0f);
      break;
    case 4:
    case 5:
    case 6:
    case 7:
      d.editor.kind = PropertyEditorKind::Color;
      d.value_type = DescriptorValueType::ColorValue;
      break;
    case 8:
    case 9:
      d.editor.kind = PropertyEditorKind::Vector;
      d.value_type = DescriptorValueType::Vec2;
      d.ui_range = std::pair(p.low, p.high);
      break;
    case 10:
    case 13:
      d.editor.kind = PropertyEditorKind::Vector;
      d.value_type = DescriptorValueType::Vec2;
      break;
    case 11:
    case 12:
      d.editor.kind = PropertyEditorKind::Vector;
      d.value_type = DescriptorValueType::Vec3;
      break;
    case 14:
      d.editor.kind = PropertyEditorKind::Angle;
      break;
    case 15:
      d.editor.kind = PropertyEditorKind::Toggle;
      d.value_type = DescriptorValueType::Bool;
      d.ui_range = std::pair(0.0f, 1.0f);
      derived = ConstraintBoolean{};
      break;
    case 16: {
      d.editor.kind = PropertyEditorKind::Toggle;
      d.value_type = DescriptorValueType::Bool;
      // A NaN bound takes the other bound.
      const float lo = std::fmin(p.low, p.high);
      const float hi = std::fmax(p.low, p.high);
      d.ui_range = std::pair(lo, hi);
      derived = ConstraintInclusiveRange{lo, hi};
      break;
    }
    case 17:
    case 18: {
      d.editor = {PropertyEditorKind::Choice, 0.0f, p.choices, false};
      d.value_type = DescriptorValueType::Enum;
      const std::size_t n = p.choices.size();
      if (n >= 1) d.ui_range = std::pair(0.0f, static_cast<float>(n - 1));
      derived = ConstraintChoice{n};
      break;
    }
    case 19:
      d.editor.kind = PropertyEditorKind::Layer;
      d.value_type = DescriptorValueType::LayerReference;
      break;
    case 20:
      d.editor.kind = PropertyEditorKind::Font;
      d.value_type = DescriptorValueType::String;
      break;
    case 21:
    case 22:
      d.editor = {PropertyEditorKind::Text, 0.0f, {}, kind == 22};
      d.value_type = DescriptorValueType::String;
      break;
    default:
      d.editor.kind = PropertyEditorKind::Hidden;
      break;
  }
  switch (record.range) {
    case core::RangeKind::Real:
      d.constraint = ConstraintInclusiveRange{core::narrow_f32_saturating(record.min),
                                              core::narrow_f32_saturating(record.max)};
      break;
    case core::RangeKind::Whole:
      d.constraint = ConstraintIntegerRange{record.min, record.max};
      break;
    case core::RangeKind::None:
      d.constraint = derived;
      break;
  }
  d.animatable = !(kind >= 20 && kind <= 22);
  d.expressions_allowed = kind != 20;
  d.visibility = kind == 23 ? 2 : 0;
  d.internal = kind == 23;
  d.unit = classify_unit(owner, record);
  return d;
}

}  // namespace quorble::api::component_descriptors
