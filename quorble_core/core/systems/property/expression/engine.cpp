#include "core/systems/property/expression/engine.h"

#include <cmath>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "core/base/log_target.h"
#include "core/base/text.h"
#include "core/property/address.h"
#include "core/systems/property/expression/color_ref.h"
#include "core/systems/property/expression/context_reads.h"
#include "core/systems/property/expression/dependencies.h"
#include "core/systems/property/expression/depth_guard.h"
#include "core/systems/property/expression/parse.h"
#include "core/systems/property/expression/property_detect.h"
#include "core/systems/property/expression/script_eval.h"
#include "core/systems/property/expression/string_eval.h"
#include "core/types/color.h"
#include "core/types/plain_values.h"
#include "core/types/vec.h"

namespace quorble::core::expression {
namespace {

constexpr std::string_view kNonFiniteResult = "Expression produced a non-finite result";

// A property never receives an infinity or NaN (a script's 1e39 is no f32):
// such a result is an error, so the caller keeps the keyframed value. An
// expression does this on every frame, so the warning is throttled.
template <class T>
Result<T> refuse_non_finite(Result<T> result, EntityId entity, std::string_view name) {
  if (!result || Animatable<T>::is_finite(*result)) return result;
  static LogThrottle throttle;
  if (throttle.due()) {
    static const std::shared_ptr<spdlog::logger> logger =
        target_logger("quorble_core::core::systems::property::evaluate");
    logger->warn("Expression of EntityId({}v{}).{} produced a non-finite result; the keyframed value is kept",
                 entity.index(), entity.version(), name);
  }
  return fail(std::string(kNonFiniteResult));
}

// The base value of a three-component property as a script sees it.
Json vec3_json(const Vec3& v) {
  return Json::array({finite_number(static_cast<double>(v.x)), finite_number(static_cast<double>(v.y)),
                      finite_number(static_cast<double>(v.z))});
}

Vec2 to_vec2(const Json& json, const Vec2& base) {
  const auto v = json_value_to_vec2(json, {base.x, base.y});
  return Vec2{v[0], v[1]};
}

Vec3 to_vec3(const Json& json, const Vec3& base) {
  const auto v = json_value_to_vec3(json, {base.x, base.y, base.z});
  return Vec3{v[0], v[1], v[2]};
}

std::string vec3_scalar_message(std::string_view name) {
  return fmt::format("Vec3 property '{}' requires a vector expression like [x, y, z], got scalar", name);
}

// The two-component reading of another layer's property: one of the five
// points of its bounds, a 2-D property, or a number in both components.
Result<Vec2> typed_layer_reference_vec2(std::string_view text, const EvaluationContext& ctx, EntityId entity,
                                        double time) {
  auto resolved = resolve_layer_ref(text, ctx, entity, time);
  if (!resolved) return fail(std::move(resolved.error()));
  const std::string& path = resolved->property_path;
  if (path.empty()) return fail("Empty property name");
  const EntityId target = resolved->entity;
  const std::string lower = ascii_lower(path);
  std::string_view rest = lower;
  std::optional<bool> source;
  for (const auto& [prefix, is_source] : {std::pair{std::string_view("rect."), false}, std::pair{std::string_view("bounds."), false},
                                          std::pair{std::string_view("source_rect."), true},
                                          std::pair{std::string_view("sourcerect."), true}}) {
    if (rest.starts_with(prefix)) {
      rest.remove_prefix(prefix.size());
      source = is_source;
      break;
    }
  }
  if (source) {
    if (const auto b = evaluate_layer_bounds(ctx, target, *source, time)) {
      if (rest == "center") return Vec2{(b->left + b->right) / 2.0f, (b->bottom + b->top) / 2.0f};
      if (rest == "top_left") return Vec2{b->left, b->top};
      if (rest == "top_right") return Vec2{b->right, b->top};
      if (rest == "bottom_left") return Vec2{b->left, b->bottom};
      if (rest == "bottom_right") return Vec2{b->right, b->bottom};
    }
  }
  const std::string stack = expression_path_to_stack_name(target, path, std::nullopt);
  const bool vector = !has_channel_accessor_suffix(path) &&
                      (has_vec2_property(ctx, target, stack) || has_vec2_style_channels(ctx, target, stack));
  if (vector) {
    return Vec2{evaluate_f32_at_name(ctx, target, stack + "_x", time),
                evaluate_f32_at_name(ctx, target, stack + "_y", time)};
  }
  const float v = evaluate_f32_at_name(ctx, target, stack, time);
  return Vec2{v, v};
}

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

// A trailing .valueAtTime(t) / .value_at(t): nothing when there is none,
// else the time its argument gives (evaluated whatever the base is).
std::optional<Result<std::pair<std::string_view, double>>> trailing_time(std::string_view text, const Frame& frame) {
  auto split = split_trailing_value_at_time_method(text);
  if (!split) return std::nullopt;
  if (!*split) return Result<std::pair<std::string_view, double>>(fail(std::move(split->error())));
  const auto t = eval_compiled_program(*compiled_scalar_expression((*split)->time_arg), frame);
  if (!t) return Result<std::pair<std::string_view, double>>(fail(t.error()));
  return Result<std::pair<std::string_view, double>>(std::pair{(*split)->base, static_cast<double>(*t)});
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
  const ScriptBuildScope scope;
  return refuse_non_finite(eval_expr(text, frame), entity, name);
}

std::shared_ptr<const void> ExpressionEngine::compile(std::string_view text) const {
  return compiled_scalar_expression(text);
}

Result<float> ExpressionEngine::evaluate_compiled(const void* program, std::string_view text,
                                                  const EvaluationContext& ctx, EntityId entity,
                                                  std::string_view name, double time, float value) const {
  if (program == nullptr) return evaluate_with_stack(text, ctx, entity, name, time, value, {});
  const auto& compiled = *static_cast<const CompiledScalarProgram*>(program);
  const Frame frame{ctx, entity, name, {}, time, value};
  if (compiled.plain) {
    // The levels eval_expr and the program would take; a failure or a
    // value that is not finite takes the checked road below for its
    // message and warning.
    DepthGuard guard(compiled.depth + 1);
    float out = 0.0f;
    if (!guard.exceeded() && run_plain_program(compiled, frame, out) && std::isfinite(out)) return out;
  }
  const ScriptBuildScope scope;
  // The level eval_expr takes for the text, then the program's own.
  DepthGuard guard;
  if (guard.exceeded()) return fail(std::string(kNestingError));
  return refuse_non_finite(eval_compiled_program(compiled, frame), entity, name);
}

Result<Vec2> ExpressionEngine::evaluate_vec2_with_base_value(std::string_view text, const EvaluationContext& ctx,
                                                             EntityId entity, double time, std::string_view name,
                                                             const Vec2& base) const {
  const ScriptBuildScope scope;
  return refuse_non_finite(vec2_with_base_value(text, ctx, entity, time, name, base), entity, name);
}

Result<Vec2> ExpressionEngine::vec2_with_base_value(std::string_view text, const EvaluationContext& ctx,
                                                    EntityId entity, double time, std::string_view name,
                                                    const Vec2& base) const {
  const std::string_view t = trim(text);
  const Frame frame{ctx, entity, name, {}, time, base.x};
  if (auto at = try_eval_current_value_at_time_top_level(t, frame)) {
    if (!*at) return fail(std::move(at->error()));
    return to_vec2(**at, base);
  }
  if (auto trailing = trailing_time(t, frame)) {
    if (!*trailing) return fail(std::move(trailing->error()));
    const auto [reference, at] = **trailing;
    if (starts_layer_reference(reference)) return typed_layer_reference_vec2(reference, ctx, entity, at);
  }
  if (starts_layer_reference(t)) return typed_layer_reference_vec2(t, ctx, entity, time);
  if (auto posterized = try_eval_posterize_time_top_level(t, frame)) {
    if (!*posterized) return fail(std::move(posterized->error()));
    return to_vec2(**posterized, base);
  }
  // Each channel on its own, as the scalar property of that channel's name;
  // a channel that fails keeps its base component.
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
                                                             const Vec3& base) const {
  const ScriptBuildScope scope;
  return refuse_non_finite(vec3_with_base_value(text, ctx, entity, time, name, base), entity, name);
}

Result<Vec3> ExpressionEngine::vec3_with_base_value(std::string_view text, const EvaluationContext& ctx,
                                                    EntityId entity, double time, std::string_view name,
                                                    const Vec3& base) const {
  const std::string_view t = trim(text);
  const Frame frame{ctx, entity, name, {}, time, base.x};
  if (auto at = try_eval_current_value_at_time_top_level(t, frame)) {
    if (!*at) return fail(std::move(at->error()));
    return to_vec3(**at, base);
  }
  if (auto trailing = trailing_time(t, frame)) {
    if (!*trailing) return fail(std::move(trailing->error()));
    const auto [reference, at] = **trailing;
    if (starts_layer_reference(reference)) return typed_layer_reference_vec3(reference, ctx, entity, at);
  }
  if (starts_layer_reference(t)) return typed_layer_reference_vec3(t, ctx, entity, time);
  if (auto posterized = try_eval_posterize_time_top_level(t, frame)) {
    if (!*posterized) return fail(std::move(posterized->error()));
    if (posterized->value().is_number()) return fail(vec3_scalar_message(name));
    return to_vec3(**posterized, base);
  }
  const bool script_like = !t.empty() && (t.front() == '[' || t.front() == '{' ||
                                          t.find_first_of(";\n") != std::string_view::npos);
  if (script_like) {
    auto script = try_eval_python_like_script(text, frame, vec3_json(base));
    // A text that only looks like a script (an array literal followed by an
    // operator) keeps the base value.
    if (!script) return base;
    if (!*script) return fail(std::move(script->error()));
    if (script->value().is_number()) return fail(vec3_scalar_message(name));
    return to_vec3(**script, base);
  }
  return fail(fmt::format(
      "Vec3 property '{}' requires a vector expression like [x, y, z] or a Vec3 property reference, got scalar",
      name));
}

Result<ColorValue> ExpressionEngine::evaluate_color_value_with_base_value(std::string_view text,
                                                                          const EvaluationContext& ctx,
                                                                          EntityId entity, double time,
                                                                          std::string_view name,
                                                                          const ColorValue& base) const {
  const ScriptBuildScope scope;
  return refuse_non_finite(color_value_with_base_value(text, ctx, entity, time, name, base), entity, name);
}

Result<ColorValue> ExpressionEngine::color_value_with_base_value(std::string_view text, const EvaluationContext& ctx,
                                                                 EntityId entity, double time, std::string_view name,
                                                                 const ColorValue& base) const {
  const std::string_view t = trim(text);
  if (t == "value") return base;
  const float scalar = base.style == ColorStyle::Solid ? base.solid.r : base.gradient_start.r;
  const Frame frame{ctx, entity, name, {}, time, scalar};
  auto reference = [&](std::string_view ref, double at) -> Result<ColorValue> {
    auto resolved = expression::resolve_property_reference(ref, ctx, entity, at);
    if (!resolved) return fail(std::move(resolved.error()));
    const auto& [target, path] = *resolved;
    if (auto indexed = try_evaluate_indexed_color_reference(ctx, target, path, at)) {
      if (!*indexed) return fail(std::move(indexed->error()));
      return ColorValue::make_solid((*indexed)->color);
    }
    return evaluate_color_value_at_name(ctx, target, path, at);
  };
  if (auto at = try_eval_current_value_at_time_top_level(t, frame)) {
    if (!*at) return fail(std::move(at->error()));
    return json_value_to_color_value(**at, base);
  }
  if (auto trailing = trailing_time(t, frame)) {
    if (!*trailing) return fail(std::move(trailing->error()));
    const auto [ref, at] = **trailing;
    if (starts_layer_reference(ref)) return reference(ref, at);
  }
  if (starts_layer_reference(t)) return reference(t, time);
  if (auto posterized = try_eval_posterize_time_top_level(t, frame)) {
    if (!*posterized) return fail(std::move(posterized->error()));
    return json_value_to_color_value(**posterized, base);
  }
  auto script = try_eval_python_like_script(text, frame, color_value_to_json(base));
  if (!script) return fail(fmt::format("ColorValue property '{}' requires an RGBA array or paint object", name));
  if (!*script) return fail(std::move(script->error()));
  return json_value_to_color_value(**script, base);
}

Result<std::string> ExpressionEngine::evaluate_string(std::string_view text, const EvaluationContext& ctx,
                                                      EntityId entity, double time, std::string_view name,
                                                      std::string_view base) const {
  const ScriptBuildScope scope;
  return evaluate_string_expression_impl(text, Frame{ctx, entity, name, {}, time, 0.0f}, base);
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

std::vector<ExpressionDependency> ExpressionEngine::detect_dependencies(std::string_view text, EntityId entity,
                                                                        std::string_view name,
                                                                        const EvaluationContext& ctx) const {
  return expression::detect_dependencies(text, entity, name, ctx);
}

bool ExpressionEngine::uses_layer_index(std::string_view text) const {
  return compiled_scalar_expression(text)->uses_layer_index;
}

const ExpressionEngine& expression_language_engine() noexcept {
  static const ExpressionEngine engine;
  return engine;
}

}  // namespace quorble::core::expression
