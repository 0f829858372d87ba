// Layer references as objects: the layer's name, position in the layer
// order, evaluated transform and bounds, walked member by member, with a
// property read of the layer when the walk finds no member.

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "core/components/effect/impls/transform.h"
#include "core/composition/composition.h"
#include "core/property/address.h"
#include "core/systems/property/evaluate_vec3.h"
#include "core/systems/property/expression/color_ref.h"
#include "core/systems/property/expression/context_reads.h"
#include "core/systems/property/expression/parse.h"
#include "core/systems/property/expression/property_detect.h"
#include "core/systems/property/expression/script.h"
#include "core/systems/property/expression/script_eval.h"

namespace quorble::core::expression {
namespace {

Json layer_object_number(float v) { return finite_number(static_cast<double>(v)); }

Json color_object(const Color& c) {
  return Json{{"r", layer_object_number(c.r)}, {"g", layer_object_number(c.g)}, {"b", layer_object_number(c.b)}, {"a", layer_object_number(c.a)}};
}

Json layer_object(const EvaluationContext& ctx, EntityId layer, double time) {
  const Composition* composition = composition_of(ctx);
  std::string name;
  if (composition != nullptr) {
    if (const Entity* entity = composition->entity_manager.store.entities.get(layer)) name = entity->name;
  }
  Json out = Json::object();
  out["name"] = name;
  out["__layer_name"] = name;
  if (const auto index = entity_layer_order_index(ctx, layer)) out["__layer_index"] = std::uint64_t{*index} + 1;
  const Json transform = make_layer_transform_object(ctx, layer, time);
  out["LayerTransform"] = transform;
  out["layertransform"] = transform;
  out["transform"] = transform;
  out["rect"] = make_layer_rect_object(ctx, layer, false, time);
  out["source_rect"] = make_layer_rect_object(ctx, layer, true, time);
  auto member = [&](const char* key, Json fallback) {
    const auto it = transform.find(key);
    out[key] = it != transform.end() ? *it : std::move(fallback);
  };
  member("position", Json{{"x", 0}, {"y", 0}});
  member("rotation", Json(0));
  member("scale", Json{{"x", 1}, {"y", 1}});
  member("anchor_point", Json{{"x", 0}, {"y", 0}});
  member("opacity", Json(1));
  out["anchorpoint"] = out["anchor_point"];
  return out;
}

// Member by member; nothing when a piece is empty or names no member.
std::optional<Json> walk_members(Json current, std::string_view path) {
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = path.find('.', start);
    const std::string_view raw = path.substr(start, dot == std::string_view::npos ? path.npos : dot - start);
    if (raw.empty()) return std::nullopt;
    const std::string_view piece = trim(raw);
    if (current.is_object()) {
      const Json* next = get_object_key_case_insensitive(current, piece);
      if (next == nullptr) return std::nullopt;
      Json copy = *next;
      current = std::move(copy);
    } else if (current.is_number() && (piece == "x" || piece == "y")) {
      current = 0;
    } else if (!(current.is_number() && piece == "z")) {
      return std::nullopt;
    }
    if (dot == std::string_view::npos) return current;
    start = dot + 1;
  }
}

Result<Json> fallback_read(const EvaluationContext& ctx, EntityId layer, std::string_view path,
                           std::string_view current_name, double time) {
  std::string name = expression_path_to_stack_name(layer, path, std::nullopt);
  if (const auto rect = try_evaluate_layer_rect_property(ctx, layer, name, time)) return layer_object_number(*rect);
  const bool composite = is_composite_property(ctx, layer, name);
  if (composite) resolve_composite_suffix(name, current_name);
  if (composite || has_float_property(ctx, layer, name) || is_numeric_legacy_name(name)) {
    return layer_object_number(evaluate_f32_at_name(ctx, layer, name, time));
  }
  if (auto text = evaluate_string_layer_property_reference(ctx, layer, name, time)) return Json(std::move(*text));
  if (const auto variant = try_resolve_base_property_name(name, ctx, layer, current_name)) {
    return layer_object_number(evaluate_f32_at_name(ctx, layer, *variant, time));
  }
  return fail(fmt::format("Unknown property '{}'", path));
}

}  // namespace

Attempt<Json> try_eval_script_layer_object_reference(std::string_view text, const EvaluationContext& ctx,
                                                     EntityId current, std::string_view current_name,
                                                     double time) {
  if (!starts_layer_reference(text)) return std::nullopt;
  auto resolved = resolve_layer_ref(text, ctx, current, time);
  if (!resolved) return Result<Json>(fail(std::move(resolved.error())));
  const EntityId layer = resolved->entity;
  const std::string& path = resolved->property_path;
  if (auto indexed = try_evaluate_indexed_color_reference(ctx, layer, path, time)) {
    if (!*indexed) return Result<Json>(fail(std::move(indexed->error())));
    const IndexedColor& c = **indexed;
    switch (c.channel) {
      case 'r': return Result<Json>(layer_object_number(c.color.r));
      case 'g': return Result<Json>(layer_object_number(c.color.g));
      case 'b': return Result<Json>(layer_object_number(c.color.b));
      case 'a': return Result<Json>(layer_object_number(c.color.a));
      default: return Result<Json>(color_object(c.color));
    }
  }
  Json object = layer_object(ctx, layer, time);
  if (path.empty()) return Result<Json>(std::move(object));
  if (auto member = walk_members(std::move(object), path)) return Result<Json>(std::move(*member));
  return fallback_read(ctx, layer, path, current_name, time);
}

Json make_layer_transform_object(const EvaluationContext& ctx, EntityId layer, double time) {
  const Composition* composition = composition_of(ctx);
  if (composition == nullptr) return Json::object();
  const std::optional<TransformEffect> transform = composition->get_transform_effect(layer);
  if (!transform) return Json::object();
  const LayerMetadata* metadata = composition->get_layer(layer);
  const bool three_d = metadata != nullptr && metadata->is_3d_layer;
  auto vector = [&](const Vec3Property& p, std::string_view name) {
    const Vec3 v = evaluate_vec3_property(ctx, layer, p, name, time);
    Json out{{"x", layer_object_number(v.x)}, {"y", layer_object_number(v.y)}};
    if (three_d) out["z"] = layer_object_number(v.z);
    return out;
  };
  Json out = Json::object();
  out["position"] = vector(transform->position, "position");
  out["scale"] = vector(transform->scale, "scale");
  out["anchor_point"] = vector(transform->anchor_point, "anchor_point");
  out["anchorpoint"] = out["anchor_point"];
  if (three_d) {
    out["rotation"] = vector(transform->rotation, "rotation");
  } else {
    out["rotation"] = layer_object_number(evaluate_vec3_property(ctx, layer, transform->rotation, "rotation", time).z);
  }
  out["opacity"] = layer_object_number(evaluate_f32_at_name(ctx, layer, "opacity", time));
  return out;
}

std::optional<std::string> evaluate_string_layer_property_reference(const EvaluationContext& ctx, EntityId layer,
                                                                    std::string_view name, double time) {
  if (!has_string_property(ctx, layer, name)) return std::nullopt;
  return evaluate_text_at_name(ctx, layer, name, time);
}

}  // namespace quorble::core::expression
