// Property texts are turned into addresses whenever a layer with
// expressions is evaluated by name, and hashed to ids for every cache key,
// so both run per property per frame.

#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "core/property/address.h"
#include "core/property/id.h"
#include "core/property/path.h"

namespace {

using namespace quorble::core;

constexpr std::array<std::string_view, 8> kTexts = {
    "opacity",           "position_x",        "Transform.scale_y", "fill_color.r",
    "Blur[1].radius",    "@c/7/Content.width", "glow_color_a",     "Transform(effect).position.x"};

void BM_AddressFromPropertyText(benchmark::State& state) {
  const EntityId layer(3, 1);
  std::size_t i = 0;
  for (auto _ : state) {
    auto address = address_from_legacy_property_name(layer, kTexts[i++ % kTexts.size()], 1u);
    benchmark::DoNotOptimize(address);
  }
}
BENCHMARK(BM_AddressFromPropertyText);

void BM_PropertyIdFromText(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PropertyId::from_str(kTexts[i++ % kTexts.size()]));
  }
}
BENCHMARK(BM_PropertyIdFromText);

void BM_ResolveForComponent(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(PropertyPath::resolve_for_component(
        kTexts[i++ % kTexts.size()], "LayerTransform", std::nullopt, false));
  }
}
BENCHMARK(BM_ResolveForComponent);

}  // namespace
