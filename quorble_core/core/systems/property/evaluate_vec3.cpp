#include "core/systems/property/evaluate_vec3.h"

#include <string>

#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/address.h"
#include "core/property/eval_at.h"
#include "core/property/vec3_property.h"
#include "core/systems/property/evaluate.h"
#include "core/systems/property/evaluate_at.h"
#include "core/systems/property/expression_engine.h"
#include "core/systems/property/property_descriptors.h"

namespace quorble::core {

namespace {

constexpr Axis kEvaluateVec3Axes[3] = {Axis::X, Axis::Y, Axis::Z};
constexpr char kEvaluateVec3Letters[3] = {'x', 'y', 'z'};

std::string axis_name(std::string_view name, char axis) {
  std::string out(name);
  out += '_';
  out += axis;
  return out;
}

// The keyframed value: per axis track when split (an absent track stands
// for the combined base), else the combined track along its motion path.
Vec3 keyframed(const Vec3Property& p, double t) {
  if (!p.is_split()) return p.evaluate_combined_spatial(t);
  Vec3 v = p.combined().base();
  for (Axis axis : kEvaluateVec3Axes) {
    if (const auto& track = p.split_track(axis)) Vec3Property::set_component(v, axis, track->evaluate(t));
  }
  return v;
}

// Each axis by its own name through by-name evaluation, `base` filling in
// an axis no route finds.
Vec3 axis_pass(const CompositionContext& ctx, EntityId entity, std::string_view name, double t,
               const Vec3& base) {
  Vec3 v = base;
  const float components[3] = {base.x, base.y, base.z};
  for (int i = 0; i < 3; ++i) {
    const std::string n = axis_name(name, kEvaluateVec3Letters[i]);
    const auto value = evaluate_property_by_name_with_id_if_present(ctx, entity, n, PropertyId::from_str(n), t,
                                                                    components[i]);
    Vec3Property::set_component(v, kEvaluateVec3Axes[i], value.value_or(components[i]));
  }
  return v;
}

bool last_segment_is_rotation(std::string_view name) {
  const auto dot = name.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? name : name.substr(dot + 1);
  return last == "rotation" || last == "rotation_z";
}

// Another kind of context answers numbers only through Evaluable<float>:
// each axis that carries an expression (all three for an expression on the
// whole vector) is asked by its per-axis name.
Vec3 axes_through_context(const EvaluationContext& ctx, EntityId entity,
                          const Vec3Property& property, std::string_view name, double time,
                          Vec3 v);

}  // namespace

float evaluate_axis_by_name(const EvaluationContext& ctx, EntityId entity, std::string_view name,
                            char axis, double time) {
  const std::string channel_name = axis_name(name, axis);
  const PropertyTarget target{entity, require_property_address(entity, channel_name, std::nullopt)};
  return Evaluable<float>::evaluate(ctx, target, time);
}

Vec3 evaluate_vec3_property(const EvaluationContext& context, EntityId entity,
                            const Vec3Property& property, std::string_view name, double time) {
  const CompositionContext* ctx = context.as_composition_context();
  if (ctx == nullptr || !ctx->continuous_time()) {
    time = snap_to_frame(time, context.frame_rate());
  }
  const Vec3 k = keyframed(property, time);
  if (ctx == nullptr) return axes_through_context(context, entity, property, name, time, k);
  const Composition& comp = ctx->composition();
  const PropertyId id = PropertyId::from_str(name);
  if (comp.evaluator.is_evaluating(entity, id)) return k;

  const auto& table = comp.dependency_manager.expressions;
  const ExpressionEngine* engine = installed_expression_engine();
  if (const auto expression =
          resolve_stored_expression(table, entity, name, property.combined().expression())) {
    if (engine != nullptr) {
      comp.evaluator.evaluation_stack.push_back(EntityPropertyKey{entity, id});
      const auto result = engine->evaluate_vec3_with_base_value(*expression, context, entity, time, name, k);
      comp.evaluator.evaluation_stack.pop_back();
      if (result) return *result;
      if (last_segment_is_rotation(name) && is_scalar_storage_expression(*expression)) {
        return axis_pass(*ctx, entity, name, time, k);
      }
    }
  }
  if (property.is_split()) return axis_pass(*ctx, entity, name, time, k);
  for (char letter : kEvaluateVec3Letters) {
    if (resolve_stored_expression(table, entity, axis_name(name, letter), std::nullopt)) {
      return axis_pass(*ctx, entity, name, time, k);
    }
  }
  for (Axis axis : kEvaluateVec3Axes) {
    const auto& track = property.split_track(axis);
    if (track && track->expression() && is_usable_expression(*track->expression())) {
      return axis_pass(*ctx, entity, name, time, k);
    }
  }
  return k;
}

namespace {

Vec3 axes_through_context(const EvaluationContext& ctx, EntityId entity,
                          const Vec3Property& property, std::string_view name, double time,
                          Vec3 v) {
  const bool whole = property.combined().expression().has_value();
  for (int i = 0; i < 3; ++i) {
    const auto& track = property.split_track(kEvaluateVec3Axes[i]);
    bool has_expression = false;
    if (property.is_split()) {
      has_expression = track && track->expression().has_value();
    } else if (kEvaluateVec3Axes[i] == Axis::Z) {
      has_expression = whole || property.expression_z().has_value();
    } else {
      has_expression = whole || (track && track->expression().has_value());
    }
    if (has_expression) {
      Vec3Property::set_component(v, kEvaluateVec3Axes[i], evaluate_axis_by_name(ctx, entity, name, kEvaluateVec3Letters[i], time));
    }
  }
  return v;
}

}  // namespace

}  // namespace quorble::core
