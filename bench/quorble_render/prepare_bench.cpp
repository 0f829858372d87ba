// Per-frame cost of preparing a shape layer once its meshes are cached:
// render shape resolution, geometry hash and cache copy, paint evaluation
// and batch assembly. Tessellation itself is measured in tess_bench.

#include <benchmark/benchmark.h>

#include <string>

#include "core/components/content/shape.h"
#include "core/evaluation_context.h"
#include "core/systems/property/evaluate_at.h"
#include "core/types/color.h"
#include "render/geometry/geometry_generator.h"
#include "render/impls/content_prepare.h"
#include "render/prepare/prepare_context.h"
#include "render/prepare/render_cache.h"

namespace {

using namespace quorble;

// No expressions on the layer, so nothing reaches the evaluation system.
class NoSystem final : public core::PropertyEvaluationSystem {
 public:
  float evaluate_f32(const core::EvaluationContext&, const core::PropertyTarget&, double) const override {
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

class Context final : public core::EvaluationContext {
 public:
  NoSystem system;
  double frame_rate() const override { return 30.0; }
  bool layer_has_expressions(core::EntityId) const override { return false; }
  bool first_content_is_particle(core::EntityId) const override { return false; }
  const core::PropertyEvaluationSystem& property_evaluation() const override { return system; }
};

class Hooks final : public render::PrepareHooks {
 public:
  Context context;
  const core::EvaluationContext& evaluation_context() const override { return context; }
  render::Bounds layer_local_bounds(core::EntityId, double) const override {
    return {-200.0f, -200.0f, 200.0f, 200.0f};
  }
  render::Mat4 global_transform_at(core::EntityId, double) const override {
    return render::Mat4::identity();
  }
};

// A 12-point star with a stroke and an animated fill colour (paint changes
// keep the cached meshes).
void BM_PrepareShapeWarmCache(benchmark::State& state) {
  core::ShapeContent shape = core::ShapeContent::new_star(12, 0.45f);
  shape.width = core::Property<float>(400.0f);
  shape.height = core::Property<float>(400.0f);
  shape.stroke_width = core::Property<float>(6.0f);
  shape.fill_color.add_keyframe(core::ColorValue::make_solid({1, 0, 0, 1}), 0.0);
  shape.fill_color.add_keyframe(core::ColorValue::make_solid({0, 0, 1, 1}), 10.0);

  render::RenderCache cache;
  render::geometry::GeometryGenerator generator;
  Hooks hooks;
  render::PrepareContext ctx;
  ctx.render_cache = &cache;
  ctx.geometry = &generator;
  ctx.hooks = &hooks;
  ctx.render_width = 1920;
  ctx.render_height = 1080;
  const render::Mat4 projection = render::frame_projection(1920, 1080);
  const core::EntityId layer(1, 1);

  int frame = 0;
  for (auto _ : state) {
    ctx.time = static_cast<double>(frame++ % 300) / 30.0;
    auto data = render::prepare_shape(shape, ctx, layer, projection);
    benchmark::DoNotOptimize(data);
  }
  state.counters["tessellations"] = static_cast<double>(generator.tessellate_count());
}
BENCHMARK(BM_PrepareShapeWarmCache);

}  // namespace
