#pragma once

// The byte forms of a RAM frame: raw RGBA8, a length-prefixed LZ4 block (the
// same bytes as a disk frame's payload, so a payload read from disk can stay
// in RAM unchanged) and BC1 blocks behind a padded-size header.

#include <cstdint>
#include <optional>
#include <span>

#include "render/cache/preview_cache/entry.h"

namespace quorble::render::preview_cache {

// u32 little-endian length, then one LZ4 block of `raw`.
Bytes lz4_compress_prefixed(std::span<const std::uint8_t> raw);
// The pixels of a prefixed LZ4 block; nothing when the prefix or the block is
// damaged or the block does not fill exactly the prefixed length.
std::optional<Bytes> lz4_decompress_prefixed(std::span<const std::uint8_t> payload);

// BC1 form of a frame. BGRA sources are swizzled to RGBA; sizes that are not
// multiples of 4 are padded with transparent black and get opaque alpha.
L2Entry encode_bc1(std::uint32_t frame_idx, Bytes pixels, std::uint64_t world_hash,
                   std::uint64_t scope_hash, std::uint32_t width, std::uint32_t height,
                   gpu::TextureFormat format);

// An LZ4 RAM entry of raw pixels.
L2Entry encode_lz4(std::uint32_t frame_idx, std::span<const std::uint8_t> pixels,
                   std::uint64_t world_hash, std::uint64_t scope_hash, std::uint32_t width,
                   std::uint32_t height, gpu::TextureFormat format);

// RGBA8 rows (width x height x 4 for a sound entry) of any entry.
std::optional<Bytes> decompress_entry(const L2Entry& entry);

// Decodes `blocks_wide` x `blocks_high` BC1 blocks into RGBA8 rows of
// `blocks_wide` x 4 pixels. `blocks` must hold all of them.
void decode_bc1_blocks(std::span<const std::uint8_t> blocks, std::uint32_t blocks_wide,
                       std::uint32_t blocks_high, std::uint8_t* out);

}  // namespace quorble::render::preview_cache
