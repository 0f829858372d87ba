#include "core/systems/property/evaluate_at.h"

#include <optional>
#include <string>

#include "core/base/numeric.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation_context.h"
#include "core/property/property.h"
#include "core/property/vec3_property.h"
#include "core/systems/property/evaluate.h"
#include "core/systems/property/evaluate_vec3.h"
#include "core/systems/property/expression_engine.h"
#include "core/systems/property/property_cache_version.h"
#include "core/systems/property/property_descriptors.h"
#include "core/types/color.h"
#include "core/types/vec.h"

namespace quorble::core {

Vec3 PropertyEvaluationSystem::evaluate_vec3(const EvaluationContext&, const PropertyTarget&,
                                             double) const {
  return Vec3{0.0f, 0.0f, 0.0f};
}

namespace {

// Answers every property with its type's default.
class NoProperties final : public PropertyEvaluationSystem {
 public:
  float evaluate_f32(const EvaluationContext&, const PropertyTarget&, double) const override {
    return 0.0f;
  }
  std::uint32_t evaluate_u32(const EvaluationContext&, const PropertyTarget&,
                             double) const override {
    return 0;
  }
  std::string evaluate_text(const EvaluationContext&, const PropertyTarget&,
                            double) const override {
    return {};
  }
  Vec2 evaluate_vec2(const EvaluationContext&, const PropertyTarget&, double) const override {
    return Vec2{0.0f, 0.0f};
  }
  Color evaluate_color(const EvaluationContext&, const PropertyTarget&, double) const override {
    return Color{0.0f, 0.0f, 0.0f, 0.0f};
  }
  ColorValue evaluate_color_value(const EvaluationContext&, const PropertyTarget&,
                                  double) const override {
    return ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 0.0f});
  }
};

}  // namespace

const PropertyEvaluationSystem& EvaluationContext::property_evaluation() const {
  static const NoProperties kNone;
  return kNone;
}

namespace {

// Pushes (entity, id) on the evaluation stack for the duration of one
// expression run, so a read of the same property further down is a cycle.
class EvaluationStackEntry {
 public:
  EvaluationStackEntry(Evaluator& evaluator, EntityId entity, PropertyId id)
      : evaluator_(evaluator) {
    evaluator_.evaluation_stack.push_back(EntityPropertyKey{entity, id});
  }
  ~EvaluationStackEntry() { evaluator_.evaluation_stack.pop_back(); }
  EvaluationStackEntry(const EvaluationStackEntry&) = delete;
  EvaluationStackEntry& operator=(const EvaluationStackEntry&) = delete;

 private:
  Evaluator& evaluator_;
};

ColorValue transparent_solid() { return ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 0.0f}); }

// The colour a paint shows when one colour is asked of it.
Color& leading_color(ColorValue& v) {
  return v.style == ColorStyle::Solid ? v.solid : v.gradient_start;
}

float f32_at(const CompositionContext& ctx, EntityId entity, std::string_view name, double time) {
  const float current = get_current_property_value(ctx, entity, name).value_or(0.0f);
  return evaluate_property_by_name_with_id_if_present(ctx, entity, name, PropertyId::from_str(name),
                                                      time, current)
      .value_or(current);
}

// Integers travel through a float: by-name evaluation of the whole name,
// seeded with the stored base, rounded half away from zero and saturated.
std::uint32_t u32_at(const CompositionContext& ctx, EntityId entity, std::string_view name,
                     double time) {
  const PropertyId id = PropertyId::from_str(name);
  std::uint32_t current = 0;
  ctx.view_u32_property(entity, id, name,
                        [&](const Property<std::uint32_t>& p) { current = p.base(); });
  const auto r = evaluate_property_by_name_with_id_if_present(ctx, entity, name, id, time,
                                                              static_cast<float>(current));
  return saturating_cast<std::uint32_t>(r ? round_half_away(*r) : static_cast<float>(current));
}

