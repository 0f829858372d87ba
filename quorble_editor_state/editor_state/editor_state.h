#pragma once

// The editor's whole interactive state: what the panels show and how, what
// is selected, which dialogs are open, the preferences as they apply now,
// the clipboard, the running gesture, the notifications, the loaded
// presets, and the queues through which the UI asks the application loop
// for work. A plain record on the main thread: panels read and write its
// fields directly; the changes that follow shared rules are its methods.
// It never edits the project.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "api/hotkeys/hotkeys_config.h"
#include "api/session/document_session.h"
#include "api/session/mutation_request.h"
#include "api/session/playback.h"
#include "api/storage/app_paths.h"
#include "editor_state/clipboard.h"
#include "editor_state/dock.h"
#include "editor_state/frame_records.h"
#include "editor_state/cache_stats.h"
#include "editor_state/component_selection.h"
#include "editor_state/frame_stats.h"
#include "editor_state/gesture.h"
#include "editor_state/panel_records.h"
#include "editor_state/presets.h"
#include "editor_state/project_panel.h"
#include "editor_state/tab.h"
#include "editor_state/timeline.h"
#include "editor_state/ui_settings.h"

namespace quorble::editor_state {

using MonotonicInstant = std::chrono::steady_clock::time_point;

// ---- Keyboard routing -------------------------------------------------------------

namespace keyboard_owner {
// A modal dialog, palette or pending confirmation is open.
struct Modal {
  bool operator==(const Modal&) const = default;
};
// An input-method composition is in progress.
struct Ime {
  bool operator==(const Ime&) const = default;
};
// A text field has keyboard focus.
struct TextEditor {
  bool operator==(const TextEditor&) const = default;
};
struct Gesture {
  GestureOwner owner = GestureOwner::Property;
  bool operator==(const Gesture&) const = default;
};
// The focused dock panel.
struct Panel {
  Tab tab = Tab::Viewport;
  bool operator==(const Panel&) const = default;
};
struct Global {
  bool operator==(const Global&) const = default;
};
}  // namespace keyboard_owner

using KeyboardInputOwner = std::variant<keyboard_owner::Modal, keyboard_owner::Ime, keyboard_owner::TextEditor,
                                        keyboard_owner::Gesture, keyboard_owner::Panel, keyboard_owner::Global>;

// "Modal", "Gesture(Property)", "Panel(Viewport)", ...
std::string debug_text(const KeyboardInputOwner& owner);

struct EditorInputDebugSnapshot {
  KeyboardInputOwner keyboard_owner;
  Tab focused_panel = Tab::Viewport;
  bool modal_open = false;
  bool ime_active = false;
  // The running gesture, else the last finished one.
  std::optional<GestureDebugSnapshot> gesture;
  bool operator==(const EditorInputDebugSnapshot&) const = default;
};

std::string debug_text(const EditorInputDebugSnapshot& snapshot);

// ---- Notifications ------------------------------------------------------------------

enum class ToastSeverity : std::uint8_t { Info = 0, Success = 1, Warning = 2, Error = 3 };

// Eviction and display rank: Info and Success 0, Warning 1, Error 2.
std::uint8_t toast_rank(ToastSeverity severity) noexcept;
// The least a toast of the severity stays, in seconds.
float toast_minimum_duration(ToastSeverity severity) noexcept;

struct ToastNotification {
  // Exactly as given, not trimmed.
  std::string message;
  MonotonicInstant created_at;
  std::uint64_t id = 0;
  float duration_secs = 0.0f;
  ToastSeverity severity = ToastSeverity::Info;
};

// The order the notification area shows toasts in: by rank, then by id
// (within one rank the older first).
std::vector<const ToastNotification*> toasts_in_display_order(const std::vector<ToastNotification>& toasts);

// ---- Requests to the application loop ---------------------------------------------

enum class HistoryOperation : std::uint8_t { Undo = 0, Redo = 1 };

namespace editor_intent {
// Undo or redo: on the active composition's history when
// `composition_history`, else on the project-level history.
struct History {
  bool composition_history = true;
  HistoryOperation operation = HistoryOperation::Undo;
  bool operator==(const History&) const = default;
};
// Open a project file; `origin` 1 marks an open from the recent-projects
// list or a dropped file, 2 a sample project.
struct OpenProject {
  std::string path;
  std::uint8_t origin = 1;
  bool operator==(const OpenProject&) const = default;
};
// An action the script panel asked for (run, stop, ...), by its name.
struct ScriptPanel {
  std::string action;
  bool operator==(const ScriptPanel&) const = default;
};
// New, open, open a sample or save.
struct ProjectFile {
  ProjectFileAction action;
  bool operator==(const ProjectFile&) const = default;
};
// A project change, with the confirmation of an earlier preview of it.
struct ProjectMutation {
  api::session::ProjectMutationRequest request;
  std::optional<api::session::ProjectMutationConfirmation> confirmation;
};
// Make a composition the active one.
struct SelectComposition {
  std::uint32_t composition_id = 0;
  bool operator==(const SelectComposition&) const = default;
};
// Move layers of the active composition into a new composition; the set
// keeps them in layer-key order, which the request's fingerprint relies on.
struct PrecomposeLayers {
  std::string name;
  std::set<core::EntityId> layers;
};
// Import a media file and point a layer's media content at it.
struct ImportAssetIntoLayer {
  std::filesystem::path path;
  std::optional<double> audio_duration;
  std::optional<std::uint64_t> folder;
  core::EntityId layer;
};
// Ask the shell for a native file dialog: a frame export (with its
// composition, time and suggested file name), a workspace file, the new
// file of an asset whose footage is replaced, or the export dialog's
// choosers: the video file (with its extension) or the sequence's folder,
// opening in the start folder when there is one.
enum class DialogRequestKind : std::uint8_t {
  ExportFrame = 0,
  SaveLayout = 1,
  LoadLayout = 2,
  ReplaceFootage = 3,
  ExportOutputFile = 4,
  ExportOutputDir = 5
};
struct NativeDialog {
  DialogRequestKind kind = DialogRequestKind::ExportFrame;
  std::uint32_t composition_id = 0;
  double time = 0.0;
  std::string suggested_name;
  std::uint64_t asset_id = 0;
  std::optional<std::filesystem::path> start_folder;
  std::string extension;
  bool operator==(const NativeDialog&) const = default;
};
// The user asked for an update check.
struct CheckForUpdates {
  bool operator==(const CheckForUpdates&) const = default;
};
// Show a file dialog: choose a project to open, a path to save the
// project under (with the dialog's title) or media files to import.
enum class FileDialogKind : std::uint8_t { OpenProject = 0, SaveProject = 1, ImportMedia = 2 };
struct FileDialog {
  FileDialogKind kind = FileDialogKind::OpenProject;
  std::string title;
  bool operator==(const FileDialog&) const = default;
};
}  // namespace editor_intent

// A request carried out by the application loop after the UI pass, in the
// order queued.
using EditorIntent =
    std::variant<editor_intent::History, editor_intent::OpenProject, editor_intent::ScriptPanel,
                 editor_intent::ProjectFile, editor_intent::ProjectMutation, editor_intent::SelectComposition,
                 editor_intent::PrecomposeLayers, editor_intent::ImportAssetIntoLayer, editor_intent::NativeDialog,
                 editor_intent::CheckForUpdates, editor_intent::FileDialog>;

struct PendingProjectConfirmation {
  api::session::ProjectMutationRequest request;
  api::session::ProjectMutationConfirmation confirmation;
};

enum class StaggerStyle : std::uint8_t { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3, Random = 4 };

// ---- The state --------------------------------------------------------------------

struct EditorState {
  static constexpr std::size_t kMaxToasts = 8;

