// Reading and writing one long animated property (10,000 keyframes), next to
// nlohmann-json's own parse of the same text, so the cost of our layer over
// plain parsing shows.

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"
#include "core/base/json_write.h"
#include "core/property/property_json.h"
#include "core/property/vec3_property_json.h"

namespace quorble::core {
namespace {

constexpr int kPropertyJsonKeyframes = 10'000;

Property<float> long_f32_property() {
  Property<float> p(0.25f);
  for (int i = 0; i < kPropertyJsonKeyframes; ++i) {
    p.add_keyframe_full({i / 30.0, static_cast<float>(i) * 0.37f + 0.1f, {0.42f, 0.0f}, {0.58f, 1.0f},
                         i % 3 == 0 ? InterpolationType::Bezier : InterpolationType::Linear});
  }
  p.set_expression("wiggle(2, 10)");
  return p;
}

Vec3Property long_vec3_property() {
  Vec3Property p;
  for (int i = 0; i < kPropertyJsonKeyframes; ++i) {
    const float f = static_cast<float>(i);
    p.combined().add_keyframe_full({i / 30.0, Vec3{f * 0.1f, -f, f * 2.5f}, {1.0f, 1.0f}, {0.0f, 0.0f},
                                    InterpolationType::Linear});
  }
  return p;
}

const Property<float>& f32_property() {
  static const Property<float> p = long_f32_property();
  return p;
}

const std::string& pretty_f32_text() {
  static const std::string text = [] {
    JsonWriter w(JsonStyle::Pretty);
    write_property(w, f32_property());
    return std::move(w).take();
  }();
  return text;
}

void BM_WritePrettyText(benchmark::State& state) {
  std::int64_t bytes = 0;
  for (auto _ : state) {
    JsonWriter w(JsonStyle::Pretty);
    write_property(w, f32_property());
    bytes += static_cast<std::int64_t>(w.text().size());
    benchmark::DoNotOptimize(w.text().data());
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WritePrettyText)->Unit(benchmark::kMillisecond);

void BM_WriteTree(benchmark::State& state) {
  const std::int64_t size = static_cast<std::int64_t>(pretty_f32_text().size());
  for (auto _ : state) {
    auto tree = write_property(f32_property());
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(size * state.iterations());
}
BENCHMARK(BM_WriteTree)->Unit(benchmark::kMillisecond);

void BM_WriteTreeAndPrint(benchmark::State& state) {
  std::int64_t bytes = 0;
  for (auto _ : state) {
    auto tree = write_property(f32_property());
    const std::string text = json_to_text(*tree, JsonStyle::Pretty);
    bytes += static_cast<std::int64_t>(text.size());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteTreeAndPrint)->Unit(benchmark::kMillisecond);

// The baseline: nlohmann-json's parse alone.
void BM_NlohmannParse(benchmark::State& state) {
  const std::string& text = pretty_f32_text();
  for (auto _ : state) {
    auto tree = Json::parse(text, nullptr, false);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_ReadFromTree(benchmark::State& state) {
  const std::string& text = pretty_f32_text();
  const Json tree = Json::parse(text);
  for (auto _ : state) {
    auto p = read_property<float>(tree);
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_ReadFromTree)->Unit(benchmark::kMillisecond);

// Checked parse (our scanner, then the tree) and the property reader: what
// loading a project does per property.
void BM_ParseAndRead(benchmark::State& state) {
  const std::string& text = pretty_f32_text();
  for (auto _ : state) {
    auto tree = parse_json(text);
    auto p = read_property<float>(*tree);
    benchmark::DoNotOptimize(p);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_ParseAndRead)->Unit(benchmark::kMillisecond);

void BM_Vec3PropertyRoundTrip(benchmark::State& state) {
  const Vec3Property p = long_vec3_property();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    JsonWriter w(JsonStyle::Pretty);
    write_vec3_property(w, p);
    auto tree = Json::parse(w.text());
    auto back = read_vec3_property(tree);
    bytes += static_cast<std::int64_t>(w.text().size());
    benchmark::DoNotOptimize(back);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Vec3PropertyRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorble::core
