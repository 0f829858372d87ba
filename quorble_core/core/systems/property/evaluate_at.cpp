#include "core/systems/property/evaluate_at.h"

#include "core/evaluation_context.h"
#include "core/types/color.h"
#include "core/types/vec.h"

namespace quorble::core {

template <>
float Evaluable<float>::evaluate(const EvaluationContext& ctx, const PropertyTarget& target,
                                 double time) {
  return ctx.property_evaluation().evaluate_f32(ctx, target, time);
}

template <>
std::uint32_t Evaluable<std::uint32_t>::evaluate(const EvaluationContext& ctx,
                                                 const PropertyTarget& target, double time) {
  return ctx.property_evaluation().evaluate_u32(ctx, target, time);
}

template <>
std::string Evaluable<std::string>::evaluate(const EvaluationContext& ctx,
                                             const PropertyTarget& target, double time) {
  return ctx.property_evaluation().evaluate_text(ctx, target, time);
}

template <>
Vec2 Evaluable<Vec2>::evaluate(const EvaluationContext& ctx, const PropertyTarget& target,
                               double time) {
  return ctx.property_evaluation().evaluate_vec2(ctx, target, time);
}

template <>
Color Evaluable<Color>::evaluate(const EvaluationContext& ctx, const PropertyTarget& target,
                                 double time) {
  return ctx.property_evaluation().evaluate_color(ctx, target, time);
}

template <>
ColorValue Evaluable<ColorValue>::evaluate(const EvaluationContext& ctx,
                                           const PropertyTarget& target, double time) {
  return ctx.property_evaluation().evaluate_color_value(ctx, target, time);
}

}  // namespace quorble::core
