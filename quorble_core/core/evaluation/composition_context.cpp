#include "core/evaluation/composition_context.h"

#include <cmath>
#include <string>

#include "core/base/numeric.h"
#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/layer_component.h"
#include "core/composition/component_scan.h"
#include "core/composition/composition.h"
#include "core/property/address.h"
#include "core/property/eval_at.h"
#include "core/property/vec3_property.h"
#include "core/systems/property/evaluate.h"
#include "core/systems/property/evaluate_at.h"
#include "core/systems/property/expression_engine.h"
#include "core/types/color.h"
#include "core/types/vec.h"

namespace quorble::core {
namespace {

// A Transform effect in the effect list knows its fields as "Transform.x";
// expressions and the inspector name them "Transform(effect).x".
std::string local_name(const LayerComponent& c, std::string_view field) {
  if (c.effect() != nullptr && field.starts_with("Transform(effect).")) {
    return c.effect()->normalize_property_name(field);
  }
  return std::string(field);
}

// Offers each component that the name resolves for, in stack order, to
// `view`, which answers whether it served the name; the first one that does
// ends the scan.
template <class View>
bool view_first(const Composition& composition, EntityId layer, std::string_view name,
                View&& view) {
  const ComponentStack* stack = composition.entity_manager.store.stack(layer);
  if (stack == nullptr) return false;
  return scan_component_stack(*stack, name,
                              [&](const LayerComponent& c, std::string_view field) {
                                return view(c, local_name(c, field));
                              })
      .has_value();
}

// The keyframed value of a 3-D vector: per axis from its own track when
// split (an absent track stands for the combined base), else the combined
// track along its motion path.
Vec3 keyframed_vec3(const Vec3Property& p, double t) {
  if (!p.is_split()) return p.evaluate_combined_spatial(t);
  Vec3 v = p.combined().base();
  constexpr Axis kAxes[3] = {Axis::X, Axis::Y, Axis::Z};
  for (Axis axis : kAxes) {
    if (const auto& track = p.split_track(axis)) {
      Vec3Property::set_component(v, axis, track->evaluate(t));
    }
  }
  return v;
}

// The property evaluation system's reads by address: numbers through
// by-name evaluation; texts and paints through the installed expression
// engine when they carry an expression (keeping their keyframed value when
// it fails); the other kinds by their keyframes at the context's time grid.
// It keeps no state, so one object serves every context.
class CompositionPropertyEvaluation final : public PropertyEvaluationSystem {
 public:
  // The current value as the base of by-name evaluation; a name found by
  // no route answers its current value (0 when it has none).
  float evaluate_f32(const EvaluationContext& ctx, const PropertyTarget& target,
                     double time) const override {
    const auto* cc = ctx.as_composition_context();
    if (cc == nullptr) return 0.0f;
    const std::string name = target.address.stack_property_name();
    const float current = get_current_property_value(*cc, target.entity, name).value_or(0.0f);
    return evaluate_property_by_name_with_id_if_present(*cc, target.entity, name,
                                                        PropertyId::from_str(name), time, current)
        .value_or(current);
  }

  // The base of the integer view seeds by-name evaluation of the whole
  // name; the answer is rounded half away from zero and saturated.
  std::uint32_t evaluate_u32(const EvaluationContext& ctx, const PropertyTarget& target,
                             double time) const override {
    const auto* cc = ctx.as_composition_context();
    if (cc == nullptr) return 0;
    const std::string name = target.address.stack_property_name();
    std::uint32_t current = 0;
    view_first(cc->composition(), target.entity, name,
               [&](const LayerComponent& c, std::string_view field) {
                 const auto metadata = c.get_property_metadata(field);
                 if (!metadata || (metadata->value_type != PropertyValueType::Enum &&
                                   metadata->value_type != PropertyValueType::Float)) {
                   return false;
                 }
                 return c.view_property_u32(
                     field, [&](const Property<std::uint32_t>& p) { current = p.base(); });
               });
    const auto r = evaluate_property_by_name_with_id_if_present(
        *cc, target.entity, name, PropertyId::from_str(name), time, static_cast<float>(current));
    // NaN gives 0; below 0 and above the range saturate.
    return saturating_cast<std::uint32_t>(r ? round_half_away(*r) : static_cast<float>(current));
  }

  std::string evaluate_text(const EvaluationContext& ctx, const PropertyTarget& target,
                            double time) const override {
    const auto* cc = ctx.as_composition_context();
    if (cc == nullptr) return {};
    const double t = cc->property_time(time);
    const std::string name = target.address.stack_property_name();
    std::string value;
    std::optional<std::string> expression;
    view_first(cc->composition(), target.entity, name,
               [&](const LayerComponent& c, std::string_view field) {
                 return c.view_property_string(field, [&](const Property<std::string>& p) {
                   value = p.evaluate(t);
                   if (p.expression()) expression = *p.expression();
                 });
               });
    if (!expression) return value;
    // The text the expression gives, or the keyframed text when it fails.
    with_expression(*cc, target.entity, name, [&](const ExpressionEngine& engine) {
      if (auto r = engine.evaluate_string(*expression, ctx, target.entity, t, name, value)) {
        value = std::move(*r);
      }
    });
    return value;
  }

