#pragma once

// Panning and zooming the two zoomable views, the viewport and the
// timeline: view commands from hotkeys and sliders, and pointer drags,
// scrolling and pinching over a view.

#include <array>
#include <optional>
#include <variant>

#include "editor_state/tab.h"
#include "ui/system/region.h"

namespace quorble::core {
class Composition;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::system::navigation {

namespace view_command {
struct ZoomBy {
  // Screen points; none zooms about the view's default point.
  std::optional<std::array<float, 2>> anchor;
  float factor = 1.0f;
  editor_state::Tab tab = editor_state::Tab::Viewport;
};
struct SetPan {
  std::array<float, 2> pan = {0.0f, 0.0f};
  editor_state::Tab tab = editor_state::Tab::Viewport;
};
struct FitToView {
  editor_state::Tab tab = editor_state::Tab::Viewport;
};
// Viewport only: one composition pixel per physical pixel.
struct ActualSize {
  float pixels_per_point = 1.0f;
};
}  // namespace view_command

using ViewCommand =
    std::variant<view_command::ZoomBy, view_command::SetPan, view_command::FitToView, view_command::ActualSize>;

inline constexpr float kViewportMinZoom = 0.1f;
inline constexpr float kViewportMaxZoom = 8.0f;

// True when the command changed the view; invalid values change nothing.
bool execute_view_command(const core::Composition& composition, editor_state::EditorState& state,
                          const ViewCommand& command);

// Whether a primary-button drag pans this view (Hand tool, or Space held
// while no text field has the keyboard).
bool pan_requested(ImGuiContext* context, const editor_state::EditorState& state, editor_state::Tab tab);

// Runs view navigation for one view while its panel draws; true while a
// pan drag of this view is in progress (the panel then leaves the pointer
// alone this frame).
bool handle_view_navigation(ImGuiContext* context, const UiRegion& region, const core::Composition& composition,
                            editor_state::EditorState& state, editor_state::Tab tab, const RegionRect& view_rect);

// Puts a pan drag's start pan back and ends it; clears the Space latch.
void restore_pan_drag(editor_state::EditorState& state);

}  // namespace quorble::ui::system::navigation
