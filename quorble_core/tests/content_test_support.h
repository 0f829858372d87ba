#pragma once

// An evaluation context for content tests: a fixed frame rate, no
// expressions, and an evaluation system that answers fixed values so a test
// can tell when a value went through it.

#include "core/evaluation_context.h"
#include "core/systems/property/evaluate_at.h"
#include "core/types/color.h"

namespace quorble::core::testing_support {

class FixedSystem final : public PropertyEvaluationSystem {
 public:
  float f32_answer = 42.0f;
  float evaluate_f32(const EvaluationContext&, const PropertyTarget&, double) const override {
    return f32_answer;
  }
  std::uint32_t evaluate_u32(const EvaluationContext&, const PropertyTarget&, double) const override {
    return 0;
  }
  std::string evaluate_text(const EvaluationContext&, const PropertyTarget&, double) const override {
    return {};
  }
  Vec2 evaluate_vec2(const EvaluationContext&, const PropertyTarget&, double) const override {
    return {};
  }
  Color evaluate_color(const EvaluationContext&, const PropertyTarget&, double) const override {
    return {};
  }
  ColorValue evaluate_color_value(const EvaluationContext&, const PropertyTarget&,
                                  double) const override {
    return ColorValue::make_solid({0.25f, 0.5f, 0.75f, 1.0f});
  }
};

class FixedContext final : public EvaluationContext {
 public:
  double fps = 30.0;
  bool layer_expressions = false;
  FixedSystem system;

  double frame_rate() const override { return fps; }
  bool layer_has_expressions(EntityId) const override { return layer_expressions; }
  bool first_content_is_particle(EntityId) const override { return false; }
  const PropertyEvaluationSystem& property_evaluation() const override { return system; }
};

inline constexpr EntityId kLayer(3, 1);

}  // namespace quorble::core::testing_support
