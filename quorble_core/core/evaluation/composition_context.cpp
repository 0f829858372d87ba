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
#include "core/systems/property/evaluate_at.h"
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

float vec3_component(const Vec3& v, AddressChannel channel) {
  switch (channel) {
    case AddressChannel::X:
      return v.x;
    case AddressChannel::Y:
      return v.y;
    case AddressChannel::Z:
      return v.z;
    default:
      return 0.0f;
  }
}

float color_component(const Color& c, AddressChannel channel) {
  switch (channel) {
    case AddressChannel::R:
      return c.r;
    case AddressChannel::G:
      return c.g;
    case AddressChannel::B:
      return c.b;
    case AddressChannel::A:
      return c.a;
    default:
      return 0.0f;
  }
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

// Stand-in for the property evaluation system until the expression
// language exists: every property answers with its keyframed (or base)
// value at the context's time grid, expressions not run. It keeps no state,
// so one object serves every context.
class CompositionPropertyEvaluation final : public PropertyEvaluationSystem {
 public:
  float evaluate_f32(const EvaluationContext& ctx, const PropertyTarget& target,
                     double time) const override {
    const auto* cc = dynamic_cast<const CompositionContext*>(&ctx);
    if (cc == nullptr) return 0.0f;
    return f32_at(*cc, target, cc->property_time(time));
  }

  std::uint32_t evaluate_u32(const EvaluationContext& ctx, const PropertyTarget& target,
                             double time) const override {
    const auto* cc = dynamic_cast<const CompositionContext*>(&ctx);
    if (cc == nullptr) return 0;
    const double t = cc->property_time(time);
    const std::string name = target.address.stack_property_name();
    std::optional<std::uint32_t> value;
    view_first(cc->composition(), target.entity, name,
               [&](const LayerComponent& c, std::string_view field) {
                 // A number field answers from its keyframes; flags and
                 // enumerations through the u32 view of their base.
                 if (c.view_property_f32(field, [&](const Property<float>& p) {
                       value = saturating_cast<std::uint32_t>(round_half_away(p.evaluate(t)));
                     })) {
                   return true;
                 }
                 return c.view_property_u32(
                     field, [&](const Property<std::uint32_t>& p) { value = p.evaluate(t); });
               });
    return value.value_or(0);
  }

  std::string evaluate_text(const EvaluationContext& ctx, const PropertyTarget& target,
                            double time) const override {
    const auto* cc = dynamic_cast<const CompositionContext*>(&ctx);
    if (cc == nullptr) return {};
    const double t = cc->property_time(time);
    std::string value;
    view_first(cc->composition(), target.entity, target.address.stack_property_name(),
               [&](const LayerComponent& c, std::string_view field) {
                 return c.view_property_string(
                     field, [&](const Property<std::string>& p) { value = p.evaluate(t); });
               });
    return value;
  }

  Vec2 evaluate_vec2(const EvaluationContext& ctx, const PropertyTarget& target,
                     double time) const override {
    const auto* cc = dynamic_cast<const CompositionContext*>(&ctx);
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
    const auto* cc = dynamic_cast<const CompositionContext*>(&ctx);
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
    const auto* cc = dynamic_cast<const CompositionContext*>(&ctx);
    if (cc == nullptr) return ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 0.0f});
    return color_value_at(*cc, target, cc->property_time(time));
  }

 private:
  static ColorValue color_value_at(const CompositionContext& cc, const PropertyTarget& target,
                                   double t) {
    ColorValue value = ColorValue::make_solid(Color{0.0f, 0.0f, 0.0f, 0.0f});
    view_first(cc.composition(), target.entity, target.address.stack_property_name(),
               [&](const LayerComponent& c, std::string_view field) {
                 return c.view_property_color_value(
                     field, [&](const Property<ColorValue>& p) { value = p.evaluate(t); });
               });
    return value;
  }

  // A number field from its keyframes; a channel of a vector or colour from
  // the whole value's keyframes; a flag, integer or enumeration as its base
  // number; nothing found gives 0.
  static float f32_at(const CompositionContext& cc, const PropertyTarget& target, double t) {
    const std::string name = target.address.stack_property_name();
    float value = 0.0f;
    view_first(cc.composition(), target.entity, name,
               [&](const LayerComponent& c, std::string_view field) {
                 const auto split = split_field_channel(field);
                 // A vector channel follows the vector's motion path; the
                 // float view of an unsplit channel would not.
                 if (split && c.view_property_vec3(split->base, [&](const Vec3Property& p) {
                       value = vec3_component(keyframed_vec3(p, t), split->channel);
                     })) {
                   return true;
                 }
                 bool viewed = false;
                 c.view_property_f32(field, [&](const Property<float>& p) {
                   value = p.evaluate(t);
                   viewed = true;
                 });
                 if (viewed) return true;
                 if (split) {
                   const AddressChannel ch = split->channel;
                   if (c.view_property_vec2(split->base, [&](const Property<Vec2>& p) {
                         const Vec2 v = p.evaluate(t);
                         value = ch == AddressChannel::X ? v.x : ch == AddressChannel::Y ? v.y : 0.0f;
                       })) {
                     return true;
                   }
                   if (c.view_property_color(split->base, [&](const Property<Color>& p) {
                         value = color_component(p.evaluate(t), ch);
                       })) {
                     return true;
                   }
                   if (c.view_property_color_value(split->base, [&](const Property<ColorValue>& p) {
                         value = color_component(p.evaluate(t).solid, ch);
                       })) {
                     return true;
                   }
                 }
                 if (const auto base = c.get_property(field)) {
                   value = *base;
                   return true;
                 }
                 return false;
               });
    return value;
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
  const auto& table = composition_->dependency_manager.layer_expressions;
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
