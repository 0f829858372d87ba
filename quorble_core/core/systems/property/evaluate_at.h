#pragma once

// Evaluation of a layer's property by address, its expression applied.
// `Evaluable<T>::evaluate` is what property code calls; the evaluation system
// behind the context implements the typed entry points.

#include <cstdint>
#include <string>

#include "core/property/address.h"
#include "core/types/entity.h"

namespace quorble::core {

struct Color;
struct ColorValue;
struct Vec2;
class EvaluationContext;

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
};

// Implemented for f32, u32, text, Vec2, Color and ColorValue.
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
Color Evaluable<Color>::evaluate(const EvaluationContext&, const PropertyTarget&, double);
template <>
ColorValue Evaluable<ColorValue>::evaluate(const EvaluationContext&, const PropertyTarget&, double);

}  // namespace quorble::core
