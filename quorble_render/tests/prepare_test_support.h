#pragma once

// Fixtures for preparation tests: a tessellator that counts its calls and
// answers recognisable meshes, composition hooks with fixed bounds and
// transform, and an evaluation context whose evaluation system records the
// property paths it was asked for.

#include <string>
#include <vector>

#include "core/evaluation_context.h"
#include "core/systems/property/evaluate_at.h"
#include "core/types/color.h"
#include "core/types/shape.h"
#include "render/geometry/geometry_generator.h"
#include "render/prepare/prepare_context.h"
#include "render/prepare/render_cache.h"

namespace quorble::render::testing_support {

// Fill: a quad of the shape's size (4 vertices, 6 indices). Stroke: a
// triangle around it (3 vertices, 3 indices), produced whatever the stroke
// width, so tests see which batches the preparation keeps.
class CountingTessellator final : public geometry::GeometryTessellator {
 public:
  int calls = 0;
  geometry::TessellationResult tessellate(const core::Shape& s, const geometry::TessPath*) override {
    ++calls;
    const float hw = s.width / 2.0f;
    const float hh = s.height / 2.0f;
    geometry::TessellationResult r;
    r.fill_vertices = {Vertex{{-hw, -hh, 0}, {0, 0}}, Vertex{{hw, -hh, 0}, {0, 0}},
                       Vertex{{hw, hh, 0}, {0, 0}}, Vertex{{-hw, hh, 0}, {0, 0}}};
    r.fill_indices = {0, 1, 2, 0, 2, 3};
    r.stroke_vertices = {Vertex{{-hw - 1, -hh - 1, 0}, {0, 0}},
                         Vertex{{hw + 1, -hh - 1, 0}, {0, 0}}, Vertex{{0, hh + 5, 0}, {0, 0}}};
    r.stroke_indices = {0, 1, 2};
    return r;
  }
};

// The real tessellator behind a call counter.
class CountedGenerator final : public geometry::GeometryTessellator {
 public:
  int calls = 0;
  geometry::GeometryGenerator generator;
  geometry::TessellationResult tessellate(const core::Shape& s,
                                          const geometry::TessPath* path) override {
    ++calls;
    return generator.tessellate(s, path);
  }
};

// Answers every by-address evaluation with a fixed number, and paints from
// a list in call order (the last one repeating); records the expression
// path it was asked for.
class RecordingSystem final : public core::PropertyEvaluationSystem {
 public:
  mutable std::vector<std::string> asked;
  std::vector<core::ColorValue> paints = {core::ColorValue::make_solid({1, 1, 1, 1})};
  mutable std::size_t paint_calls = 0;
  float number = 4.0f;

  float evaluate_f32(const core::EvaluationContext&, const core::PropertyTarget& t,
                     double) const override {
    record(t);
    return number;
  }
  std::uint32_t evaluate_u32(const core::EvaluationContext&, const core::PropertyTarget& t,
                             double) const override {
    record(t);
    return 0;
  }
  std::string evaluate_text(const core::EvaluationContext&, const core::PropertyTarget& t,
                            double) const override {
    record(t);
    return {};
  }
  core::Vec2 evaluate_vec2(const core::EvaluationContext&, const core::PropertyTarget& t,
                           double) const override {
    record(t);
    return {};
  }
  core::Color evaluate_color(const core::EvaluationContext&, const core::PropertyTarget& t,
                             double) const override {
    record(t);
    return {};
  }
  core::ColorValue evaluate_color_value(const core::EvaluationContext&,
                                        const core::PropertyTarget& t, double) const override {
    record(t);
    const std::size_t i = paint_calls++;
    return paints[i < paints.size() ? i : paints.size() - 1];
  }

 private:
  std::string record(const core::PropertyTarget& t) const {
    asked.push_back(t.address.to_expression_property_path());
    return asked.back();
  }
};

class TestEvaluationContext final : public core::EvaluationContext {
 public:
  double fps = 30.0;
  bool expressions = false;
  RecordingSystem system;
  double frame_rate() const override { return fps; }
  bool layer_has_expressions(core::EntityId) const override { return expressions; }
  bool first_content_is_particle(core::EntityId) const override { return false; }
  const core::PropertyEvaluationSystem& property_evaluation() const override { return system; }
};

class FixedHooks final : public PrepareHooks {
 public:
  TestEvaluationContext context;
  Bounds bounds{-100.0f, -50.0f, 100.0f, 50.0f};
  Mat4 transform = [] {
    Mat4 m = Mat4::identity();
    m.at(0, 3) = 12.0f;
    m.at(1, 3) = -7.0f;
    return m;
  }();
  mutable int bounds_calls = 0;

  const core::EvaluationContext& evaluation_context() const override { return context; }
  Bounds layer_local_bounds(core::EntityId, double) const override {
    ++bounds_calls;
    return bounds;
  }
  Mat4 global_transform_at(core::EntityId, double) const override { return transform; }
};

// A context over the given cache, tessellator and hooks at `time`.
inline PrepareContext make_context(RenderCache& cache, geometry::GeometryTessellator& tess,
                                   const PrepareHooks& hooks, double time = 0.0) {
  PrepareContext ctx;
  ctx.render_cache = &cache;
  ctx.geometry = &tess;
  ctx.hooks = &hooks;
  ctx.time = time;
  ctx.render_width = 1920;
  ctx.render_height = 1080;
  return ctx;
}

inline constexpr core::EntityId kLayer(5, 1);

}  // namespace quorble::render::testing_support
