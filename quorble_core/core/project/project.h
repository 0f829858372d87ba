#pragma once

// The document model of one open project: its compositions by id, the tree
// of project folders, the placement of project items (compositions and
// assets) in folders, and the one asset registry that the project and all
// of its compositions share.
//
// A project has no lock of its own: each copy is used by one thread at a
// time. Copies made with clone() share the registry (asset edits through
// either are seen by both); detached_clone() gives the copy a registry of
// its own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <tl/expected.hpp>

#include "core/base/hash.h"
#include "core/composition/composition.h"
#include "core/project/asset_registry.h"

namespace quorble::core {

struct ProjectDirectory {
  std::uint64_t id = 0;
  // May repeat between folders and may be empty as far as the model goes.
  std::string name;
  // Empty for a folder at the root.
  std::optional<std::uint64_t> parent_id;
  bool operator==(const ProjectDirectory&) const = default;
};

enum class ProjectItemKind : std::uint8_t { Asset, Composition };

// Names one project item: an asset of the registry (64-bit id) or a
// composition (32-bit id).
struct ProjectItemRef {
  ProjectItemKind kind = ProjectItemKind::Asset;
  std::uint64_t id = 0;

  static ProjectItemRef asset(std::uint64_t asset_id) { return {ProjectItemKind::Asset, asset_id}; }
  static ProjectItemRef composition(std::uint32_t composition_id) {
    return {ProjectItemKind::Composition, composition_id};
  }
  bool operator==(const ProjectItemRef&) const = default;
};

struct ProjectItemRefHash {
  std::size_t operator()(const ProjectItemRef& r) const noexcept {
    return std::hash<std::uint64_t>{}(r.id * 2 + static_cast<std::uint64_t>(r.kind));
  }
};

// The saved form of one folder placement.
struct ProjectItemDirectoryAssignment {
  ProjectItemRef item;
  std::uint64_t directory_id = 0;
  bool operator==(const ProjectItemDirectoryAssignment&) const = default;
};

struct ProjectError {
  std::string message;
};

// Project::compute_frame_version_hash over compositions found through
// `find` (null: missing), for callers that hold compositions by id without a
// Project.
using CompositionFinder = std::function<const Composition*(std::uint32_t)>;
std::uint64_t compute_frame_version_hash(const CompositionFinder& find, std::uint32_t id, double t);

class Project {
 public:
  // An empty project with a fresh registry; no composition.
  Project();

  std::optional<std::uint32_t> last_opened_composition_id;
  SharedAssetManager assets;
  std::unordered_map<std::uint32_t, Composition> compositions;
  std::unordered_map<std::uint64_t, ProjectDirectory> directories;
  std::unordered_map<ProjectItemRef, std::uint64_t, ProjectItemRefHash> item_directory_assignments;
  // Kept with the last-opened composition, not interpreted here.
  double last_opened_time = 0.0;
  // Taken by the operation that creates a folder; saturates at the top.
  std::uint64_t next_directory_id = 1;
  // Always above every composition id; not saved, rebuilt on insertion.
  std::uint32_t next_composition_id = 1;

  // The new composition's id. Once the counter has reached the top of the
  // range an id that is still free is searched for, so an existing
  // composition is never replaced.
  std::uint32_t create_composition(const std::string& name, const CompositionConfig& settings);
  // Refuses id 0 and an id already present.
  tl::expected<void, ProjectError> insert_composition(Composition composition);
  std::optional<Composition> remove_composition(std::uint32_t id);
  // A deep copy named "<name> copy" (then "<name> copy 2", ...), its
  // layers with new UUIDs, placed in the source's folder.
  tl::expected<std::uint32_t, ProjectError> duplicate_composition(std::uint32_t id);
  // A project holding only this composition (id 0 becomes 1) and sharing
  // its registry.
  static Project from_composition(Composition composition);

  Composition* composition_mut(std::uint32_t id);
  const Composition* composition(std::uint32_t id) const;
  // "composition {id} not found" for an unknown id.
  tl::expected<std::reference_wrapper<Composition>, ProjectError> require_composition_mut(
      std::uint32_t id);

  // No folder: the item goes to the root.
  tl::expected<void, ProjectError> set_item_directory(const ProjectItemRef& item,
                                                      std::optional<std::uint64_t> directory_id);
  std::optional<std::uint64_t> directory_of_item(const ProjectItemRef& item) const;
  tl::expected<void, ProjectError> move_directory(std::uint64_t id,
                                                  std::optional<std::uint64_t> new_parent);
  // Only an empty folder (no subfolder, no item) is removed.
  tl::expected<void, ProjectError> remove_directory(std::uint64_t id);
  // Layers naming the old asset and its folder placement move to the new id.
  void remap_asset_id(std::uint64_t old_id, std::uint64_t new_id);

  Project clone() const { return *this; }
  // A copy with its own copy of the registry; only the per-asset
  // availability caches stay shared.
  Project detached_clone() const;

  // One value for the frame of a composition at time t, nested
  // compositions included at their local times; a composition met again on
  // its own nesting path and a missing composition feed their 4-byte id.
  std::uint64_t compute_frame_version_hash(std::uint32_t id, double t) const;

  // Every current composition reads media durations through this function;
  // compositions added later carry none until the next call.
  void set_duration_loader(DurationLoader loader);

 private:
  std::uint32_t take_composition_id();
};

}  // namespace quorble::core