Vec2 vec2_at(const CompositionContext& ctx, EntityId entity, std::string_view name, double time) {
  const PropertyId id = PropertyId::from_str(name);
  Vec2 slot{0.0f, 0.0f};
  if (ctx.view_vec2_property(entity, id, name,
                             [&](const Property<Vec2>& p) { slot = p.evaluate(time); })) {
    return Vec2{evaluate_channel(ctx, entity, name, 'x', slot.x, time),
                evaluate_channel(ctx, entity, name, 'y', slot.y, time)};
  }
  // A 3-D vector's channels are handled inside its own evaluation.
  std::optional<Vec3> vector;
  ctx.view_vec3_property(entity, id, name, [&](const Vec3Property& p) {
    vector = evaluate_vec3_property(ctx, entity, p, name, time);
  });
  return vector ? Vec2{vector->x, vector->y} : Vec2{0.0f, 0.0f};
}

Vec3 vec3_at(const CompositionContext& ctx, EntityId entity, std::string_view name, double time) {
  const PropertyId id = PropertyId::from_str(name);
  Vec3 slot{0.0f, 0.0f, 0.0f};
  if (ctx.view_vec3_property(entity, id, name, [&](const Vec3Property& p) {
        slot = evaluate_vec3_property(ctx, entity, p, name, time);
      })) {
    return slot;
  }
  if (ctx.view_vec2_property(entity, id, name, [&](const Property<Vec2>& p) {
        const Vec2 v = p.evaluate(time);
        slot = Vec3{v.x, v.y, 0.0f};
      })) {
    slot.x = evaluate_channel(ctx, entity, name, 'x', slot.x, time);
    slot.y = evaluate_channel(ctx, entity, name, 'y', slot.y, time);
    slot.z = evaluate_channel(ctx, entity, name, 'z', slot.z, time);
  }
  return slot;
}

void rgba_channels(const CompositionContext& ctx, EntityId entity, std::string_view name,
                   double time, Color& c) {
  c.r = evaluate_channel(ctx, entity, name, 'r', c.r, time);
  c.g = evaluate_channel(ctx, entity, name, 'g', c.g, time);
  c.b = evaluate_channel(ctx, entity, name, 'b', c.b, time);
  c.a = evaluate_channel(ctx, entity, name, 'a', c.a, time);
}

ColorValue color_value_at(const CompositionContext& ctx, EntityId entity, std::string_view name,
                          double time);

Color color_at(const CompositionContext& ctx, EntityId entity, std::string_view name,
               double time) {
  Color slot{0.0f, 0.0f, 0.0f, 1.0f};
  if (ctx.view_color_property(entity, PropertyId::from_str(name), name,
                              [&](const Property<Color>& p) { slot = p.evaluate(time); })) {
    rgba_channels(ctx, entity, name, time, slot);
    return slot;
  }
  ColorValue paint = color_value_at(ctx, entity, name, time);
  return leading_color(paint);
}

// Channel expressions ("fill_color.r") apply to the colour a paint shows;
// a gradient's first stop follows its start colour.
ColorValue channel_pass(const CompositionContext& ctx, EntityId entity, std::string_view name,
                        double time, ColorValue result) {
  Color& c = leading_color(result);
  rgba_channels(ctx, entity, name, time, c);
  if (result.style != ColorStyle::Solid && result.gradient_stop_count >= 2) {
    result.gradient_stops[0].color = c;
  }
  return result;
}

// Where gradients are not allowed, a gradient answer keeps only its start
// colour.
void apply_gradient_rule(const CompositionContext& ctx, EntityId entity, std::string_view name,
                         ColorValue& result) {
  if (ctx.color_value_allows_gradient(entity, name)) return;
  result = ColorValue::make_solid(leading_color(result));
}

