#pragma once

// Selecting layers on the viewport canvas: the body hit test every pointer
// tool shares, the Selection tool's click selection, the press-and-drag
// hand-off to the layer drag, and the marquee's overlap test and finish.

#include <array>
#include <cstdint>
#include <optional>

#include "core/types/entity.h"

namespace quorble::core {
class Composition;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::render {
class Renderer;
}

namespace quorble::ui::viewport {

using Quad = std::array<std::array<float, 2>, 4>;

// Whether the layer is boxed and hit by its nominal bounds rather than by
// measured pixels: no content, or Audio, Adjustment or Null content.
bool uses_nominal_bounds(const core::Composition& composition, core::EntityId layer);

// Whether the layer takes pointer input at all: active at the current time
// (solo-aware), and, with metadata, visible with viewport hit testing on.
bool layer_pickable(const core::Composition& composition, core::EntityId layer);

// Inside the quad (either winding, edges included).
bool point_in_quad(const Quad& quad, std::array<float, 2> p);

// Whether the layer's body is under the composition-space point: the
// composition's own hit test for nominal layers or without a renderer, else
// the renderer's measured pixels (false before they are measured).
bool body_hit_test(const core::Composition& composition, const render::Renderer* renderer, core::EntityId layer,
                   std::uint32_t width, std::uint32_t height, std::array<float, 2> point);

// The topmost visible layer whose body is under the point.
std::optional<core::EntityId> hit_layer_at(const core::Composition& composition, const render::Renderer* renderer,
                                           std::uint32_t width, std::uint32_t height, std::array<float, 2> point);

// Takes the pending click and applies it to the selection.
void handle_viewport_click(const core::Composition& composition, editor_state::EditorState& state,
                           std::uint32_t width, std::uint32_t height, const render::Renderer* renderer);
// Takes the pending drag start: a press on a layer starts its drag, a press
// on empty canvas clears the primary layer.
void handle_viewport_drag_started(const core::Composition& composition, editor_state::EditorState& state,
                                  std::uint32_t width, std::uint32_t height, const render::Renderer* renderer);
void start_dragging(const core::Composition& composition, editor_state::EditorState& state, core::EntityId layer,
                    std::array<float, 2> press);

// Separating-axis overlap of a quad and an axis-aligned rectangle (min x,
// min y, max x, max y); touching counts.
bool quad_overlaps_rect(const Quad& quad, const std::array<float, 4>& rect);

// The layer's shape for the marquee in composition space; none when it
// cannot be known (visual layers not measured yet).
std::optional<Quad> marquee_shape(const core::Composition& composition, const render::Renderer* renderer,
                                  core::EntityId layer, std::uint32_t width, std::uint32_t height);

// Starts a marquee at the press (when none runs).
void begin_marquee(editor_state::EditorState& state);
// Follows the pointer; at release selects what the marquee overlaps.
void update_marquee(const core::Composition& composition, editor_state::EditorState& state, std::uint32_t width,
                    std::uint32_t height, const render::Renderer* renderer);

}  // namespace quorble::ui::viewport
