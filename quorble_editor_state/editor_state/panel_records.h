#pragma once

// Records the editor state holds for panels, dialogs and jobs that fill
// them in: here each has only what the editor state itself relies on and
// starts empty.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/types/entity.h"
#include "export/coordinator/coordinator.h"
#include "export/coordinator/request.h"

namespace quorble::editor_state {

struct SnapGuide {
  // A vertical line at x = position, else a horizontal one at y.
  bool vertical = true;
  float position = 0.0f;
  bool operator==(const SnapGuide&) const = default;
};

struct ViewportState {
  float zoom = 1.0f;
  std::array<float, 2> pan = {0.0f, 0.0f};
  std::vector<SnapGuide> snap_guides;
  bool snapping_enabled = true;
  // The bounds of the selected layers, the layer controls.
  bool bounding_boxes_visible = true;
};

struct SelectionState {
  // In selection order.
  std::vector<core::EntityId> layers;
  // The layer the next single-layer action targets; may lie outside `layers`.
  std::optional<core::EntityId> primary;
};

struct PathEditingState {
  bool editing = false;
  std::optional<core::EntityId> layer;
  // Min x, min y, max x, max y of the viewport canvas.
  std::optional<std::array<float, 4>> canvas_rect;
};

struct ExpressionEditorState {};

// The script editor's text; a new one holds an example script.
struct ScriptPanelState {
  std::string text;
  static const std::string& example_script();
  ScriptPanelState() : text(example_script()) {}
};

// The export dialog's settings and a running export's channels.
struct GlobalExportState {
  std::uint32_t width = 1920;
  std::uint32_t height = 1080;
  std::uint32_t fps = 30;
  double duration_secs = 3.0;
  std::uint64_t frame_count = 90;
  std::string file_name = "render";
  bool dialog_open = false;
  bool progress_window_open = false;
  // The receiving side of a running export's progress, and its cancel
  // flag; none while no export runs.
  std::shared_ptr<export_::coordinator::ProgressChannel> progress;
  export_::coordinator::CancelFlag cancel;
};

struct HotkeyEditorState {};

// A file action waiting on the unsaved-changes dialog.
struct ProjectFileAction {};

// A crash-recovery offer waiting for the user's answer.
struct PendingRecoveryChoice {};

}  // namespace quorble::editor_state
