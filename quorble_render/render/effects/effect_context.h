#pragma once

// What an effect pass is handed when it runs on a layer's current image:
// the GPU objects to record with, the input texture, where the pass may
// take scratch textures from, and the sizes and time of the region it
// draws. The effect registry fills it for every handler it calls.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "core/components/effect/impls/transform_matrix.h"
#include "core/types/entity.h"
#include "render/gpu/gpu.h"
#include "render/pool.h"

namespace quorble::core {
class Composition;
struct MotionBlurSample;
}  // namespace quorble::core

namespace quorble::render {

class FrameHistoryManager;
struct FrameCounters;

// Another layer's picture (or this layer's at another time) handed to an
// effect: where it lies, its texture and the version it was made from.
struct ProvidedLayerTexture {
  core::Mat4 transform = core::Mat4::identity();
  std::array<float, 4> bounds{};
  gpu::TextureView view;
  gpu::Texture texture;
  std::uint64_t version = 0;
};

// (layer, time in seconds) -> its picture, or none (unknown layer, the
// requesting layer at the frame's own time, or a request that would recurse).
using TextureProvider =
    std::function<std::optional<ProvidedLayerTexture>(core::EntityId, double)>;

struct EffectContext {
  const gpu::Device* device = nullptr;
  const gpu::Queue* queue = nullptr;
  gpu::CommandEncoder* encoder = nullptr;
  ResourcePool* pool = nullptr;
  gpu::TextureView input;
  gpu::Sampler sampler;
  // The effect region's extent in composition pixels (each at least 1).
  std::uint32_t logical_width = 1;
  std::uint32_t logical_height = 1;
  // The same region in texels at the preview scale.
  std::uint32_t output_width = 1;
  std::uint32_t output_height = 1;
  gpu::TextureFormat format = gpu::TextureFormat::Rgba8Unorm;
  std::uint32_t sample_count = 1;
  double time = 0.0;
  // The layer's bounds in its own units (min x, min y, max x, max y), for
  // passes that place shapes given in those units.
  std::array<float, 4> layer_bounds{};
  // The renderer's shared full-target quad (six 32-byte vertices: clip
  // position, then texture coordinate); null when there is none.
  const gpu::Buffer* quad_vertices = nullptr;

  // The layer the effect runs on and where it stands.
  core::EntityId layer{};
  const core::Composition* composition = nullptr;
  // "Type[n]", n counting earlier effects of the same type in the stack.
  std::string instance_key;
  core::Mat4 global_transform = core::Mat4::identity();
  // Bounds before this effect grew them, and those the stack started from.
  std::array<float, 4> previous_bounds{};
  std::array<float, 4> input_bounds{};
  std::uint64_t base_version = 0;
  double frame_rate = 0.0;
  // The translation of the layer's global transform, given only to kinds
  // that ask for it.
  std::optional<std::array<float, 2>> layer_position;
  // An adjustment layer's motion-blur transforms at the frame time.
  std::span<const core::MotionBlurSample> motion_blur_samples;
  // Other layers' pictures; null where none can be had.
  const TextureProvider* texture_provider = nullptr;
  // The renderer's earlier frames, for effects that read past frames.
  FrameHistoryManager* frame_history = nullptr;
  // The frame's counters, for the passes, draws, bind groups and buffer
  // writes a handler records; null where nobody counts.
  FrameCounters* stats = nullptr;
};

}  // namespace quorble::render
