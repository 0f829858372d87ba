// Preview cache hot paths: a RAM-tier hit beside a plain copy of the same
// bytes, BC1 encode and decode, and disk frame write and read beside raw LZ4.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "render/cache/preview_cache/encoding.h"
#include "render/cache/preview_cache/index.h"
#include "render/cache/preview_cache/preview_cache.h"

namespace {

using namespace quorble::render::preview_cache;
namespace gpu = quorble::render::gpu;
constexpr std::uint32_t W = 1920, H = 1080;
constexpr std::size_t kFrameBytes = std::size_t{W} * H * 4;

// A frame with smooth gradients and some fine detail, like a rendered title.
Bytes frame() {
  Bytes px(kFrameBytes);
  for (std::uint32_t y = 0; y < H; ++y) {
    for (std::uint32_t x = 0; x < W; ++x) {
      std::uint8_t* p = px.data() + (std::size_t{y} * W + x) * 4;
      p[0] = static_cast<std::uint8_t>(x / 8);
      p[1] = static_cast<std::uint8_t>(y / 5);
      p[2] = static_cast<std::uint8_t>(((x ^ y) & 15) * 8);
      p[3] = 255;
    }
  }
  return px;
}

void BM_Memcpy1080p(benchmark::State& state) {
  const Bytes src = frame();
  Bytes dst(kFrameBytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kFrameBytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_Memcpy1080p);

// The CPU side of a RAM hit: lookup and decode into the upload buffer (the
// GPU layer's staging copy).
void ram_hit(benchmark::State& state, RamEncoding encoding) {
  PreviewCache cache(100, std::nullopt, 2);
  L2Entry e;
  if (encoding == RamEncoding::Lz4) {
    e = encode_lz4(1, frame(), 1, 0, W, H, gpu::TextureFormat::Rgba8Unorm);
  } else {
    e.data = frame();
    e.byte_size = kFrameBytes;
    e.frame_idx = 1;
    e.world_hash = 1;
    e.width = W;
    e.height = H;
  }
  cache.insert_ram_entry(std::move(e));
  Bytes upload(kFrameBytes);
  for (auto _ : state) {
    L2Entry* hit = cache.ram.map.get(1);
    if (encoding == RamEncoding::Raw) {
      std::memcpy(upload.data(), hit->data.data(), kFrameBytes);
    } else {
      auto pixels = decompress_entry(*hit);
      std::memcpy(upload.data(), pixels->data(), kFrameBytes);
    }
    benchmark::DoNotOptimize(upload.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
void BM_RamHitRaw1080p(benchmark::State& s) { ram_hit(s, RamEncoding::Raw); }
void BM_RamHitLz4_1080p(benchmark::State& s) { ram_hit(s, RamEncoding::Lz4); }
BENCHMARK(BM_RamHitRaw1080p);
BENCHMARK(BM_RamHitLz4_1080p);

void BM_Bc1Encode1080p(benchmark::State& state) {
  const Bytes src = frame();
  for (auto _ : state) {
    L2Entry e = encode_bc1(1, src, 1, 0, W, H, gpu::TextureFormat::Rgba8Unorm);
    benchmark::DoNotOptimize(e.data.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_Bc1Encode1080p)->Unit(benchmark::kMillisecond);

void BM_Bc1Decode1080p(benchmark::State& state) {
  const L2Entry e = encode_bc1(1, frame(), 1, 0, W, H, gpu::TextureFormat::Rgba8Unorm);
  for (auto _ : state) {
    auto px = decompress_entry(e);
    benchmark::DoNotOptimize(px->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_Bc1Decode1080p)->Unit(benchmark::kMillisecond);

void BM_Lz4RoundTrip1080p(benchmark::State& state) {
  const Bytes src = frame();
  for (auto _ : state) {
    Bytes packed = lz4_compress_prefixed(src);
    auto back = lz4_decompress_prefixed(packed);
    benchmark::DoNotOptimize(back->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
}
BENCHMARK(BM_Lz4RoundTrip1080p)->Unit(benchmark::kMillisecond);

// Write then read one frame file (encode, write, read, verify, decode).
void BM_DiskWriteRead1080p(benchmark::State& state) {
  std::string templ = (std::filesystem::temp_directory_path() / "pc-bench-XXXXXX").string();
  if (!::mkdtemp(templ.data())) {
    state.SkipWithError("no temp folder");
    return;
  }
  const std::filesystem::path path = std::filesystem::path(templ) / disk_frame_file_name(1, 1);
  const Bytes src = frame();
  for (auto _ : state) {
    const Bytes file = encode_disk_frame(src, W, H);
    write_file_nofollow(path, file);
    auto bytes = read_file_nofollow(path);
    auto parsed = parse_disk_frame(*bytes, W, H);
    auto px = read_disk_frame_pixels(*parsed);
    benchmark::DoNotOptimize(px->data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFrameBytes));
  std::filesystem::remove_all(templ);
}
BENCHMARK(BM_DiskWriteRead1080p)->Unit(benchmark::kMillisecond);

}  // namespace
