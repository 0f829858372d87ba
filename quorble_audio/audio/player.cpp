#include "audio/player.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/components/content/audio.h"
#include "core/components/content/content.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/video.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"
#include "core/project/media_time.h"

namespace quorble::audio {

namespace {

constexpr const char* kLog = "[quorble_audio::audio]";

const core::Content* layer_content(const core::Composition& composition, core::EntityId layer) {
  const auto* stack = composition.entity_manager.store.stack(layer);
  if (!stack) return nullptr;
  for (const auto& component : *stack)
    if (const auto* content = component.content()) return content;
  return nullptr;
}

const core::Composition* resolve(const core::Composition& root, const CompositionLookup& project, std::uint32_t id) {
  if (id == root.id) return &root;
  return project ? project(id) : nullptr;
}

void record_stamp(AudioGraph& graph, const core::Composition& c) {
  CompositionStamp stamp{c.version_tracker.global_version(), c.id, c.structure_version};
  auto it = std::lower_bound(graph.stamps.begin(), graph.stamps.end(), c.id,
                             [](const CompositionStamp& s, std::uint32_t id) { return s.composition_id < id; });
  if (it != graph.stamps.end() && it->composition_id == c.id)
    *it = stamp;
  else
    graph.stamps.insert(it, stamp);
}

void build_recursive(const core::Composition& k, const core::Composition& root, const CompositionLookup& project,
                     AudioGraph& graph, std::vector<AudioGraphPathNode>& nodes, std::vector<core::EntityId>& layers,
                     std::vector<std::uint32_t>& stack) {
  record_stamp(graph, k);
  for (const core::EntityId layer : k.all_entities()) {
    const core::Content* content = layer_content(k, layer);
    if (!content) continue;
    nodes.push_back({layer, k.id});
    layers.push_back(layer);
    if (content->get_if<core::VideoContent>() || content->get_if<core::AudioContent>()) {
      graph.source_paths.push_back({nodes, instance_id_of(layers)});
    } else if (const auto* pre = content->get_if<core::PrecompositionContent>()) {
      const std::uint32_t child_id = pre->composition_id.base();
      if (std::find(stack.begin(), stack.end(), child_id) == stack.end())
        if (const auto* child = resolve(root, project, child_id)) {
          stack.push_back(child_id);
          build_recursive(*child, root, project, graph, nodes, layers, stack);
          stack.pop_back();
        }
    }
    nodes.pop_back();
    layers.pop_back();
  }
}

}  // namespace

tl::expected<std::unique_ptr<AudioPlayer>, std::string> AudioPlayer::create(AudioExtractor extract) {
  spdlog::debug("{} Creating AudioPlayer...", kLog);
  std::unique_ptr<AudioPlayer> player(new AudioPlayer());
  player->extract_ = std::move(extract);
  auto failed = player->stream_failed_;
  auto output = AudioOutput::open([failed](const std::string& error) {
    spdlog::warn("{} Audio output stream failed: {}", kLog, error);
    failed->store(true, std::memory_order_seq_cst);
  });
  if (!output) return tl::unexpected(std::move(output.error()));
  player->output_ = std::move(*output);
  return player;
}

AudioPlayer::~AudioPlayer() {
  spdlog::debug("{} Dropping AudioPlayer (and its OutputStream)...", kLog);
  sinks_.clear();
  output_.reset();
}

void AudioPlayer::on_device_removed(std::uint32_t device_id) {
  if (output_ && output_->device_id() == device_id) output_->report_device_removed();
}

const Sink* AudioPlayer::sink(std::uint64_t instance_id) const {
  const auto it = sinks_.find(instance_id);
  return it == sinks_.end() ? nullptr : &it->second;
}

void AudioPlayer::set_playing(bool playing) {
  playing_ = playing;
  if (!playing)
    for (auto& [id, s] : sinks_) s.set_paused(true);
}

bool AudioPlayer::graph_valid(const core::Composition& composition, const CompositionLookup& project) const {
  if (!graph_ || graph_->root_composition_id != composition.id) return false;
  for (const auto& stamp : graph_->stamps) {
    const auto* c = resolve(composition, project, stamp.composition_id);
    if (!c || c->version_tracker.global_version() != stamp.change_counter ||
        c->structure_version != stamp.render_graph_generation)
      return false;
  }
  return true;
}

void AudioPlayer::build_graph(const core::Composition& composition, const CompositionLookup& project) {
  AudioGraph graph;
  graph.root_composition_id = composition.id;
  std::vector<AudioGraphPathNode> nodes;
  std::vector<core::EntityId> layers;
  std::vector<std::uint32_t> stack = {composition.id};
  build_recursive(composition, composition, project, graph, nodes, layers, stack);
  graph_ = std::move(graph);
}

std::optional<AudioSourceInstance> AudioPlayer::collect_path(const core::Composition& root,
                                                             const CompositionLookup& project,
                                                             const AudioGraphSourcePath& path, double time) {
  double u = time;
  float g = 1.0f;
  for (std::size_t i = 0; i + 1 < path.nodes.size(); ++i) {
    const auto& node = path.nodes[i];
    const auto* c = resolve(root, project, node.composition_id);
    if (!c) return std::nullopt;
    const core::Content* content = layer_content(*c, node.layer);
    const auto* pre = content ? content->get_if<core::PrecompositionContent>() : nullptr;
    if (!pre) return std::nullopt;
    c->ensure_active_layer_timeline();
    if (!c->is_layer_active_at_with_solo(node.layer, c->is_any_layer_soloed(), u)) return std::nullopt;
    const auto* child = resolve(root, project, pre->composition_id.base());
    if (!child) return std::nullopt;
    const auto* meta = c->get_layer(node.layer);
    const double start = meta ? meta->start_time : 0.0;
    const double child_time = core::PrecompositionContent::nested_time(
        u, start, pre->time_offset.base(), pre->time_stretch.base(), pre->loop_enabled.base(),
        child->config.duration);
    g *= pre->volume.evaluate(u);
    u = child_time;
  }
  const auto& last = path.nodes.back();
  const auto* c = resolve(root, project, last.composition_id);
  if (!c) return std::nullopt;
  // The same per-layer rules as the export mix, for this one layer.
  std::vector<AudioSourceInstance> found;
  std::vector<core::EntityId> layer_path;
  collect_layer_source(*c, last.layer, layer_path, found, u, g);
  if (found.empty()) return std::nullopt;
  found.front().instance_id = path.instance_id;
  return std::move(found.front());
}

void AudioPlayer::reload(const AudioSourceInstance& instance, bool repositioning) {
  if (playing_ && repositioning)
    spdlog::debug("{} [AUDIO] seek reload during playback: instance={} path={} audio_time={:.3f}s", kLog,
                  instance.instance_id, instance.path, instance.source_time);
  const auto start = std::chrono::steady_clock::now();
  if (auto it = sinks_.find(instance.instance_id); it != sinks_.end()) {
    it->second.stop();
    sinks_.erase(it);
  }
  const bool cached = cache_.count(instance.media_key) != 0;
  const CachedAudioData clip = get_or_load_cached_audio(cache_, instance.media_key, instance.path, extract_);
  if (clip) {
    Sink sink = output_->create_sink();
    const double s = std::isnan(instance.source_time) ? 0.0 : std::fmax(instance.source_time, 0.0);
    const std::size_t channels = std::max<std::size_t>(clip->channels, 1);
    const double raw = std::floor(s * double(clip->sample_rate) * double(channels));
    std::size_t position = raw >= double(clip->samples.size()) ? clip->samples.size() : std::size_t(raw);
    position -= position % channels;
    if (position < clip->samples.size()) sink.append(clip, position);
    sink.set_paused(true);
    sinks_.emplace(instance.instance_id, std::move(sink));
    ++reloads_;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (ms > 100.0)
    spdlog::warn("{} [FREEZE] reload_audio_at_instance took {:.1f}ms (path={}, cached={})", kLog, ms, instance.path,
                 cached ? "true" : "false");
}

void AudioPlayer::update(const core::Composition& composition, const CompositionLookup& project, double time) {
  const double previous = previous_time_;
  previous_time_ = time;
  if (!graph_valid(composition, project)) build_graph(composition, project);
  instances_.clear();
  for (const auto& path : graph_->source_paths)
    if (auto instance = collect_path(composition, project, path, time)) instances_.push_back(std::move(*instance));
  seen_.clear();
  const double delta = time - previous;
  for (const auto& instance : instances_) {
    const std::uint64_t id = instance.instance_id;
    seen_.insert(id);
    const auto expected = expected_positions_.find(id);
    bool reposition = expected == expected_positions_.end();
    if (!reposition) {
      const double predicted = expected->second + (playing_ ? instance.speed : 0.0) * delta;
      const double deviation = std::fabs(instance.source_time - predicted);
      reposition = !(deviation <= 0.05);
    }
    expected_positions_[id] = instance.source_time;
    if (!sinks_.count(id) || reposition) reload(instance, reposition);
    const auto it = sinks_.find(id);
    if (it == sinks_.end()) continue;
    Sink& sink = it->second;
    sink.set_volume(std::fmin(std::fmax(instance.gain, 0.0f), 2.0f));
    sink.set_speed(std::fmin(std::fmax(float(instance.speed), 0.1f), 8.0f));
    const bool should_play = playing_ && instance.active && instance.local_time >= 0.0;
    if (should_play && sink.is_paused())
      sink.set_paused(false);
    else if (!should_play && !sink.is_paused())
      sink.set_paused(true);
  }
  for (auto it = sinks_.begin(); it != sinks_.end();) {
    if (seen_.count(it->first)) {
      ++it;
    } else {
      it->second.stop();
      it = sinks_.erase(it);
    }
  }
  std::erase_if(expected_positions_, [&](const auto& entry) { return !seen_.count(entry.first); });
}

void AudioPlayer::reset_for_project_replacement() {
  playing_ = false;
  previous_time_ = 0.0;
  for (auto& [id, s] : sinks_) s.stop();
  sinks_.clear();
  expected_positions_.clear();
  graph_.reset();
  instances_.clear();
  seen_.clear();
  cache_.clear();
}

}  // namespace quorble::audio
