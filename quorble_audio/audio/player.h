#pragma once

// Plays the active composition's audio in step with the playhead. One
// mixer sink per audible source instance; every frame each instance either
// keeps its running sink (its source position moved as predicted) or gets a
// new sink at its exact position (a jump of more than 0.05 s). The paths to
// every audio and video layer are cached with the change counters of the
// compositions they pass, so a frame walks only those paths.

#include <tl/expected.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/output.h"
#include "audio/sources.h"

namespace quorble::audio {

struct AudioGraphPathNode {
  core::EntityId layer;
  std::uint32_t composition_id = 0;
};

struct AudioGraphSourcePath {
  std::vector<AudioGraphPathNode> nodes;
  std::uint64_t instance_id = 0;
};

struct CompositionStamp {
  std::uint64_t change_counter = 0;
  std::uint32_t composition_id = 0;
  std::uint64_t render_graph_generation = 0;
};

struct AudioGraph {
  // Ascending id order.
  std::vector<CompositionStamp> stamps;
  std::vector<AudioGraphSourcePath> source_paths;
  std::uint32_t root_composition_id = 0;
};

class AudioPlayer {
 public:
  static tl::expected<std::unique_ptr<AudioPlayer>, std::string> create(AudioExtractor extract = extract_audio_via_ffmpeg);
  ~AudioPlayer();

  void update(const core::Composition& composition, const CompositionLookup& project, double time);
  void reset_for_project_replacement();
  // Stopping playback pauses every sink at once.
  void set_playing(bool playing);
  bool playing() const { return playing_; }
  void forget_expected_positions() { expected_positions_.clear(); }
  // Set from the audio thread when the output failed; the owner swaps it.
  const std::shared_ptr<std::atomic<bool>>& stream_failed() const { return stream_failed_; }
  // The shell's event loop forwards SDL_AUDIODEVICEREMOVED here.
  void on_device_removed(std::uint32_t device_id);

  AudioOutput& output() { return *output_; }
  const Sink* sink(std::uint64_t instance_id) const;
  std::size_t sink_count() const { return sinks_.size(); }
  // Sinks created so far (each reload makes one).
  std::uint64_t reloads() const { return reloads_; }
  const std::optional<AudioGraph>& graph() const { return graph_; }
  const DecodedAudioCache& cache() const { return cache_; }

 private:
  AudioPlayer() = default;
  bool graph_valid(const core::Composition& composition, const CompositionLookup& project) const;
  void build_graph(const core::Composition& composition, const CompositionLookup& project);
  std::optional<AudioSourceInstance> collect_path(const core::Composition& root, const CompositionLookup& project,
                                                  const AudioGraphSourcePath& path, double time);
  void reload(const AudioSourceInstance& instance, bool repositioning);

  std::vector<AudioSourceInstance> instances_;
  std::optional<AudioGraph> graph_;
  std::shared_ptr<AudioOutput> output_;
  std::shared_ptr<std::atomic<bool>> stream_failed_ = std::make_shared<std::atomic<bool>>(false);
  std::map<std::uint64_t, Sink> sinks_;
  DecodedAudioCache cache_;
  AudioExtractor extract_;
  std::map<std::uint64_t, double> expected_positions_;
  std::set<std::uint64_t> seen_;
  double previous_time_ = 0.0;
  bool playing_ = false;
  std::uint64_t reloads_ = 0;
};

}  // namespace quorble::audio
