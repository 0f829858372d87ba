// A layer's effect lists and content as they are at a time: copies with the
// linked paths resolved and the animated values baked, for the renderer, the
// version hashes, hit testing and the edit commands. The stack is never
// changed.

#include <map>
#include <string>
#include <utility>

#include "core/components/content/content.h"
#include "core/components/content/particle.h"
#include "core/components/content/path.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/generate.h"
#include "core/components/effect/impls/transition.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/address.h"
#include "core/systems/property/evaluate_at.h"

namespace quorble::core {
namespace {

// The resolved value stands at every time of the copy: keyframes left in
// place would win over it wherever the copy is evaluated again.
void replace_paths(Property<PathStack>& paths, PathStack value) {
  paths.clear_keyframes();
  paths.set_base(std::move(value));
}

}  // namespace

std::optional<std::vector<Effect>> Composition::resolved_processing_effects_at(EntityId layer,
                                                                               double t) const {
  const ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return std::nullopt;
  std::vector<Effect> effects = get_processing_effects(*stack);
  // Per-type numbers are those written in property addresses (DirectMask[1]
  // is the second direct mask whatever lies between).
  std::map<std::string_view, std::size_t> counts;
  for (Effect& effect : effects) {
    const std::string_view type_name = effect.static_data().type_name;
    const std::size_t n = counts[type_name]++;
    auto* mask = effect.get_if<DirectMaskEffect>();
    if (mask == nullptr) continue;
    const std::string address = std::string(type_name) + '[' + std::to_string(n) + "].paths";
    if (auto resolved = evaluate_compound_path_property(layer, address, t)) {
      replace_paths(mask->paths, std::move(*resolved));
    }
  }
  return effects;
}

std::optional<std::vector<Effect>> Composition::get_render_effects_at(EntityId layer,
                                                                      double t) const {
  auto effects = resolved_processing_effects_at(layer, t);
  if (!effects) return std::nullopt;
  // Only a particle layer's own emitter is drawn, and always first.
  std::erase_if(*effects, [](const Effect& e) { return e.kind() == EffectKind::Particle; });
  const Content* content = entity_manager.get_content(layer);
  if (const auto* particle = content != nullptr ? content->get_if<ParticleContent>() : nullptr) {
    effects->insert(effects->begin(), Effect(particle->to_effect()));
    return effects;
  }
  if (effects->empty()) return std::nullopt;
  return effects;
}

std::optional<std::vector<Effect>> Composition::get_effects(EntityId layer) const {
  auto effects = resolved_processing_effects_at(layer, current_time);
  if (!effects || effects->empty()) return std::nullopt;
  return effects;
}

std::optional<Content> Composition::get_content_at(EntityId layer, double t) const {
  const Content* stored = entity_manager.get_content(layer);
  if (stored == nullptr) return std::nullopt;
  Content copy = *stored;
  const CompositionContext ctx(*this, t);

  std::optional<TextStyleRuns> runs;
  if (const auto* text = copy.get_if<TextContent>()) {
    auto address = address_from_legacy_property_name(
        layer, "text", id == 0 ? std::nullopt : std::optional<std::uint32_t>(id));
    if (!address) {
      address = PropertyAddress{"text", ComponentSlot::content(), std::nullopt, layer, std::nullopt};
    }
    const std::string shown = Evaluable<std::string>::evaluate(ctx, {layer, *address}, t);
    runs = text->evaluated_style_runs(shown, t);
  }

  copy.apply_cached_values(layer, ctx, t);

  if (auto* text = copy.get_if<TextContent>(); text != nullptr && runs) {
    // The runs follow the text shown at t, so the stored run keyframes no
    // longer describe this copy.
    text->style_runs.clear_keyframes();
    text->style_runs.set_base(std::move(*runs));
  }
  Property<PathStack>* paths = nullptr;
  if (auto* shape = copy.get_if<ShapeContent>()) {
    const Property<PathStack>& p = shape->paths;
    if (has_drawable_item(p.base()) || p.expression() || p.has_keyframes()) paths = &shape->paths;
  } else if (auto* path = copy.get_if<PathContent>()) {
    paths = &path->paths;
  }
  if (paths != nullptr) {
    if (auto resolved = evaluate_compound_path_property(layer, "Content.paths", t)) {
      replace_paths(*paths, std::move(*resolved));
    }
  }
  return copy;
}

}  // namespace quorble::core
