// Property references by name on the expression's own layer, and the
// keyframed values of properties at other times.

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/base/text.h"
#include "core/evaluation_context.h"
#include "core/property/address.h"
#include "core/property/eval_at.h"
#include "core/systems/property/expression/color_ref.h"
#include "core/systems/property/expression/context_reads.h"
#include "core/systems/property/expression/parse.h"
#include "core/systems/property/expression/property_detect.h"
#include "core/systems/property/expression/scalar_eval.h"
#include "core/systems/property/property_name_aliases.h"

namespace quorble::core::expression {
namespace {

constexpr std::string_view kTransformPrefixes[] = {"LayerTransform.", "Transform(effect).", "Transform.",
                                                   "TransformEffect."};

std::optional<std::string_view> component_prefix(std::string_view own) {
  if (own.starts_with("Transform(effect).")) return "Transform(effect)";
  if (own.starts_with("LayerTransform.") || own.starts_with("Transform.") || own.starts_with("TransformEffect.")) {
    return "LayerTransform";
  }
  return std::nullopt;
}

bool property_ref_has_transform_prefix(std::string_view name) {
  for (std::string_view p : kTransformPrefixes) {
    if (name.starts_with(p)) return true;
  }
  return false;
}

bool is_qualified(std::string_view name) { return property_ref_has_transform_prefix(name) || starts_layer_reference(name); }

bool accepted_numeric(const EvaluationContext& ctx, EntityId entity, std::string_view name) {
  return has_float_property(ctx, entity, name) || is_composite_property(ctx, entity, name) ||
         is_numeric_legacy_name(name);
}

std::string joined(std::string_view a, std::string_view b) {
  std::string out(a);
  out += '.';
  out += b;
  return out;
}

// The fourteen channel suffixes.
bool has_any_channel_suffix(std::string_view name) { return has_channel_accessor_suffix(name); }

Json number_or_null(float v) { return finite_number(static_cast<double>(v)); }

}  // namespace

double snap_to_frame_grid(const EvaluationContext& ctx, double time) {
  return snap_to_frame(time, ctx.frame_rate());
}

Result<float> eval_property_reference(std::string_view name, const Frame& frame) {
  const EvaluationContext& ctx = frame.ctx;
  if (const auto prefix = component_prefix(frame.name); prefix && !is_qualified(name)) {
    std::string qualified = joined(*prefix, name);
    const bool composite = is_composite_property(ctx, frame.entity, qualified);
    if (composite || has_float_property(ctx, frame.entity, qualified)) {
      if (composite) resolve_composite_suffix(qualified, frame.name);
      return eval_property_reference_resolved(qualified, frame);
    }
    if (is_numeric_legacy_name(qualified)) return eval_property_reference_resolved(qualified, frame);
  }
  const bool composite = is_composite_property(ctx, frame.entity, name);
  if (!composite && !has_float_property(ctx, frame.entity, name) && !is_numeric_legacy_name(name)) {
    if (const auto resolved = try_resolve_base_property_name(name, ctx, frame.entity, frame.name)) {
      return eval_property_reference_resolved(*resolved, frame);
    }
    return fail("Unknown expression: " + std::string(name));
  }
  std::string chosen(name);
  if (composite) resolve_composite_suffix(chosen, frame.name);
  return eval_property_reference_resolved(chosen, frame);
}

float eval_property_reference_resolved(std::string_view resolved, const Frame& frame) {
  if (resolved == frame.name) return frame.value;
  return evaluate_f32_at_name(frame.ctx, frame.entity, resolved, frame.time);
}

std::optional<std::string> try_resolve_base_property_name(std::string_view name, const EvaluationContext& ctx,
                                                          EntityId entity, std::string_view own_name) {
  if (own_name.size() < 2) return std::nullopt;
  const std::string_view suffix = own_name.substr(own_name.size() - 2);
  if ((suffix[0] != '_' && suffix[0] != '.') || std::string_view("xyrgba").find(suffix[1]) == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string other{suffix[0] == '_' ? '.' : '_', suffix[1]};
  std::vector<std::string> candidates;
  if (const auto prefix = component_prefix(own_name); prefix && !property_ref_has_transform_prefix(name)) {
    candidates.push_back(joined(*prefix, name) + std::string(suffix));
    candidates.push_back(joined(*prefix, name) + other);
  }
  candidates.push_back(std::string(name) + std::string(suffix));
  candidates.push_back(std::string(name) + other);
  for (std::string& candidate : candidates) {
    if (accepted_numeric(ctx, entity, candidate)) return std::move(candidate);
  }
  return std::nullopt;
}

Result<std::pair<EntityId, std::string>> resolve_property_reference(std::string_view text,
                                                                    const EvaluationContext& ctx,
                                                                    EntityId entity, double time) {
  const std::string_view t = trim(text);
  const std::size_t split = t.rfind(").");
  std::string_view property;
  if (split != std::string_view::npos) {
    property = t.substr(split + 2);
  } else if (has_explicit_component_prefix(t)) {
    property = t;
  } else {
    return fail("Structured property reference must be a direct component or Layer(...).property expression");
  }
  bool valid = !property.empty();
  for (char32_t c : Utf8View(property)) {
    if (!(c == U'.' || c == U'[' || c == U']' || c == U'_' || is_alphabetic(c) || is_numeric(c))) valid = false;
  }
  if (!valid) return fail("Structured property references cannot contain arithmetic");
  if (split == std::string_view::npos) return std::pair{entity, std::string(t)};
  auto resolved = resolve_layer_ref(t, ctx, entity, time);
  if (!resolved) return fail(std::move(resolved.error()));
  return std::pair{resolved->entity, std::move(resolved->property_path)};
}

Json evaluate_property_base_json_at_time(const EvaluationContext& ctx, EntityId entity, std::string_view name,
                                         double time) {
  const double t = snap_to_frame_grid(ctx, time);
  const std::string_view base = has_any_channel_suffix(name) ? name.substr(0, name.size() - 2) : name;
  const std::vector<std::string> candidates = expression_name_candidates(base);
  for (const std::string& candidate : candidates) {
    if (const auto v = keyframed_vec3_at(ctx, entity, candidate, t)) {
      return Json{{"x", number_or_null((*v)[0])}, {"y", number_or_null((*v)[1])},
                  {"z", number_or_null((*v)[2])}, {"value", number_or_null((*v)[0])}};
    }
  }
  for (const std::string& candidate : candidates) {
    if (const auto v = keyframed_vec2_at(ctx, entity, candidate, t)) {
      return Json{{"x", number_or_null((*v)[0])}, {"y", number_or_null((*v)[1])}, {"value", number_or_null((*v)[0])}};
    }
  }
  if (const auto v = keyframed_color_value_at(ctx, entity, base, t)) return color_value_to_json(*v);
  if (const auto v = keyframed_color_at(ctx, entity, base, t)) {
    return Json{{"r", number_or_null((*v)[0])}, {"g", number_or_null((*v)[1])}, {"b", number_or_null((*v)[2])},
                {"a", number_or_null((*v)[3])}, {"value", number_or_null((*v)[0])}};
  }
  if (const auto v = evaluate_property_base_value_at_time(ctx, entity, name, time)) return number_or_null(*v);
  return Json(0);
}

std::optional<float> evaluate_property_base_value_at_time(const EvaluationContext& ctx, EntityId entity,
                                                          std::string_view name, double time) {
  const double t = snap_to_frame_grid(ctx, time);
  auto read = [&](std::string_view n) -> std::optional<float> {
    std::optional<float> out;
    view_float_property(ctx, entity, n, [&](FloatTrackReader at) { out = at(t); });
    return out;
  };
  if (auto v = read(name)) return v;
  for (std::string_view prefix : {std::string_view("Transform(effect)."), std::string_view("LayerTransform."),
                                  std::string_view("TransformEffect."), std::string_view("Transform.")}) {
    if (name.starts_with(prefix)) {
      if (auto v = read(name.substr(prefix.size()))) return v;
      break;
    }
  }
  return std::nullopt;
}

}  // namespace quorble::core::expression