ColorValue color_value_at(const CompositionContext& ctx, EntityId entity, std::string_view name,
                          double time) {
  const PropertyId id = PropertyId::from_str(name);
  ColorValue result = transparent_solid();
  std::optional<std::string> expression;
  if (!ctx.view_color_value_property(entity, id, name, [&](const Property<ColorValue>& p) {
        result = p.evaluate(time);
        expression = p.expression();
      })) {
    return result;
  }
  if (auto first = ctx.first_text_character_property_value(entity, name, time)) {
    if (auto* v = std::get_if<ColorValue>(&*first)) {
      result = *v;
      if (!expression) return result;
    }
  }
  Evaluator& evaluator = ctx.composition().evaluator;
  const ExpressionEngine* engine = installed_expression_engine();
  if (!expression || engine == nullptr || evaluator.is_evaluating(entity, id)) {
    return channel_pass(ctx, entity, name, time, result);
  }
  // A plain reference to another paint is answered by evaluating that
  // paint, keyframes and expressions included; an indexed colour reference
  // ("colors[2].g") needs the engine.
  if (auto reference = engine->resolve_property_reference(*expression, ctx, entity, time);
      reference && !engine->split_indexed_color_reference_path(reference->path)) {
    EvaluationStackEntry entry(evaluator, entity, id);
    result = evaluate_at_name<ColorValue>(ctx, reference->layer, reference->path, time);
    apply_gradient_rule(ctx, entity, name, result);
    return result;
  }
  if (evaluator.is_evaluating(entity, id)) return channel_pass(ctx, entity, name, time, result);
  tl::expected<ColorValue, std::string> r = [&] {
    EvaluationStackEntry entry(evaluator, entity, id);
    return engine->evaluate_color_value_with_base_value(*expression, ctx, entity, time, name, result);
  }();
  if (!r) return channel_pass(ctx, entity, name, time, result);
  result = *r;
  apply_gradient_rule(ctx, entity, name, result);
  return result;
}

std::string text_at(const CompositionContext& ctx, EntityId entity, std::string_view name,
                    double time) {
  const PropertyId id = PropertyId::from_str(name);
  std::string current = get_current_property_value_string(ctx, entity, name).value_or(std::string());
  bool found = false;
  ctx.view_string_property(entity, id, name, [&](const Property<std::string>&) { found = true; });
  if (!found) {
    const auto descriptor = get_eval_property_descriptor(name);
    if (!descriptor || !descriptor->is_text) return current;
  }
  const Composition& comp = ctx.composition();
  Evaluator& evaluator = comp.evaluator;
  const std::uint64_t version =
      property_cache_version_with_id(comp.version_tracker, evaluator, entity, name, id);
  const PropertyCacheKey key{entity, id, time_key(time), version, ctx.continuous_time()};
  auto& memo = evaluator.property_cache.string_results;
  if (const auto it = memo.find(key); it != memo.end()) return it->second;

  std::string value = std::move(current);
  std::optional<std::string> expression;
  ctx.view_string_property(entity, id, name, [&](const Property<std::string>& p) {
    value = p.evaluate(time);
    expression.reset();
    if (p.expression() && is_usable_expression(*p.expression())) expression = p.expression();
  });
  if (!expression) expression = ctx.get_expression(entity, name);
  if (auto first = ctx.first_text_character_property_value(entity, name, time)) {
    if (auto* s = std::get_if<std::string>(&*first)) value = std::move(*s);
  }
  if (expression) {
    if (const ExpressionEngine* engine = installed_expression_engine()) {
      if (evaluator.is_evaluating(entity, id)) {
        warn_circular_dependency("evaluate_string_property_by_name", entity, name);
      } else {
        EvaluationStackEntry entry(evaluator, entity, id);
        if (auto r = engine->evaluate_string(*expression, ctx, entity, time, name, value)) {
          value = std::move(*r);
        }
      }
    }
  }
  memo.insert_or_assign(key, value);
  return value;
}

