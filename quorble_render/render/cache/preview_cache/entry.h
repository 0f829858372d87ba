#pragma once

// The records that carry one preview frame between the tiers of the preview
// cache and its worker threads.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "render/gpu/gpu.h"

namespace quorble::render::preview_cache {

using Bytes = std::vector<std::uint8_t>;

// How the pixels of a RAM frame are held.
enum class RamEncoding : std::uint8_t { Raw = 0, Lz4 = 1, Bc1 = 2 };

// One frame of the RAM tier. `byte_size` is what the RAM budget counts and
// always equals data.size().
struct L2Entry {
  Bytes data;
  std::uint64_t world_hash = 0;
  std::uint64_t scope_hash = 0;
  std::uint64_t byte_size = 0;
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
  std::uint32_t frame_idx = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  RamEncoding encoding = RamEncoding::Raw;
};

// An entry holding `data` in `encoding`; `byte_size` is the data's length.
inline L2Entry make_l2_entry(Bytes data, RamEncoding encoding, std::uint32_t frame_idx, std::uint64_t world_hash,
                             std::uint64_t scope_hash, std::uint32_t width, std::uint32_t height,
                             gpu::TextureFormat format) {
  L2Entry e;
  e.byte_size = data.size();
  e.data = std::move(data);
  e.world_hash = world_hash;
  e.scope_hash = scope_hash;
  e.format = format;
  e.frame_idx = frame_idx;
  e.width = width;
  e.height = height;
  e.encoding = encoding;
  return e;
}

// Raw RGBA8 pixels handed to the encode workers. `encoding` is the requested
// RAM form: 0 LZ4, 1 BC1.
struct EncodeTask {
  std::uint32_t encoding = 0;
  std::uint32_t frame_idx = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
  std::uint64_t generation = 0;
  std::uint64_t world_hash = 0;
  std::uint64_t scope_hash = 0;
  Bytes data;
};

// Status of a worker result: success, or why a preload failed.
inline constexpr std::uint8_t kStatusOk = 255;
inline constexpr std::uint8_t kStatusFileMissing = 0;
inline constexpr std::uint8_t kStatusIoError = 1;
inline constexpr std::uint8_t kStatusSizeMismatch = 2;
inline constexpr std::uint8_t kStatusDataInvalid = 3;

struct CompletedL2Entry {
  std::optional<L2Entry> entry;
  std::uint64_t generation = 0;
  std::uint64_t world_hash = 0;
  std::uint32_t frame_idx = 0;
  std::uint8_t status = kStatusOk;
};

}  // namespace quorble::render::preview_cache