  Vec2 evaluate_vec2(const EvaluationContext& ctx, const PropertyTarget& target,
                     double time) const override {
    const auto* cc = ctx.as_composition_context();
    if (cc == nullptr) return {};
    const double t = cc->property_time(time);
    Vec2 value{};
    view_first(cc->composition(), target.entity, target.address.stack_property_name(),
               [&](const LayerComponent& c, std::string_view field) {
                 if (c.view_property_vec2(field,
                                          [&](const Property<Vec2>& p) { value = p.evaluate(t); })) {
                   return true;
                 }
                 return c.view_property_vec3(field, [&](const Vec3Property& p) {
                   const Vec3 v = keyframed_vec3(p, t);
                   value = Vec2{v.x, v.y};
                 });
               });
    return value;
  }

  Color evaluate_color(const EvaluationContext& ctx, const PropertyTarget& target,
                       double time) const override {
    const auto* cc = ctx.as_composition_context();
    if (cc == nullptr) return Color{0.0f, 0.0f, 0.0f, 0.0f};
    const double t = cc->property_time(time);
    std::optional<Color> value;
    view_first(cc->composition(), target.entity, target.address.stack_property_name(),
               [&](const LayerComponent& c, std::string_view field) {
                 return c.view_property_color(
                     field, [&](const Property<Color>& p) { value = p.evaluate(t); });
               });
    if (value) return *value;
    // A paint answers with its solid colour; nothing found gives (0, 0, 0, 0).
    return color_value_at(*cc, target, t).solid;
  }

  ColorValue evaluate_color_value(const EvaluationContext& ctx, const PropertyTarget& target,
                                  double time) const override {
    const auto* cc = ctx.as_composition_context();
    if (cc == nullptr) return ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 0.0f});
    const double t = cc->property_time(time);
    std::optional<std::string> expression;
    ColorValue value = color_value_at(*cc, target, t, &expression);
    if (!expression) return value;
    // The paint the expression gives, or the keyframed paint when it fails.
    const std::string name = target.address.stack_property_name();
    with_expression(*cc, target.entity, name, [&](const ExpressionEngine& engine) {
      if (auto r = engine.evaluate_color_value_with_base_value(*expression, ctx, target.entity, t, name, value)) {
        value = *r;
      }
    });
    return value;
  }

 private:
  static ColorValue color_value_at(const CompositionContext& cc, const PropertyTarget& target,
                                   double t, std::optional<std::string>* expression = nullptr) {
    ColorValue value = ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 0.0f});
    view_first(cc.composition(), target.entity, target.address.stack_property_name(),
               [&](const LayerComponent& c, std::string_view field) {
                 return c.view_property_color_value(field, [&](const Property<ColorValue>& p) {
                   value = p.evaluate(t);
                   if (expression != nullptr && p.expression()) *expression = *p.expression();
                 });
               });
    return value;
  }

  // Runs `fn` with the installed engine unless none is installed or the
  // property is already under evaluation further up (expressions reading
  // each other): then the caller keeps the value without the expression.
  template <class Fn>
  static void with_expression(const CompositionContext& cc, EntityId entity, std::string_view name, Fn&& fn) {
    const ExpressionEngine* engine = installed_expression_engine();
    if (engine == nullptr) return;
    Evaluator& evaluator = cc.composition().evaluator;
    const PropertyId id = PropertyId::from_str(name);
    if (evaluator.is_evaluating(entity, id)) return;
    evaluator.evaluation_stack.push_back(EntityPropertyKey{entity, id});
    fn(*engine);
    evaluator.evaluation_stack.pop_back();
  }
};

const CompositionPropertyEvaluation kPropertyEvaluation;

}  // namespace

CompositionContext::CompositionContext(const Composition& composition, double time) noexcept
    : composition_(&composition),
      time_(time),
      frame_rate_(static_cast<double>(composition.config.frame_rate)),
      width_(composition.config.width),
      height_(composition.config.height) {}

CompositionContext CompositionContext::with_continuous_time() const noexcept {
  CompositionContext copy = *this;
  copy.continuous_time_ = true;
  return copy;
}

CompositionContext CompositionContext::with_frame_size(std::uint32_t width,
                                                       std::uint32_t height) const noexcept {
  CompositionContext copy = *this;
  copy.width_ = width;
  copy.height_ = height;
  return copy;
}

double CompositionContext::property_time(double time) const noexcept {
  return continuous_time_ ? time : snap_to_frame(time, frame_rate_);
}

bool CompositionContext::layer_has_expressions(EntityId layer) const {
  const auto& table = composition_->dependency_manager.expressions;
  const auto it = table.find(layer);
  return it != table.end() && !it->second.empty();
}

bool CompositionContext::first_content_is_particle(EntityId layer) const {
  const ComponentStack* stack = composition_->entity_manager.store.stack(layer);
  if (stack == nullptr) return false;
  for (const LayerComponent& c : *stack) {
    if (const Content* content = c.content()) return content->kind() == ContentKind::Particle;
  }
  return false;
}

const PropertyEvaluationSystem& CompositionContext::property_evaluation() const {
  return kPropertyEvaluation;
}

}  // namespace quorble::core
