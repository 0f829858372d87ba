#pragma once

// Fixtures of the preparation benchmarks: a layer without expressions (every
// by-address evaluation answers zero, and none is expected on the measured
// path) in a 30 fps context, behind composition hooks with fixed bounds and
// an identity transform.

#include <string>

#include "core/evaluation_context.h"
#include "core/systems/property/evaluate_at.h"
#include "core/types/color.h"
#include "render/prepare/prepare_context.h"

namespace quorble::bench {

class ZeroSystem final : public core::PropertyEvaluationSystem {
 public:
  float evaluate_f32(const core::EvaluationContext&, const core::PropertyTarget&,
                     double) const override {
    return 0.0f;
  }
  std::uint32_t evaluate_u32(const core::EvaluationContext&, const core::PropertyTarget&,
                             double) const override {
    return 0;
  }
  std::string evaluate_text(const core::EvaluationContext&, const core::PropertyTarget&,
                            double) const override {
    return {};
  }
  core::Vec2 evaluate_vec2(const core::EvaluationContext&, const core::PropertyTarget&,
                           double) const override {
    return {};
  }
  core::Color evaluate_color(const core::EvaluationContext&, const core::PropertyTarget&,
                             double) const override {
    return {};
  }
  core::ColorValue evaluate_color_value(const core::EvaluationContext&, const core::PropertyTarget&,
                                        double) const override {
    return {};
  }
};

class ZeroContext final : public core::EvaluationContext {
 public:
  ZeroSystem system;
  double frame_rate() const override { return 30.0; }
  bool layer_has_expressions(core::EntityId) const override { return false; }
  bool first_content_is_particle(core::EntityId) const override { return false; }
  const core::PropertyEvaluationSystem& property_evaluation() const override { return system; }
};

class FixedHooks final : public render::PrepareHooks {
 public:
  explicit FixedHooks(render::Bounds bounds) : bounds_(bounds) {}
  const core::EvaluationContext& evaluation_context() const override { return context_; }
  render::Bounds layer_local_bounds(core::EntityId, double) const override { return bounds_; }
  render::Mat4 global_transform_at(core::EntityId, double) const override {
    return render::Mat4::identity();
  }

 private:
  ZeroContext context_;
  render::Bounds bounds_;
};

}  // namespace quorble::bench
