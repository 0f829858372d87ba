#pragma once

// Content of a particle emitter layer: where and how fast particles are
// born, how they move, how their size, colour and opacity change over their
// life, what each looks like and the seed of the emitter's randomness.
// The layer draws no geometry of its own: the composition turns this
// content into the particle effect (to_effect) and renders that first in
// the layer's effect list; preparation only reports the emitter bounds.

#include <array>
#include <cstdint>
#include <string>
#include <span>
#include <string_view>
#include <tuple>

#include "core/base/hash.h"
#include "core/base/json_read.h"
#include "core/component/component_ops.h"
#include "core/component/field_table.h"
#include "core/component_macros/property_info.h"
#include "core/components/effect/effect_value_types.h"
#include "core/property/property.h"
#include "core/types/color.h"
#include "core/types/entity.h"
#include "core/types/vec.h"

namespace quorble::core {

class EvaluationContext;
struct ParticleEffect;

struct ParticleContent {
  static constexpr std::string_view kTypeName = "ParticleContent";

  // 0 "Emitter": particles are `shape`; 1 "Layer Alpha": sprites of the
  // layer named by source_layer.
  Property<std::uint32_t> source_type{0u};
  Property<std::string> source_layer{std::string()};
  Property<float> birth_rate{10.0f};
  Property<float> longevity{2.0f};  // seconds
  Property<float> velocity{100.0f};  // pixels per second
  Property<float> velocity_random{50.0f};
  Property<float> direction{0.0f};  // degrees
  Property<float> direction_spread{360.0f};
  Property<float> gravity{100.0f};  // pixels per second squared
  Property<float> size_start{10.0f};
  Property<float> size_end{0.0f};
  Property<float> size_random{0.0f};
  Property<ColorValue> color_start{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};
  Property<ColorValue> color_end{ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f})};
  Property<float> opacity_fade_in{0.0f};   // percent of the life
  Property<float> opacity_fade_out{0.0f};  // percent of the life
  Property<float> emitter_x{0.0f};
  Property<float> emitter_y{0.0f};
  Property<Vec2> emitter_size{Vec2{0.0f, 0.0f}};
  Property<float> time_offset{0.0f};
  Property<ParticleShape> shape{ParticleShape::Circle};
  // Held exactly: seeds above 2^24 must not pass through an f32.
  Property<std::uint32_t> seed{0u};

  static constexpr auto fields() {
    using K = ParticleContent;
    return std::make_tuple(
        field("source_type", &K::source_type), field("source_layer", &K::source_layer),
        field("birth_rate", &K::birth_rate, {.default_value = 10.0f}),
        field("longevity", &K::longevity, {.default_value = 2.0f}),
        field("velocity", &K::velocity, {.default_value = 100.0f}),
        field("velocity_random", &K::velocity_random, {.default_value = 50.0f}),
        field("direction", &K::direction),
        field("direction_spread", &K::direction_spread, {.default_value = 360.0f}),
        field("gravity", &K::gravity, {.default_value = 100.0f}),
        field("size_start", &K::size_start, {.default_value = 10.0f}),
        field("size_end", &K::size_end), field("size_random", &K::size_random),
        field("color_start", &K::color_start), field("color_end", &K::color_end),
        field("opacity_fade_in", &K::opacity_fade_in),
        field("opacity_fade_out", &K::opacity_fade_out), field("emitter_x", &K::emitter_x),
        field("emitter_y", &K::emitter_y), field("emitter_size", &K::emitter_size),
        field("time_offset", &K::time_offset), field("shape", &K::shape),
        field("seed", &K::seed));
  }

  static JsonResult<ParticleContent> deserialize(const Json& value);
  // All 22 keys in field order.
  JsonResult<Json> serialize() const;

  // The particle effect that draws this content: every field copied with
  // its keyframes and expression, enabled, no display name.
  ParticleEffect to_effect() const;

  // Every property takes its value at `time` (shape from its own keyframes,
  // the others through the context, expressions applied); all but
  // source_layer and shape lose their keyframes; expressions stay.
  void apply_cached_values(EntityId layer, const EvaluationContext& ctx, double time);
  void compute_evaluated_hash_with_ctx(const EvaluationContext& ctx, EntityId layer,
                                       Hasher& hasher, double time) const;

  // Layer-local bounds (min x, min y, max x, max y) of what the emitter can
  // reach: the travel of a particle over its life (capped at 2048 px) plus
  // its size around the emitter rectangle, always containing the origin
  // and at least 1 px wide or tall. Non-finite inputs count as 0.
  static std::array<float, 4> compute_local_aabb(float velocity, float longevity, float gravity,
                                                 float size_start, float size_end,
                                                 float emitter_x, float emitter_y,
                                                 float emitter_width, float emitter_height);

  // The inspector rows of the properties, in field order.
  static std::span<const ComponentPropertyInfo> property_infos();

  bool operator==(const ParticleContent&) const = default;
};

QUORBLE_DECLARE_COMPONENT_OPS(ParticleContent);

}  // namespace quorble::core
