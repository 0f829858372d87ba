#pragma once

// What a composition sounds like at a given time: one record per audible
// source (which file, where in it, how fast, how loud, whether it sounds
// now), found by the same rules for the export mix and the player, and the
// decoded-audio cache in which every source file is decoded once into
// 16-bit stereo PCM at 44.1 kHz by the `ffmpeg` executable.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/types/entity.h"

namespace quorble::core {
class Composition;
struct ProjectAsset;
}  // namespace quorble::core

namespace quorble::audio {

// The project's compositions by id; null for an unknown id.
using CompositionLookup = std::function<const core::Composition*(std::uint32_t)>;

struct AudioMediaKey {
  std::uint64_t asset_id = 0;
  // The asset's replacement counter: a replaced file is decoded again.
  std::uint64_t asset_revision = 0;
  // Identity of the stored source fingerprint, 0 without one.
  std::uint64_t fingerprint_identity = 0;

  auto operator<=>(const AudioMediaKey&) const = default;
};

struct AudioSourceInstance {
  std::string path;
  // Hash of the layer path from the root composition to the layer.
  std::uint64_t instance_id = 0;
  double source_time = 0.0;
  double speed = 1.0;
  // Collection time minus the layer's start.
  double local_time = 0.0;
  AudioMediaKey media_key;
  // Product of the volumes along the path; 0 for a muted audio layer.
  float gain = 1.0f;
  bool active = false;
};

struct DecodedClip {
  std::uint16_t channels = 2;
  std::uint32_t sample_rate = 44100;
  // Interleaved.
  std::vector<std::int16_t> samples;
};

// Absent records a failed extraction, which is not retried while the cache
// lives. Clips are shared read-only (also with the audio thread).
using CachedAudioData = std::shared_ptr<const DecodedClip>;

// Not shared between owners; nothing evicts entries.
using DecodedAudioCache = std::map<AudioMediaKey, CachedAudioData>;

// Decodes a file into a clip; absent on failure.
using AudioExtractor = std::function<CachedAudioData(const std::string& path)>;

// Appends one instance per audio or video layer of the composition and of
// every nested composition reachable through active precomposition layers.
// `layer_path` is pushed and popped and left as found. Never fails:
// unresolvable layers are skipped.
void collect_sources_recursive_static(const core::Composition& composition, const CompositionLookup& project,
                                      std::vector<core::EntityId>& layer_path,
                                      std::vector<AudioSourceInstance>& sources, double time, float gain);

// The instance of one audio or video layer of `composition` at `time`
// (appended; nothing for any other layer or an unresolvable asset), its
// instance id from `layer_path` plus the layer.
void collect_layer_source(const core::Composition& composition, core::EntityId layer,
                          std::vector<core::EntityId>& layer_path, std::vector<AudioSourceInstance>& sources,
                          double time, float gain);

// SipHash-1-3 (zero keys) of the path's length (u64) and each entity id.
std::uint64_t instance_id_of(const std::vector<core::EntityId>& layer_path);

// One optional "+", then ASCII digits, no overflow.
std::optional<std::uint64_t> parse_asset_id(std::string_view text);

// The asset's usable file with its key and media duration (audio or video
// metadata, else 0); none when the id does not parse, the asset is
// unknown, unavailable or has no path.
struct ResolvedAsset {
  std::string path;
  AudioMediaKey key;
  double media_duration = 0.0;
};
std::optional<ResolvedAsset> resolve_audio_asset(const core::Composition& composition, std::string_view asset_id,
                                                 bool audio_metadata);

// The cached clip, or the extraction's result stored under the key.
CachedAudioData get_or_load_cached_audio(DecodedAudioCache& cache, const AudioMediaKey& key, const std::string& path,
                                         const AudioExtractor& extract);

// Runs ffmpeg on "file:" + the absolute path (file protocol only, standard
// input from /dev/null) and reads raw s16le stereo 44.1 kHz from its
// output. A start failure, a non-zero exit or no samples give absent.
CachedAudioData extract_audio_via_ffmpeg(const std::string& path);

// The argument vector of that run (without the program).
std::vector<std::string> extraction_arguments(const std::string& path);

// Little-endian i16 pairs; an odd last byte is dropped; none for no samples.
CachedAudioData clip_from_pcm_bytes(std::string_view bytes);

// The duration of an audio file in seconds; the project's media duration
// loader. Absent when the file cannot be read or decoded.
std::optional<float> audio_file_duration(const std::string& path);

}  // namespace quorble::audio
