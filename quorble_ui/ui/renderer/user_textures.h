#pragma once

// Textures that panels make from their own pixels (asset thumbnails): each
// is uploaded under a name and drawn by its id; a released texture is kept
// until the frames that may still draw it have been painted. The registry
// is reached through the toolkit context, so panels need no GPU handles.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "render/gpu/gpu.h"
#include "ui/renderer/painter.h"

namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::renderer {

class UserTextures {
 public:
  virtual ~UserTextures() = default;
  // Uploads unmultiplied 8-bit RGBA pixels (linear filtering, edge clamp,
  // no mipmaps); the id to draw it with, none when the upload failed.
  virtual std::optional<TextureId> create(std::string_view name, std::uint32_t width, std::uint32_t height,
                                          std::span<const std::uint8_t> rgba) = 0;
  virtual void release(TextureId id) = 0;
};

// The registry of the context; null when none was set (headless tests).
UserTextures* user_textures(const toolkit::Context& context);
void set_user_textures(toolkit::Context& context, UserTextures* textures);

// The registry over the UI painter.
class GpuUserTextures final : public UserTextures {
 public:
  // Frames whose draw data may still name a released texture.
  static constexpr std::uint64_t kFramesInFlight = 2;
  // Ids from here up, clear of the font atlas and the composition view.
  static constexpr TextureId kFirstId = 1000;

  GpuUserTextures(render::gpu::Device device, render::gpu::Queue queue, Painter& painter)
      : device_(std::move(device)), queue_(std::move(queue)), painter_(painter) {}

  std::optional<TextureId> create(std::string_view name, std::uint32_t width, std::uint32_t height,
                                  std::span<const std::uint8_t> rgba) override;
  void release(TextureId id) override;
  // After a frame was painted: frees what was released long enough ago.
  void end_frame();

  std::size_t live_count() const { return live_.size(); }

 private:
  struct Live {
    std::string name;
    render::gpu::Texture texture;
  };
  struct Released {
    TextureId id;
    std::uint64_t frame;
  };
  render::gpu::Device device_;
  render::gpu::Queue queue_;
  Painter& painter_;
  std::map<TextureId, Live> live_;
  std::deque<Released> released_;
  TextureId next_id_ = kFirstId;
  std::uint64_t frame_ = 0;
};

}  // namespace quorble::ui::renderer
