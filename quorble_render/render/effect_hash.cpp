#include "render/effect_hash.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <vector>

#include "core/base/hash.h"
#include "core/base/numeric.h"
#include "core/base/text.h"
#include "core/components/effect/effect.h"
#include "core/composition/composition.h"
#include "core/evaluation_context.h"
#include "core/property/address.h"
#include "core/property/path.h"
#include "core/systems/property/evaluate_at.h"
#include "render/effect_statistics.h"

namespace quorble::render {

namespace {

void write_text(core::Hasher& h, std::string_view text) {
  h.write_bytes(text.data(), text.size());
  h.write_u8(0xFF);
}

std::string trim_ascii(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

template <class T>
T evaluate_named(const core::EvaluationContext& ctx, core::EntityId entity,
                 std::optional<std::string_view> prefix, std::string_view field, double time) {
  const std::string name = prefix ? std::string(*prefix) + "." + std::string(field) : std::string(field);
  const core::PropertyAddress address = core::require_property_address(entity, name, std::nullopt);
  return core::Evaluable<T>::evaluate(ctx, core::PropertyTarget{entity, address}, time);
}

// The referenced layer's version: what the frame already drew of it, or,
// when the frame has not drawn it (yet), its current full version from the
// composition, so that a change of the map layer always changes the key.
void write_reference(core::Hasher& h, const core::Composition& composition, core::EntityId entity,
                     const LayerInputMap* layers, std::string_view lookup, std::string_view name,
                     double time) {
  if (layers) {
    if (auto it = layers->find(lookup); it != layers->end()) {
      h.write_u64(it->second.version);
      return;
    }
  }
  const auto layer = composition.find_render_layer_by_name(name);
  if (!layer) return;
  core::LayerHashVisiting visiting;
  visiting.insert(core::LayerTimeKey{entity, std::bit_cast<std::uint64_t>(time)});
  h.write_u64(composition.compute_layer_full_version_hash_inner(*layer, visiting, time));
}

std::uint64_t elapsed_ns(std::chrono::steady_clock::time_point since) {
  const auto d = std::chrono::steady_clock::now() - since;
  return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

}  // namespace

std::string normalise_layer_reference(std::string_view text) {
  std::string s = trim_ascii(text);
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
    s = trim_ascii(std::string_view(s).substr(1, s.size() - 2));
  return s;
}

std::uint64_t effect_cache_input_version(const core::Composition& composition, core::EntityId entity,
                                         std::span<const core::Effect> effects,
                                         std::uint64_t base_version, double time) {
  bool particle = false;
  for (const auto& e : effects) particle = particle || e.kind() == core::EffectKind::Particle;
  if (!particle) return base_version;
  core::Hasher h;
  write_text(h, "particle-temporal-input-cache-v2");
  h.write_u64(base_version);
  const auto* meta = composition.get_layer(entity);
  const double start = meta ? meta->start_time : 0.0;
  const float local = static_cast<float>(time - start);
  h.write_u32(std::bit_cast<std::uint32_t>(local));
  h.write_u64(composition.particle_birth_rate_track_hash(entity));
  return h.finish();
}

std::uint64_t compute_effect_hash(const core::Composition& composition,
                                  const core::EvaluationContext& context, core::EntityId entity,
                                  std::span<const core::Effect> effects, std::size_t effect_offset,
                                  std::span<const core::Effect* const> scope,
                                  std::uint64_t input_version, double time,
                                  const EffectInputs& inputs, const core::Mat4& global_transform) {
  std::vector<const core::Effect*> own;
  if (scope.empty()) {
    for (const auto& e : effects) own.push_back(&e);
    scope = own;
    effect_offset = 0;
  }
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  std::uint64_t effect_ns = 0;
  core::Hasher h;
  h.write_u64((std::uint64_t{entity.index()} << 32) | entity.version());
  h.write_u64(input_version);
  bool needs_transform = false;
  for (std::size_t i = 0; i < effects.size(); ++i) {
    const core::Effect& effect = effects[i];
    const std::size_t p = i + effect_offset;
    const auto prefix = core::processing_effect_property_scope(context, entity, scope, p);
    const std::optional<std::string_view> prefix_view =
        prefix ? std::optional<std::string_view>(*prefix) : std::nullopt;
    const auto effect_started = Clock::now();
    effect.compute_evaluated_hash(context, entity, h, prefix_view, time);
    effect_ns += elapsed_ns(effect_started);
    needs_transform = needs_transform || effect.static_data().needs_global_transform;
    switch (effect.kind()) {
      case core::EffectKind::Particle: {
        if (evaluate_named<std::uint32_t>(context, entity, prefix_view, "source_type", time) == 1) {
          const std::string name = normalise_layer_reference(
              evaluate_named<std::string>(context, entity, prefix_view, "source_layer", time));
          write_reference(h, composition, entity, inputs.layers, name, name, time);
        }
        break;
      }
      case core::EffectKind::DisplacementMap: {
        // Read through the effect's own scope: the bare field name resolves
        // to the layer transform, whose empty answer would leave the map
        // layer out of the key and serve a stale displacement.
        const std::string text = evaluate_named<std::string>(context, entity, prefix_view, "map_layer", time);
        write_reference(h, composition, entity, inputs.layers, text, normalise_layer_reference(text), time);
        break;
      }
      default: {
        if (!inputs.temporal) break;
        for (double t : effect.get_time_dependencies(context, entity, time)) {
          if (auto it = inputs.temporal->find({entity, temporal_offset_ms(t - time)});
              it != inputs.temporal->end())
            h.write_u64(it->second.version);
        }
        break;
      }
    }
  }
  if (needs_transform)
    for (float f : global_transform.columns) h.write_u32(std::bit_cast<std::uint32_t>(f));
  const std::uint64_t digest = h.finish();
  count_effect_hash(elapsed_ns(started), effects.size(), effect_ns);
  return digest;
}

std::int64_t temporal_offset_ms(double seconds) {
  return core::saturating_cast<std::int64_t>(std::round(seconds * 1000.0));
}

}  // namespace quorble::render
