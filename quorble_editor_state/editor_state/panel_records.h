#pragma once

// Records the editor state holds for panels, dialogs and jobs that fill
// them in: here each has only what the editor state itself relies on and
// starts empty.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/actions/editor_action.h"
#include "api/hotkeys/hotkey.h"
#include "api/recovery/repository.h"
#include "core/composition/entity_manager.h"
#include "core/types/entity.h"
#include "core/types/keyframe.h"
#include "core/types/path.h"
#include "export/coordinator/coordinator.h"
#include "export/coordinator/request.h"

namespace quorble::editor_state {

enum class SnapGuideKind : std::uint8_t { Vertical = 0, Horizontal = 1, SpacingX = 2, SpacingY = 3 };

// A chosen snap, in composition space. Vertical: x, y from, y to.
// Horizontal: y, x from, x to. SpacingX: y, then the two equal gaps x1..x2
// and x3..x4. SpacingY: x, then y1..y2 and y3..y4.
struct SnapGuide {
  SnapGuideKind kind = SnapGuideKind::Vertical;
  std::array<float, 5> values = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  bool operator==(const SnapGuide&) const = default;
};
using ViewportSnapGuide = SnapGuide;

// A pointer position on the viewport: screen points and the composition
// space point under it (origin at the centre, y up).
struct ViewportPoint {
  std::array<float, 2> screen = {0.0f, 0.0f};
  std::array<float, 2> composition = {0.0f, 0.0f};
  bool operator==(const ViewportPoint&) const = default;
};

// A primary press on the canvas with the modifiers held at that moment.
struct ViewportPress {
  ViewportPoint point;
  bool shift_or_command = false;
  bool shift = false;
  bool command_or_ctrl = false;
  bool operator==(const ViewportPress&) const = default;
};

// A colour row's armed eyedropper: the next canvas click samples for it.
struct ArmedColorPick {
  core::EntityId entity;
  std::string property;
  bool operator==(const ArmedColorPick&) const = default;
};

// A canvas click of the eyedropper: the point normalised to the
// composition image (0 .. 1, v downwards), for its consumer to sample.
struct ColorSampleRequest {
  std::string property;
  core::EntityId entity;
  float u = 0.0f;
  float v = 0.0f;
  bool operator==(const ColorSampleRequest&) const = default;
};

// Min x, min y, max x, max y in screen points.
using ViewportRect = std::array<float, 4>;

// The primary dragged layer's position and the drag offset, for the status
// readout.
struct DragReadout {
  std::array<float, 2> position = {0.0f, 0.0f};
  std::array<float, 2> offset = {0.0f, 0.0f};
  bool operator==(const DragReadout&) const = default;
};

struct ViewportState {
  float zoom = 1.0f;
  std::array<float, 2> pan = {0.0f, 0.0f};
  std::vector<SnapGuide> snap_guides;
  bool snapping_enabled = true;
  std::optional<DragReadout> drag_readout;
  // The bounds of the selected layers, the layer controls.
  bool bounding_boxes_visible = true;

  // Rewritten every frame by the panel.
  float pixels_per_point = 1.0f;
  // The canvas area, and where the composition image sits in it (none
  // without an image).
  std::optional<ViewportRect> panel_rect;
  std::optional<ViewportRect> canvas_rect;
  std::array<float, 2> cursor_position = {0.0f, 0.0f};
  bool hovered = false;

  // Pointer records: each written once per gesture and taken by the tool
  // that acts on it.
  std::optional<ViewportPress> pending_press;
  std::optional<ViewportPoint> pending_click;
  std::optional<ViewportPoint> pending_double_click;
  std::optional<ViewportPoint> pending_drag_start;
  std::optional<ViewportPoint> pending_drag;
  bool drag_released = false;
  bool drag_in_progress = false;
  bool pointer_on_canvas = false;
  bool press_extend_selection = false;
  bool drag_shift = false;
  bool drag_command = false;
  bool click_extend_selection = false;

  // The running marquee.
  std::optional<ViewportPoint> marquee_start;
  std::optional<ViewportPoint> marquee_current;
  bool marquee_additive = false;

