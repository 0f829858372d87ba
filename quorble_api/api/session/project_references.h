#pragma once

// Who uses what in one project state: the layers that show an asset, the
// precomposition layers that nest a composition, and what sits directly in
// each folder. Built fresh whenever needed; it copies ids only and goes
// stale as soon as the project changes. Beside it, the rules every project
// state keeps (at least one composition, folder chains that end, placements
// of existing items in existing folders, nested compositions that exist and
// never nest themselves).

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <tl/expected.hpp>

#include "api/diagnostics/app_error.h"
#include "api/session/project_item.h"
#include "core/types/entity.h"

namespace quorble::core {
class Content;
}

namespace quorble::api::session {

// One layer that nests a composition or shows an asset.
struct LayerReference {
  // The composition that holds the layer.
  std::uint32_t composition_id = 0;
  core::EntityId entity;
  friend bool operator==(const LayerReference&, const LayerReference&) = default;
  friend auto operator<=>(const LayerReference&, const LayerReference&) = default;
};
using CompositionReference = LayerReference;
using AssetReference = LayerReference;

struct ProjectReferenceIndex {
  // A key is present only with a non-empty list. Reference lists are sorted
  // by holding composition, then slot index, then slot version.
  std::map<std::uint32_t, std::vector<CompositionReference>> composition_references;
  std::map<std::uint64_t, std::vector<AssetReference>> asset_references;
  // Direct child folders, ascending.
  std::map<std::uint64_t, std::vector<std::uint64_t>> child_directories;
  // Items placed directly in a folder: assets first, then compositions,
  // each by ascending id.
  std::map<std::uint64_t, std::vector<core::ProjectItemRef>> directory_items;

  static ProjectReferenceIndex build(const core::Project& project);

  // The layers that reference the item (none when it has no list).
  std::size_t reference_count(const core::ProjectItemRef& item) const;
  const std::vector<LayerReference>* references_of(const core::ProjectItemRef& item) const;
  std::size_t child_directory_count(std::uint64_t directory) const;
  std::size_t item_count(std::uint64_t directory) const;
};

// Adds one reference per distinct asset id that the media content (image,
// video or audio) names in its asset id's base value or keyframes; texts
// that are not plain unsigned decimal numbers name nothing.
void collect_asset_references(ProjectReferenceIndex& index, std::uint32_t composition_id,
                              core::EntityId entity, const core::Content& content);

// Whether moving the folder under `parent` (absent: the root) keeps every
// folder chain ending at the root; else ("project.directory_cycle",
// "project.directory_cycle").
tl::expected<void, diagnostics::AppError> validate_directory_move(const core::Project& project,
                                                                  std::uint64_t directory,
                                                                  std::optional<std::uint64_t> parent);

// The item exists (a composition of the map, an asset of the registry);
// else ("project.invalid_target", "project.item_missing").
tl::expected<void, diagnostics::AppError> require_item(const core::Project& project,
                                                       const core::ProjectItemRef& item);

// The first broken rule of the project state, checked in this order: no
// composition, a folder chain that loops, a placement of a missing item or
// in a missing folder, a precomposition naming a missing composition, a
// composition that nests itself. The nesting walk keeps its own stack, so
// a deep chain cannot exhaust the call stack.
tl::expected<void, diagnostics::AppError> validate_project_invariants(const core::Project& project);

// Whether the nesting edges (holding composition -> nested composition)
// close a cycle anywhere: a depth-first walk over every start, sharing the
// visiting and finished sets.
bool has_precomposition_cycle(const std::map<std::uint32_t, std::vector<std::uint32_t>>& edges,
                              const std::vector<std::uint32_t>& starts);

}  // namespace quorble::api::session
