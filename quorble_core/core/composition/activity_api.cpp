// Which layers of a composition take part in a frame: activity with solo,
// the active-layer timeline for playback, name lookup at a time, and media
// durations.

#include <spdlog/spdlog.h>

#include "core/components/content/content.h"
#include "core/components/content/precomposition.h"
#include "core/composition/composition.h"

namespace quorble::core {

bool Composition::is_layer_active_at_with_solo(EntityId layer, bool any_solo, double t) const {
  const LayerMetadata* m = get_layer(layer);
  if (m == nullptr) return true;
  if (!m->visible) return false;
  if (!(m->start_time <= t)) return false;
  if (!(t < m->start_time + m->duration)) return false;
  return any_solo ? m->solo : true;
}

void Composition::ensure_active_layer_timeline() const {
  if (evaluator.active_layer_timeline) return;
  const auto& order = scene_graph.layer_order;
  bool any_solo = false;
  for (EntityId id : order) {
    const LayerMetadata* m = get_layer(id);
    if (m != nullptr && m->solo) {
      any_solo = true;
      break;
    }
  }
  std::vector<ActiveLayerEntry> entries;
  entries.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const LayerMetadata* m = get_layer(order[i]);
    if (m == nullptr) {
      entries.push_back({order[i], i, std::nullopt});
    } else if (m->visible && (!any_solo || m->solo)) {
      entries.push_back({order[i], i, std::pair{m->start_time, m->start_time + m->duration}});
    }
  }
  evaluator.active_layer_timeline.emplace(entries, any_solo);
}

bool Composition::is_any_layer_soloed() const {
  ensure_active_layer_timeline();
  return evaluator.active_layer_timeline->any_solo();
}

bool Composition::is_layer_active_at(EntityId layer, double t) const {
  return is_layer_active_at_with_solo(layer, is_any_layer_soloed(), t);
}

void Composition::fill_active_layer_ids_at(std::vector<EntityId>& out, double t) const {
  out.clear();
  ensure_active_layer_timeline();
  ActiveLayerTimeline& timeline = *evaluator.active_layer_timeline;
  timeline.advance_to(t);
  for (const auto& [index, layer] : timeline.active()) out.push_back(layer);
}

void Composition::fill_visible_layer_order(std::vector<EntityId>& out) const {
  fill_active_layer_ids_at(out, current_time);
  std::erase_if(out, [&](EntityId id) { return get_layer(id) == nullptr; });
}

std::optional<EntityId> Composition::find_entity_by_name_at(std::string_view name, double t) const {
  const std::string key(name);
  if (auto remembered = evaluator.layer_name_lookups.get(t, true, key)) return *remembered;
  const LayerLookupIndex& index = layer_lookup_index();
  std::optional<EntityId> answer;
  if (const auto it = index.ordered_by_name.find(key); it != index.ordered_by_name.end()) {
    const bool any_solo = is_any_layer_soloed();
    for (EntityId id : it->second) {
      if (is_layer_active_at_with_solo(id, any_solo, t)) {
        answer = id;
        break;
      }
    }
    if (!answer) answer = it->second.front();
  } else if (const auto first = index.first_entity_by_name.find(key);
             first != index.first_entity_by_name.end()) {
    answer = first->second.first;
  }
  evaluator.layer_name_lookups.insert(t, true, key, answer);
  return answer;
}

void Composition::normalize_precomposition_time_offsets() {
  const std::vector<EntityId> order = scene_graph.layer_order;
  for (EntityId layer : order) {
    std::optional<Content> content = get_content_raw(layer);
    if (!content) continue;
    const auto* precomp = content->get_if<PrecompositionContent>();
    if (precomp == nullptr) continue;
    bool positive = precomp->time_offset.base() > 0.0f;
    for (const auto& k : precomp->time_offset.keyframes()) positive = positive || !(k.value <= 0.0f);
    if (positive) set_content(layer, std::move(*content));
  }
}

std::optional<float> Composition::get_or_load_media_duration(const std::string& path) const {
  auto& cache = evaluator.media_durations;
  if (const auto it = cache.find(path); it != cache.end()) {
    if (it->second > 0.0f) return it->second;
    return std::nullopt;
  }
  if (!duration_loader || !*duration_loader) return std::nullopt;
  const std::optional<float> loaded = (*duration_loader)(path);
  if (!loaded) {
    spdlog::warn("Failed to load media duration for {}", path);
    cache.insert_or_assign(path, 0.0f);
    return std::nullopt;
  }
  cache.insert_or_assign(path, *loaded);
  return loaded;
}

}  // namespace quorble::core
