// Particle layers draw no geometry: the particle effect the composition
// puts first in the layer's effect list draws the particles onto the layer
// texture, which this preparation sizes from the emitter bounds.

#include <array>
#include <string_view>

#include "core/components/content/particle.h"
#include "core/evaluation_context.h"
#include "core/property/address.h"
#include "core/systems/property/evaluate_at.h"
#include "render/impls/content_prepare.h"

namespace quorble::render {

std::optional<RenderData> prepare_particle(const core::ParticleContent& content,
                                           const PrepareContext& ctx, core::EntityId entity,
                                           const Mat4& /*projection*/) {
  // The nine values the bounds combine, read from the layer in the
  // composition (keyframes and expressions applied); the last two are the
  // emitter size's channels.
  static constexpr std::array<std::string_view, 9> kNames = {
      "velocity", "longevity", "gravity",        "size_start",    "size_end",
      "emitter_x", "emitter_y", "emitter_size_x", "emitter_size_y"};
  std::array<float, 9> v{content.velocity.base(),       content.longevity.base(),
                         content.gravity.base(),        content.size_start.base(),
                         content.size_end.base(),       content.emitter_x.base(),
                         content.emitter_y.base(),      content.emitter_size.base().x,
                         content.emitter_size.base().y};
  if (ctx.hooks) {
    const core::EvaluationContext& ec = ctx.hooks->evaluation_context();
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (auto address = core::address_from_legacy_property_name(entity, kNames[i], std::nullopt))
        v[i] = core::Evaluable<float>::evaluate(ec, core::PropertyTarget{entity, *address}, ctx.time);
    }
  }
  RenderData data;  // identity transform: the layer pass places the texture
  data.aabb = core::ParticleContent::compute_local_aabb(v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                                                        v[7], v[8]);
  return data;
}

}  // namespace quorble::render
