#pragma once

// Evaluation of scalar expressions: the compiled tree node by node, and the
// general path for the texts the compiler kept as text (parentheses,
// operators, values at other times, layer references, built-in functions,
// property references). Every operation receives the evaluation frame and
// passes it on; failures are message texts, the first one ends the whole
// evaluation.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/function_ref.h"
#include "core/systems/property/expression/compiler.h"
#include "core/systems/property/expression/value.h"
#include "core/systems/property/expression_engine.h"
#include "core/types/entity.h"

namespace quorble::core {
class EvaluationContext;
}

namespace quorble::core::expression {

// The (layer, property name) pairs whose expressions are under evaluation,
// outermost first.
using EvaluationStack = std::span<const ExpressionStackEntry>;

struct Frame {
  const EvaluationContext& ctx;
  EntityId entity;         // the layer whose property is evaluated
  std::string_view name;   // that property's name; selects the channel of JSON results
  EvaluationStack stack;
  double time;             // seconds; `time` in the expression
  float value;             // the property's current value; `value` in the expression

  Frame at_time(double t) const { return {ctx, entity, name, stack, t, value}; }
  Frame with_value(float v) const { return {ctx, entity, name, stack, time, v}; }
};

// An attempt that may not apply to a text: nothing (not handled), a value,
// or an error.
template <class T>
using Attempt = std::optional<Result<T>>;

Result<float> eval_expr(std::string_view text, const Frame& frame);
Result<float> eval_compiled_scalar_expr(const CompiledScalarExpr& node, const Frame& frame);
// A whole program: plain float arithmetic first, the checked evaluation
// only when that meets an error (for its message).
Result<float> eval_compiled_program(const CompiledScalarProgram& program, const Frame& frame);

// A plain program's code alone (see CompiledScalarProgram::plain): false
// when the program is not plain or the code meets an error.
bool run_plain_program(const CompiledScalarProgram& program, const Frame& frame, float& out);

// Built-in functions of a raw call text: values at the current time, the
// math functions, noise, wiggle, random, loopOut and loopIn.
Attempt<float> try_eval_function(std::string_view text, const Frame& frame);
// The math functions over argument texts evaluated by `arg`.
Attempt<float> try_eval_pure_numeric_function(std::string_view text,
                                              FunctionRef<Result<float>(std::string_view)> arg);
// One-dimensional fractal value noise; NaN for zero octaves.
float perlin_noise(std::uint32_t octaves, float x);
// The octave count wiggle accepts at most; every octave costs one pass.
inline constexpr std::uint32_t kMaxWiggleOctaves = 16;

// ---- layer references --------------------------------------------------------------
struct ResolvedLayerRef {
  EntityId entity;
  std::string property_path;  // empty when no property follows
};
Result<ResolvedLayerRef> resolve_layer_ref(std::string_view text, const EvaluationContext& ctx,
                                           EntityId current, double time);
Result<float> evaluate_layer_reference(std::string_view text, const Frame& frame);
Result<float> evaluate_resolved_layer_reference(const Frame& frame, EntityId target, std::string_view path);
std::optional<float> try_evaluate_layer_rect_property(const EvaluationContext& ctx, EntityId layer,
                                                      std::string_view name, double time);
// A layer's bounds at a time: world bounds, or with `source` its own
// content's; left/right the smaller/larger x, bottom/top the smaller/larger
// y (a NaN coordinate loses to a number).
struct LayerBounds {
  float left, right, bottom, top;
};
std::optional<LayerBounds> evaluate_layer_bounds(const EvaluationContext& ctx, EntityId layer, bool source,
                                                 double time);
Json make_layer_rect_object(const EvaluationContext& ctx, EntityId layer, bool source, double time);

// ---- property references and values at other times ------------------------------
Result<float> eval_property_reference(std::string_view name, const Frame& frame);
float eval_property_reference_resolved(std::string_view resolved, const Frame& frame);
std::optional<std::string> try_resolve_base_property_name(std::string_view name, const EvaluationContext& ctx,
                                                          EntityId entity, std::string_view own_name);
Result<std::pair<EntityId, std::string>> resolve_property_reference(std::string_view text,
                                                                    const EvaluationContext& ctx,
                                                                    EntityId entity, double time);
Json evaluate_property_base_json_at_time(const EvaluationContext& ctx, EntityId entity,
                                         std::string_view name, double time);
std::optional<float> evaluate_property_base_value_at_time(const EvaluationContext& ctx, EntityId entity,
                                                          std::string_view name, double time);
// The composition's frame grid: round(time * fps) / fps, fps at least 1.
double snap_to_frame_grid(const EvaluationContext& ctx, double time);

// ---- values at other times ---------------------------------------------------------
struct ValueAtTimeSplit {
  std::string_view base;
  std::string_view time_arg;
};
// A trailing ".valueAtTime(t)" or ".value_at(t)": nothing when there is
// none, an error for a malformed one.
std::optional<Result<ValueAtTimeSplit>> split_trailing_value_at_time_method(std::string_view text);
Attempt<Json> try_eval_current_value_at_time_top_level(std::string_view text, const Frame& frame);

}  // namespace quorble::core::expression