  // Requests and the application loop's copies of the playback state.
  std::vector<api::session::PlaybackIntent> playback_intents;
  std::vector<EditorIntent> intents;
  // A project change parked until the user confirms it: the request and
  // the facade's confirmation token (which holds the preview shown).
  std::optional<PendingProjectConfirmation> pending_project_confirmation;
  // The transition the unsaved-changes dialog asks about while it is set.
  std::optional<PendingProjectTransition> pending_file_action;
  std::optional<PendingRecoveryChoice> pending_recovery;
  // The source file of the recovery offer could be loaded.
  bool pending_recovery_source_loaded = false;
  // The dialogs' answers, carried out once after the queued intents.
  std::optional<UnsavedChangesAnswer> unsaved_changes_answer;
  std::optional<RecoveryAnswer> recovery_answer;
  // The last failure of a project action, as an English sentence.
  std::optional<std::string> status_line;
  // The preview cache must drop what it holds for the old document state.
  bool cache_clear_requested = false;
  // Something must be drawn; the loop keeps drawing while it is set.
  bool repaint_requested = false;
  double current_time = 0.0;
  double playback_rate = 1.0;
  bool is_playing = false;
  std::optional<std::pair<double, double>> loop_range;
  std::optional<std::uint32_t> playback_composition;
  // The preview cache's frames by tier, refreshed by the application: what
  // the timeline's cache bar shows.
  std::set<std::uint32_t> gpu_cached_frames;
  std::set<std::uint32_t> ram_cached_frames;
  std::set<std::uint32_t> disk_cached_frames;

