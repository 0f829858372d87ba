#include "core/systems/property/expression/property_detect.h"

#include <array>

#include "core/systems/property/expression/context_reads.h"
#include "core/systems/property/property_descriptors.h"

namespace quorble::core::expression {
namespace {

bool ends_with_suffix(std::string_view name, std::string_view letters) noexcept {
  if (name.size() < 2) return false;
  const char sep = name[name.size() - 2];
  return (sep == '.' || sep == '_') && letters.find(name.back()) != std::string_view::npos;
}

std::string with_suffix(std::string_view name, std::string_view suffix) {
  std::string out(name);
  out += suffix;
  return out;
}

}  // namespace

bool is_color_property(const EvaluationContext& ctx, EntityId layer, std::string_view name) {
  return has_color_property(ctx, layer, name);
}

bool has_float_property(const EvaluationContext& ctx, EntityId layer, std::string_view name) {
  // A name no component claims is still float-readable as a channel of a
  // colour or 2-D property; the probe's walk tries that itself.
  bool found = false;
  view_float_property(ctx, layer, name, [&](FloatTrackReader) { found = true; });
  return found;
}

bool is_composite_property(const EvaluationContext& ctx, EntityId layer, std::string_view name) {
  return is_color_property(ctx, layer, name) || has_vec2_property(ctx, layer, name) ||
         has_vec3_property(ctx, layer, name);
}

bool has_numeric_property(const EvaluationContext& ctx, EntityId layer, std::string_view name) {
  return has_float_property(ctx, layer, name) || is_composite_property(ctx, layer, name) ||
         is_numeric_legacy_name(name);
}

bool has_vec2_style_channels(const EvaluationContext& ctx, EntityId layer, std::string_view name) {
  if (is_color_property(ctx, layer, name) || is_vec3_compound_property_name(name)) return false;
  return has_float_property(ctx, layer, with_suffix(name, "_x")) &&
         !has_float_property(ctx, layer, with_suffix(name, "_z"));
}

bool is_vec3_compound_property_name(std::string_view name) noexcept {
  for (std::string_view prefix : {std::string_view("Transform(effect)."), std::string_view("LayerTransform."),
                                  std::string_view("TransformEffect."), std::string_view("Transform.")}) {
    if (name.starts_with(prefix)) {
      name.remove_prefix(prefix.size());
      break;
    }
  }
  return name == "position" || name == "scale" || name == "anchor_point";
}

bool has_channel_accessor_suffix(std::string_view name) noexcept { return ends_with_suffix(name, "xyzrgba"); }
bool is_vec2_channel_property_name(std::string_view name) noexcept { return ends_with_suffix(name, "xyz"); }
bool is_color_channel_property_name(std::string_view name) noexcept { return ends_with_suffix(name, "rgba"); }

void resolve_composite_suffix(std::string& resolved, std::string_view written) {
  if (ends_with_suffix(resolved, "rgbaxy")) return;
  const std::size_t dot = written.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view tail = written.substr(dot);
    if (tail.size() == 2 && std::string_view("rgbaxyz").find(tail[1]) != std::string_view::npos) resolved += tail;
    return;
  }
  const std::size_t underscore = written.rfind('_');
  if (underscore == std::string_view::npos) return;
  const std::string_view tail = written.substr(underscore);
  if (tail.size() == 2 && std::string_view("rgbaxyz").find(tail[1]) != std::string_view::npos) resolved += tail;
}

void push_unique_property_name(CandidateList& list, std::string_view name) {
  if (list.seen.insert(std::string(name)).second) list.names.emplace_back(name);
}

void append_channel_candidates(CandidateList& list, std::string_view name, PropertyValueType type) {
  static constexpr std::array<std::string_view, 8> kColor = {".r", ".g", ".b", ".a", "_r", "_g", "_b", "_a"};
  static constexpr std::array<std::string_view, 4> kVec2 = {".x", ".y", "_x", "_y"};
  static constexpr std::array<std::string_view, 6> kVec3 = {".x", ".y", ".z", "_x", "_y", "_z"};
  auto add = [&](auto const& suffixes) {
    for (std::string_view s : suffixes) push_unique_property_name(list, with_suffix(name, s));
  };
  switch (type) {
    case PropertyValueType::Color:
    case PropertyValueType::ColorValue: add(kColor); break;
    case PropertyValueType::Vec2: add(kVec2); break;
    case PropertyValueType::Vec3: add(kVec3); break;
    default: break;
  }
}

bool is_numeric_legacy_name(std::string_view name) {
  const auto descriptor = get_eval_property_descriptor(name);
  return descriptor && !descriptor->is_text;
}

}  // namespace quorble::core::expression
