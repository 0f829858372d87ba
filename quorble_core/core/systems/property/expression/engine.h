#pragma once

// The expression language's engine: the entry points through which the
// property evaluation system and the expression editor's preview apply
// property expressions. It keeps no state (the only shared state is the
// calling thread's cache of compiled programs) and never changes the
// composition. Install it with install_expression_engine (or
// ScopedExpressionEngine) for the evaluation system to run expressions.

#include <string_view>

#include "core/systems/property/expression/scalar_eval.h"
#include "core/systems/property/expression/value.h"
#include "core/systems/property/expression_engine.h"

namespace quorble::core::expression {

class ExpressionEngine final : public core::ExpressionEngine {
 public:
  // With an empty evaluation stack (the preview's entry).
  Result<float> evaluate_with_base_value(std::string_view text, const EvaluationContext& ctx, EntityId entity,
                                         std::string_view name, double time, float value) const;

  // Refuses a property already on the stack, then evaluates. Here and at
  // every entry point below, a result that is not finite (in any component)
  // is an error, so a property never receives an infinity or NaN and keeps
  // its keyframed or base value instead.
  Result<float> evaluate_with_stack(std::string_view text, const EvaluationContext& ctx, EntityId entity,
                                    std::string_view name, double time, float value,
                                    EvaluationStack stack) const override;

  // The calling thread's compiled program of the text, shared with its
  // cache (programs are immutable).
  std::shared_ptr<const void> compile(std::string_view text) const override;
  Result<float> evaluate_compiled(const void* program, std::string_view text, const EvaluationContext& ctx,
                                  EntityId entity, std::string_view name, double time,
                                  float value) const override;

  // valueAtTime, layer references (bounds points, 2-D properties, a number
  // in both components) and posterizeTime; any other text each channel on
  // its own under the names "<base>_x" and "<base>_y", a channel that fails
  // keeping its base component.
  Result<Vec2> evaluate_vec2_with_base_value(std::string_view text, const EvaluationContext& ctx, EntityId entity,
                                             double time, std::string_view name, const Vec2& base) const override;
  // valueAtTime, references to another layer's 3-D property, posterizeTime
  // and scripts; a plain scalar text is refused and the evaluation system
  // falls back to its channels.
  Result<Vec3> evaluate_vec3_with_base_value(std::string_view text, const EvaluationContext& ctx, EntityId entity,
                                             double time, std::string_view name, const Vec3& base) const override;
  // `value`, valueAtTime, references to colour properties (whole or one
  // indexed gradient colour), posterizeTime and scripts returning a colour or
  // a paint object; a plain scalar text is refused and the evaluation system
  // falls back to its channels.
  Result<ColorValue> evaluate_color_value_with_base_value(std::string_view text, const EvaluationContext& ctx,
                                                          EntityId entity, double time, std::string_view name,
                                                          const ColorValue& base) const override;
  // Quoted literals, `value`, concatenation, scripts, layer objects and
  // numbers formatted as text.
  Result<std::string> evaluate_string(std::string_view text, const EvaluationContext& ctx, EntityId entity,
                                      double time, std::string_view name, std::string_view base) const override;

  Result<ExpressionPropertyReference> resolve_property_reference(std::string_view text, const EvaluationContext& ctx,
                                                                 EntityId entity, double time) const override;
  std::optional<IndexedColorReference> split_indexed_color_reference_path(std::string_view path) const override;
  std::vector<ExpressionDependency> detect_dependencies(std::string_view text, EntityId entity,
                                                        std::string_view name,
                                                        const EvaluationContext& ctx) const override;
  bool uses_layer_index(std::string_view text) const override;

 private:
  // The entry points above without their finiteness check.
  Result<Vec2> vec2_with_base_value(std::string_view text, const EvaluationContext& ctx, EntityId entity,
                                    double time, std::string_view name, const Vec2& base) const;
  Result<Vec3> vec3_with_base_value(std::string_view text, const EvaluationContext& ctx, EntityId entity,
                                    double time, std::string_view name, const Vec3& base) const;
  Result<ColorValue> color_value_with_base_value(std::string_view text, const EvaluationContext& ctx,
                                                 EntityId entity, double time, std::string_view name,
                                                 const ColorValue& base) const;
};

// The one engine object of the process (it keeps no state).
const ExpressionEngine& expression_language_engine() noexcept;

}  // namespace quorble::core::expression
