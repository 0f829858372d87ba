#include "audio/sources.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/base/hash.h"
#include "core/components/content/audio.h"
#include "core/components/content/content.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/video.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"
#include "core/project/asset_registry.h"
#include "core/project/media_time.h"

namespace quorble::audio {

namespace {

const core::Content* sources_layer_content(const core::Composition& composition, core::EntityId layer) {
  const auto* stack = composition.entity_manager.store.stack(layer);
  if (!stack) return nullptr;
  for (const auto& component : *stack)
    if (const auto* content = component.content()) return content;
  return nullptr;
}

double layer_start(const core::Composition& composition, core::EntityId layer) {
  const auto* meta = composition.get_layer(layer);
  return meta ? meta->start_time : 0.0;
}

double mapped_source_time(double t, double start, double offset, double speed, double duration, bool loop) {
  const auto mapped = core::map_media_source_time({{}, t, start, offset, speed, duration, 1.0, loop});
  return mapped ? mapped->media_time : 0.0;
}

void collect_media_layer(const core::Composition& composition, core::EntityId layer, const core::Content& content,
                         std::vector<core::EntityId>& layer_path, std::vector<AudioSourceInstance>& sources, double t,
                         float gain) {
  if (const auto* video = content.get_if<core::VideoContent>()) {
    if (auto asset = resolve_audio_asset(composition, video->asset_id.evaluate(t), false)) {
      const float volume = video->volume.evaluate(t);
      const float speed = video->playback_speed.evaluate(t);
      const float offset = video->start_offset.evaluate(t);
      const bool loop = video->loop_enabled.evaluate(t);
      const double start = layer_start(composition, layer);
      AudioSourceInstance s;
      s.path = std::move(asset->path);
      s.instance_id = instance_id_of(layer_path);
      s.source_time = mapped_source_time(t, start, offset, speed, asset->media_duration, loop);
      s.speed = speed;
      s.local_time = t - start;
      s.media_key = asset->key;
      s.gain = gain * volume;
      s.active = composition.is_layer_active_at(layer, t);
      sources.push_back(std::move(s));
    }
  } else if (const auto* audio = content.get_if<core::AudioContent>()) {
    if (auto asset = resolve_audio_asset(composition, audio->asset_id.evaluate(t), true)) {
      const bool muted = audio->muted.evaluate(t);
      const float volume = audio->volume.evaluate(t);
      const float offset = audio->start_offset.evaluate(t);
      const bool loop = audio->loop_enabled.evaluate(t);
      const double start = layer_start(composition, layer);
      AudioSourceInstance s;
      s.instance_id = instance_id_of(layer_path);
      s.local_time = t - start;
      s.speed = 1.0;
      s.gain = muted ? 0.0f : gain * volume;
      if (asset->media_duration > 0.0) {
        s.source_time = mapped_source_time(t, start, offset, 1.0, asset->media_duration, loop);
      } else {
        const double unmapped = std::fmax(s.local_time + double(offset), 0.0);
        s.source_time = std::isnan(unmapped) ? 0.0 : unmapped;
      }
      s.active = composition.is_layer_active_at(layer, t);
      if (!s.active) {
        // An audio layer whose length is not set sounds for its file's
        // length.
        const auto* meta = composition.get_layer(layer);
        if (meta && meta->duration <= 0.0 && s.local_time >= 0.0 && meta->visible) {
          const auto d = composition.get_or_load_media_duration(asset->path);
          if (d && s.local_time < double(*d))
            s.active = !composition.is_any_layer_soloed() || meta->solo;
        }
      }
      s.path = std::move(asset->path);
      s.media_key = asset->key;
      sources.push_back(std::move(s));
    }
  }
}

void collect(const core::Composition& composition, const CompositionLookup& project,
             std::vector<core::EntityId>& layer_path, std::vector<std::uint32_t>& compositions,
             std::vector<AudioSourceInstance>& sources, double t, float gain) {
  for (const core::EntityId layer : composition.all_entities()) {
    const core::Content* content = sources_layer_content(composition, layer);
    if (!content) continue;
    layer_path.push_back(layer);
    if (content->get_if<core::VideoContent>() || content->get_if<core::AudioContent>()) {
      collect_media_layer(composition, layer, *content, layer_path, sources, t, gain);
    } else if (const auto* pre = content->get_if<core::PrecompositionContent>()) {
      composition.ensure_active_layer_timeline();
      const std::uint32_t child_id = pre->composition_id.base();
      const core::Composition* child = nullptr;
      if (composition.is_layer_active_at_with_solo(layer, composition.is_any_layer_soloed(), t) &&
          std::find(compositions.begin(), compositions.end(), child_id) == compositions.end())
        child = project ? project(child_id) : nullptr;
      if (child) {
        const double start = layer_start(composition, layer);
        const double child_time = core::PrecompositionContent::nested_time(
            t, start, pre->time_offset.base(), pre->time_stretch.base(), pre->loop_enabled.base(),
            child->config.duration);
        const float child_gain = gain * pre->volume.evaluate(t);
        compositions.push_back(child_id);
        collect(*child, project, layer_path, compositions, sources, child_time, child_gain);
        compositions.pop_back();
      }
    }
    layer_path.pop_back();
  }
}

}  // namespace

void collect_layer_source(const core::Composition& composition, core::EntityId layer,
                          std::vector<core::EntityId>& layer_path, std::vector<AudioSourceInstance>& sources, double t,
                          float gain) {
  const core::Content* content = sources_layer_content(composition, layer);
  if (!content || !(content->get_if<core::VideoContent>() || content->get_if<core::AudioContent>())) return;
  layer_path.push_back(layer);
  collect_media_layer(composition, layer, *content, layer_path, sources, t, gain);
  layer_path.pop_back();
}

std::uint64_t instance_id_of(const std::vector<core::EntityId>& layer_path) {
  core::SipHasher13 h;
  h.write_len(layer_path.size());
  for (const auto& id : layer_path) id.hash_into(h);
  return h.finish();
}

std::optional<std::uint64_t> parse_asset_id(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = std::uint64_t(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<ResolvedAsset> resolve_audio_asset(const core::Composition& composition, std::string_view asset_id,
                                                 bool audio_metadata) {
  const auto id = parse_asset_id(asset_id);
  if (!id || !composition.asset_manager) return std::nullopt;
  const auto asset = composition.asset_manager->get_asset(*id);
  if (!asset || !asset->runtime_availability().usable() || !asset->file_path) return std::nullopt;
  ResolvedAsset out;
  out.path = *asset->file_path;
  out.key.asset_id = asset->id;
  out.key.asset_revision = asset->version;
  out.key.fingerprint_identity = asset->source_fingerprint ? asset->source_fingerprint->identity_hash() : 0;
  if (audio_metadata) {
    if (const auto* m = std::get_if<core::AudioMetadata>(&asset->metadata)) out.media_duration = m->duration_secs;
  } else {
    if (const auto* m = std::get_if<core::VideoMetadata>(&asset->metadata)) out.media_duration = m->duration_secs;
  }
  return out;
}

void collect_sources_recursive_static(const core::Composition& composition, const CompositionLookup& project,
                                      std::vector<core::EntityId>& layer_path,
                                      std::vector<AudioSourceInstance>& sources, double time, float gain) {
  std::vector<std::uint32_t> compositions = {composition.id};
  collect(composition, project, layer_path, compositions, sources, time, gain);
}

CachedAudioData get_or_load_cached_audio(DecodedAudioCache& cache, const AudioMediaKey& key, const std::string& path,
                                         const AudioExtractor& extract) {
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  CachedAudioData clip = extract ? extract(path) : nullptr;
  cache.emplace(key, clip);
  return clip;
}

CachedAudioData clip_from_pcm_bytes(std::string_view bytes) {
  const std::size_t count = bytes.size() / 2;
  if (count == 0) return nullptr;
  auto clip = std::make_shared<DecodedClip>();
  clip->channels = 2;
  clip->sample_rate = 44100;
  clip->samples.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    clip->samples[i] = std::int16_t(std::uint16_t(std::uint8_t(bytes[2 * i])) |
                                    std::uint16_t(std::uint16_t(std::uint8_t(bytes[2 * i + 1])) << 8));
  return clip;
}

}  // namespace quorble::audio
