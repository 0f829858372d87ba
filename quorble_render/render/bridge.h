#pragma once

// What the renderer needs to know about each layer of a frame: the ordered
// active layers and, per layer (track-matte sources included), its slot in
// the shared buffers, matte, opacity, blend mode, motion blur, render
// effects and content version.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/components/effect/effect.h"
#include "core/types/entity.h"

namespace quorble::core {
class Composition;
}  // namespace quorble::core

namespace quorble::render {

struct LayerRenderInfo {
  std::uint32_t slot = 0;
  std::optional<core::EntityId> matte;
  float opacity = 1.0f;
  std::uint32_t motion_blur_samples = 2;
  float shutter_angle = 0.0f;
  bool motion_blur = false;
  // MaskMode number of the measure the compositor applies: the mask
  // effect's `inverted` switch is applied here, once.
  std::uint8_t mask_mode = 0;
  std::uint8_t blend_mode = 0;  // BlendMode number
  std::vector<core::Effect> effects;
  double time = 0.0;
  std::uint64_t content_version = 0;
  std::optional<std::array<float, 2>> layer_position;
  bool is_adjustment = false;
  bool in_active_list = false;
};

struct FrameLayers {
  std::vector<core::EntityId> active;  // the composition's active-layer order
  std::map<core::EntityId, LayerRenderInfo> info;
};

// A composition's layers as a frame draws them: the render order, each
// layer's record and the layers used as track mattes.
struct EvaluatedLayerSet {
  std::vector<core::EntityId> render_order;
  std::map<core::EntityId, LayerRenderInfo> layer_infos;
  std::set<core::EntityId> matte_layers;
};

// Reads the composition at its current time; never fails. Layers without a
// component stack are listed (when active) but get no record.
FrameLayers collect_layer_info(const core::Composition& composition);

// Samples min(max(max(composition, layer), 2), 64); shutter angle
// max(layer, composition) within 0..720.
std::pair<std::uint32_t, float> motion_blur_settings(std::uint32_t composition_samples,
                                                     float composition_angle,
                                                     std::uint32_t layer_samples,
                                                     float layer_angle);

}  // namespace quorble::render
