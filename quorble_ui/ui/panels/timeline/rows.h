#pragma once

// The timeline's visible rows: a row per live layer in layer order, each
// followed (unless collapsed) by one row per keyframed property, with the
// axis and colour channels folded into the row of the value they belong to.
// The list is cached per thread and shared read-only with the frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/types/entity.h"

namespace quorble::core {
class Composition;
}

namespace quorble::ui::panels::timeline {

struct TimelineRow {
  // Absent for a layer row; the display key of a property row.
  std::optional<std::string> property;
  core::EntityId entity;
  // 0 for a layer row, 1 for a property row.
  std::uint64_t depth = 0;
  // Layer rows: the layer has a keyframed property.
  bool has_keyframes = false;
  bool operator==(const TimelineRow&) const = default;
};

using TimelineRows = std::shared_ptr<const std::vector<TimelineRow>>;

// The row a keyframed property name shows under, or none when another row
// stands for it (the y/z axis of a grouped value, a colour's g/b/a channel).
std::optional<std::string> timeline_display_key(const core::Composition& composition, core::EntityId layer,
                                                std::string_view name);

std::vector<TimelineRow> build_timeline_rows(const core::Composition& composition,
                                             const std::set<core::EntityId>& collapsed);

// The row list for this frame: the cached one when it was built for the same
// composition (the panel's choice and the one actually drawn), project
// generation, collapsed set and edit version, else a new one that replaces
// the cache.
TimelineRows obtain_timeline_rows(const core::Composition& composition, std::optional<std::uint32_t> timeline_composition,
                                  const std::set<core::EntityId>& collapsed, std::uint64_t project_generation);

// Forgets this thread's cached rows (a project was opened or recovered).
void drop_timeline_rows_cache() noexcept;

}  // namespace quorble::ui::panels::timeline
