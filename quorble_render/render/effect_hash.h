#pragma once

// The key under which a layer's processed texture (its content after its
// effect stack) is cached: the layer, the input version, every effect's
// evaluated fields and the versions of the other layers and times the
// effects read. A key that missed an input would serve a stale picture.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/components/effect/impls/transform_matrix.h"
#include "core/types/entity.h"
#include "render/gpu/gpu.h"
#include "render/prepare/render_data.h"

namespace quorble::core {
class Composition;
class EvaluationContext;
class Effect;
}  // namespace quorble::core

namespace quorble::render {

// What the renderer already drew of another layer (or of this layer at
// another time) in the frame.
struct LayerInputEntry {
  core::Mat4 transform = core::Mat4::identity();
  Bounds bounds{};
  gpu::TextureView view;
  std::uint64_t version = 0;
};

// By the layer-reference text effects store (`map_layer`, `source_layer`).
using LayerInputMap = std::map<std::string, LayerInputEntry, std::less<>>;
// By (layer, time offset from the frame in whole milliseconds).
using TemporalInputMap = std::map<std::pair<core::EntityId, std::int64_t>, LayerInputEntry>;

struct EffectInputs {
  const LayerInputMap* layers = nullptr;
  const TemporalInputMap* temporal = nullptr;
};

// The base version, or for a stack with a particle effect the base version
// mixed with the layer-local time and the birth-rate track.
std::uint64_t effect_cache_input_version(const core::Composition& composition, core::EntityId entity,
                                         std::span<const core::Effect> effects,
                                         std::uint64_t base_version, double time);

// `effect_offset` is the position of effects[0] in `scope` (the whole
// processing list; `effects` itself when empty).
std::uint64_t compute_effect_hash(const core::Composition& composition,
                                  const core::EvaluationContext& context, core::EntityId entity,
                                  std::span<const core::Effect> effects, std::size_t effect_offset,
                                  std::span<const core::Effect* const> scope,
                                  std::uint64_t input_version, double time,
                                  const EffectInputs& inputs, const core::Mat4& global_transform);

// A time offset from the frame in whole milliseconds (half away from zero,
// saturating): the key of temporal inputs.
std::int64_t temporal_offset_ms(double seconds);

// A layer reference as typed: surrounding whitespace trimmed, then one pair
// of matching quotes dropped and trimmed again.
std::string normalise_layer_reference(std::string_view text);

}  // namespace quorble::render
