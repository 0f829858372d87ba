#include "render/passes/graph_cache_scope.h"

#include <cmath>

#include "core/base/text.h"
#include "core/components/effect/effect.h"
#include "core/composition/composition.h"

namespace quorble::render {

namespace {

// Effects that read another layer or the layer at another time: their
// inputs are per-frame edges, so only the static plan may be kept.
bool reads_beyond_its_layer(core::EffectKind kind) {
  switch (kind) {
    case core::EffectKind::Particle:
    case core::EffectKind::Echo:
    case core::EffectKind::Mask:
    case core::EffectKind::TimeRemap:
    case core::EffectKind::PosterizeTime:
    case core::EffectKind::FreezeFrame:
    case core::EffectKind::DisplacementMap:
    case core::EffectKind::Repeater:
      return true;
    default:
      return false;
  }
}

// A switch with keyframes or a non-blank expression can turn the effect's
// node on and off from one frame to the next.
bool switch_is_animated(const core::Effect& effect) {
  if (effect.has_keyframes("is_enabled")) return true;
  bool scripted = false;
  effect.view_property_bool("is_enabled", [&](const core::Property<bool>& p) {
    scripted = p.expression() && !core::trim_white_space(*p.expression()).empty();
  });
  return scripted;
}

}  // namespace

RenderGraphCacheScope render_graph_cache_scope(const core::Composition& composition) {
  const auto& order = composition.scene_graph.layer_order;
  if (order.empty()) return RenderGraphCacheScope::Static;
  const double duration = composition.config.duration;
  const double end = std::isnan(duration) ? 0.0 : std::fmax(duration, 0.0);
  bool plan_only = false, order_dependent = false;
  for (const core::EntityId layer : order) {
    const core::LayerMetadata* meta = composition.get_layer(layer);
    if (!meta) continue;
    if (meta->visible && (meta->start_time > 0.0 || meta->start_time + meta->duration < end))
      order_dependent = true;
    if (meta->mask_layer && !meta->mask_layer->empty()) plan_only = true;
    const auto effects = composition.get_render_effects_at(layer, 0.0);
    if (!effects) continue;
    for (const core::Effect& effect : *effects) {
      if (switch_is_animated(effect)) return RenderGraphCacheScope::Uncached;
      if (reads_beyond_its_layer(effect.kind())) plan_only = true;
    }
  }
  if (plan_only) return RenderGraphCacheScope::StaticPlanOnly;
  return order_dependent ? RenderGraphCacheScope::VisibleLayerOrder : RenderGraphCacheScope::Static;
}

}  // namespace quorble::render
