#include "render/cache/preview_cache/encoding.h"

#include <lz4.h>
#include <stb/stb_dxt.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "render/cache/preview_cache/le.h"

namespace quorble::render::preview_cache {

Bytes lz4_compress_prefixed(std::span<const std::uint8_t> raw) {
  // LZ4 blocks address at most LZ4_MAX_INPUT_SIZE bytes; a larger frame is
  // stored with an empty block, which no reader accepts.
  const bool fits = raw.size() <= static_cast<std::size_t>(LZ4_MAX_INPUT_SIZE);
  const int bound = fits ? LZ4_compressBound(static_cast<int>(raw.size())) : 0;
  Bytes out(4 + static_cast<std::size_t>(bound));
  put_le<std::uint32_t>(out.data(), static_cast<std::uint32_t>(raw.size()));
  int written = 0;
  if (fits && !raw.empty()) {
    written = LZ4_compress_default(reinterpret_cast<const char*>(raw.data()),
                                   reinterpret_cast<char*>(out.data() + 4),
                                   static_cast<int>(raw.size()), bound);
  } else if (fits) {
    // An empty input still needs its one-token block.
    written = LZ4_compress_default("", reinterpret_cast<char*>(out.data() + 4), 0, bound);
  }
  out.resize(4 + static_cast<std::size_t>(std::max(written, 0)));
  return out;
}

std::optional<Bytes> lz4_decompress_prefixed(std::span<const std::uint8_t> payload) {
  if (payload.size() < 4) return std::nullopt;
  const std::uint32_t n = get_le<std::uint32_t>(payload.data());
  if (n > static_cast<std::uint32_t>(LZ4_MAX_INPUT_SIZE) ||
      payload.size() - 4 > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  Bytes out(n);
  const int got = LZ4_decompress_safe(reinterpret_cast<const char*>(payload.data() + 4),
                                      reinterpret_cast<char*>(out.data()),
                                      static_cast<int>(payload.size() - 4), static_cast<int>(n));
  if (got < 0 || static_cast<std::uint32_t>(got) != n) return std::nullopt;
  return out;
}

namespace {

bool is_bgra(gpu::TextureFormat f) {
  return f == gpu::TextureFormat::Bgra8Unorm || f == gpu::TextureFormat::Bgra8UnormSrgb;
}

std::uint32_t pad4(std::uint32_t v) { return (v + 3u) & ~3u; }

}  // namespace

L2Entry encode_bc1(std::uint32_t frame_idx, Bytes pixels, std::uint64_t world_hash,
                   std::uint64_t scope_hash, std::uint32_t width, std::uint32_t height,
                   gpu::TextureFormat format) {
  const std::uint32_t pw = pad4(width);
  const std::uint32_t ph = pad4(height);
  const bool bgra = is_bgra(format);
  Bytes padded;
  const std::uint8_t* src = pixels.data();
  if (bgra || pw != width || ph != height) {
    padded.assign(std::size_t{pw} * ph * 4, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* in = pixels.data() + std::size_t{y} * width * 4;
      std::uint8_t* out = padded.data() + std::size_t{y} * pw * 4;
      for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
        out[0] = bgra ? in[2] : in[0];
        out[1] = in[1];
        out[2] = bgra ? in[0] : in[2];
        out[3] = 255;
      }
    }
    src = padded.data();
  }
  const std::uint32_t bw = pw / 4, bh = ph / 4;
  Bytes data(4 + std::size_t{bw} * bh * 8);
  put_le<std::uint16_t>(data.data(), static_cast<std::uint16_t>(pw));
  put_le<std::uint16_t>(data.data() + 2, static_cast<std::uint16_t>(ph));
  std::uint8_t block[64];
  std::uint8_t* dst = data.data() + 4;
  for (std::uint32_t by = 0; by < bh; ++by) {
    for (std::uint32_t bx = 0; bx < bw; ++bx, dst += 8) {
      for (int r = 0; r < 4; ++r) {
        std::memcpy(block + r * 16, src + (std::size_t{by} * 4 + r) * pw * 4 + std::size_t{bx} * 16, 16);
      }
      stb_compress_dxt_block(dst, block, 0, STB_DXT_NORMAL);
    }
  }
  return make_l2_entry(std::move(data), RamEncoding::Bc1, frame_idx, world_hash, scope_hash, width, height, format);
}

L2Entry encode_lz4(std::uint32_t frame_idx, std::span<const std::uint8_t> pixels,
                   std::uint64_t world_hash, std::uint64_t scope_hash, std::uint32_t width,
                   std::uint32_t height, gpu::TextureFormat format) {
  return make_l2_entry(lz4_compress_prefixed(pixels), RamEncoding::Lz4, frame_idx, world_hash, scope_hash, width,
                       height, format);
}

namespace {

void rgb565(std::uint16_t c, int out[3]) {
  const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  out[0] = (r << 3) | (r >> 2);
  out[1] = (g << 2) | (g >> 4);
  out[2] = (b << 3) | (b >> 2);
}

}  // namespace

void decode_bc1_blocks(std::span<const std::uint8_t> blocks, std::uint32_t blocks_wide,
                       std::uint32_t blocks_high, std::uint8_t* out) {
  const std::size_t stride = std::size_t{blocks_wide} * 16;
  const std::uint8_t* b = blocks.data();
  for (std::uint32_t by = 0; by < blocks_high; ++by) {
    for (std::uint32_t bx = 0; bx < blocks_wide; ++bx, b += 8) {
      const std::uint16_t c0 = get_le<std::uint16_t>(b), c1 = get_le<std::uint16_t>(b + 2);
      std::uint8_t pal[4][4];
      int e0[3], e1[3];
      rgb565(c0, e0);
      rgb565(c1, e1);
      for (int k = 0; k < 3; ++k) {
        pal[0][k] = static_cast<std::uint8_t>(e0[k]);
        pal[1][k] = static_cast<std::uint8_t>(e1[k]);
        if (c0 > c1) {
          pal[2][k] = static_cast<std::uint8_t>((2 * e0[k] + e1[k]) / 3);
          pal[3][k] = static_cast<std::uint8_t>((e0[k] + 2 * e1[k]) / 3);
        } else {
          pal[2][k] = static_cast<std::uint8_t>((e0[k] + e1[k]) / 2);
          pal[3][k] = 0;
        }
      }
      pal[0][3] = pal[1][3] = pal[2][3] = 255;
      pal[3][3] = c0 > c1 ? 255 : 0;
      const std::uint32_t bits = get_le<std::uint32_t>(b + 4);
      for (int y = 0; y < 4; ++y) {
        std::uint8_t* row = out + (std::size_t{by} * 4 + y) * stride + std::size_t{bx} * 16;
        for (int x = 0; x < 4; ++x) {
          std::memcpy(row + x * 4, pal[(bits >> (2 * (y * 4 + x))) & 3], 4);
        }
      }
    }
  }
}

std::optional<Bytes> decompress_entry(const L2Entry& entry) {
  switch (entry.encoding) {
    case RamEncoding::Raw:
      return entry.data;
    case RamEncoding::Lz4:
      return lz4_decompress_prefixed(entry.data);
    case RamEncoding::Bc1: {
      if (entry.data.size() < 4) return std::nullopt;
      const std::uint32_t pw = get_le<std::uint16_t>(entry.data.data());
      const std::uint32_t ph = get_le<std::uint16_t>(entry.data.data() + 2);
      const std::size_t need = std::size_t{pw / 4} * (ph / 4) * 8;
      // A short payload or a header smaller than the frame cannot be decoded
      // without reading past the buffer.
      if (entry.data.size() - 4 < need || pw < entry.width || ph < entry.height) return std::nullopt;
      Bytes img(std::size_t{pw} * ph * 4, 0);
      decode_bc1_blocks(std::span(entry.data).subspan(4), pw / 4, ph / 4, img.data());
      if (pw == entry.width && ph == entry.height) return img;
      Bytes out(std::size_t{entry.width} * entry.height * 4);
      for (std::uint32_t y = 0; y < entry.height; ++y) {
        std::memcpy(out.data() + std::size_t{y} * entry.width * 4, img.data() + std::size_t{y} * pw * 4,
                    std::size_t{entry.width} * 4);
      }
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace quorble::render::preview_cache
