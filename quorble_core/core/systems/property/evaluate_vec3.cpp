#include "core/systems/property/evaluate_vec3.h"

#include <string>

#include "core/property/address.h"
#include "core/property/vec3_property.h"
#include "core/systems/property/evaluate_at.h"

namespace quorble::core {

namespace {

constexpr Axis kAxes[3] = {Axis::X, Axis::Y, Axis::Z};
constexpr char kLetters[3] = {'x', 'y', 'z'};

}  // namespace

float evaluate_axis_by_name(const EvaluationContext& ctx, EntityId entity, std::string_view name,
                            char axis, double time) {
  std::string channel_name(name);
  channel_name += '_';
  channel_name += axis;
  const PropertyTarget target{entity, require_property_address(entity, channel_name, std::nullopt)};
  return Evaluable<float>::evaluate(ctx, target, time);
}

Vec3 evaluate_vec3_property(const EvaluationContext& ctx, EntityId entity,
                            const Vec3Property& property, std::string_view name, double time) {
  Vec3 v{};
  if (property.is_split()) {
    v = property.combined().base();
    for (int i = 0; i < 3; ++i) {
      const auto& track = property.split_track(kAxes[i]);
      if (!track) continue;
      const float c = track->expression()
                          ? evaluate_axis_by_name(ctx, entity, name, kLetters[i], time)
                          : track->evaluate(time);
      Vec3Property::set_component(v, kAxes[i], c);
    }
    return v;
  }
  v = property.evaluate_combined_spatial(time);
  const bool vector_expression = property.combined().expression().has_value();
  for (int i = 0; i < 3; ++i) {
    bool has_expression = vector_expression;
    if (kAxes[i] == Axis::Z) {
      has_expression = has_expression || property.expression_z().has_value();
    } else if (const auto& track = property.split_track(kAxes[i])) {
      has_expression = has_expression || track->expression().has_value();
    }
    if (has_expression) {
      Vec3Property::set_component(v, kAxes[i],
                                  evaluate_axis_by_name(ctx, entity, name, kLetters[i], time));
    }
  }
  return v;
}

}  // namespace quorble::core
