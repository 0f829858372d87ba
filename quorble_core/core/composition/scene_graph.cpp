#include "core/composition/scene_graph.h"

#include <algorithm>

#include <spdlog/spdlog.h>

namespace quorble::core {

std::optional<EntityId> SceneGraph::parent_of(EntityId child) const {
  const auto it = parents.find(child);
  return it == parents.end() ? std::nullopt : it->second;
}

bool SceneGraph::would_create_cycle(EntityId child, EntityId parent) const {
  std::optional<EntityId> current = parent;
  for (std::size_t depth = 0; current; ++depth) {
    if (*current == child || depth >= kMaxParentDepth) return true;
    current = parent_of(*current);
  }
  return false;
}

std::vector<EntityId> SceneGraph::drop_cyclic_links() {
  std::vector<EntityId> children;
  for (const auto& [child, parent] : parents) {
    if (parent) children.push_back(child);
  }
  std::sort(children.begin(), children.end());
  std::vector<EntityId> cut;
  for (EntityId child : children) {
    std::optional<EntityId>& parent = parents[child];
    if (parent && would_create_cycle(child, *parent)) {
      spdlog::warn("parent link of layer {} dropped: it closes a cycle", child.to_string());
      parent.reset();
      cut.push_back(child);
    }
  }
  return cut;
}

void SceneGraph::remove_entity(EntityId id) {
  parents.erase(id);
  std::erase(layer_order, id);
  for (auto& [child, parent] : parents) {
    if (parent == id) parent.reset();
  }
}

}  // namespace quorble::core
