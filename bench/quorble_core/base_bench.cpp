// Throughput of the shared hashing and JSON writing helpers.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/hash.h"
#include "core/base/json_parse.h"
#include "core/base/json_write.h"

namespace {

using namespace quorble::core;

void BM_SipHash13Bytes(benchmark::State& state) {
  const std::vector<std::byte> data(static_cast<std::size_t>(state.range(0)), std::byte{0x5A});
  for (auto _ : state) benchmark::DoNotOptimize(siphash13(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_SipHash13Bytes)->Arg(16)->Arg(1024)->Arg(1 << 20);

// A keyframe-like record fed field by field, the common use in the model.
void BM_SipHash13TypedFields(benchmark::State& state) {
  for (auto _ : state) {
    SipHasher13 h;
    for (int i = 0; i < 100; ++i) {
      h.write_f64(i * 0.5);
      h.write_f32(1.25f);
      h.write_f32(0.33f);
      h.write_u8(1);
      h.write_str("position");
    }
    benchmark::DoNotOptimize(h.finish());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 100);
}
BENCHMARK(BM_SipHash13TypedFields);

void BM_Xxh3Bytes(benchmark::State& state) {
  const std::vector<std::byte> data(static_cast<std::size_t>(state.range(0)), std::byte{0x5A});
  for (auto _ : state) benchmark::DoNotOptimize(xxh3_64(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Xxh3Bytes)->Arg(1 << 20);

// 1000 keyframe objects, compact or pretty.
void BM_JsonWriterKeyframes(benchmark::State& state) {
  const auto style = state.range(0) ? JsonStyle::Pretty : JsonStyle::Compact;
  std::size_t bytes = 0;
  for (auto _ : state) {
    JsonWriter w(style);
    w.begin_array();
    for (int i = 0; i < 1000; ++i) {
      w.begin_object();
      w.member("time", i / 30.0);
      w.key("value");
      w.begin_array();
      w.number_f32(i * 0.1f);
      w.number_f32(-i * 0.7f);
      w.end_array();
      w.member("interpolation", "Bezier");
      w.end_object();
    }
    w.end_array();
    bytes = w.text().size();
    benchmark::DoNotOptimize(w.text().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_JsonWriterKeyframes)->Arg(0)->Arg(1);

void BM_JsonParse(benchmark::State& state) {
  JsonWriter w;
  w.begin_array();
  for (int i = 0; i < 1000; ++i) {
    w.begin_object();
    w.member("time", i / 30.0);
    w.member("name", "layer \xC3\xA9");
    w.end_object();
  }
  w.end_array();
  const std::string text = w.text();
  for (auto _ : state) benchmark::DoNotOptimize(parse_json(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonParse);

}  // namespace