  std::optional<ArmedColorPick> pending_color_pick;
  std::optional<ColorSampleRequest> color_sample_request;
};

// A position axis at the drag's time when the drag began.
struct KeyframeBackup {
  bool animated = false;
  // The keyframe that stood at that time, if any.
  std::optional<core::Keyframe> keyframe;
  bool operator==(const KeyframeBackup&) const = default;
};

// One dragged layer's start.
struct ViewportDragTarget {
  core::Transform start_stored_transform;
  bool has_stored_transform = false;
  // The stored transform with the position evaluated at the drag's time.
  core::Transform start_transform;
  KeyframeBackup x_keyframe_backup;
  KeyframeBackup y_keyframe_backup;
  std::array<float, 4> start_bounds = {0.0f, 0.0f, 0.0f, 0.0f};
  bool x_animated = false;
  bool y_animated = false;
  bool operator==(const ViewportDragTarget&) const = default;
};

struct SelectionState {
  // In selection order.
  std::vector<core::EntityId> layers;
  // The layer the next single-layer action targets; may lie outside `layers`.
  std::optional<core::EntityId> primary;
  // The property entry selected beside the layers.
  std::optional<std::string> property;
  // A layer drag started on the canvas, at this composition point.
  bool dragging = false;
  std::optional<std::array<float, 2>> drag_start_pointer;
  // The running layer drag: the layer under the press, each dragged layer's
  // start (ordered by id, so the commands of one drag come in a fixed
  // order), the time every write goes to, and the axis lock (0 horizontal,
  // 1 vertical, 2 undecided).
  std::optional<core::EntityId> primary_drag_layer;
  std::optional<core::Transform> primary_start_transform;
  std::map<core::EntityId, core::Transform> start_transforms;
  std::map<core::EntityId, ViewportDragTarget> drag_targets;
  double drag_time = 0.0;
  std::uint8_t axis_lock = 2;
};

// What a path edit works on: an item of the layer's shape or path content,
// an item of a direct mask's stack, the text content's path, or the
// position animation drawn as a path.
namespace path_target {
struct Content {
  std::size_t item = 0;
  bool operator==(const Content&) const = default;
};
struct DirectMask {
  std::size_t effect_index = 0;
  std::size_t item = 0;
  bool operator==(const DirectMask&) const = default;
};
struct TextPath {
  bool operator==(const TextPath&) const = default;
};
struct MotionPath {
  bool operator==(const MotionPath&) const = default;
};
}  // namespace path_target
using PathEditingTarget =
    std::variant<path_target::Content, path_target::DirectMask, path_target::TextPath, path_target::MotionPath>;

enum class PathTool : std::uint8_t { Select = 0, Pen = 1, Rectangle = 2, Circle = 3, Star = 4, Polygon = 5 };

// Point kinds: 0 the segment's anchor, 1 its first control point, 2 a
// cubic's second control point.
struct PathPointRef {
  std::size_t segment = 0;
  std::uint8_t kind = 0;
  auto operator<=>(const PathPointRef&) const = default;
};
struct PathStackPointRef {
  std::size_t item = 0;
  std::size_t segment = 0;
  std::uint8_t kind = 0;
  auto operator<=>(const PathStackPointRef&) const = default;
};

struct PathPointDrag {
  std::size_t segment = 0;
  std::uint8_t kind = 0;
  core::Vec2 pointer_at_press;
  core::Vec2 point_at_press;
  bool operator==(const PathPointDrag&) const = default;
};

struct PenDrag {
  core::Vec2 press;
  core::Vec2 current;
  bool operator==(const PenDrag&) const = default;
};

struct PathEditingState {
  bool editing = false;
  std::optional<core::EntityId> layer;
  // Min x, min y, max x, max y of the viewport canvas.
  std::optional<std::array<float, 4>> canvas_rect;

