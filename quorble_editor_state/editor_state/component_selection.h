#pragma once

// The inspector's selection of components (rows of layers' component
// stacks) and the requests its component menu leaves for the frame to carry
// out after the panels.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "core/types/entity.h"

namespace quorble::editor_state {

// One row: a layer and a position in its component stack.
struct ComponentRef {
  core::EntityId layer;
  std::size_t index = 0;

  constexpr auto operator<=>(const ComponentRef&) const noexcept = default;
  constexpr bool operator==(const ComponentRef&) const noexcept = default;
};

struct ComponentCopyRequest {
  core::EntityId layer;
  std::vector<std::size_t> indices;
};

// 0: split into character layers, 1: convert text to path.
struct ComponentTextAction {
  core::EntityId layer;
  std::uint8_t kind = 0;
};

struct ComponentSelectionState {
  // May hold components of several layers; ordered by layer, then index.
  std::set<ComponentRef> selected;
  // The row last clicked, toggled or copied.
  std::optional<ComponentRef> focused;
  // Where a shift-click range starts.
  std::optional<ComponentRef> range_anchor;

  // Taken (cleared) when processed.
  std::optional<core::EntityId> pending_copy_all_effects;
  std::optional<ComponentCopyRequest> pending_copy;
  std::optional<core::EntityId> pending_paste;
  std::optional<core::EntityId> pending_paste_linked;
  // For the text and shape content panels.
  std::optional<ComponentTextAction> pending_text_action;
  std::optional<core::EntityId> pending_shape_to_path;
};

}  // namespace quorble::editor_state
