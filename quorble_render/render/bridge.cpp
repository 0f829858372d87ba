#include "render/bridge.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/components/content/content.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "core/components/matte.h"
#include "core/components/motion_blur.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/transforms.h"
#include "core/property/address.h"
#include "core/systems/property/evaluate_at.h"

namespace quorble::render {

namespace {

const core::MaskEffect* first_mask(const core::ComponentStack& stack) {
  for (const auto& c : stack)
    if (const auto* e = c.effect())
      if (const auto* m = e->get_if<core::MaskEffect>()) return m;
  return nullptr;
}

}  // namespace

std::pair<std::uint32_t, float> motion_blur_settings(std::uint32_t composition_samples,
                                                     float composition_angle,
                                                     std::uint32_t layer_samples,
                                                     float layer_angle) {
  const std::uint32_t samples = std::min(std::max(std::max(composition_samples, layer_samples), 2u), 64u);
  // fmax/fmin: a NaN angle counts as the other one, then as 0.
  const float angle = std::fmin(std::fmax(std::fmax(layer_angle, composition_angle), 0.0f), 720.0f);
  return {samples, angle};
}

FrameLayers collect_layer_info(const core::Composition& composition) {
  const double t = composition.current_time;
  FrameLayers out;
  composition.ensure_active_layer_timeline();
  composition.fill_active_layer_ids_at(out.active, t);
  const std::size_t active_count = out.active.size();
  std::vector<core::EntityId> processing = out.active;
  const auto& store = composition.entity_manager.store;

  // Matte sources join the list (once), so hidden mattes and a matte's own
  // matte are drawn too.
  std::optional<std::set<core::EntityId>> seen;
  for (std::size_t i = 0; i < processing.size(); ++i) {
    const auto* stack = store.stack(processing[i]);
    if (!stack) continue;
    const auto* mask = first_mask(*stack);
    if (!mask) continue;
    const auto source = composition.find_render_layer_by_name(mask->source.base().layer);
    if (!source) continue;
    const auto* meta = composition.get_layer(*source);
    const bool live = !meta || (meta->start_time <= t && t < meta->start_time + meta->duration);
    if (!live) continue;
    if (!seen) seen.emplace(processing.begin(), processing.end());
    if (seen->insert(*source).second) processing.push_back(*source);
  }

  const core::CompositionContext ctx(composition, t);
  const auto& config = composition.config;
  for (std::size_t i = 0; i < processing.size(); ++i) {
    const core::EntityId layer = processing[i];
    const auto* stack = store.stack(layer);
    if (!stack) continue;
    LayerRenderInfo info;
    info.slot = static_cast<std::uint32_t>(i);
    info.in_active_list = i < active_count;
    info.time = t;
    if (auto effects = composition.get_render_effects_at(layer, t)) info.effects = std::move(*effects);
    info.content_version = composition.compute_layer_content_version_hash_ctx(ctx, layer, t);
    const core::MotionBlurComponent* blur = nullptr;
    bool has_transform = false;
    const core::Content* first_content = nullptr;
    for (const auto& c : *stack) {
      has_transform = has_transform || c.layer_transform() != nullptr;
      if (!blur) blur = c.motion_blur();
      if (!first_content) first_content = c.content();
      if (const auto* e = c.effect())
        if (const auto* b = e->get_if<core::BlendEffect>()) info.blend_mode = static_cast<std::uint8_t>(b->mode.base());
    }
    if (has_transform) {
      const core::PropertyAddress address = core::require_property_address(layer, "opacity", std::nullopt);
      info.opacity = core::Evaluable<float>::evaluate(ctx, core::PropertyTarget{layer, address}, t);
    }
    if (const auto* mask = first_mask(*stack)) {
      info.matte = composition.find_render_layer_by_name(mask->source.base().layer);
      info.mask_mode = static_cast<std::uint8_t>(core::applied_matte_mode(mask->mode.base(), mask->inverted.base()));
    }
    info.motion_blur = config.motion_blur_enabled && blur != nullptr;
    std::tie(info.motion_blur_samples, info.shutter_angle) = motion_blur_settings(
        config.motion_blur_samples, config.motion_blur_shutter_angle,
        blur ? blur->samples.base() : config.motion_blur_samples,
        blur ? blur->shutter_angle.base() : config.motion_blur_shutter_angle);
    const bool needs_transform = std::any_of(info.effects.begin(), info.effects.end(), [](const core::Effect& e) {
      return e.static_data().needs_global_transform;
    });
    if (needs_transform) {
      const core::Mat4 m = core::evaluate_global_transform_at(ctx, layer, t);
      info.layer_position = std::array<float, 2>{m.at(0, 3), m.at(1, 3)};
    }
    info.is_adjustment = first_content && first_content->kind() == core::ContentKind::Adjustment;
    out.info[layer] = std::move(info);
  }
  return out;
}

}  // namespace quorble::render
