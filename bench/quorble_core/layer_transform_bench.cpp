#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/components/effect/impls/transform.h"
#include "core/composition/composition.h"
#include "core/property/vec3_property.h"

namespace quorble::core {
namespace {

// A chain of `depth` layers, each child of the previous one, every position
// keyframed: the deepest layer's matrix reads `depth` layer transforms.
Composition make_chain(std::size_t depth, EntityId& leaf) {
  Composition comp;
  std::optional<EntityId> parent;
  for (std::size_t i = 0; i < depth; ++i) {
    const EntityId id = comp.create_entity("Layer");
    comp.access_vec3_property_by_name(id, "position", [&](Vec3Property& p) {
      p.combined().add_keyframe(Vec3{0.0f, 0.0f, 0.0f}, 0.0);
      p.combined().add_keyframe(Vec3{100.0f, 50.0f, 0.0f}, 10.0);
    });
    if (parent) (void)comp.set_parent(id, *parent);
    parent = id;
    leaf = id;
  }
  return comp;
}

void BM_GlobalMatrixOfParentChain(benchmark::State& state) {
  EntityId leaf;
  const Composition comp = make_chain(static_cast<std::size_t>(state.range(0)), leaf);
  double t = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(comp.compute_global_matrix_at(leaf, t));
    t += 1.0 / 60.0;
    if (t > 10.0) t = 0.0;
  }
}
BENCHMARK(BM_GlobalMatrixOfParentChain)->Arg(1)->Arg(4)->Arg(16);

void BM_MotionBlurSamples(benchmark::State& state) {
  EntityId leaf;
  const Composition comp = make_chain(2, leaf);
  const auto count = static_cast<std::uint32_t>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(comp.sample_motion_blur_transforms(leaf, count, 1.0, 180.0f));
  }
}
BENCHMARK(BM_MotionBlurSamples)->Arg(16)->Arg(64);

// The viewport tools' snapshot: base values and cache look-ups only.
void BM_TransformSnapshot(benchmark::State& state) {
  EntityId leaf;
  const Composition comp = make_chain(1, leaf);
  for (auto _ : state) benchmark::DoNotOptimize(comp.get_transform(leaf));
}
BENCHMARK(BM_TransformSnapshot);

}  // namespace
}  // namespace quorble::core
