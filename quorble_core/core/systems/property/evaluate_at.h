#pragma once

// Evaluation of a layer's property by address, its expression applied.
// `Evaluable<T>::evaluate` is what property code calls. In a composition's
// context it finds the property through the context's typed views,
// evaluates its keyframes and lets expressions (its own, stored ones and
// per-channel ones) override the keyframed value; any other kind of context
// answers through its own `PropertyEvaluationSystem`.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/property/address.h"
#include "core/types/entity.h"

namespace quorble::core {

struct Color;
struct ColorValue;
struct Vec2;
struct Vec3;
class EvaluationContext;
class CompositionContext;

struct PropertyTarget {
  EntityId entity;
  PropertyAddress address;
};

// Never fails: a property that cannot be evaluated by name answers with its
// current value, and a layer without such a property with a zero value.
class PropertyEvaluationSystem {
 public:
  virtual ~PropertyEvaluationSystem() = default;
  virtual float evaluate_f32(const EvaluationContext& ctx, const PropertyTarget& target,
                             double time) const = 0;
  virtual std::uint32_t evaluate_u32(const EvaluationContext& ctx,
                                     const PropertyTarget& target, double time) const = 0;
  virtual std::string evaluate_text(const EvaluationContext& ctx, const PropertyTarget& target,
                                    double time) const = 0;
  virtual Vec2 evaluate_vec2(const EvaluationContext& ctx, const PropertyTarget& target,
                             double time) const = 0;
  virtual Color evaluate_color(const EvaluationContext& ctx, const PropertyTarget& target,
                               double time) const = 0;
  virtual ColorValue evaluate_color_value(const EvaluationContext& ctx,
                                          const PropertyTarget& target, double time) const = 0;
  // Contexts without 3-D vectors answer (0, 0, 0).
  virtual Vec3 evaluate_vec3(const EvaluationContext& ctx, const PropertyTarget& target,
                             double time) const;
};

// Implemented for f32, u32, text, Vec2, Vec3, Color and ColorValue. Never
// fails: a property that is not found gives the type's default (a number
// its current value, else 0; a text its current text, else empty; a
// ColorValue a transparent solid), a failing expression the keyframed value.
template <class T>
struct Evaluable {
  static T evaluate(const EvaluationContext& ctx, const PropertyTarget& target, double time);
};

template <>
float Evaluable<float>::evaluate(const EvaluationContext&, const PropertyTarget&, double);
template <>
std::uint32_t Evaluable<std::uint32_t>::evaluate(const EvaluationContext&, const PropertyTarget&, double);
template <>
std::string Evaluable<std::string>::evaluate(const EvaluationContext&, const PropertyTarget&, double);
template <>
Vec2 Evaluable<Vec2>::evaluate(const EvaluationContext&, const PropertyTarget&, double);
template <>
Vec3 Evaluable<Vec3>::evaluate(const EvaluationContext&, const PropertyTarget&, double);
template <>
Color Evaluable<Color>::evaluate(const EvaluationContext&, const PropertyTarget&, double);
template <>
ColorValue Evaluable<ColorValue>::evaluate(const EvaluationContext&, const PropertyTarget&, double);

// `Evaluable<T>` of the property addressed by a plain name
// (require_property_address). Instances: f32, u32, ColorValue.
template <class T>
T evaluate_at_name(const EvaluationContext& ctx, EntityId entity, std::string_view name,
                   double time);

// One scalar channel of a compound property by name: "{name}.{channel}"
// first (base 0), then "{name}_{channel}" (base `fallback`), else
// `fallback`.
float evaluate_channel(const CompositionContext& ctx, EntityId entity, std::string_view name,
                       char channel, float fallback, double time);

}  // namespace quorble::core
