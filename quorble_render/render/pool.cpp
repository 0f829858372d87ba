#include "render/pool.h"

#include <algorithm>
#include <cmath>

#include "core/base/numeric.h"

namespace quorble::render {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> fit_texture_size(std::uint32_t width, std::uint32_t height,
                                                         std::uint32_t max_side) {
  width = std::max(width, 1u);
  height = std::max(height, 1u);
  max_side = std::max(max_side, 1u);
  if (width <= max_side && height <= max_side) return {width, height};
  const double f = std::min(double(max_side) / double(height), double(max_side) / double(width));
  auto scale = [&](std::uint32_t v) {
    const auto s = core::saturating_cast<std::uint32_t>(std::round(double(v) * f));
    return std::clamp(s, 1u, max_side);
  };
  return {scale(width), scale(height)};
}

std::uint64_t texture_byte_estimate(std::uint32_t width, std::uint32_t height,
                                    gpu::TextureFormat format, std::uint32_t samples) {
  std::uint64_t bpp = 4;
  switch (format) {
    case gpu::TextureFormat::R8Unorm:
      bpp = 1;
      break;
    case gpu::TextureFormat::Rg8Unorm:
      bpp = 2;
      break;
    case gpu::TextureFormat::Rgba16Float:
      bpp = 8;
      break;
    case gpu::TextureFormat::Rgba32Float:
      bpp = 16;
      break;
    default:
      break;
  }
  return std::uint64_t{width} * height * samples * bpp;
}

std::uint64_t ResourcePool::estimate(const gpu::Texture& t) {
  const auto size = t.size();
  return texture_byte_estimate(size.width, size.height, t.format(), t.sample_count()) *
         size.depth_or_array_layers;
}

gpu::Result<gpu::Texture> ResourcePool::get_texture(const gpu::Device& device, std::uint32_t width,
                                                    std::uint32_t height, gpu::TextureFormat format,
                                                    gpu::TextureUsageFlags usage,
                                                    std::uint32_t samples,
                                                    const std::string& label) {
  std::tie(width, height) =
      fit_texture_size(width, height, device.limits().max_texture_dimension_2d);
  const TextureKey key{format, width, height, usage, samples};
  if (auto it = textures_.find(key); it != textures_.end() && !it->second.empty()) {
    gpu::Texture t = std::move(it->second.back());
    it->second.pop_back();
    const std::uint64_t c = estimate(t);
    pooled_texture_bytes = pooled_texture_bytes > c ? pooled_texture_bytes - c : 0;
    return t;
  }
  gpu::TextureDescriptor desc;
  desc.label = label;
  desc.size = {width, height, 1};
  desc.sample_count = samples;
  desc.format = format;
  desc.usage = usage;
  return device.create_texture(desc);
}

void ResourcePool::return_texture(gpu::Texture texture) {
  if (!texture) return;
  if (texture.use_count() != 1) {
    // Recorded or in-flight commands still hold it; the GPU layer lets go
    // when they complete.
    pending_textures_.push_back({std::move(texture), saturating_add(frame_index, buffer_reuse_delay)});
    return;
  }
  pool_idle_texture(std::move(texture));
}

void ResourcePool::settle_pending_textures() {
  std::vector<PendingTexture> still;
  for (auto& p : pending_textures_) {
    if (p.texture.use_count() == 1)
      pool_idle_texture(std::move(p.texture));
    else if (p.give_up_frame > frame_index)
      still.push_back(std::move(p));
  }
  pending_textures_ = std::move(still);
}

void ResourcePool::pool_idle_texture(gpu::Texture texture) {
  const std::uint64_t c = estimate(texture);
  if (c > max_pooled_texture_bytes) return;
  trim_ready_textures_for(c);
  if (saturating_add(pooled_texture_bytes, c) > max_pooled_texture_bytes) return;
  const auto size = texture.size();
  auto& list = textures_[TextureKey{texture.format(), size.width, size.height, texture.usage(),
                                    texture.sample_count()}];
  if (list.size() >= 2) return;
  list.push_back(std::move(texture));
  pooled_texture_bytes += c;
}

void ResourcePool::trim_ready_textures_for(std::uint64_t incoming) {
  while (max_pooled_texture_bytes < saturating_add(pooled_texture_bytes, incoming)) {
    auto it = std::find_if(textures_.begin(), textures_.end(),
                           [](const auto& entry) { return !entry.second.empty(); });
    if (it == textures_.end()) break;
    const std::uint64_t c = estimate(it->second.back());
    it->second.pop_back();
    pooled_texture_bytes = pooled_texture_bytes > c ? pooled_texture_bytes - c : 0;
  }
  std::erase_if(textures_, [](const auto& entry) { return entry.second.empty(); });
}

gpu::Result<std::pair<gpu::Buffer, bool>> ResourcePool::get_buffer_with_status(
    const gpu::Device& device, std::uint64_t size, gpu::BufferUsageFlags usage,
    const std::string& label) {
  release_ready_buffers();
  const std::uint64_t rounded = size == 0 ? 256 : (size + 255) / 256 * 256;
  if (auto it = buffers_.find({rounded, usage}); it != buffers_.end() && !it->second.empty()) {
    gpu::Buffer b = std::move(it->second.back());
    it->second.pop_back();
    return std::pair{std::move(b), false};
  }
  auto created = device.create_buffer({label, rounded, usage});
  if (!created) return tl::make_unexpected(created.error());
  return std::pair{std::move(*created), true};
}

void ResourcePool::return_buffer(gpu::Buffer buffer) {
  if (!buffer) return;
  pending_.push_back({std::move(buffer), saturating_add(frame_index, buffer_reuse_delay)});
}

void ResourcePool::release_ready_buffers() {
  settle_pending_textures();
  while (!pending_.empty() && pending_.front().ready_frame <= frame_index) {
    gpu::Buffer b = std::move(pending_.front().buffer);
    pending_.pop_front();
    buffers_[{b.size(), b.usage()}].push_back(std::move(b));
  }
}

void ResourcePool::clear() {
  textures_.clear();
  buffers_.clear();
  pending_.clear();
  pending_textures_.clear();
  pooled_texture_bytes = 0;
  frame_index = 0;
}

std::size_t ResourcePool::idle_texture_count() const {
  std::size_t n = 0;
  for (const auto& [key, list] : textures_) n += list.size();
  return n;
}

std::size_t ResourcePool::idle_buffer_count() const {
  std::size_t n = 0;
  for (const auto& [key, list] : buffers_) n += list.size();
  return n;
}

}  // namespace quorble::render
