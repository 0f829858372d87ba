#include "api/session/project_references.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/components/content/audio.h"
#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/video.h"
#include "core/composition/composition.h"

namespace quorble::api::session {

namespace {

using diagnostics::AppError;

template <class Id>
void add_distinct(std::vector<Id>& ids, Id id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// The ids a property names: its base value and every keyframe's value.
template <class T, class Read>
void named_values(const core::Property<T>& property, Read read) {
  read(property.base());
  for (const auto& keyframe : property.keyframes()) read(keyframe.value);
}

template <class Media>
bool collect_media(ProjectReferenceIndex& index, std::uint32_t composition_id, core::EntityId entity,
                   const core::Content& content) {
  const Media* media = content.get_if<Media>();
  if (media == nullptr) return false;
  std::vector<std::uint64_t> ids;
  named_values(media->asset_id, [&](const std::string& text) {
    if (const auto id = core::parse_asset_id(text)) add_distinct(ids, *id);
  });
  for (const std::uint64_t id : ids) index.asset_references[id].push_back({composition_id, entity});
  return true;
}


}  // namespace

void collect_asset_references(ProjectReferenceIndex& index, std::uint32_t composition_id,
                              core::EntityId entity, const core::Content& content) {
  collect_media<core::ImageContent>(index, composition_id, entity, content) ||
      collect_media<core::VideoContent>(index, composition_id, entity, content) ||
      collect_media<core::AudioContent>(index, composition_id, entity, content);
}

ProjectReferenceIndex ProjectReferenceIndex::build(const core::Project& project) {
  ProjectReferenceIndex index;
  for (const auto& [composition_id, composition] : project.compositions) {
    for (const core::EntityId entity : composition.all_entities()) {
      const core::Content* content = composition.entity_manager.get_content(entity);
      if (content == nullptr) continue;
      if (const auto* precomp = content->get_if<core::PrecompositionContent>()) {
        std::vector<std::uint32_t> ids;
        named_values(precomp->composition_id, [&](std::uint32_t id) { add_distinct(ids, id); });
        for (const std::uint32_t id : ids) {
          index.composition_references[id].push_back({composition_id, entity});
        }
        continue;
      }
      collect_asset_references(index, composition_id, entity, *content);
    }
  }
  for (const auto& [id, directory] : project.directories) {
    if (directory.parent_id) index.child_directories[*directory.parent_id].push_back(id);
  }
  for (const auto& [item, directory] : project.item_directory_assignments) {
    index.directory_items[directory].push_back(item);
  }
  for (auto& [id, refs] : index.composition_references) std::sort(refs.begin(), refs.end());
  for (auto& [id, refs] : index.asset_references) std::sort(refs.begin(), refs.end());
  for (auto& [id, children] : index.child_directories) std::sort(children.begin(), children.end());
  for (auto& [id, items] : index.directory_items) std::sort(items.begin(), items.end(), ProjectItemLess{});
  return index;
}

const std::vector<LayerReference>* ProjectReferenceIndex::references_of(
    const core::ProjectItemRef& item) const {
  if (const auto composition = item_composition_id(item)) {
    const auto it = composition_references.find(*composition);
    return it == composition_references.end() ? nullptr : &it->second;
  }
  const auto it = asset_references.find(item_asset_id(item).value_or(0));
  return it == asset_references.end() ? nullptr : &it->second;
}

std::size_t ProjectReferenceIndex::reference_count(const core::ProjectItemRef& item) const {
  const auto* refs = references_of(item);
  return refs == nullptr ? 0 : refs->size();
}

std::size_t ProjectReferenceIndex::child_directory_count(std::uint64_t directory) const {
  const auto it = child_directories.find(directory);
  return it == child_directories.end() ? 0 : it->second.size();
}

std::size_t ProjectReferenceIndex::item_count(std::uint64_t directory) const {
  const auto it = directory_items.find(directory);
  return it == directory_items.end() ? 0 : it->second.size();
}

tl::expected<void, AppError> validate_directory_move(const core::Project& project, std::uint64_t directory,
                                                     std::optional<std::uint64_t> parent) {
  if (!parent) return {};
  std::set<std::uint64_t> visited;
  std::uint64_t current = *parent;
  for (;;) {
    if (current == directory || !visited.insert(current).second) {
      return tl::unexpected(AppError::make("project.directory_cycle", "project.directory_cycle"));
    }
    const auto it = project.directories.find(current);
    if (it == project.directories.end() || !it->second.parent_id) return {};
    current = *it->second.parent_id;
  }
}

tl::expected<void, AppError> require_item(const core::Project& project, const core::ProjectItemRef& item) {
  bool exists = false;
  if (const auto composition = item_composition_id(item)) {
    exists = project.compositions.contains(*composition);
  } else if (const auto asset = item_asset_id(item)) {
    exists = project.assets->get_asset(*asset).has_value();
  }
  if (exists) return {};
  return tl::unexpected(AppError::make("project.invalid_target", "project.item_missing"));
}

bool has_precomposition_cycle(const std::map<std::uint32_t, std::vector<std::uint32_t>>& edges,
                              const std::vector<std::uint32_t>& starts) {
  static const std::vector<std::uint32_t> kNoEdges;
  std::set<std::uint32_t> visiting;
  std::set<std::uint32_t> finished;
  // One frame per composition on the current path: its id, its edges and
  // the next edge to follow.
  struct Frame {
    std::uint32_t id;
    const std::vector<std::uint32_t>* targets;
    std::size_t next;
  };
  std::vector<Frame> path;
  const auto enter = [&](std::uint32_t id) {
    // True when the id closes a cycle.
    if (finished.contains(id)) return false;
    if (!visiting.insert(id).second) return true;
    const auto it = edges.find(id);
    path.push_back({id, it == edges.end() ? &kNoEdges : &it->second, 0});
    return false;
  };
  for (const std::uint32_t start : starts) {
    if (enter(start)) return true;
    while (!path.empty()) {
      Frame& top = path.back();
      if (top.next < top.targets->size()) {
        const std::uint32_t target = (*top.targets)[top.next++];
        if (enter(target)) return true;
        continue;
      }
      visiting.erase(top.id);
      finished.insert(top.id);
      path.pop_back();
    }
  }
  return false;
}

tl::expected<void, AppError> validate_project_invariants(const core::Project& project) {
  if (project.compositions.empty()) {
    return tl::unexpected(AppError::make("project.last_composition", "project.last_composition"));
  }
  for (const auto& [id, directory] : project.directories) {
    if (!directory.parent_id) continue;
    if (auto ok = validate_directory_move(project, id, directory.parent_id); !ok) return ok;
  }
  for (const auto& [item, directory] : project.item_directory_assignments) {
    if (auto ok = require_item(project, item); !ok) return ok;
    if (!project.directories.contains(directory)) {
      return tl::unexpected(AppError::make("project.invalid_target", "project.directory_missing"));
    }
  }
  const ProjectReferenceIndex index = ProjectReferenceIndex::build(project);
  std::map<std::uint32_t, std::vector<std::uint32_t>> edges;
  for (const auto& [nested, refs] : index.composition_references) {
    if (!project.compositions.contains(nested)) {
      return tl::unexpected(
          AppError::make("project.reference_missing", "project.composition_reference_missing"));
    }
    for (const LayerReference& ref : refs) edges[ref.composition_id].push_back(nested);
  }
  std::vector<std::uint32_t> starts;
  starts.reserve(project.compositions.size());
  for (const auto& [id, composition] : project.compositions) starts.push_back(id);
  std::sort(starts.begin(), starts.end());
  if (has_precomposition_cycle(edges, starts)) {
    return tl::unexpected(AppError::make("project.precompose_cycle", "project.precompose_cycle"));
  }
  return {};
}

}  // namespace quorble::api::session
