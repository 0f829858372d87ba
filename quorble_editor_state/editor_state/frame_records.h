#pragma once

// What the editor window's frame keeps between frames besides the panels'
// own records: the keyboard hand-over around modal surfaces, view
// navigation (the pan drag, the Space latch, the viewport tool), the facts
// the status bar shows and the flags panels raise for the frame.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "editor_state/tab.h"

namespace quorble::editor_state {

enum class ViewportTool : std::uint8_t { Hand = 0, Select = 1, Text = 2, Shape = 3, Pen = 4 };

// The pan of a view being dragged; `button` 255 when none is.
struct PanDrag {
  static constexpr std::uint8_t kNone = 255;
  std::array<float, 2> press_position = {0.0f, 0.0f};
  std::array<float, 2> start_pan = {0.0f, 0.0f};
  Tab tab = Tab::Viewport;
  std::uint8_t button = kNone;
  bool active() const noexcept { return button != kNone; }
};

struct NavigationRecords {
  PanDrag pan_drag;
  // When Space went down, while it is held.
  std::optional<std::chrono::steady_clock::time_point> space_latch;
  // A pan started while Space was held: releasing Space runs no action.
  bool space_used_for_pan = false;
  // The focused tab when Space went down.
  std::optional<Tab> space_tab;
  // The toolkit pass in which a pan drag last ran, and its view.
  std::optional<std::pair<std::uint64_t, Tab>> last_navigation_pass;
  ViewportTool viewport_tool = ViewportTool::Select;
  // Min x, min y, max x, max y of the viewport's view in the last frame.
  std::optional<std::array<float, 4>> viewport_rect;
  float viewport_pixels_per_point = 1.0f;
  // The primary button was released over the viewport this frame.
  bool viewport_primary_release = false;
};

// Keyboard focus handed over around modal surfaces: tracked while none is
// open, frozen while one is, given back when the last one closes.
struct FocusHandOver {
  bool wants_keyboard = false;
  bool restore_pending = false;
  // Toolkit widget id, 0 for none.
  std::uint64_t remembered_widget = 0;
  std::optional<Tab> remembered_panel;
};

struct FrameRecords {
  FocusHandOver focus;
  NavigationRecords navigation;
  // Status bar facts.
  bool pick_whip_active = false;
  bool eyedropper_active = false;
  bool export_running = false;
  // A text key shown as a hint.
  std::optional<std::string> status_hint;
  // Raised by panels after edits.
  bool content_changed = false;
  bool layer_structure_changed = false;
  // A failure the timeline recorded this frame; reported at the frame's end.
  std::optional<std::string> timeline_error;
  std::optional<std::filesystem::path> project_file_path;
};

}  // namespace quorble::editor_state
