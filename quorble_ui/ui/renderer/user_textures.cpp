#include "ui/renderer/user_textures.h"

#include "ui/toolkit/context.h"

namespace quorble::ui::renderer {

namespace {
constexpr toolkit::MemoryKey kUserTexturesKey = 0x7573657274657801ULL;
}

UserTextures* user_textures(const toolkit::Context& context) {
  return context.get<UserTextures*>(kUserTexturesKey).value_or(nullptr);
}

void set_user_textures(toolkit::Context& context, UserTextures* textures) {
  context.set<UserTextures*>(kUserTexturesKey, textures);
}

std::optional<TextureId> GpuUserTextures::create(std::string_view name, std::uint32_t width, std::uint32_t height,
                                                 std::span<const std::uint8_t> rgba) {
  namespace gpu = render::gpu;
  if (width == 0 || height == 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return std::nullopt;
  const std::string label(name);
  auto texture = device_.create_texture({.label = label,
                                         .size = {width, height, 1},
                                         .format = gpu::TextureFormat::Rgba8Unorm,
                                         .usage = gpu::TextureUsage::TextureBinding | gpu::TextureUsage::CopyDst});
  if (!texture) return std::nullopt;
  auto written = queue_.write_texture({*texture}, std::as_bytes(rgba), {.bytes_per_row = width * 4}, {width, height, 1});
  if (!written) return std::nullopt;
  const TextureId id = next_id_++;
  if (!painter_.set_texture(id, *texture)) return std::nullopt;
  live_.emplace(id, Live{label, *texture});
  return id;
}

void GpuUserTextures::release(TextureId id) {
  if (live_.contains(id)) released_.push_back({id, frame_});
}

void GpuUserTextures::end_frame() {
  ++frame_;
  while (!released_.empty() && frame_ - released_.front().frame >= kFramesInFlight) {
    painter_.forget_texture(released_.front().id);
    live_.erase(released_.front().id);
    released_.pop_front();
  }
}

}  // namespace quorble::ui::renderer