  // Panel states.
  ViewportState viewport;
  TimelineState timeline;
  PathEditingState path_editing;
  SelectionState selection;
  ProjectPanelState project_panel;
  DockState dock_state = create_default_dock_state();
  api::session::DocumentView document;
  ExpressionEditorState expression_editor;
  ScriptPanelState script_panel;
  GlobalExportState export_state;
  HotkeyEditorState hotkey_editor;
  api::hotkeys::HotkeysConfig hotkeys;

  // Interaction and notifications.
  GestureSession gesture;
  Clipboard clipboard;
  // Also decides which history undo and redo use.
  Tab focused_panel = Tab::Viewport;
  bool ime_active = false;
  std::vector<std::filesystem::path> pending_dropped_files;
  // In the order queued, at most kMaxToasts.
  std::vector<ToastNotification> toasts;
  std::uint64_t next_toast_id = 1;
  // 100, 75, 50 or 25 (any other value shows as 100).
  std::uint32_t preview_resolution_percent = 100;
  // Milliseconds each tab took to draw when it was last drawn.
  std::map<Tab, double> tab_draw_ms;
  // The editor window's frame records.
  FrameRecords frame;

  // Dialogs and palettes.
  bool show_composition_settings = false;
  bool show_preferences = false;
  bool show_keyboard_shortcuts = false;
  bool show_diagnostics_export = false;
  bool show_share_dialog = false;
  // The Save for Sharing dialog: the assets chosen for embedding, its
  // status line and whether a package save is running.
  std::set<std::uint64_t> share_embedded_assets;
  std::optional<std::string> share_status;
  bool share_busy = false;
  bool show_about = false;
  bool show_precompose_dialog = false;
  bool command_palette_open = false;
  bool quick_effect_palette_open = false;
  bool show_welcome = false;
  // The shell has an updater and can check for a newer version.
  bool update_check_available = false;
  // The editor's own file dialog is open (the shell draws it).
  bool file_picker_open = false;
  std::string command_palette_query;
  std::string quick_effect_query;
  // Give the palette's search field the keyboard on its next draw.
  bool command_palette_focus_request = false;
  bool quick_effect_focus_request = false;
  // The highlighted row of the palette's filtered list.
  std::size_t command_palette_selected = 0;
  std::size_t quick_effect_selected = 0;
  std::string precompose_name = "Precomp 1";
  // The effects library's search text and its highlighted row over the
  // visible effects of every group.
  std::string effects_library_query;
  std::size_t effects_library_selected = 0;

  // Preferences as they apply now.
  UiLanguage ui_language = UiLanguage::Japanese;
  bool inspector_properties_follow_ui_language = false;
  std::uint32_t vram_cache_limit_mb = 4096;
  std::uint32_t preview_cache_limit_mb = 16384;
  std::uint32_t disk_cache_limit_mb = 32768;
  bool preview_ram_cache_enabled = true;
  bool preload_disk_cache_to_ram = true;
  UiScaleMode ui_scale_mode = UiScaleMode::Auto;
  // The manual scale.
  float ui_scale = 1.0f;
  // The scale in use, written each frame.
  float effective_ui_scale = 1.0f;
  bool reduced_motion = false;
  // The render caches' last figures; absent until the shell took them.
  std::optional<CacheStatsSnapshot> render_cache_stats;

