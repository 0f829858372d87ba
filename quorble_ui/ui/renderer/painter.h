#pragma once

// The GPU painter: draws the toolkit's triangle lists into a target view in
// one render pass cleared to opaque black, one scissor rectangle per draw
// command, textures looked up by id (font atlas, composition texture,
// thumbnails). Vertex colours are straight alpha; premultiplied theme colours
// are converted before they reach the toolkit's style.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <tl/expected.hpp>

#include "render/gpu/gpu.h"

struct ImDrawData;
struct ImFontAtlas;

namespace quorble::ui::renderer {

using TextureId = uint64_t;

// The id the painter gives the font atlas; other textures take ids from 2 up.
inline constexpr TextureId kFontAtlasTextureId = 1;

// Counts of the last `draw`, for tests and statistics.
struct PaintStats {
  uint32_t draw_calls = 0;
  uint32_t skipped_commands = 0;  // empty scissor or unknown texture
  uint64_t vertices = 0;
  uint64_t indices = 0;
};

class Painter {
 public:
  // Errors name what could not be built ("UI painter: ...").
  static tl::expected<Painter, std::string> create(const render::gpu::Device& device,
                                                   render::gpu::TextureFormat target_format);

  // Uploads the atlas's pixels (RGBA, colour glyphs kept) and gives the atlas
  // the font texture id. Called again after every atlas rebuild.
  tl::expected<void, std::string> upload_font_atlas(const render::gpu::Queue& queue, ImFontAtlas& atlas);

  // Registers or replaces a texture under an id; `forget_texture` drops it.
  tl::expected<void, std::string> set_texture(TextureId id, const render::gpu::Texture& texture);
  void forget_texture(TextureId id);
  bool has_texture(TextureId id) const { return bind_groups_.contains(id); }

  // Records the pass into the encoder. The target's size is the framebuffer
  // size in pixels; the draw data's display size and framebuffer scale map
  // points to it. Null draw data paints only the black clear.
  tl::expected<void, std::string> draw(const render::gpu::Queue& queue,
                                       render::gpu::CommandEncoder& encoder,
                                       const render::gpu::TextureView& target,
                                       const ImDrawData* draw_data);

  const PaintStats& stats() const { return stats_; }

  // The vertex and index bytes of the last `draw`, laid out as uploaded
  // (kept to reuse their memory from frame to frame).
  std::span<const std::byte> vertex_bytes() const { return vertex_bytes_; }

 private:
  render::gpu::Device device_;
  render::gpu::RenderPipeline pipeline_;
  render::gpu::BindGroupLayout uniform_layout_;
  render::gpu::BindGroupLayout texture_layout_;
  render::gpu::Sampler sampler_;
  render::gpu::Buffer uniforms_;
  render::gpu::BindGroup uniform_group_;
  render::gpu::Buffer vertices_;
  render::gpu::Buffer indices_;
  std::unordered_map<TextureId, render::gpu::BindGroup> bind_groups_;
  std::vector<std::byte> vertex_bytes_;
  std::vector<std::byte> index_bytes_;
  render::gpu::Texture font_texture_;
  PaintStats stats_;
};

}  // namespace quorble::ui::renderer
