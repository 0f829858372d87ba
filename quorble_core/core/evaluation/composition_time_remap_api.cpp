// The times at which a layer's content and transform are evaluated when
// time remap, posterize time or freeze frame effects sit on it. They compose
// in stack order, each seeing the time the one above it produced.

#include <cmath>

#include "core/components/effect/effect.h"
#include "core/components/effect/impls/time_text_control.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"

namespace quorble::core {
namespace {

const Effect* enabled_time_effect(const LayerComponent& c) {
  const Effect* e = c.effect();
  if (e == nullptr || !e->is_enabled().base()) return nullptr;
  const EffectKind kind = e->kind();
  const bool changes_time = kind == EffectKind::TimeRemap || kind == EffectKind::PosterizeTime ||
                            kind == EffectKind::FreezeFrame;
  return changes_time ? e : nullptr;
}

}  // namespace

double Composition::compute_remapped_time(EntityId layer, double t) const {
  // Only effect entries change time, and those the resolved effect list
  // copies unchanged, so the stack itself is walked.
  const ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return t;
  const double fps = static_cast<double>(config.frame_rate);
  for (const LayerComponent& c : *stack) {
    const Effect* effect = enabled_time_effect(c);
    if (effect == nullptr) continue;
    const double remapped = effect->apply_time_remap(CompositionContext(*this, t), layer, t, fps);
    // A time that overflowed (a large speed at a large time) would poison
    // every later evaluation and hash of the layer; the layer keeps the time
    // it had.
    if (std::isfinite(remapped)) t = remapped;
  }
  return t;
}

double Composition::composition_transform_time_at(EntityId layer, double t) const {
  const ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return t;
  for (const LayerComponent& c : *stack) {
    const Effect* effect = enabled_time_effect(c);
    if (effect == nullptr) continue;
    const auto* posterize = effect->get_if<PosterizeTimeEffect>();
    if (posterize == nullptr || posterize->affect_layer_transform.base()) {
      return compute_remapped_time(layer, t);
    }
  }
  return t;
}

}  // namespace quorble::core