  // Settings of single panels and dialogs, and the modifier keys held.
  std::uint32_t stagger_step_frames = 1;
  std::uint32_t stagger_total_frames = 10;
  StaggerStyle stagger_style = StaggerStyle::Linear;
  bool stagger_total_range = false;
  bool stagger_bottom_to_top = false;
  std::uint32_t composition_settings_width = 1920;
  std::uint32_t composition_settings_height = 1080;
  bool timeline_cache_priority = false;
  std::uint32_t keyboard_modifiers = 0;

  // Presets, start screen and statistics.
  std::vector<EffectStackPreset> effect_presets;
  std::optional<std::string> selected_effect_preset;
  std::string effect_preset_name;
  std::vector<MotionPreset> motion_presets;
  std::optional<std::string> selected_motion_preset;
  std::string motion_preset_name;
  std::vector<std::filesystem::path> recent_projects;
  std::vector<std::filesystem::path> sample_projects;
  FrameStats frame_stats;
  FrameStats displayed_frame_stats;
  MonotonicInstant displayed_stats_refreshed_at = std::chrono::steady_clock::now();
  // The window's and the composition preview's measured frame rates and
  // frame times (seconds), and the debug panel's snapshot of them and of
  // the per-tab UI times, refreshed with displayed_frame_stats.
  double app_fps = 0.0;
  double app_frame_time = 0.0;
  double composition_fps = 0.0;
  double composition_frame_time = 0.0;
  double displayed_app_fps = 0.0;
  double displayed_app_frame_time = 0.0;
  double displayed_composition_fps = 0.0;
  double displayed_composition_frame_time = 0.0;
  std::map<Tab, double> displayed_tab_draw_ms;

  // Private working fields of single panels and jobs.
  // A single-frame export waiting for its destination file.
  std::optional<std::filesystem::path> pending_frame_export;
  // The single-frame export to start (a newer one replaces it), and the
  // receiving side of the one running.
  std::optional<SingleFrameExportRequest> single_frame_export_request;
  core::Receiver<export_::FrameExportResult> single_frame_results;
  // Reference links dropped this frame, carried out after the panels.
  std::vector<ReferenceLinkRequest> pending_reference_links;
  // The inspector's component selection and its menu's requests.
  ComponentSelectionState components;
  // Present while a pickwhip drag is in progress.
  std::optional<PickwhipSource> pickwhip_source;
  // The property whose inspector label was clicked last; rows of that name
  // draw their label highlighted.
  std::optional<std::string> selected_property_name;

  // The state the editor starts with: the defaults, the effect and motion
  // presets from their files (the first of each selected) and the key
  // bindings. Never fails: each loader falls back to its defaults.
  static EditorState load(const api::storage::AppPaths& paths = api::storage::app_paths());

  // The default dock layout.
  static DockState create_default_dock_state() { return editor_state::create_default_dock_state(); }

  // Who receives keyboard input this frame.
  EditorInputDebugSnapshot input_debug_snapshot(bool text_field_focused) const;
  // A dialog, palette, pending request or export window holds the input.
  bool modal_open() const;

  // ---- Operations with shared rules -------------------------------------------------
  // Queues a notification unless its text is blank or the same text of the
  // same severity is already queued; evicts the oldest lowest-ranked one
  // when the queue is full (or drops the new one when it ranks lower).
  void push_toast(ToastSeverity severity, std::string_view message, float requested_secs);
  void push_toast_at(MonotonicInstant now, ToastSeverity severity, std::string_view message, float requested_secs);
  // Drops the toasts whose lifetime has passed at `now`.
  void expire_toasts(MonotonicInstant now);
  // Queues a playback request; seeks in a row collapse into the last one,
  // a seek to the current time is dropped.
  void request_playback(api::session::PlaybackIntent intent);
  // Stores the in/out range clamped to the composition and, while looping,
  // queues the loop range that follows from it.
  void set_in_out_range(std::optional<std::pair<double, double>> range, double duration);
  // Queues the loop range that follows from a changed duration, when it
  // differs from the one in use.
  void sync_loop_range_for_duration(double duration);
  // Queues an undo or redo on the history the focused panel edits.
  void emit_history_operation(HistoryOperation operation);
};

// A single-frame export's file: the chosen one with the extension "png"
// added, unless its name already ends in ".png" in any letter case.
std::filesystem::path frame_export_destination(const std::filesystem::path& chosen);

}  // namespace quorble::editor_state
