// Frame and layer version hashes: one number per frame or layer at a time
// that changes whenever anything the renderer would draw there changes. The
// preview frame cache keys frames by them, and the layer hash memo makes a
// frame over many unchanged layers cost map lookups.

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/base/text.h"
#include "core/components/content/audio.h"
#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/content/video.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "core/components/motion_blur.h"
#include "core/composition/composition.h"
#include "core/composition/version_hash_writers.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/transforms.h"
#include "core/project/asset_registry.h"
#include "core/property/address.h"
#include "core/property/path.h"
#include "core/property/vec3_property.h"
#include "core/systems/property/evaluate_at.h"

namespace quorble::core {

// ---- byte writers ------------------------------------------------------------------------

void write_file_path(Hasher& hasher, std::string_view path) noexcept {
  // Hashes a path by its components, so spellings that name the same
  // components ("a//b", "a/./b", "a/b/") give the same bytes.
  std::uint64_t written = 0;
  std::size_t start = 0;
  const auto emit = [&](std::size_t end) {
    if (end > start) {
      hasher.write_bytes(path.data() + start, end - start);
      written += end - start;
    }
  };
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '/') continue;
    emit(i);
    start = i + 1;
    const std::string_view tail = path.substr(start);
    if (tail == "." || (tail.size() >= 2 && tail[0] == '.' && tail[1] == '/')) start += 1;
  }
  if (start < path.size()) emit(path.size());
  hasher.write_u64(written);
}

std::optional<ProjectAsset> layer_media_asset(const Composition& composition, EntityId layer) {
  const Content* content = composition.entity_manager.get_content(layer);
  if (content == nullptr || !composition.asset_manager) return std::nullopt;
  const Property<std::string>* asset_id = nullptr;
  if (const auto* image = content->get_if<ImageContent>()) asset_id = &image->asset_id;
  if (const auto* video = content->get_if<VideoContent>()) asset_id = &video->asset_id;
  if (const auto* audio = content->get_if<AudioContent>()) asset_id = &audio->asset_id;
  if (asset_id == nullptr) return std::nullopt;
  const auto id = parse_asset_id(asset_id->base());
  if (!id) return std::nullopt;
  return composition.asset_manager->get_asset(*id);
}

