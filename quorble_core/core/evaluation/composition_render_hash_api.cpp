// Texture, content and effect version hashes of a layer at a time: the keys
// under which the renderer and the frame pipeline keep a layer's drawn
// texture and its effect results, and the particle birth-rate track hash
// the renderer mixes into its effect cache's input version.

#include <variant>
#include <vector>

#include "core/components/content/content.h"
#include "core/components/content/particle.h"
#include "core/components/content/shape.h"
#include "core/components/effect/expression_control.h"
#include "core/components/content/video.h"
#include "core/components/effect/effect.h"
#include "core/composition/composition.h"
#include "core/composition/version_hash_writers.h"
#include "core/evaluation/composition_context.h"
#include "core/project/asset_registry.h"
#include "core/project/media_time.h"
#include "core/video/sample_timestamps.h"
#include "core/property/path.h"

namespace quorble::core {

namespace {

constexpr std::string_view kContentEffectTag = "content-generation-effect-v1";
constexpr std::string_view kRenderAssetTag = "render-asset-v1";
constexpr std::string_view kBirthRateTag = "particle-birth-rate-track-v2";

// Media and nested compositions change without any edit of this
// composition (a replaced source, a new media sample, another
// composition's edit), so their hashes are never memoised.
bool is_unmemoised_kind(const Content* content) {
  if (content == nullptr) return false;
  switch (content->kind()) {
    case ContentKind::Image:
    case ContentKind::Video:
    case ContentKind::Audio:
    case ContentKind::Precomposition:
      return true;
    default:
      return false;
  }
}

// Expression controls only feed expressions, and blend and mask effects are
// applied by the compositor, not to the layer's texture.
bool is_outside_effect_hash(EffectKind kind) {
  if (is_expression_control(kind)) return true;
  switch (kind) {
    case EffectKind::Blend:
    case EffectKind::Mask:
      return true;
    default:
      return false;
  }
}

// A shape whose outline may differ from its stored form at t.
bool shape_needs_evaluation(const ShapeContent& shape) {
  if (shape.paths.expression() || shape.paths.has_keyframes()) return true;
  for (const PathItem& item : shape.paths.base().items) {
    if (item.enabled && !item.path.segments.empty()) return true;
  }
  return false;
}

std::vector<const Effect*> effect_pointers(const std::vector<Effect>& effects) {
  std::vector<const Effect*> out;
  out.reserve(effects.size());
  for (const Effect& e : effects) out.push_back(&e);
  return out;
}

double layer_start_time(const Composition& composition, EntityId layer) {
  const LayerMetadata* meta = composition.get_layer(layer);
  return meta != nullptr ? meta->start_time : 0.0;
}

}  // namespace

std::uint64_t Composition::compute_layer_texture_version_hash_ctx(const EvaluationContext& ctx,
                                                                  EntityId layer,
                                                                  double t) const {
  const LayerTimeKey key{layer, time_key(t)};
  const bool memoised = !is_unmemoised_kind(entity_manager.get_content(layer));
  if (memoised) {
    if (const auto it = evaluator.render_hashes.texture.find(key);
        it != evaluator.render_hashes.texture.end()) {
      return it->second;
    }
  }
  const std::uint64_t effect = compute_effect_version_hash_ctx(ctx, layer, t);
  const std::uint64_t content = compute_layer_content_version_hash_ctx(ctx, layer, t);
  const std::uint64_t hash = content * 13 + effect * 7;
  if (memoised) evaluator.render_hashes.texture[key] = hash;
  return hash;
}

std::uint64_t Composition::compute_layer_content_version_hash_ctx(const EvaluationContext& ctx,
                                                                  EntityId layer,
                                                                  double t) const {
  const LayerTimeKey key{layer, time_key(t)};
  const Content* stored = entity_manager.get_content(layer);
  const bool memoised = !is_unmemoised_kind(stored);
  if (memoised) {
    if (const auto it = evaluator.render_hashes.content.find(key);
        it != evaluator.render_hashes.content.end()) {
      return it->second;
    }
  }

  Hasher hasher;
  hasher.write_u32(id);
  if (stored != nullptr) {
    std::optional<Content> evaluated;
    const ShapeContent* shape = stored->get_if<ShapeContent>();
    if (stored->kind() == ContentKind::Path || (shape != nullptr && shape_needs_evaluation(*shape))) {
      evaluated = get_content_at(layer, t);
    }
    const Content& content = evaluated ? *evaluated : *stored;
    hasher.write_u64(content.compute_evaluated_hash_with_ctx(ctx, layer, t));

    if (const auto effects = get_render_effects_at(layer, t)) {
      const std::vector<const Effect*> pointers = effect_pointers(*effects);
      for (std::size_t i = 0; i < effects->size(); ++i) {
        const Effect& effect = (*effects)[i];
        if (effect.kind() != EffectKind::TextAnimator && effect.kind() != EffectKind::TextSelector) {
          continue;
        }
        hasher.write_str(kContentEffectTag);
        const auto scope = processing_effect_property_scope(ctx, layer, pointers, i);
        effect.compute_evaluated_hash(ctx, layer, hasher,
                                      scope ? std::optional<std::string_view>(*scope)
                                            : std::nullopt,
                                      t);
      }
    }

    if (const auto asset = layer_media_asset(*this, layer)) {
      const std::uint64_t fingerprint =
          asset->source_fingerprint ? asset->source_fingerprint->identity_hash() : 0;
      hasher.write_str(kRenderAssetTag);
      hasher.write_u64(asset->id);
      hasher.write_u64(asset->version);
      hasher.write_u64(fingerprint);

      const auto* video = stored->get_if<VideoContent>();
      const auto* media = std::get_if<VideoMetadata>(&asset->metadata);
      if (video != nullptr && media != nullptr) {
        // Two times that show the same decoded frame draw the same texture.
        std::shared_ptr<const std::vector<double>> timestamps;
        if (asset->file_path) {
          timestamps = video_sample_timestamps_for_source(*asset->file_path, fingerprint);
        }
        const std::span<const double> samples =
            timestamps ? std::span<const double>(*timestamps) : std::span<const double>();
        const auto sample = map_media_source_time(MediaSourceTimeInput{
            .sample_timestamps = samples,
            .time = t,
            .layer_start = layer_start_time(*this, layer),
            .start_offset = static_cast<double>(video->start_offset.base()),
            .playback_speed = static_cast<double>(video->playback_speed.base()),
            .duration = media->duration_secs,
            .frame_rate = media->frame_rate,
            .loop_enabled = video->loop_enabled.base()});
        if (sample) sample->sample.hash_into(hasher);
      }
    }
  }

  std::uint64_t hash = hasher.finish();
  // A layer that draws nothing of its own shows its effects' output, so
  // their hash is part of its content.
  if (stored == nullptr || stored->kind() == ContentKind::Null) {
    hash = hash * 13 + compute_effect_version_hash_ctx(ctx, layer, t) * 7;
  }
  if (memoised) evaluator.render_hashes.content[key] = hash;
  return hash;
}

std::uint64_t Composition::compute_effect_version_hash_ctx(const EvaluationContext& ctx,
                                                           EntityId layer, double t) const {
  const LayerTimeKey key{layer, time_key(t)};
  if (const auto it = evaluator.render_hashes.effect.find(key);
      it != evaluator.render_hashes.effect.end()) {
    return it->second;
  }

  Hasher hasher;
  if (const auto effects = get_render_effects_at(layer, t)) {
    const std::vector<const Effect*> pointers = effect_pointers(*effects);
    for (std::size_t i = 0; i < effects->size(); ++i) {
      const Effect& effect = (*effects)[i];
      if (is_outside_effect_hash(effect.kind())) continue;
      const auto scope = processing_effect_property_scope(ctx, layer, pointers, i);
      if (effect.kind() == EffectKind::Particle) {
        hasher.write_f32(static_cast<float>(t - layer_start_time(*this, layer)));
        hasher.write_u64(particle_birth_rate_track_hash(layer));
      }
      effect.compute_evaluated_hash(
          ctx, layer, hasher, scope ? std::optional<std::string_view>(*scope) : std::nullopt, t);
    }
  }
  const std::uint64_t hash = hasher.finish();
  evaluator.render_hashes.effect[key] = hash;
  return hash;
}

std::uint64_t Composition::particle_birth_rate_track_hash(EntityId layer) const {
  Hasher hasher;
  hasher.write_str(kBirthRateTag);
  const Content* content = entity_manager.get_content(layer);
  if (const auto* particle = content != nullptr ? content->get_if<ParticleContent>() : nullptr) {
    const Property<float>& rate = particle->birth_rate;
    hasher.write_f32(rate.base());
    hasher.write_u64(rate.expression() ? 1 : 0);
    if (rate.expression()) hasher.write_str(*rate.expression());
    for (const auto& k : rate.keyframes()) {
      hasher.write_f64(k.time);
      hasher.write_f32(k.value);
      hasher.write_f32(k.ease_in.x);
      hasher.write_f32(k.ease_in.y);
      hasher.write_f32(k.ease_out.x);
      hasher.write_f32(k.ease_out.y);
      hasher.write_u8(static_cast<std::uint8_t>(k.interpolation));
    }
  }
  return hasher.finish();
}

}  // namespace quorble::core
