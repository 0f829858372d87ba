#include "core/systems/property/expression/engine.h"

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "core/property/address.h"
#include "core/systems/property/expression/color_ref.h"
#include "core/systems/property/expression/context_reads.h"
#include "core/systems/property/expression/parse.h"
#include "core/systems/property/expression/property_detect.h"
#include "core/types/color.h"
#include "core/types/vec.h"

namespace quorble::core::expression {
namespace {

// The three channels of another layer's 3-D property.
Result<Vec3> typed_layer_reference_vec3(std::string_view text, const EvaluationContext& ctx, EntityId entity,
                                        double time) {
  auto resolved = resolve_layer_ref(text, ctx, entity, time);
  if (!resolved) return fail(std::move(resolved.error()));
  const std::string& path = resolved->property_path;
  if (layer_ref_path_requires_component_prefix(path)) {
    return fail(fmt::format("Layer reference must use an explicit component path (e.g. "
                            "Layer(\"name\").LayerTransform.position), not bare '{}'",
                            path));
  }
  if (path.empty()) return fail("Empty property name");
  const EntityId target = resolved->entity;
  const std::string stack = expression_path_to_stack_name(target, path, std::nullopt);
  const bool vector = !has_channel_accessor_suffix(path) &&
                      (has_vec3_property(ctx, target, stack) || is_vec3_compound_property_name(stack) ||
                       has_float_property(ctx, target, stack + "_z"));
  if (!vector) {
    return fail(fmt::format("Vec3 expression requires a Vec3 property reference like "
                            "Layer(\"Name\").LayerTransform.position, got '{}'",
                            path));
  }
  return Vec3{evaluate_f32_at_name(ctx, target, stack + "_x", time),
              evaluate_f32_at_name(ctx, target, stack + "_y", time),
              evaluate_f32_at_name(ctx, target, stack + "_z", time)};
}

}  // namespace

Result<float> ExpressionEngine::evaluate_with_base_value(std::string_view text, const EvaluationContext& ctx,
                                                         EntityId entity, std::string_view name, double time,
                                                         float value) const {
  return evaluate_with_stack(text, ctx, entity, name, time, value, {});
}

Result<float> ExpressionEngine::evaluate_with_stack(std::string_view text, const EvaluationContext& ctx,
                                                    EntityId entity, std::string_view name, double time,
                                                    float value, EvaluationStack stack) const {
  for (const ExpressionStackEntry& entry : stack) {
    if (entry.layer != entity || entry.property != name) continue;
    std::string chain;
    for (const ExpressionStackEntry& e : stack) {
      if (!chain.empty()) chain += " -> ";
      chain += e.property;
    }
    return fail("Circular reference detected: " + chain + " -> ... -> " + std::string(name));
  }
  const Frame frame{ctx, entity, name, stack, time, value};
  const auto result = eval_expr(text, frame);
  if (result && !std::isfinite(*result)) return fail("Expression produced a non-finite result");
  return result;
}

Result<Vec2> ExpressionEngine::evaluate_vec2_with_base_value(std::string_view text, const EvaluationContext& ctx,
                                                             EntityId entity, double time, std::string_view name,
                                                             const Vec2& base) const {
  std::string_view channel_base = name;
  if (channel_base.ends_with("_x") || channel_base.ends_with(".x")) channel_base.remove_suffix(2);
  const std::string x_name = std::string(channel_base) + "_x";
  const std::string y_name = std::string(channel_base) + "_y";
  const auto x = evaluate_with_stack(text, ctx, entity, x_name, time, base.x, {});
  const auto y = evaluate_with_stack(text, ctx, entity, y_name, time, base.y, {});
  return Vec2{x ? *x : base.x, y ? *y : base.y};
}

Result<Vec3> ExpressionEngine::evaluate_vec3_with_base_value(std::string_view text, const EvaluationContext& ctx,
                                                             EntityId entity, double time, std::string_view name,
                                                             const Vec3&) const {
  const std::string_view t = trim(text);
  if (starts_layer_reference(t)) return typed_layer_reference_vec3(t, ctx, entity, time);
  return fail(fmt::format(
      "Vec3 property '{}' requires a vector expression like [x, y, z] or a Vec3 property reference, got scalar",
      name));
}

Result<ColorValue> ExpressionEngine::evaluate_color_value_with_base_value(std::string_view text,
                                                                          const EvaluationContext& ctx,
                                                                          EntityId entity, double time,
                                                                          std::string_view name,
                                                                          const ColorValue& base) const {
  const std::string_view t = trim(text);
  if (t == "value") return base;
  if (starts_layer_reference(t)) {
    auto reference = expression::resolve_property_reference(t, ctx, entity, time);
    if (!reference) return fail(std::move(reference.error()));
    const auto& [target, path] = *reference;
    if (auto indexed = try_evaluate_indexed_color_reference(ctx, target, path, time)) {
      if (!*indexed) return fail(std::move(indexed->error()));
      return ColorValue::make_solid((*indexed)->color);
    }
    return evaluate_color_value_at_name(ctx, target, path, time);
  }
  return fail(fmt::format("ColorValue property '{}' requires an RGBA array or paint object", name));
}

Result<std::string> ExpressionEngine::evaluate_string(std::string_view, const EvaluationContext&, EntityId,
                                                      double, std::string_view name, std::string_view) const {
  return fail(fmt::format("Text property '{}': text expressions are not evaluated yet", name));
}

Result<ExpressionPropertyReference> ExpressionEngine::resolve_property_reference(std::string_view text,
                                                                                 const EvaluationContext& ctx,
                                                                                 EntityId entity,
                                                                                 double time) const {
  auto reference = expression::resolve_property_reference(text, ctx, entity, time);
  if (!reference) return fail(std::move(reference.error()));
  return ExpressionPropertyReference{reference->first, std::move(reference->second)};
}

std::optional<IndexedColorReference> ExpressionEngine::split_indexed_color_reference_path(
    std::string_view path) const {
  const auto split = expression::split_indexed_color_reference_path(path);
  if (!split) return std::nullopt;
  return IndexedColorReference{std::string(split->base), static_cast<std::size_t>(split->index), split->channel};
}

std::vector<ExpressionDependency> ExpressionEngine::detect_dependencies(std::string_view, EntityId,
                                                                        std::string_view,
                                                                        const EvaluationContext&) const {
  return {};
}

bool ExpressionEngine::uses_layer_index(std::string_view text) const {
  return compiled_scalar_expression(text)->uses_layer_index;
}

const ExpressionEngine& expression_language_engine() noexcept {
  static const ExpressionEngine engine;
  return engine;
}

}  // namespace quorble::core::expression
