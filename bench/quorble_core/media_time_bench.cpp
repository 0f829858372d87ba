// Per-frame cost of choosing a video frame: the source-time mapping over a
// long recorded timestamp list and the texture key text, both done for
// every video layer on every prepared frame.

#include <benchmark/benchmark.h>

#include <vector>

#include "core/components/content/image.h"
#include "core/project/media_time.h"

namespace {

using namespace quorble::core;

// Two hours at 60 fps.
std::vector<double> long_timestamps() {
  std::vector<double> ts(432000);
  for (std::size_t i = 0; i < ts.size(); ++i) ts[i] = static_cast<double>(i) / 60.0;
  return ts;
}

void BM_MapSourceTimeWithTimestamps(benchmark::State& state) {
  const std::vector<double> ts = long_timestamps();
  double t = 0.0;
  for (auto _ : state) {
    auto m = map_media_source_time({ts, t, 0.0, 0.0, 1.0, 7200.0, 60.0, true});
    benchmark::DoNotOptimize(m);
    t += 1.0 / 30.0;
  }
}
BENCHMARK(BM_MapSourceTimeWithTimestamps);

void BM_MapSourceTimeAndKey(benchmark::State& state) {
  double t = 0.0;
  for (auto _ : state) {
    auto m = map_media_source_time({{}, t, 2.0, 0.5, 2.0, 600.0, 29.97, true});
    const MediaTextureKey key{12, 1, 0x9e3779b97f4a7c15ull, m->sample.sample_index,
                              m->sample.timestamp_micros};
    std::string text = key.cache_key();
    benchmark::DoNotOptimize(text);
    t += 1.0 / 30.0;
  }
}
BENCHMARK(BM_MapSourceTimeAndKey);

void BM_ParseAssetId(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parse_asset_id("18446744073709551615"));
}
BENCHMARK(BM_ParseAssetId);

}  // namespace
