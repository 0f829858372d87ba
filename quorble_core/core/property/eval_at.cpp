#include "core/property/eval_at.h"

#include <cmath>

#include "core/evaluation_context.h"
#include "core/property/address.h"
#include "core/systems/property/evaluate_at.h"
#include "core/types/color.h"

namespace quorble::core {

double snap_to_frame(double time, double frame_rate) {
  const double fps = std::fmax(frame_rate, 1.0);  // NaN counts as 1
  const double frames = time * fps;
  // A rate too fine to count frames in (infinite, or overflowing the frame
  // number) snaps nothing rather than turning the time into inf or NaN.
  if (!std::isfinite(frames) && std::isfinite(time)) return time;
  return std::round(frames) / fps;
}

template <EvaluableInContext T>
T evaluate_only(const Property<T>& property, const EvaluationContext& context, EntityId layer,
                std::string_view name, double time) {
  const bool expression_can_apply =
      property.expression().has_value() || context.layer_has_expressions(layer);
  const auto snapped = [&] {
    return property.evaluate(snap_to_frame(time, context.frame_rate()));
  };
  if (!expression_can_apply) return snapped();

  const PropertyTarget target{layer, require_property_address(layer, name, std::nullopt)};
  if constexpr (std::is_same_v<T, bool>) {
    return Evaluable<float>::evaluate(context, target, time) >= 0.5f;
  } else if constexpr (std::is_same_v<T, TextGradientScope> ||
                       std::is_same_v<T, TextVerticalAlign>) {
    const T keyed = snapped();
    const std::uint32_t index = Evaluable<std::uint32_t>::evaluate(context, target, time);
    return enum_from_index<T>(index).value_or(keyed);
  } else {
    return Evaluable<T>::evaluate(context, target, time);
  }
}

template float evaluate_only(const Property<float>&, const EvaluationContext&, EntityId,
                             std::string_view, double);
template std::uint32_t evaluate_only(const Property<std::uint32_t>&, const EvaluationContext&,
                                     EntityId, std::string_view, double);
template bool evaluate_only(const Property<bool>&, const EvaluationContext&, EntityId,
                            std::string_view, double);
template Vec2 evaluate_only(const Property<Vec2>&, const EvaluationContext&, EntityId,
                            std::string_view, double);
template std::string evaluate_only(const Property<std::string>&, const EvaluationContext&,
                                   EntityId, std::string_view, double);
template Color evaluate_only(const Property<Color>&, const EvaluationContext&, EntityId,
                             std::string_view, double);
template ColorValue evaluate_only(const Property<ColorValue>&, const EvaluationContext&, EntityId,
                                  std::string_view, double);
template TextGradientScope evaluate_only(const Property<TextGradientScope>&,
                                         const EvaluationContext&, EntityId, std::string_view,
                                         double);
template TextVerticalAlign evaluate_only(const Property<TextVerticalAlign>&,
                                         const EvaluationContext&, EntityId, std::string_view,
                                         double);

}  // namespace quorble::core
