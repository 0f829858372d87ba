#include "core/systems/property/property_descriptors.h"

#include <array>
#include <unordered_map>

#include "core/base/text.h"
#include "core/property/path.h"
#include "core/systems/property/property_name_aliases.h"

namespace quorble::core {
namespace {

struct DescriptorEntry {
  std::array<std::string_view, 2> names;  // canonical, alternate ("" for none)
  float default_value;
  DescriptorScope scope;
  bool is_text = false;
};

using S = DescriptorScope;

// Names older project files and scripts use for properties that now have a
// scoped or channel name.
constexpr DescriptorEntry kEntries[] = {
    {{"position_x", "position.x"}, 0.0f, S::LayerTransform},
    {{"position_y", "position.y"}, 0.0f, S::LayerTransform},
    {{"position_z", "position.z"}, 0.0f, S::LayerTransform},
    {{"scale_x", "scale.x"}, 1.0f, S::LayerTransform},
    {{"scale_y", "scale.y"}, 1.0f, S::LayerTransform},
    {{"scale_z", "scale.z"}, 1.0f, S::LayerTransform},
    {{"rotation_x", ""}, 0.0f, S::LayerTransform},
    {{"rotation_y", ""}, 0.0f, S::LayerTransform},
    {{"rotation_z", "rotation"}, 0.0f, S::LayerTransform},
    {{"anchor_point_x", "anchor_point.x"}, 0.0f, S::LayerTransform},
    {{"anchor_point_y", "anchor_point.y"}, 0.0f, S::LayerTransform},
    {{"opacity", ""}, 1.0f, S::LayerTransform},
    {{"fill_color_r", "fill_color.r"}, 1.0f, S::Content},
    {{"fill_color_g", "fill_color.g"}, 1.0f, S::Content},
    {{"fill_color_b", "fill_color.b"}, 1.0f, S::Content},
    {{"fill_color_a", "fill_color.a"}, 1.0f, S::Content},
    {{"stroke_color_r", "stroke_color.r"}, 1.0f, S::Content},
    {{"stroke_color_g", "stroke_color.g"}, 1.0f, S::Content},
    {{"stroke_color_b", "stroke_color.b"}, 1.0f, S::Content},
    {{"stroke_color_a", "stroke_color.a"}, 1.0f, S::Content},
    {{"stroke_width", ""}, 0.0f, S::Content},
    {{"font_size", ""}, 24.0f, S::Content},
    {{"line_height", ""}, 1.2f, S::Content},
    {{"tracking", ""}, 0.0f, S::Content},
    {{"layout_mode", ""}, 0.0f, S::Content},
    {{"roundness", ""}, 0.0f, S::Content},
    {{"trim_start", ""}, 0.0f, S::Content},
    {{"path_offset", ""}, 0.0f, S::Content},
    {{"trim_end", ""}, 1.0f, S::Content},
    {{"width", ""}, 100.0f, S::Content},
    {{"height", ""}, 100.0f, S::Content},
    {{"stroke_line_cap", ""}, 0.0f, S::Content},
    {{"stroke_line_join", ""}, 0.0f, S::Content},
    {{"stroke_over_fill", ""}, 0.0f, S::Content},
    {{"stroke_taper_start", ""}, 0.0f, S::Content},
    {{"stroke_taper_end", ""}, 0.0f, S::Content},
    {{"image_fit_mode", "fit_mode"}, 0.0f, S::Content},
    {{"text", ""}, 0.0f, S::Content, true},
    {{"blur_radius", "Blur.radius"}, 0.0f, S::Effect},
    {{"brightness", "BrightnessContrast.brightness"}, 0.0f, S::Effect},
    {{"contrast", "BrightnessContrast.contrast"}, 1.0f, S::Effect},
    {{"hue", "HueSaturation.hue"}, 0.0f, S::Effect},
    {{"saturation", "HueSaturation.saturation"}, 1.0f, S::Effect},
    {{"lightness", "HueSaturation.lightness"}, 0.0f, S::Effect},
    {{"drop_shadow_offset_x", "DropShadow.offset_x"}, 5.0f, S::Effect},
    {{"drop_shadow_offset_y", "DropShadow.offset_y"}, 5.0f, S::Effect},
    {{"drop_shadow_blur_radius", "DropShadow.blur_radius"}, 5.0f, S::Effect},
    {{"drop_shadow_opacity", "DropShadow.opacity"}, 1.0f, S::Effect},
    {{"drop_shadow_color_r", "DropShadow.color.r"}, 0.0f, S::Effect},
    {{"drop_shadow_color_g", "DropShadow.color.g"}, 0.0f, S::Effect},
    {{"drop_shadow_color_b", "DropShadow.color.b"}, 0.0f, S::Effect},
    {{"drop_shadow_color_a", "DropShadow.color.a"}, 1.0f, S::Effect},
    {{"glow_radius", "Glow.radius"}, 10.0f, S::Effect},
    {{"glow_intensity", "Glow.intensity"}, 1.0f, S::Effect},
    {{"glow_threshold", "Glow.threshold"}, 0.5f, S::Effect},
    {{"glow_color_r", "Glow.color.r"}, 1.0f, S::Effect},
    {{"glow_color_g", "Glow.color.g"}, 1.0f, S::Effect},
    {{"glow_color_b", "Glow.color.b"}, 1.0f, S::Effect},
    {{"glow_color_a", "Glow.color.a"}, 0.0f, S::Effect},
    {{"lens_distortion_strength", "LensDistortion.strength"}, 0.0f, S::Effect},
    {{"lens_distortion_center_x", "LensDistortion.center_x"}, 0.0f, S::Effect},
    {{"lens_distortion_center_y", "LensDistortion.center_y"}, 0.0f, S::Effect},
    {{"turbulent_displace_amount", "TurbulentDisplace.amount"}, 50.0f, S::Effect},
    {{"turbulent_displace_size", "TurbulentDisplace.size"}, 100.0f, S::Effect},
    {{"turbulent_displace_complexity", "TurbulentDisplace.complexity"}, 3.0f, S::Effect},
    {{"turbulent_displace_evolution", "TurbulentDisplace.evolution"}, 0.0f, S::Effect},
    {{"Sepia.intensity", ""}, 1.0f, S::Effect},
    {{"Scanline.density", ""}, 0.5f, S::Effect},
    {{"Scanline.opacity", ""}, 0.2f, S::Effect},
    {{"Scanline.speed", ""}, 1.0f, S::Effect},
    {{"Scanline.phase", ""}, 0.0f, S::Effect},
};

struct KeyHit {
  std::size_t entry;
  bool by_alternate;
};

const std::unordered_map<std::string_view, KeyHit>& key_index() {
  static const std::unordered_map<std::string_view, KeyHit> index = [] {
    std::unordered_map<std::string_view, KeyHit> m;
    for (std::size_t i = 0; i < std::size(kEntries); ++i) {
      m.emplace(kEntries[i].names[0], KeyHit{i, false});
      if (!kEntries[i].names[1].empty()) m.emplace(kEntries[i].names[1], KeyHit{i, true});
    }
    return m;
  }();
  return index;
}

bool ends_with_any(std::string_view s, std::initializer_list<std::string_view> suffixes) {
  for (std::string_view suffix : suffixes) {
    if (s.ends_with(suffix)) return true;
  }
  return false;
}

}  // namespace

std::optional<EvalPropertyDescriptor> get_eval_property_descriptor(std::string_view name) {
  const auto& index = key_index();
  const auto it = index.find(name);
  if (it == index.end()) return std::nullopt;
  const DescriptorEntry& e = kEntries[it->second.entry];
  const std::size_t alias_count = it->second.by_alternate || e.names[1].empty() ? 1 : 2;
  return EvalPropertyDescriptor{e.names[0], std::span<const std::string_view>(e.names.data(), alias_count),
                                e.default_value, e.is_text, e.scope};
}

std::optional<ChannelParentInfo> channel_parent_name_and_separate_keys(std::string_view name) {
  if (name.size() < 2 || !ends_with_any(name, {"_x", "_y", "_z", "_r", "_g", "_b", "_a", ".x",
                                               ".y", ".z", ".r", ".g", ".b", ".a"})) {
    return std::nullopt;
  }
  const OwnedScopeSplit split = split_property_scope_owned(name);
  const std::string_view field = split.scope ? split.rest : name;
  if (field.size() <= 1 || field == "offset_x" || field == "offset_y" ||
      ends_with_any(field, {"_x_x", "_x_y", "_y_x", "_y_y"}) ||
      field.find("_x_") != std::string_view::npos || field.find("_y_") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view parent = field.substr(0, field.size() - 2);
  const std::string_view suffix = field.substr(field.size() - 2);
  ChannelKind kind;
  if (ends_with_any(suffix, {"_r", "_g", "_b", "_a", ".r", ".g", ".b", ".a"})) {
    kind = ChannelKind::ColorChannel;
  } else if ((field.size() == 7 && parent == "scale") ||
             (field.size() == 14 && parent == "anchor_point") ||
             (field.size() == 10 && field.starts_with("position"))) {
    kind = ChannelKind::TransformVectorChannel;
  } else {
    if (!ends_with_any(field, {"_x", "_y", "_z", ".x", ".y", ".z"})) return std::nullopt;
    if (field.starts_with("rotation")) return std::nullopt;
    kind = ChannelKind::Vector2Channel;
  }
  ChannelParentInfo info;
  info.kind = kind;
  if (split.scope) {
    info.parent_name = *split.scope + "." + std::string(parent);
    info.separate_keys.push_back(*split.scope + ".separate_" + std::string(parent));
    info.separate_keys.push_back(*split.scope + "." + std::string(parent) + ".is_split");
  } else {
    info.parent_name = std::string(parent);
  }
  info.separate_keys.push_back("separate_" + std::string(parent));
  info.separate_keys.push_back(std::string(parent) + ".is_split");
  return info;
}

bool is_usable_expression(std::string_view text) noexcept {
  const std::string_view trimmed = trim_white_space(text);
  return !trimmed.empty() && trimmed != "-";
}

std::optional<std::string> resolve_stored_expression(const StoredExpressionTable& table,
                                                     EntityId entity, std::string_view name,
                                                     const std::optional<std::string>& own) {
  if (own && is_usable_expression(*own)) return *own;
  const auto by_layer = table.find(entity);
  if (by_layer == table.end()) return std::nullopt;
  for (const std::string& candidate : expression_name_candidates(name)) {
    const auto it = by_layer->second.find(candidate);
    if (it != by_layer->second.end() && is_usable_expression(it->second)) return it->second;
  }
  return std::nullopt;
}

}  // namespace quorble::core
