#pragma once

// Where every road to an editor action meets: key presses, menu items, the
// command palette and panel controls describe their situation in an
// ActionContext and call dispatch_with_context. The dispatcher checks that
// the action is available there, finishes the actions whose whole logic
// lives here (nudges, view zoom and fit, the work area) and hands every
// other action to the execution table.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/actions/editor_action.h"
#include "api/diagnostics/app_error.h"
#include "core/types/entity.h"
#include "editor_state/tab.h"

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::actions {

using api::actions::EditorAction;

// Who asked; the values keep their gap (2 is not used).
enum class ActionSource : std::uint8_t { Menu = 0, Shortcut = 1, Palette = 3, PanelControl = 4 };

// The panel an action is meant for; kNoFocusScope when none.
using FocusScope = api::actions::FocusPanel;
inline constexpr std::uint8_t kNoFocusScope = 255;

std::uint8_t focus_scope_of_tab(editor_state::Tab tab) noexcept;
// Performance goes to the Performance tab; an unknown value gives none.
std::optional<editor_state::Tab> tab_of_focus_scope(std::uint8_t scope) noexcept;

struct ActionContext {
  bool text_input_active = false;
  bool ime_composing = false;
  bool modal_open = false;
  bool gesture_active = false;
  std::uint8_t focus_scope = kNoFocusScope;
  bool composition_ready = true;
  bool has_composition = false;
  bool has_selection = false;
  bool repeat = false;
  ActionSource source = ActionSource::Menu;
};

namespace outcome {
struct Completed {};
struct Unavailable {
  // The reason's translation key ("action.unavailable.modal", ...).
  std::string reason;
};
struct Failed {
  api::diagnostics::AppError error;
};
}  // namespace outcome
using ActionOutcome = std::variant<outcome::Completed, outcome::Unavailable, outcome::Failed>;

// The unavailable reason of an outcome, or none when it ran or failed.
std::optional<std::string> unavailable_reason(const ActionOutcome& result);

// A dialog, palette or pending prompt holds the input: every such flag of
// the editor state, and the quick effect palette.
bool any_modal_open(const editor_state::EditorState& state);

ActionContext action_context(ActionSource source, bool repeat, bool text_input_active, editor_state::Tab focused,
                             const editor_state::EditorState& state);

// Whether the action could run in this context, without running it: the
// reason key when it could not. Menus and palettes ask this every frame.
std::optional<std::string_view> availability(EditorAction action, const ActionContext& context,
                                             const editor_state::EditorState& state);

ActionOutcome dispatch_with_context(EditorAction action, const ActionContext& context, core::Composition& composition,
                                    editor_state::EditorState& state, command::CommandHistory& history);

ActionOutcome dispatch_action(EditorAction action, ActionSource source, bool repeat, bool text_input_active,
                              core::Composition& composition, editor_state::EditorState& state,
                              command::CommandHistory& history);

// The selected layers in selection order, then the primary layer when it
// is not among them.
std::vector<core::EntityId> selected_layer_target_ids(const editor_state::EditorState& state);

}  // namespace quorble::ui::actions