template <class T, class Fn>
T dispatch(const EvaluationContext& ctx, const PropertyTarget& target, double time, Fn&& fn) {
  if (const CompositionContext* cc = ctx.as_composition_context()) {
    return fn(*cc, target.entity, target.address.stack_property_name(), time);
  }
  if constexpr (std::is_same_v<T, float>) {
    return ctx.property_evaluation().evaluate_f32(ctx, target, time);
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return ctx.property_evaluation().evaluate_u32(ctx, target, time);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return ctx.property_evaluation().evaluate_text(ctx, target, time);
  } else if constexpr (std::is_same_v<T, Vec2>) {
    return ctx.property_evaluation().evaluate_vec2(ctx, target, time);
  } else if constexpr (std::is_same_v<T, Vec3>) {
    return ctx.property_evaluation().evaluate_vec3(ctx, target, time);
  } else if constexpr (std::is_same_v<T, Color>) {
    return ctx.property_evaluation().evaluate_color(ctx, target, time);
  } else {
    return ctx.property_evaluation().evaluate_color_value(ctx, target, time);
  }
}

}  // namespace

float evaluate_channel(const CompositionContext& ctx, EntityId entity, std::string_view name,
                       char channel, float fallback, double time) {
  std::string channel_name;
  channel_name.reserve(name.size() + 2);
  channel_name.append(name);
  channel_name += '.';
  channel_name += channel;
  if (const auto r = evaluate_property_by_name_with_id_if_present(
          ctx, entity, channel_name, PropertyId::from_str(channel_name), time, 0.0f)) {
    return *r;
  }
  channel_name[name.size()] = '_';
  return evaluate_property_by_name_with_id_if_present(ctx, entity, channel_name,
                                                      PropertyId::from_str(channel_name), time,
                                                      fallback)
      .value_or(fallback);
}

template <>
float Evaluable<float>::evaluate(const EvaluationContext& ctx, const PropertyTarget& target,
                                 double time) {
  return dispatch<float>(ctx, target, time, f32_at);
}

template <>
std::uint32_t Evaluable<std::uint32_t>::evaluate(const EvaluationContext& ctx,
                                                 const PropertyTarget& target, double time) {
  return dispatch<std::uint32_t>(ctx, target, time, u32_at);
}

template <>
std::string Evaluable<std::string>::evaluate(const EvaluationContext& ctx,
                                             const PropertyTarget& target, double time) {
  return dispatch<std::string>(ctx, target, time, text_at);
}

template <>
Vec2 Evaluable<Vec2>::evaluate(const EvaluationContext& ctx, const PropertyTarget& target,
                               double time) {
  return dispatch<Vec2>(ctx, target, time, vec2_at);
}

template <>
Vec3 Evaluable<Vec3>::evaluate(const EvaluationContext& ctx, const PropertyTarget& target,
                               double time) {
  return dispatch<Vec3>(ctx, target, time, vec3_at);
}

template <>
Color Evaluable<Color>::evaluate(const EvaluationContext& ctx, const PropertyTarget& target,
                                 double time) {
  return dispatch<Color>(ctx, target, time, color_at);
}

template <>
ColorValue Evaluable<ColorValue>::evaluate(const EvaluationContext& ctx,
                                           const PropertyTarget& target, double time) {
  return dispatch<ColorValue>(ctx, target, time, color_value_at);
}

template <class T>
T evaluate_at_name(const EvaluationContext& ctx, EntityId entity, std::string_view name,
                   double time) {
  return Evaluable<T>::evaluate(
      ctx, PropertyTarget{entity, require_property_address(entity, name, std::nullopt)}, time);
}

template float evaluate_at_name<float>(const EvaluationContext&, EntityId, std::string_view, double);
template std::uint32_t evaluate_at_name<std::uint32_t>(const EvaluationContext&, EntityId,
                                                       std::string_view, double);
template ColorValue evaluate_at_name<ColorValue>(const EvaluationContext&, EntityId,
                                                 std::string_view, double);

}  // namespace quorble::core
