// The per-call cost of every scripted edit: resolving the script's property
// path and validating the new value against the property's descriptor.

#include <benchmark/benchmark.h>

#include "api/component_descriptors/catalogue.h"
#include "api/component_descriptors/property_paths.h"
#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/composition/composition.h"

namespace {

using namespace quorble;

struct Scene {
  core::Composition comp;
  core::EntityId layer = comp.create_entity("L");
  Scene() {
    comp.set_content(layer, core::Content::create_default(core::ContentKind::Shape));
    for (int i = 0; i < 3; ++i) comp.add_effect(layer, core::Effect::create_default(core::EffectKind::Blur));
    (void)api::component_descriptors::all_effect_descriptors();
    (void)api::component_descriptors::all_content_descriptors();
  }
};

void BM_ResolveEffectPath(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    benchmark::DoNotOptimize(api::component_descriptors::resolve_automation_property_path(s.comp, s.layer, "Blur[2].radius.x"));
  }
}
BENCHMARK(BM_ResolveEffectPath);

void BM_ValidateEffectValue(benchmark::State& state) {
  Scene s;
  const core::PropertyValue value = core::float_value(12.5f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        api::component_descriptors::validate_component_property_value(s.comp, s.layer, "Blur[2].radius", value));
  }
}
BENCHMARK(BM_ValidateEffectValue);

void BM_ValidateContentValue(benchmark::State& state) {
  Scene s;
  const core::PropertyValue value = core::float_value(3.0f);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        api::component_descriptors::validate_component_property_value(s.comp, s.layer, "Content.stroke_width", value));
  }
}
BENCHMARK(BM_ValidateContentValue);

}  // namespace
