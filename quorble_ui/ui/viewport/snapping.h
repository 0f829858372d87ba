#pragma once

// Snapping of a dragged rectangle: to the composition's edges and centre,
// to other layers' edges and centres, edge against edge, and to equal
// spacing between layers. Each axis snaps to at most one candidate per
// frame, within a fixed distance on screen. Everything but the reference
// collection is pure.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "core/types/entity.h"
#include "editor_state/panel_records.h"

namespace quorble::core {
class Composition;
}

namespace quorble::ui::viewport {

// Min x, min y, max x, max y in composition space (y up).
using SnapRect = std::array<float, 4>;

struct SnapReference {
  SnapRect rect = {0.0f, 0.0f, 0.0f, 0.0f};
  // The layer's index in the layer order, 0 the top layer.
  std::size_t order = 0;
};

struct SnapCandidate {
  editor_state::SnapGuide guide;
  std::uint64_t order = 0;
  float delta = 0.0f;
  // 0 like edges or centres, 1 edge against the opposite edge, 2 spacing.
  std::uint8_t priority = 0;
};

// The snap distance on screen, in points.
inline constexpr float kSnapThresholdPoints = 7.0f;

// Every layer other layers may snap to at time `t`: not dragged, without a
// parent, with metadata, 2-D, active; with finite bounds that are not a
// point.
std::vector<SnapReference> collect_snap_references(const core::Composition& composition,
                                                   const std::set<core::EntityId>& dragged, double t,
                                                   std::uint32_t width, std::uint32_t height);

std::vector<SnapCandidate> alignment_candidates_x(const SnapRect& moving, const std::vector<SnapReference>& refs,
                                                  const SnapRect& composition_rect);
std::vector<SnapCandidate> alignment_candidates_y(const SnapRect& moving, const std::vector<SnapReference>& refs,
                                                  const SnapRect& composition_rect);
std::vector<SnapCandidate> spacing_candidates_x(const SnapRect& moving, const std::vector<SnapReference>& refs);
std::vector<SnapCandidate> spacing_candidates_y(const SnapRect& moving, const std::vector<SnapReference>& refs);

// The nearest candidate within the threshold; ties go to the lower
// priority, then the lower order, then the negative delta, then the
// earlier candidate.
std::optional<SnapCandidate> best_snap_candidate(float threshold, const std::vector<SnapCandidate>& candidates);

// Points per composition unit of the displayed image (at least 0.001; 1
// when unknown), and the threshold in composition units.
float snap_zoom(const std::optional<editor_state::ViewportRect>& image, std::uint32_t width);

struct SnapResult {
  std::array<float, 2> offset = {0.0f, 0.0f};
  std::vector<editor_state::SnapGuide> guides;
};

// One frame's snapping of `moving` (already offset by the drag) against the
// references: the x pass unless the lock is vertical (1), then the y pass
// on the x-shifted rectangle unless the lock is horizontal (0).
SnapResult snap_moving_rect(const SnapRect& moving, const std::vector<SnapReference>& refs, std::uint32_t width,
                            std::uint32_t height, float zoom, std::uint8_t axis_lock);

}  // namespace quorble::ui::viewport
