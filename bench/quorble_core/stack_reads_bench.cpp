#include <benchmark/benchmark.h>

#include "core/components/content/content.h"
#include "core/components/content/path.h"
#include "core/components/content/shape.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/time_text_control.h"
#include "core/components/effect/impls/transition.h"
#include "core/composition/composition.h"
#include "core/types/path.h"

// What the render graph builder asks of each layer per frame: its content
// and effect list at the frame time, and its remapped time.

namespace quorble::core {
namespace {

struct Scene {
  Composition comp;
  EntityId shape;
  EntityId path;
};

Scene make_scene() {
  Scene s;
  s.path = s.comp.create_entity("Outline");
  PathContent path;
  path.paths.set_base(PathStack::from_path(Path::ellipse(200.0f, 100.0f)));
  s.comp.set_content(s.path, Content(std::move(path)));

  s.shape = s.comp.create_entity("Shape");
  ShapeContent shape;
  shape.width.add_keyframe(50.0f, 0.0);
  shape.width.add_keyframe(150.0f, 2.0);
  shape.fill_color.add_keyframe(ColorValue::make_solid(Color{1.0f, 0.0f, 0.0f, 1.0f}), 0.0);
  shape.fill_color.add_keyframe(ColorValue::make_solid(Color{0.0f, 0.0f, 1.0f, 1.0f}), 2.0);
  s.comp.set_content(s.shape, Content(std::move(shape)));
  s.comp.add_effect(s.shape, Effect::create_default(EffectKind::Blur));
  s.comp.add_component(s.shape, LayerComponent(DirectMaskEffect{}));
  DirectMaskEffect own;
  own.paths.set_base(PathStack::from_path(Path::rectangle(80.0f, 80.0f)));
  s.comp.add_component(s.shape, LayerComponent(std::move(own)));
  s.comp.set_expression(s.shape, "DirectMask[0].paths",
                        *s.comp.format_layer_property_reference(s.path, "Content.paths"));
  return s;
}

void BM_ContentAtTime(benchmark::State& state) {
  const Scene s = make_scene();
  double t = 0.0;
  for (auto _ : state) {
    auto content = s.comp.get_content_at(s.shape, t);
    benchmark::DoNotOptimize(content);
    t = t > 2.0 ? 0.0 : t + 1.0 / 60.0;
  }
}
BENCHMARK(BM_ContentAtTime);

// A blur and two direct masks, one linked to another layer's path.
void BM_RenderEffectsAtTime(benchmark::State& state) {
  const Scene s = make_scene();
  double t = 0.0;
  for (auto _ : state) {
    auto effects = s.comp.get_render_effects_at(s.shape, t);
    benchmark::DoNotOptimize(effects);
    t = t > 2.0 ? 0.0 : t + 1.0 / 60.0;
  }
}
BENCHMARK(BM_RenderEffectsAtTime);

void BM_RemappedTime(benchmark::State& state) {
  Scene s = make_scene();
  s.comp.add_effect(s.shape, Effect(TimeRemapEffect{}));
  s.comp.add_effect(s.shape, Effect(PosterizeTimeEffect{}));
  double t = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.comp.compute_remapped_time(s.shape, t));
    t = t > 2.0 ? 0.0 : t + 1.0 / 60.0;
  }
}
BENCHMARK(BM_RemappedTime);

}  // namespace
}  // namespace quorble::core