  PathEditingTarget target = path_target::Content{};
  PathTool tool = PathTool::Select;
  std::optional<PathPointRef> selected_point;
  // Ordered, so deletions and commands follow a fixed order.
  std::set<PathStackPointRef> selected_points;
  std::optional<PathPointDrag> point_drag;
  std::optional<PenDrag> pen_drag;
  std::optional<core::Vec2> pending_out_handle;
  bool continuing_path = false;
  bool prepend_to_start = false;
  bool line_pending_curve = false;
  bool pen_shift = false;
  bool pending_new_item = false;
  std::optional<core::Vec2> shape_origin;
  std::optional<std::size_t> shape_base_length;
  std::optional<core::Vec2> selection_drag_start;
  std::vector<core::Path> drag_snapshot;
  std::optional<core::Vec2> marquee_start;
  std::optional<core::Vec2> marquee_current;
  bool marquee_additive = false;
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
  // The range the dialog exports, rewritten every frame while it is open.
  double range_start = 0.0;
  double range_end = 0.0;
  std::uint32_t first_frame = 0;
  // The folder the output goes to; defaults to the project's folder.
  std::string output_folder;
  // The line shown under the progress.
  std::string status_text;
  std::uint32_t progress_value = 0;
  // The dialog body's answer, taken by the frame in the frame it is given.
  std::optional<export_::ExportJobConfig> requested_job;
  // The receiving side of a running export's progress, its cancel flag and
  // job id; none while no export runs.
  export_::coordinator::ProgressReceiver progress;
  export_::coordinator::CancelFlag cancel;
  std::optional<std::uint64_t> job_id;
  // The output kind and the video settings; `video_format` is a row of the
  // export format table (a value past its end counts as the last row).
  bool png_sequence = false;
  std::uint8_t video_format = 0;
  std::uint32_t video_bitrate_mbps = 16;
  std::uint32_t audio_bitrate_kbps = 192;
  bool include_alpha = false;
  bool keep_intermediates = false;
  // The running (or last) job's progress, 0..1.
  float progress_fraction = 0.0f;
};

// A reference-link drop: the source property receives an expression that
// refers to the target property.
struct ReferenceLinkRequest {
  core::EntityId source_layer;
  std::string source_path;
  core::EntityId target_layer;
  std::string target_path;
};

// The property a pickwhip drag began on, while the drag lasts: it receives
// the expression when the drag is dropped on another property.
struct PickwhipSource {
  std::string property;
  core::EntityId layer;
  // The centre of the handle the drag began on, in screen points.
  float anchor_x = 0.0f;
  float anchor_y = 0.0f;
};

// A single-frame export whose destination is known.
struct SingleFrameExportRequest {
  std::filesystem::path output_path;
  double time_secs = 0.0;
  std::uint32_t composition_id = 0;
};

// A recorded binding that another action already uses, waiting for the
// user to reassign it or keep the current owner.
struct PendingConflict {
  api::hotkeys::Hotkey hotkey;
  api::actions::EditorAction action = api::actions::EditorAction::NewProject;
  api::actions::EditorAction existing_action = api::actions::EditorAction::NewProject;
  bool operator==(const PendingConflict&) const = default;
};

// The key-binding editor's working state.
struct HotkeyEditorState {
  std::string search;
  std::optional<PendingConflict> pending_conflict;
  // A translation key of a fixed text, shown under the search field.
  std::optional<std::string_view> status_message;
  // The action whose next key press becomes a binding.
  std::optional<api::actions::EditorAction> recording;
};

// A whole-project file request of the UI.
namespace project_file {
// Replace the document with a new untitled project.
struct New {
  bool operator==(const New&) const = default;
};
// Open a project file or package the user chose.
struct Open {
  std::filesystem::path path;
  bool operator==(const Open&) const = default;
};
// Open one of the sample projects listed at start-up (untitled).
struct OpenSample {
  std::filesystem::path path;
  bool operator==(const OpenSample&) const = default;
};
// Save the document to this path.
struct Save {
  std::filesystem::path path;
  bool operator==(const Save&) const = default;
};
}  // namespace project_file

using ProjectFileAction =
    std::variant<project_file::New, project_file::Open, project_file::OpenSample, project_file::Save>;

// A transition waiting for the unsaved-changes answer or for a save to
// finish: a new project, an open, a sample, or leaving the editor.
namespace project_transition {
using New = project_file::New;
using Open = project_file::Open;
using OpenSample = project_file::OpenSample;
struct Exit {
  bool operator==(const Exit&) const = default;
};
}  // namespace project_transition

using PendingProjectTransition = std::variant<project_transition::New, project_transition::Open,
                                              project_transition::OpenSample, project_transition::Exit>;

// What the unsaved-changes dialog answered.
enum class UnsavedChangesAnswer : std::uint8_t { Save = 0, Discard = 1, Cancel = 2 };

// What the recovery dialog answered.
enum class RecoveryAnswer : std::uint8_t { OpenSource = 0, RestoreSnapshot = 1, DiscardSnapshot = 2 };

// A crash-recovery offer waiting for the user's answer.
struct PendingRecoveryChoice {
  // The source file's modification time, milliseconds since the Unix epoch.
  std::optional<std::uint64_t> modified_unix_ms;
  api::recovery::RecoveryCandidate candidate;
  std::optional<std::filesystem::path> source_path;
};

}  // namespace quorble::editor_state
