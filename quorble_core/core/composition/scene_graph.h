#pragma once

// Parent links and the drawing order of a composition's layers. Index 0 of
// `layer_order` is the top layer. The project file stores these as
// "parent_relationships" and "layer_order".

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/types/entity.h"

namespace quorble::core {

// Longest parent chain any walk follows. Links are kept acyclic where they
// are made and read, but a walk that trusted that would hang on a corrupt
// graph, so every walk stops after this many steps.
inline constexpr std::size_t kMaxParentDepth = 4096;

struct SceneGraph {
  // Child -> parent. An entry holding no parent and a missing entry both
  // mean "no parent".
  std::unordered_map<EntityId, std::optional<EntityId>> parents;
  std::vector<EntityId> layer_order;

  std::optional<EntityId> parent_of(EntityId child) const;

  // Whether linking `child` under `parent` would make `child` its own
  // ancestor (the parent is the child, or the child is among the parent's
  // ancestors). A chain that is already cyclic or too deep above `parent`
  // also counts.
  bool would_create_cycle(EntityId child, EntityId parent) const;

  // For links read from a stored document: every link that closes a cycle
  // is cut (the child keeps an entry holding no parent), children visited
  // in key order; answers the children cut.
  std::vector<EntityId> drop_cyclic_links();

  // Drops the layer's own link, every occurrence in the order, and the
  // parent of each child (the child keeps an entry holding no parent).
  void remove_entity(EntityId id);

  bool operator==(const SceneGraph&) const = default;
};

}  // namespace quorble::core
