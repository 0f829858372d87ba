// The facade's hot paths: a property edit (what every UI drag sends once per
// frame, goal well under 1 ms on a 200-layer composition), precomposing 50
// layers (one project mutation with its copy, invariant check and undo
// entry), and the invariant check of a project with 200 compositions.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "api/session/application.h"
#include "api/session/project_references.h"
#include "command/actions/property.h"
#include "core/components/content/content.h"
#include "core/components/content/precomposition.h"
#include "core/composition/composition.h"

namespace {

using namespace quorble;

api::session::Application application_with_layers(int count) {
  api::session::Application app = api::session::Application::create();
  core::Composition& comp = app.session.project.compositions.at(*app.session.active_composition);
  for (int i = 0; i < count; ++i) comp.create_entity("Layer " + std::to_string(i));
  return app;
}

void BM_PropertyEditThroughFacade(benchmark::State& state) {
  api::session::Application app = application_with_layers(200);
  const core::EntityId layer = app.composition().scene_graph.layer_order[100];
  float opacity = 0.0f;
  for (auto _ : state) {
    opacity = opacity > 0.9f ? 0.0f : opacity + 0.01f;
    auto done = app.execute(std::make_unique<command::SetPropertyCommand>(layer, "opacity", core::PropertyValue(opacity)));
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_PropertyEditThroughFacade)->Unit(benchmark::kMicrosecond);

void BM_PrecomposeFiftyLayers(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    api::session::Application app = application_with_layers(200);
    const auto& order = app.composition().scene_graph.layer_order;
    std::vector<core::EntityId> selection(order.begin(), order.begin() + 50);
    const std::uint32_t id = *app.session.active_composition;
    state.ResumeTiming();
    auto result = app.execute_project_mutation(api::session::mutation::PrecomposeLayers{id, selection, "Nested"});
    benchmark::DoNotOptimize(result);
    state.PauseTiming();
    { api::session::Application done = std::move(app); }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PrecomposeFiftyLayers)->Unit(benchmark::kMillisecond);

void BM_InvariantsOfTwoHundredCompositions(benchmark::State& state) {
  core::Project project;
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 200; ++i) ids.push_back(project.create_composition("C" + std::to_string(i), {}));
  // Each composition has ten layers, one of which nests the next.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    core::Composition& comp = project.compositions.at(ids[i]);
    for (int k = 0; k < 9; ++k) comp.create_entity("L" + std::to_string(k));
    if (i + 1 < ids.size()) {
      const core::EntityId layer = comp.create_entity("Nested");
      core::PrecompositionContent content;
      content.composition_id.set_base(ids[i + 1]);
      comp.set_content(layer, core::Content(std::move(content)));
    }
  }
  for (auto _ : state) {
    auto valid = api::session::validate_project_invariants(project);
    benchmark::DoNotOptimize(valid);
  }
}
BENCHMARK(BM_InvariantsOfTwoHundredCompositions)->Unit(benchmark::kMicrosecond);

}  // namespace
