// Loading and saving a large project document (200 compositions, 20,000
// layers with keyframed transforms), beside the bare parse of the same bytes
// by the JSON layer, so the record readers' own cost shows.

#include <benchmark/benchmark.h>

#include <string>

#include <fmt/format.h>

#include "api/project/document.h"
#include "api/project/project_conversion.h"
#include "api/project/project_io.h"
#include "core/base/json_parse.h"

namespace {

using namespace quorble;
using api::project::ProjectData;

nlohmann::json keyed_vec3(int layer) {
  nlohmann::json keys = nlohmann::json::array();
  for (int k = 0; k < 2; ++k) {
    keys.push_back({{"time", k * 0.5},
                    {"value", {layer * 1.5 + k, k * 2.25, 0.0}},
                    {"interpolation", "Bezier"},
                    {"ease_in", {0.33, 0.0}},
                    {"ease_out", {0.66, 1.0}}});
  }
  return {{"combined", {{"base", {1.0, 2.0, 3.0}}, {"keyframes", keys}}}, {"is_split", false}};
}

const ProjectData& large_project() {
  static const ProjectData data = [] {
    ProjectData d;
    d.proxy_config = api::project::proxy_config_json(core::ProxyConfig{});
    for (std::uint32_t c = 0; c < 200; ++c) {
      api::project::CompositionData comp;
      comp.id = c + 1;
      comp.name = fmt::format("Composition {}", c);
      for (int l = 0; l < 100; ++l) {
        api::project::EntityData e;
        e.id = fmt::format("layer-{}-{}", c, l);
        e.name = fmt::format("Layer {}", l);
        e.layer.name = e.name;
        e.layer.duration = 10.0;
        e.components = nlohmann::json::array(
            {{{"LayerTransform", {{"position", keyed_vec3(l)}, {"scale", keyed_vec3(l + 1)}, {"opacity", 1.0}}}}});
        comp.layer_order.push_back(e.id);
        comp.parent_relationships.emplace_back(e.id, std::nullopt);
        comp.entities.push_back(std::move(e));
      }
      d.compositions.push_back(std::move(comp));
    }
    return d;
  }();
  return data;
}

const std::string& large_text() {
  static const std::string text = *api::project::write_project_document(large_project());
  return text;
}

void BM_ProjectDocumentBareParse(benchmark::State& state) {
  const std::string& text = large_text();
  for (auto _ : state) {
    auto tree = core::parse_json(text);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProjectDocumentBareParse)->Unit(benchmark::kMillisecond);

void BM_ProjectDocumentLoad(benchmark::State& state) {
  const std::string& text = large_text();
  for (auto _ : state) {
    auto data = api::project::decode_project_data(text, "bench.json");
    benchmark::DoNotOptimize(data);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProjectDocumentLoad)->Unit(benchmark::kMillisecond);

void BM_ProjectDocumentSave(benchmark::State& state) {
  const ProjectData& data = large_project();
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = api::project::write_project_document(data);
    bytes = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ProjectDocumentSave)->Unit(benchmark::kMillisecond);

// The whole road to and from the live project: the record read, every
// reference checked, layers and component stacks rebuilt; and the project
// converted back and written.
void BM_ProjectLoadIntoModel(benchmark::State& state) {
  const std::string& text = large_text();
  for (auto _ : state) {
    auto project = api::project::decode_project_bytes(text, "bench.json");
    if (!project) state.SkipWithError(project.error().to_string().c_str());
    benchmark::DoNotOptimize(project);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProjectLoadIntoModel)->Unit(benchmark::kMillisecond);

void BM_ProjectSaveFromModel(benchmark::State& state) {
  static const auto project = api::project::decode_project_bytes(large_text(), "bench.json");
  if (!project) {
    state.SkipWithError(project.error().to_string().c_str());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = api::project::serialize_project(*project);
    bytes = text ? text->size() : 0;
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ProjectSaveFromModel)->Unit(benchmark::kMillisecond);

void BM_ProjectRecordFromModel(benchmark::State& state) {
  static const auto project = api::project::decode_project_bytes(large_text(), "bench.json");
  for (auto _ : state) {
    auto data = api::project::project_data(*project);
    benchmark::DoNotOptimize(data);
  }
}
BENCHMARK(BM_ProjectRecordFromModel)->Unit(benchmark::kMillisecond);

}  // namespace
