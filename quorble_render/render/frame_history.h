#pragma once

// Earlier rendered frames kept for temporal effects: one ring of frames per
// 8-byte key (a layer or effect instance), each entry holding the frame's
// texture. The renderer owns one and empties it whenever it drops its
// runtime caches, so no texture made before the clear is still held.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>

#include "render/gpu/gpu.h"

namespace quorble::render {

struct FrameEntry {
  gpu::Texture texture;
  gpu::TextureView view;
  double time = 0.0;  // seconds
  std::uint64_t frame_index = 0;
};

class FrameHistoryManager {
 public:
  // At most `max_frames` entries per key, none older than `max_age_seconds`.
  FrameHistoryManager(std::size_t max_frames, double max_age_seconds)
      : max_frames(max_frames), max_age_seconds(max_age_seconds) {}

  // Drops every entry of every key, releasing their textures; the map keeps
  // its buckets for the frames that follow.
  void clear_all() { histories.clear(); }

  std::size_t max_frames;
  double max_age_seconds;
  std::unordered_map<std::uint64_t, std::deque<FrameEntry>> histories;
};

}  // namespace quorble::render
