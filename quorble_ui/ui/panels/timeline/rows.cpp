#include "ui/panels/timeline/rows.h"

#include <unordered_set>

#include "core/composition/composition.h"
#include "core/property/linked.h"
#include "core/property/path.h"

namespace quorble::ui::panels::timeline {

namespace {

bool rows_name_ends_with(std::string_view text, std::string_view suffix) { return text.ends_with(suffix); }

struct RowsCache {
  std::optional<std::uint32_t> composition;
  std::uint32_t drawn_composition = 0;
  std::uint64_t project_generation = 0;
  std::set<core::EntityId> collapsed;
  TimelineRows rows;
  std::uint64_t version = 0;
};

thread_local std::optional<RowsCache> t_rows_cache;

}  // namespace

std::optional<std::string> timeline_display_key(const core::Composition& composition, core::EntityId layer,
                                                std::string_view name) {
  const core::ScopeSplit split = core::split_transform_scope(name);
  const std::string_view field = split.rest;
  if (auto parent = core::grouped_transform_parent_property(composition, layer, name)) {
    if (rows_name_ends_with(field, "_y") || rows_name_ends_with(field, "_z")) return std::nullopt;
    if (rows_name_ends_with(field, "_x") || field == "rotation") return parent;
    return std::string(name);
  }
  if (name.size() == 1) return std::string(name);
  if (rows_name_ends_with(name, "_r") || rows_name_ends_with(name, ".r")) {
    return std::string(name.substr(0, name.size() - 2));
  }
  for (std::string_view channel : {"_g", ".g", "_b", ".b", "_a", ".a"}) {
    if (rows_name_ends_with(name, channel)) return std::nullopt;
  }
  return std::string(name);
}

std::vector<TimelineRow> build_timeline_rows(const core::Composition& composition,
                                             const std::set<core::EntityId>& collapsed) {
  std::vector<TimelineRow> rows;
  std::unordered_set<std::string> keys;
  for (const core::EntityId layer : composition.scene_graph.layer_order) {
    if (composition.get_layer(layer) == nullptr) continue;
    const auto keyframed = composition.collect_all_keyframes(layer);
    rows.push_back({std::nullopt, layer, 0, !keyframed.empty()});
    if (keyframed.empty() || collapsed.contains(layer)) continue;
    keys.clear();
    for (const auto& [name, keyframes] : keyframed) {
      auto key = timeline_display_key(composition, layer, name);
      if (!key || !keys.insert(*key).second) continue;
      rows.push_back({std::move(key), layer, 1, false});
    }
  }
  return rows;
}

TimelineRows obtain_timeline_rows(const core::Composition& composition, std::optional<std::uint32_t> timeline_composition,
                                  const std::set<core::EntityId>& collapsed, std::uint64_t project_generation) {
  const std::uint64_t version = composition.version_tracker.global_version();
  if (t_rows_cache && t_rows_cache->version == version && t_rows_cache->composition == timeline_composition &&
      t_rows_cache->drawn_composition == composition.id && t_rows_cache->project_generation == project_generation &&
      t_rows_cache->collapsed == collapsed) {
    return t_rows_cache->rows;
  }
  auto rows = std::make_shared<const std::vector<TimelineRow>>(build_timeline_rows(composition, collapsed));
  t_rows_cache = RowsCache{timeline_composition, composition.id, project_generation, collapsed, rows, version};
  return rows;
}

void drop_timeline_rows_cache() noexcept { t_rows_cache.reset(); }

}  // namespace quorble::ui::panels::timeline
