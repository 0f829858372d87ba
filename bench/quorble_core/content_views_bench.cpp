// Per-call cost of the three by-name lookups of a content (float view, u32
// view, float access) on a text content, the largest kind (42 fields): the
// first field, the last field, a channel of a colour value and a miss. The
// "allocs" counter is heap allocations per call; a stored float or integer
// handed over whole must make none.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "allocation_counter.h"
#include "core/components/content/content.h"
#include "core/components/content/text.h"

namespace {

using namespace quorble::core;

constexpr std::string_view kNames[] = {"text", "last_margin", "fill_color.g", "no_such_field"};

Content keyed_text() {
  Content c = Content::create_default(ContentKind::Text);
  TextContent& t = *c.get_if<TextContent>();
  for (int i = 0; i < 4; ++i) {
    t.last_margin.add_keyframe(float(i), i * 0.5);
    t.fill_color.add_keyframe(ColorValue::make_solid(Color{0.1f * float(i), 0.5f, 0.5f, 1.0f}),
                              i * 0.5);
  }
  return c;
}

template <class Call>
void run_lookup(benchmark::State& state, Call&& call) {
  const std::string_view name = kNames[state.range(0)];
  std::uint64_t calls = 0;
  quorble_bench::g_allocations = 0;
  for (auto _ : state) {
    quorble_bench::g_counting = true;
    call(name);
    quorble_bench::g_counting = false;
    ++calls;
  }
  state.counters["allocs"] = static_cast<double>(quorble_bench::g_allocations.load()) /
                             static_cast<double>(calls == 0 ? 1 : calls);
  state.SetLabel(std::string(name));
}

void BM_ContentViewF32ByName(benchmark::State& state) {
  const Content text = keyed_text();
  float sink = 0.0f;
  run_lookup(state, [&](std::string_view name) {
    text.view_property_f32(name, [&](const Property<float>& p) { sink += p.base(); });
    benchmark::DoNotOptimize(sink);
  });
}
BENCHMARK(BM_ContentViewF32ByName)->DenseRange(0, 3);

void BM_ContentViewU32ByName(benchmark::State& state) {
  const Content text = keyed_text();
  std::uint32_t sink = 0;
  run_lookup(state, [&](std::string_view name) {
    text.view_property_u32(name, [&](const Property<std::uint32_t>& p) { sink += p.base(); });
    benchmark::DoNotOptimize(sink);
  });
}
BENCHMARK(BM_ContentViewU32ByName)->DenseRange(0, 3);

void BM_ContentAccessF32ByName(benchmark::State& state) {
  Content text = keyed_text();
  float sink = 0.0f;
  run_lookup(state, [&](std::string_view name) {
    text.access_property_f32(name, [&](Property<float>& p) { sink += p.base(); });
    benchmark::DoNotOptimize(sink);
  });
}
BENCHMARK(BM_ContentAccessF32ByName)->DenseRange(0, 3);

}  // namespace
