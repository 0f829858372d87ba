// The per-frame property update on a 200-layer composition with 2,000
// animated properties (Bézier keyframes on the layer transform and on
// effect fields, one in ten driven by a short expression), a by-name read
// answered from the frame's cache, and the render-graph build of the same
// composition. The frame update reports the heap allocations it makes per
// frame in the steady state (goal: none). The timeline loops every 300
// frames; a jump back to the start replays the active-layer timeline,
// whose map re-creates one node per layer, and the figure averages that
// over the loop.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

#include "allocation_counter.h"
#include "core/components/effect/effect.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/render_graph.h"
#include "core/systems/manager.h"
#include "core/systems/property/evaluate.h"
#include "core/systems/property/expression/engine.h"
#include "core/systems/property_system.h"

namespace quorble_bench {

std::atomic<bool> g_counting{false};
std::atomic<std::uint64_t> g_allocations{0};

}  // namespace quorble_bench

using quorble_bench::g_allocations;
using quorble_bench::g_counting;

// Every allocation of the program is counted while a measured frame runs.
// The replacement pairs malloc with free; GCC cannot see that the pair is
// ours and warns.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (g_counting.load(std::memory_order_relaxed)) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace quorble::core;

constexpr int kLayers = 200;
// Per layer: opacity, rotation and eight effect fields.
constexpr const char* kEffectFields[] = {
    "Blur[0].radius",          "BrightnessContrast[0].brightness",
    "BrightnessContrast[0].contrast", "HueSaturation[0].hue",
    "HueSaturation[0].saturation",    "HueSaturation[0].lightness",
    "Glow[0].radius",          "Glow[0].intensity",
};

void bezier_keys(Composition& comp, EntityId layer, std::string_view name, float a, float b) {
  const PropertyAddress address = comp.require_property_address(layer, name);
  for (int i = 0; i < 4; ++i) {
    Keyframe k;
    k.time = i * 2.5;
    k.value = (i % 2 == 0) ? a : b;
    k.interpolation = InterpolationType::Bezier;
    k.ease_in = Vec2{0.6f, 0.0f};
    k.ease_out = Vec2{0.4f, 1.0f};
    comp.apply_keyframe_address_internal(address, k);
  }
}

Composition property_system_make_composition(bool expressions) {
  Composition comp;
  comp.config.frame_rate = 30;
  for (int i = 0; i < kLayers; ++i) {
    const EntityId layer = comp.create_entity("Layer " + std::to_string(i));
    comp.ensure_transform_effect(layer);
    comp.add_effect(layer, Effect::create_default(EffectKind::Blur));
    comp.add_effect(layer, Effect::create_default(EffectKind::BrightnessContrast));
    comp.add_effect(layer, Effect::create_default(EffectKind::HueSaturation));
    comp.add_effect(layer, Effect::create_default(EffectKind::Glow));
    bezier_keys(comp, layer, "opacity", 0.0f, 1.0f);
    bezier_keys(comp, layer, "rotation_z", 0.0f, 90.0f);
    for (const char* field : kEffectFields) bezier_keys(comp, layer, field, 0.0f, 10.0f);
    if (expressions) comp.set_expression(layer, "opacity", "sin(time*2)*0.5 + value*0.5");
  }
  return comp;
}

void BM_PropertySystemFrameUpdate(benchmark::State& state) {
  const bool expressions = state.range(0) != 0;
  const expression::ExpressionEngine engine;
  const ScopedExpressionEngine installed(expressions ? &engine : nullptr);
  Composition comp = property_system_make_composition(expressions);
  SystemManager manager = new_standard_system_manager();
  double t = 0.0;
  const auto frame = [&] {
    comp.current_time = t;
    comp.evaluator.reset_stats();
    manager.update_all(comp, t);
    t = t >= 10.0 ? 0.0 : t + 1.0 / 30.0;
  };
  // Warm up over a whole loop of the timeline, so every cache has its size.
  for (int i = 0; i < 330; ++i) frame();
  std::uint64_t frames = 0;
  g_allocations = 0;
  for (auto _ : state) {
    g_counting = true;
    frame();
    g_counting = false;
    ++frames;
  }
  if (expressions) {
    // The expressions must really run: every layer's opacity is the
    // expression's value over its keyframed value.
    comp.current_time = 1.0;
    comp.evaluator.reset_stats();
    manager.update_all(comp, 1.0);
    const CompositionContext ctx(comp, 1.0);
    int applied = 0;
    for (EntityId layer : comp.scene_graph.layer_order) {
      float keyframed = 0.0f;
      ctx.view_float_property(layer, "opacity",
                              [&](const Property<float>& p) { keyframed = p.evaluate(1.0); });
      const auto v = evaluate_property_by_name_with_id_if_present(
          ctx, layer, "opacity", PropertyId::from_str("opacity"), 1.0, 0.0f);
      const float expected = std::sin(2.0f) * 0.5f + keyframed * 0.5f;
      if (v && std::fabs(*v - expected) < 1e-4f) ++applied;
    }
    if (applied != kLayers) state.SkipWithError("the expressions were not applied");
  }
  state.counters["allocations_per_frame"] =
      static_cast<double>(g_allocations.load()) / static_cast<double>(frames);
  state.counters["properties"] = static_cast<double>(comp.evaluator.property_cache.f32_results.size());
}
BENCHMARK(BM_PropertySystemFrameUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A reader asking for a property already evaluated this frame.
void BM_ByNameEvaluationWarm(benchmark::State& state) {
  Composition comp = property_system_make_composition(false);
  PropertySystem system;
  comp.current_time = 1.0;
  system.update(comp, 1.0);
  const CompositionContext ctx(comp, 1.0);
  const EntityId layer = comp.scene_graph.layer_order[17];
  const std::string name = "Blur[0].radius";
  const PropertyId id = PropertyId::from_str(name);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        evaluate_property_by_name_with_id_if_present(ctx, layer, name, id, 1.0, 0.0f));
  }
}
BENCHMARK(BM_ByNameEvaluationWarm);

void BM_RenderGraphBuild(benchmark::State& state) {
  Composition comp = property_system_make_composition(false);
  for (auto _ : state) {
    RenderGraph graph;
    RenderGraphBuilder builder(graph);
    graph.nodes.insert(FinalCompositionNode{});
    std::int32_t position = 0;
    const auto& order = comp.scene_graph.layer_order;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      const RenderNodeId out = builder.ensure_layer_nodes(*it, 0, comp, 1.0);
      graph.add_dependency(FinalCompositionNode{}, out,
                           RenderEdgeKind{RenderEdgeTag::CompositeOrder, position++, 0.0});
    }
    benchmark::DoNotOptimize(graph.topological_sort());
  }
}
BENCHMARK(BM_RenderGraphBuild)->Unit(benchmark::kMicrosecond);

}  // namespace
