#pragma once

// The closed set of editor actions: every command the editor offers by menu,
// key binding or command palette, each with one static descriptor (keys of
// its translated texts, English label, default key bindings, where its key
// binding is active, what it needs, its palette and menu placement). The
// persisted id of an action ("action.new_project") names it in the key
// bindings file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "api/hotkeys/hotkey.h"

namespace quorble::api::actions {

enum class EditorAction : std::uint8_t {
  NewProject,
  OpenProject,
  NewComposition,
  Save,
  SaveAs,
  SaveForSharing,
  ImportMedia,
  ExportVideo,
  Preferences,
  KeyboardShortcuts,
  ExportDiagnostics,
  CompositionSettings,
  ResetWorkspace,
  ShowCommandPalette,
  ShowQuickEffectPalette,
  ShowProjectPanel,
  ShowViewportPanel,
  ShowTimelinePanel,
  ShowInspectorPanel,
  ShowAlignmentPanel,
  ShowLayerStaggerPanel,
  ShowEffectsPanel,
  ShowGraphEditorPanel,
  ShowExpressionPanel,
  ShowScriptEditorPanel,
  ShowPerformancePanel,
  PrecomposeSelected,
  AddCameraLayer,
  AddRectangleLayer,
  AddCircleLayer,
  AddStarLayer,
  AddPolygonLayer,
  AddPathLayer,
  AddSolidLayer,
  AddTextLayer,
  AddImageLayer,
  AddVideoLayer,
  AddAudioLayer,
  AddParticleLayer,
  AddAdjustmentLayer,
  AddPrecompositionLayer,
  AddNullLayer,
  Undo,
  Redo,
  Copy,
  Cut,
  Paste,
  Duplicate,
  Delete,
  TogglePlayback,
  TrimStart,
  TrimEnd,
  SeekForward,
  SeekBackward,
  SeekToStart,
  SeekToEnd,
  NextKeyframe,
  PrevKeyframe,
  GoToInPoint,
  GoToOutPoint,
  AlignStart,
  AlignEnd,
  SplitLayer,
  NextTenFrames,
  PrevTenFrames,
  EasyEase,
  EasyEaseIn,
  EasyEaseOut,
  ShowAnimatedProperties,
  CenterAnchorPoint,
  CenterLayerInView,
  SetInPoint,
  SetOutPoint,
  ToggleLoop,
  SelectAll,
  DeselectAll,
  AddKeyframe,
  ToggleVisibility,
  ToggleSolo,
  ZoomIn,
  ZoomOut,
  FitToView,
  SelectTool,
  HandTool,
  TextTool,
  PenTool,
  RectangleTool,
  EllipseTool,
  StarTool,
  PolygonTool,
  ActualSize,
  ToggleSnapping,
  ToggleLayerControls,
  NudgeLeft,
  NudgeRight,
  NudgeUp,
  NudgeDown,
  NudgeLeftTen,
  NudgeRightTen,
  NudgeUpTen,
  NudgeDownTen,
  Rename,
  OpenSelected,
  SelectNextItem,
  SelectPreviousItem,
  ExtendNextItem,
  ExtendPreviousItem,
};

inline constexpr std::size_t kEditorActionCount = 107;

// Focus panel codes of the key routing.
enum class FocusPanel : std::uint8_t {
  Project = 0,
  Viewport = 1,
  Timeline = 2,
  Inspector = 3,
  Alignment = 4,
  LayerStagger = 5,
  GraphEditor = 6,
  Hierarchy = 7,
  Performance = 8,
  EffectsLibrary = 9,
  Expression = 10,
  ScriptEditor = 11,
  UiLab = 12,
};

enum class ScopeKind : std::uint8_t {
  // Everywhere, also while a text field has keyboard focus.
  Global,
  // Every panel, not while a text field has keyboard focus.
  Independent,
  // Only while one of the listed panels has focus.
  Panels,
};

struct ActionScope {
  ScopeKind kind = ScopeKind::Global;
  std::vector<std::uint8_t> panels;

  static ActionScope global() { return {ScopeKind::Global, {}}; }
  static ActionScope independent() { return {ScopeKind::Independent, {}}; }
  static ActionScope panels_of(std::vector<std::uint8_t> list) { return {ScopeKind::Panels, std::move(list)}; }

  // Two panel scopes overlap only when their lists share a panel; every
  // other pair of scopes overlaps.
  bool overlaps(const ActionScope& other) const;
};

enum class ActionCategory : std::uint8_t { FileEdit, Clipboard, Playback, InOutPoints, LayerEditing, Keyframes, View };
// "hotkeys.category.file_edit", ...
std::string_view action_category_key(ActionCategory category) noexcept;

enum class ActionNeed : std::uint8_t { None = 0, Composition = 1, Selection = 2 };

struct MenuPlacement {
  // 0 file, 1 edit, 2 composition, 3 workspace.
  std::uint8_t menu = 0;
  std::uint8_t group = 0;
  std::uint16_t order = 0;
  friend bool operator==(const MenuPlacement&, const MenuPlacement&) = default;
};

struct EditorActionDescriptor {
  ActionScope scope;
  std::string label_key;
  std::string description_key;
  std::string_view english_label;
  // Binding texts as Hotkey::from_str reads them; the first is the primary.
  std::vector<std::string_view> default_hotkeys;
  std::vector<std::string_view> keywords;
  std::optional<MenuPlacement> menu;
  bool repeatable = false;
  bool marked = false;
  // 0 not in the command palette; 1 application, file and view actions; 2
  // composition and layer actions.
  std::uint8_t palette = 0;
  ActionNeed needs = ActionNeed::None;
  ActionCategory category = ActionCategory::FileEdit;
  EditorAction action = EditorAction::NewProject;
};

// Every descriptor, in action order.
std::span<const EditorActionDescriptor> all_action_descriptors();
const EditorActionDescriptor& descriptor(EditorAction action);

// "action." followed by the action's id: its label key without ".label".
std::string persisted_id(EditorAction action);

// The action of a persisted id, or of an older name: the id in PascalCase
// ("SaveAs"; "ShowEffectsLibraryPanel" for show_effects_panel), or the
// aliases "action.set_loop_in"/"SetLoopIn" and "action.set_loop_out"/
// "SetLoopOut". Exact, case-sensitive.
std::optional<EditorAction> action_from_persisted_id(std::string_view id);

// Actions offered in the command palette, in action order.
std::vector<EditorAction> palette_actions();

// show_command_palette for a binding that is "Cmd+Shift+P",
// show_quick_effect_palette for "Cmd+K", otherwise nothing.
std::optional<EditorAction> action_for_reserved_hotkey(const hotkeys::Hotkey& hotkey);

// What the dispatcher answers when an action did not run: the reason's
// translation key ("action.unavailable.no_selection", ...).
struct ActionUnavailable {
  std::string reason;
};
inline ActionUnavailable action_unavailable(std::string_view reason) { return ActionUnavailable{std::string(reason)}; }

}  // namespace quorble::api::actions