namespace {

constexpr std::string_view kCycleTag = "layer-hash-dependency-cycle-v1";
constexpr std::string_view kCameraMetadataTag = "3d-camera-metadata-v1";
constexpr std::string_view kPixelInputsTag = "pixel-input-dependencies-v1";
constexpr std::string_view kTimeInputsTag = "time-input-dependencies-v1";

// Nested pixel dependencies followed before a layer answers with its own
// state alone. Each level takes about 1 KB of stack, and export and
// prerender workers hash on their own threads.
constexpr std::size_t kMaxLayerHashDepth = 1024;

// Times closer than this to the frame's own time are the frame itself.
constexpr double kTimeDependencyEpsilon = 0.000001;

template <class Map>
std::uint64_t count_or_zero(const Map& map, EntityId layer) {
  const auto it = map.find(layer);
  return it == map.end() ? 0 : it->second;
}

std::vector<const Effect*> composition_version_hash_api_effect_pointers(const std::vector<Effect>& effects) {
  std::vector<const Effect*> out;
  out.reserve(effects.size());
  for (const Effect& e : effects) out.push_back(&e);
  return out;
}

// "<scope>.<field>", or the bare field without a scope, read as an address
// of the layer.
PropertyTarget scoped_target(EntityId layer, const std::optional<std::string>& scope,
                             std::string_view field) {
  std::string text;
  if (scope) {
    text = *scope;
    text += '.';
  }
  text += field;
  return {layer, require_property_address(layer, text, std::nullopt)};
}

std::string_view strip_quotes(std::string_view text) {
  const auto is_quote = [](char c) { return c == '\'' || c == '"'; };
  while (!text.empty() && is_quote(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_quote(text.back())) text.remove_suffix(1);
  return text;
}

// Names and expression texts of a transform vector's expressions, in the
// order the layer hash writes them.
void write_vector_expressions(Hasher& hasher, std::string_view field, const Vec3Property& vec) {
  const std::optional<std::string>& combined = vec.combined().expression();
  const auto channel_expression = [&](Axis axis) -> const std::optional<std::string>* {
    const auto& track = vec.split_track(axis);
    if (track && track->expression()) return &track->expression();
    return nullptr;
  };
  const auto write = [&](std::string_view suffix, const std::string& text) {
    std::string name(field);
    name += suffix;
    hasher.write_str(name);
    hasher.write_str(text);
  };
  if (combined) write("", *combined);
  if (const auto* x = channel_expression(Axis::X)) write("_x", **x);
  if (const auto* y = channel_expression(Axis::Y)) write("_y", **y);
  if (const auto* z = channel_expression(Axis::Z)) {
    write("_z", **z);
  } else if (combined && is_scalar_storage_expression(*combined)) {
    write("_z", *combined);
  }
}

// Whether any effect of the stack can read another layer's pixels. Only
// direct masks differ between the stored and the resolved effect list, so
// the stored stack answers without copying it (a frame hash asks this of
// every layer, memo hit or not).
bool stack_reads_other_layers(const ComponentStack* stack) {
  if (stack == nullptr) return false;
  for (const LayerComponent& component : *stack) {
    const Effect* effect = component.effect();
    if (effect == nullptr) continue;
    switch (effect->kind()) {
      case EffectKind::Particle:
      case EffectKind::Mask:
      case EffectKind::DisplacementMap:
        return true;
      default:
        break;
    }
  }
  return false;
}

std::vector<LayerHashDependency> sort_and_dedupe(std::vector<LayerHashDependency>& deps) {
  const auto order_key = [](const LayerHashDependency& d) {
    return std::pair{layer_hash_key(d.entity), time_key(d.time)};
  };
  std::sort(deps.begin(), deps.end(),
            [&](const LayerHashDependency& a, const LayerHashDependency& b) {
              return order_key(a) < order_key(b);
            });
  deps.erase(std::unique(deps.begin(), deps.end(),
                         [&](const LayerHashDependency& a, const LayerHashDependency& b) {
                           return order_key(a) == order_key(b);
                         }),
             deps.end());
  return std::move(deps);
}

bool names_transform_field(std::string_view name) {
  for (std::string_view part : {"position", "rotation", "scale", "anchor", "opacity"}) {
    if (name.find(part) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

// ---- frame hash ----------------------------------------------------------------------------

std::uint64_t Composition::compute_frame_version_hash(double t) const {
  // The evaluator lends its id list so a frame allocates nothing once warm.
  std::vector<EntityId> layers = std::move(evaluator.layer_id_buffer);
  fill_active_layer_ids_at(layers, t);

  LayerHashVisiting visiting;
  Hasher hasher;
  for (const EntityId layer : layers) {
    const Content* content = entity_manager.get_content(layer);
    if (content != nullptr && content->kind() == ContentKind::Audio) continue;
    write_layer_key(hasher, layer);
    hasher.write_u64(compute_layer_full_version_hash_inner(layer, visiting, t));
  }

  if (layers.capacity() >= evaluator.layer_id_buffer.capacity()) {
    evaluator.layer_id_buffer = std::move(layers);
  }

  hasher.write_u32(config.frame_rate);
  hasher.write_f64(config.duration);
  hasher.write_bool(config.motion_blur_enabled);
  hasher.write_u32(config.motion_blur_samples);
  hasher.write_f32(config.motion_blur_shutter_angle);
  return hasher.finish();
}

// ---- layer hash ----------------------------------------------------------------------------

std::uint64_t Composition::compute_layer_full_version_hash_inner(EntityId layer,
                                                                 LayerHashVisiting& visiting,
                                                                 double t) const {
  const LayerTimeKey key{layer, time_key(t)};

  // A layer met again on its own dependency path (masks naming each other)
  // ends the recursion with a hash of what it is, not of what it reads. So
  // does a layer below a dependency chain deeper than the stack can follow
  // (the visiting set holds exactly the current path).
  if (visiting.size() >= kMaxLayerHashDepth || !visiting.insert(key).second) {
    Hasher cycle;
    cycle.write_str(kCycleTag);
    write_layer_key(cycle, layer);
    cycle.write_f64(t);
    cycle.write_u64(version_tracker.get_local_version(layer, LocalVersionKind::All));
    cycle.write_u64(version_tracker.property_change_count(layer));
    return cycle.finish();
  }

  LayerHashCacheEntry entry;
  entry.transform_version = count_or_zero(version_tracker.transform_versions(), layer);
  entry.content_version = count_or_zero(version_tracker.content_versions(), layer);
  entry.effect_version = count_or_zero(version_tracker.effect_versions(), layer);
  entry.property_change_count = version_tracker.property_change_count(layer);

  {
    Hasher asset_hasher;
    if (const auto asset = layer_media_asset(*this, layer)) {
      asset_hasher.write_u64(asset->id);
      asset_hasher.write_u64(asset->version);
      write_tag(asset_hasher, asset->file_path ? 1 : 0);
      if (asset->file_path) write_file_path(asset_hasher, *asset->file_path);
    }
    entry.asset_hash = asset_hasher.finish();
  }

  {
    Hasher blur;
    blur.write_bool(config.motion_blur_enabled);
    blur.write_u32(config.motion_blur_samples);
    blur.write_f32(config.motion_blur_shutter_angle);
    entry.motion_blur_hash = blur.finish();
  }

  std::vector<LayerHashDependency> dependencies = layer_hash_pixel_dependencies(layer, t);

  {
    Hasher parents;
    // Parent links are kept acyclic, but a corrupt graph must not hang the
    // frame: a parent seen before, or a chain past the depth limit, ends it.
    std::unordered_set<EntityId> seen;
    std::optional<EntityId> parent = scene_graph.parent_of(layer);
    for (std::size_t depth = 0; parent && depth < kMaxParentDepth; ++depth) {
      if (!seen.insert(*parent).second) break;
      write_layer_key(parents, *parent);
      parents.write_u64(count_or_zero(version_tracker.transform_versions(), *parent));
      parent = scene_graph.parent_of(*parent);
    }
    if (const auto it = dependency_manager.references.find(layer);
        it != dependency_manager.references.end()) {
      for (const PropertyReference& dep : it->second) {
        parents.write_str(dep.reading_property);
        write_layer_key(parents, dep.read_layer);
        parents.write_str(dep.read_property);
        parents.write_u64(version_tracker.property_version(dep.read_layer, dep.read_property_id));
        parents.write_u64(
            version_tracker.get_local_version(dep.read_layer, LocalVersionKind::All));
        parents.write_u64(version_tracker.property_change_count(dep.read_layer));
      }
    }

    Hasher input;
    input.write_u64(parents.finish());
    for (LayerHashDependency& dep : dependencies) {
      dep.hash = compute_layer_full_version_hash_inner(dep.entity, visiting, dep.time);
      write_layer_key(input, dep.entity);
      input.write_f64(dep.time);
      input.write_u64(dep.hash);
    }
    entry.input_hash = input.finish();
  }

  if (dependency_manager.layer_reference_entities.contains(layer)) {
    entry.global_stamp = structure_version + 31 * version_tracker.global_version();
  }

  if (const LayerHashCacheEntry* memo = layer_hash_cache.get(key)) {
    if (memo->transform_version == entry.transform_version &&
        memo->content_version == entry.content_version &&
        memo->effect_version == entry.effect_version &&
        memo->property_change_count == entry.property_change_count &&
        memo->motion_blur_hash == entry.motion_blur_hash &&
        memo->asset_hash == entry.asset_hash && memo->input_hash == entry.input_hash &&
        memo->global_stamp == entry.global_stamp) {
      const std::uint64_t hash = memo->hash;
      visiting.erase(key);
      return hash;
    }
  }

  Hasher hasher;

  const double remapped = compute_remapped_time(layer, t);
  hasher.write_u64(compute_layer_texture_version_hash_ctx(CompositionContext(*this, remapped),
                                                          layer, remapped));

  const double transform_time = composition_transform_time_at(layer, t);
  const CompositionContext transform_ctx(*this, transform_time);
  hasher.write_f32(Evaluable<float>::evaluate(
      transform_ctx, scoped_target(layer, std::nullopt, "opacity"), transform_time));
  const Mat4 global = evaluate_global_transform_at(transform_ctx, layer, transform_time);
  for (const float v : global.columns) hasher.write_f32(v);

  if (const TransformEffect* transform = entity_manager.get_transform_effect(layer)) {
    write_vector_expressions(hasher, "position", transform->position);
    write_vector_expressions(hasher, "rotation", transform->rotation);
    write_vector_expressions(hasher, "scale", transform->scale);
    write_vector_expressions(hasher, "anchor_point", transform->anchor_point);
    if (const auto& opacity = transform->opacity.expression()) {
      hasher.write_str("opacity");
      hasher.write_str(*opacity);
    }
  }

  if (const auto it = dependency_manager.expressions.find(layer);
      it != dependency_manager.expressions.end()) {
    // Keyed by name (unique, byte order), so the map order is the order.
    for (const auto& [name, text] : it->second) {
      if (!names_transform_field(name)) continue;
      hasher.write_str(name);
      hasher.write_str(text);
    }
  }

  if (const LayerMetadata* meta = get_layer(layer)) {
    write_tag(hasher, static_cast<std::uint64_t>(meta->blend_mode));
    hasher.write_bool(meta->visible);
    hasher.write_bool(meta->solo);
    if (meta->is_3d_layer || meta->is_camera_layer) {
      hasher.write_str(kCameraMetadataTag);
      hasher.write_bool(meta->is_3d_layer);
      hasher.write_bool(meta->is_camera_layer);
      if (meta->is_camera_layer) hasher.write_f32(meta->camera_fov_deg);
    }
    if (meta->mask_layer) hasher.write_str(*meta->mask_layer);
    hasher.write_u8(static_cast<std::uint8_t>(meta->mask_mode));
    hasher.write_bool(meta->motion_blur_enabled);
  }

  hasher.write_bool(config.motion_blur_enabled);
  if (config.motion_blur_enabled) {
    hasher.write_u32(config.motion_blur_samples);
    hasher.write_f32(config.motion_blur_shutter_angle);
  }

  if (const ComponentStack* stack = entity_manager.store.stack(layer)) {
    const MaskEffect* mask = nullptr;
    const BlendEffect* blend = nullptr;
    const MotionBlurComponent* motion_blur = nullptr;
    for (const LayerComponent& component : *stack) {
      if (const Effect* effect = component.effect()) {
        if (mask == nullptr) mask = effect->get_if<MaskEffect>();
        if (const auto* b = effect->get_if<BlendEffect>()) blend = b;
      }
      if (motion_blur == nullptr) motion_blur = component.motion_blur();
    }
    if (mask != nullptr) {
      hasher.write_str(mask->source.base().layer);
      hasher.write_u8(static_cast<std::uint8_t>(mask->mode.base()));
      hasher.write_bool(mask->inverted.base());
    }
    if (blend != nullptr) hasher.write_u8(static_cast<std::uint8_t>(blend->mode.base()));
    if (motion_blur != nullptr) {
      hasher.write_u8(1);
      hasher.write_u32(motion_blur->samples.base());
      hasher.write_f32(motion_blur->shutter_angle.base());
    } else {
      hasher.write_u8(0);
    }
  }

  if (!dependencies.empty()) {
    hasher.write_str(kPixelInputsTag);
    for (const LayerHashDependency& dep : dependencies) {
      write_layer_key(hasher, dep.entity);
      hasher.write_f64(dep.time);
      hasher.write_u64(dep.hash);
    }
  }

  const std::vector<double> times = layer_hash_time_dependencies(layer, t);
  if (!times.empty()) {
    hasher.write_str(kTimeInputsTag);
    for (const double ti : times) {
      hasher.write_f64(ti);
      hasher.write_u64(
          compute_layer_texture_version_hash_ctx(CompositionContext(*this, ti), layer, ti));
    }
  }

  entry.hash = hasher.finish();
  layer_hash_cache.put(key, entry);
  visiting.erase(key);
  return entry.hash;
}

// ---- dependencies --------------------------------------------------------------------------

std::vector<double> Composition::layer_hash_time_dependencies(EntityId layer, double t) const {
  std::vector<double> times;
  const auto effects = resolved_processing_effects_at(layer, current_time);
  if (!effects) return times;
  const CompositionContext ctx(*this, t);
  for (const Effect& effect : *effects) {
    for (const double ti : effect.get_time_dependencies(ctx, layer, t)) {
      // Written so that a NaN (every comparison false) is dropped.
      if (std::abs(ti - t) > kTimeDependencyEpsilon) times.push_back(ti);
    }
  }
  const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  std::sort(times.begin(), times.end(), [&](double a, double b) { return bits(a) < bits(b); });
  times.erase(std::unique(times.begin(), times.end(),
                          [&](double a, double b) { return bits(a) == bits(b); }),
              times.end());
  return times;
}

std::vector<LayerHashDependency> Composition::layer_hash_pixel_dependencies(EntityId layer,
                                                                            double t) const {
  std::vector<LayerHashDependency> out;
  const auto add = [&](std::optional<EntityId> other) {
    if (other && *other != layer) out.push_back({*other, t, 0});
  };

  if (const auto it = dependency_manager.layer_links.find(layer);
      it != dependency_manager.layer_links.end()) {
    for (const EntityId other : it->second) add(other);
  }

  if (const LayerMetadata* meta = get_layer(layer)) {
    if (meta->mask_layer) add(find_entity_by_name_at(*meta->mask_layer, t));
    if (meta->is_3d_layer && !meta->is_camera_layer) {
      const bool any_solo =
          evaluator.active_layer_timeline && evaluator.active_layer_timeline->any_solo();
      const auto& order = scene_graph.layer_order;
      for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const LayerMetadata* other = get_layer(*it);
        if (other != nullptr && other->is_camera_layer && other->visible &&
            is_layer_active_at_with_solo(*it, any_solo, t)) {
          add(*it);
          break;
        }
      }
    }
  }

  if (!stack_reads_other_layers(entity_manager.store.stack(layer))) return sort_and_dedupe(out);
  if (const auto effects = resolved_processing_effects_at(layer, current_time)) {
    const CompositionContext ctx(*this, t);
    const std::vector<const Effect*> pointers = composition_version_hash_api_effect_pointers(*effects);
    for (std::size_t i = 0; i < effects->size(); ++i) {
      const Effect& effect = (*effects)[i];
      if (effect.kind() == EffectKind::Particle) {
        const auto scope = processing_effect_property_scope(ctx, layer, pointers, i);
        const std::uint32_t source_type = Evaluable<std::uint32_t>::evaluate(
            ctx, scoped_target(layer, scope, "source_type"), t);
        if (source_type != 1) continue;
        const std::string source = Evaluable<std::string>::evaluate(
            ctx, scoped_target(layer, scope, "source_layer"), t);
        const std::string_view name = strip_quotes(trim_white_space(source));
        if (!name.empty()) add(find_entity_by_name_at(name, t));
      } else if (const auto* mask = effect.get_if<MaskEffect>()) {
        const std::string& name = mask->source.base().layer;
        if (!name.empty()) add(find_entity_by_name_at(name, t));
      } else if (const auto* displacement = effect.get_if<DisplacementMapEffect>()) {
        const std::string& name = displacement->map_layer.base();
        if (!name.empty()) add(find_entity_by_name_at(name, t));
      }
    }
  }

  return sort_and_dedupe(out);
}

}  // namespace quorble::core
