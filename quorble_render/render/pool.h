#pragma once

// Recycles scratch textures and buffers between passes and frames, so the
// compositor and effect handlers can ask for them every frame without
// creating GPU objects. Idle textures are kept within a byte budget (at most
// two per key); returned buffers wait `buffer_reuse_delay` frames, by which
// time the GPU has finished with them, so no fence is consulted.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "render/gpu/gpu.h"

namespace quorble::render {

// Scales (width, height) down uniformly so neither side exceeds `max_side`
// (each side at least 1); sizes within the limit come back unchanged. Zero
// sides become 1.
std::pair<std::uint32_t, std::uint32_t> fit_texture_size(std::uint32_t width, std::uint32_t height,
                                                         std::uint32_t max_side);

// width x height x samples x bytes per pixel (1 r8, 2 rg8, 8 rgba16f, 16
// rgba32f, 4 otherwise).
std::uint64_t texture_byte_estimate(std::uint32_t width, std::uint32_t height,
                                    gpu::TextureFormat format, std::uint32_t samples);

class ResourcePool {
 public:
  static constexpr std::uint64_t kDefaultTextureBudget = 268435456;  // 256 MiB

  // A texture of that key, recycled when one is idle. A request larger than
  // the device's 2-D limit is scaled down to fit (read the size from the
  // texture); creation failures are reported.
  gpu::Result<gpu::Texture> get_texture(const gpu::Device& device, std::uint32_t width,
                                        std::uint32_t height, gpu::TextureFormat format,
                                        gpu::TextureUsageFlags usage, std::uint32_t samples,
                                        const std::string& label);
  // Pools the texture once nothing but the pool holds it: at once when the
  // caller's copy is the last, otherwise when the GPU work that still uses
  // it has completed (checked as frames advance). A texture some other
  // owner still holds after the reuse delay is let go.
  void return_texture(gpu::Texture texture);

  // The size is rounded up to a multiple of 256. The flag tells whether the
  // buffer is new (callers needing initial contents write them then).
  gpu::Result<std::pair<gpu::Buffer, bool>> get_buffer_with_status(const gpu::Device& device,
                                                                   std::uint64_t size,
                                                                   gpu::BufferUsageFlags usage,
                                                                   const std::string& label);
  void return_buffer(gpu::Buffer buffer);
  void release_ready_buffers();
  void trim_ready_textures_for(std::uint64_t incoming);
  void clear();

  // Called at the start of every prepared frame.
  void advance_frame() {
    if (frame_index != UINT64_MAX) ++frame_index;
    release_ready_buffers();
  }

  std::uint64_t pooled_texture_bytes = 0;
  std::uint64_t max_pooled_texture_bytes = kDefaultTextureBudget;
  std::uint64_t frame_index = 0;
  std::uint64_t buffer_reuse_delay = 3;

  std::size_t idle_texture_count() const;
  std::size_t idle_buffer_count() const;
  std::size_t pending_buffer_count() const { return pending_.size(); }
  std::size_t pending_texture_count() const { return pending_textures_.size(); }

 private:
  using TextureKey = std::tuple<gpu::TextureFormat, std::uint32_t, std::uint32_t,
                                gpu::TextureUsageFlags, std::uint32_t>;
  using BufferKey = std::pair<std::uint64_t, gpu::BufferUsageFlags>;
  struct PendingBuffer {
    gpu::Buffer buffer;
    std::uint64_t ready_frame = 0;
  };

  struct PendingTexture {
    gpu::Texture texture;
    std::uint64_t give_up_frame = 0;
  };

  static std::uint64_t estimate(const gpu::Texture& t);
  void pool_idle_texture(gpu::Texture texture);
  void settle_pending_textures();

  std::deque<PendingBuffer> pending_;
  std::vector<PendingTexture> pending_textures_;
  std::map<TextureKey, std::vector<gpu::Texture>> textures_;
  std::map<BufferKey, std::vector<gpu::Buffer>> buffers_;
};

}  // namespace quorble::render
