#include "ui/actions/dispatch.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <spdlog/spdlog.h>

#include "command/actions/composition.h"
#include "command/actions/nudge.h"
#include "command/history.h"
#include "core/base/log_target.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/actions/execute.h"
#include "ui/i18n/catalogue.h"
#include "ui/system/navigation.h"

namespace quorble::ui::actions {

namespace {

using editor_state::Tab;
namespace session = api::session;

constexpr const char* kLogTarget = "quorble_ui::ui::actions";
constexpr float kFailureToastSecs = 5.0f;

// Tab value -> scope value; Hierarchy and DebugGraph have their own rows.
constexpr std::uint8_t kScopeOfTab[editor_state::kTabCount] = {
    1,   // Viewport
    2,   // Timeline
    4,   // Alignment
    5,   // LayerStagger
    6,   // GraphEditor
    3,   // Inspector
    7,   // Hierarchy
    8,   // Performance
    9,   // EffectsLibrary
    10,  // Expression
    11,  // ScriptEditor
    8,   // DebugGraph
    0,   // ProjectPanel
    12,  // UiLab
};

bool gesture_running(const editor_state::EditorState& state) {
  return state.gesture.active.has_value() && state.gesture.active->descriptor.has_value() &&
         (state.gesture.active->phase == editor_state::GesturePhase::Armed ||
          state.gesture.active->phase == editor_state::GesturePhase::Active);
}

std::optional<std::array<float, 2>> nudge_delta(EditorAction action) {
  switch (action) {
    case EditorAction::NudgeLeft: return std::array{-1.0f, 0.0f};
    case EditorAction::NudgeRight: return std::array{1.0f, 0.0f};
    case EditorAction::NudgeUp: return std::array{0.0f, 1.0f};
    case EditorAction::NudgeDown: return std::array{0.0f, -1.0f};
    case EditorAction::NudgeLeftTen: return std::array{-10.0f, 0.0f};
    case EditorAction::NudgeRightTen: return std::array{10.0f, 0.0f};
    case EditorAction::NudgeUpTen: return std::array{0.0f, 10.0f};
    case EditorAction::NudgeDownTen: return std::array{0.0f, -10.0f};
    default: return std::nullopt;
  }
}

bool is_view_action(EditorAction action) {
  return action == EditorAction::ZoomIn || action == EditorAction::ZoomOut || action == EditorAction::FitToView ||
         action == EditorAction::ActualSize;
}

bool is_work_area_action(EditorAction action) {
  return action == EditorAction::SetInPoint || action == EditorAction::SetOutPoint ||
         action == EditorAction::ToggleLoop;
}

std::string command_error_text(const command::CommandError& error) {
  std::string text = error.message;
  for (const command::CommandError* cause = error.cause.get(); cause != nullptr; cause = cause->cause.get()) {
    text += ": " + cause->message;
  }
  return text;
}

outcome::Failed failure(editor_state::EditorState& state, std::string_view code, std::string_view message_key,
                        std::string_view log_prefix, const std::string& error_text) {
  core::target_logger(kLogTarget)->warn("{}: {}", log_prefix, error_text);
  state.push_toast(editor_state::ToastSeverity::Warning,
                   i18n::catalogue_table(state.ui_language).get(message_key).value_or(message_key), kFailureToastSecs);
  api::diagnostics::AppError error = api::diagnostics::AppError::make(code, message_key);
  error.source_chain->push_back(error_text);
  return outcome::Failed{std::move(error)};
}

ActionOutcome run_nudge(EditorAction action, std::array<float, 2> delta, core::Composition& composition,
                        editor_state::EditorState& state, command::CommandHistory& history) {
  (void)action;
  if (gesture_running(state)) return outcome::Unavailable{"action.unavailable.gesture"};
  if (state.path_editing.editing) return outcome::Unavailable{"action.unavailable.path_editing"};
  auto command = std::make_unique<command::NudgeLayersCommand>(selected_layer_target_ids(state), delta[0], delta[1]);
  const command::CommandResult result = history.execute(std::move(command), composition);
  if (!result) {
    return failure(state, "edit.nudge_failed", "toast.move_failed", "nudge failed", command_error_text(result.error()));
  }
  state.repaint_requested = true;
  return outcome::Completed{};
}

ActionOutcome run_view(EditorAction action, Tab target, core::Composition& composition,
                       editor_state::EditorState& state) {
  namespace nav = system::navigation;
  if (gesture_running(state)) return outcome::Unavailable{"action.unavailable.gesture"};
  nav::ViewCommand command;
  switch (action) {
    case EditorAction::ZoomIn: command = nav::view_command::ZoomBy{std::nullopt, 1.25f, target}; break;
    case EditorAction::ZoomOut: command = nav::view_command::ZoomBy{std::nullopt, 0.8f, target}; break;
    case EditorAction::FitToView: command = nav::view_command::FitToView{target}; break;
    default: command = nav::view_command::ActualSize{state.frame.navigation.viewport_pixels_per_point}; break;
  }
  const bool applies = std::holds_alternative<nav::view_command::ActualSize>(command) ||
                       target == Tab::Viewport || target == Tab::Timeline;
  if (!applies) return outcome::Unavailable{"action.unavailable.view"};
  nav::execute_view_command(composition, state, command);
  return outcome::Completed{};
}

double composition_limit(const core::Composition& composition) {
  const double d = composition.config.duration;
  return std::isfinite(d) && d >= 0.0 ? d : 0.0;
}

void refresh_work_area_mirror(const core::Composition& composition, editor_state::EditorState& state) {
  state.timeline.in_out_range = composition.in_out_range;
  state.timeline.loop_enabled = composition.loop_enabled;
  state.timeline.synced_composition = composition.id;
}

ActionOutcome run_work_area(EditorAction action, core::Composition& composition, editor_state::EditorState& state,
                            command::CommandHistory& history) {
  refresh_work_area_mirror(composition, state);
  const double duration = composition_limit(composition);
  const double t = std::clamp(std::isfinite(state.current_time) ? state.current_time : 0.0, 0.0, duration);
  std::optional<std::pair<double, double>> valid;
  if (const auto& range = state.timeline.in_out_range) {
    const double start = std::clamp(range->first, 0.0, duration);
    const double end = std::clamp(range->second, 0.0, duration);
    if (std::isfinite(start) && std::isfinite(end) && end > start) valid = std::pair{start, end};
  }
  switch (action) {
    case EditorAction::SetInPoint: {
      const double end = valid && valid->second > t ? valid->second : duration;
      if (std::isfinite(t) && std::isfinite(end) && end > t) state.set_in_out_range(std::pair{t, end}, duration);
      break;
    }
    case EditorAction::SetOutPoint: {
      const double start = valid && valid->first < t ? valid->first : 0.0;
      if (std::isfinite(t) && t > start) state.set_in_out_range(std::pair{start, t}, duration);
      break;
    }
    default: {
      state.timeline.loop_enabled = !state.timeline.loop_enabled;
      std::optional<std::pair<double, double>> loop;
      if (state.timeline.loop_enabled) {
        if (valid) {
          loop = valid;
        } else if (duration > 0.0) {
          loop = std::pair{0.0, duration};
        }
      }
      if (loop) {
        state.playback_intents.push_back(session::intent::SetLoopRange{loop->first, loop->second});
      } else {
        state.playback_intents.push_back(session::intent::ClearLoopRange{});
      }
      state.repaint_requested = true;
      break;
    }
  }
  if (state.timeline.synced_composition != composition.id) {
    return failure(state, "edit.work_area_failed", "toast.work_area_failed", "work area edit failed",
                   "Stale work-area composition");
  }
  auto command =
      std::make_unique<command::SetCompositionWorkAreaCommand>(state.timeline.in_out_range, state.timeline.loop_enabled);
  const command::CommandResult result = history.execute(std::move(command), composition);
  refresh_work_area_mirror(composition, state);
  state.sync_loop_range_for_duration(composition.config.duration);
  if (!result) {
    return failure(state, "edit.work_area_failed", "toast.work_area_failed", "work area edit failed",
                   command_error_text(result.error()));
  }
  return outcome::Completed{};
}

}  // namespace

std::uint8_t focus_scope_of_tab(Tab tab) noexcept {
  const auto index = static_cast<std::size_t>(tab);
  return index < editor_state::kTabCount ? kScopeOfTab[index] : kNoFocusScope;
}

std::optional<Tab> tab_of_focus_scope(std::uint8_t scope) noexcept {
  switch (scope) {
    case 0: return Tab::ProjectPanel;
    case 1: return Tab::Viewport;
    case 2: return Tab::Timeline;
    case 3: return Tab::Inspector;
    case 4: return Tab::Alignment;
    case 5: return Tab::LayerStagger;
    case 6: return Tab::GraphEditor;
    case 7: return Tab::Hierarchy;
    case 8: return Tab::Performance;
    case 9: return Tab::EffectsLibrary;
    case 10: return Tab::Expression;
    case 11: return Tab::ScriptEditor;
    case 12: return Tab::UiLab;
    default: return std::nullopt;
  }
}

std::optional<std::string> unavailable_reason(const ActionOutcome& result) {
  if (const auto* u = std::get_if<outcome::Unavailable>(&result)) return u->reason;
  return std::nullopt;
}

bool any_modal_open(const editor_state::EditorState& state) { return state.modal_open(); }

ActionContext action_context(ActionSource source, bool repeat, bool text_input_active, Tab focused,
                             const editor_state::EditorState& state) {
  ActionContext context;
  context.text_input_active = text_input_active;
  context.ime_composing = state.ime_active;
  context.modal_open = any_modal_open(state);
  context.gesture_active = gesture_running(state);
  context.focus_scope = focus_scope_of_tab(focused);
  context.composition_ready = true;
  context.has_composition = source == ActionSource::PanelControl || state.document.active_composition.has_value();
  context.has_selection = state.selection.primary.has_value() || !state.selection.layers.empty();
  context.repeat = repeat;
  context.source = source;
  return context;
}

std::optional<std::string_view> availability(EditorAction action, const ActionContext& context,
                                             const editor_state::EditorState& state) {
  (void)state;
  const api::actions::EditorActionDescriptor& d = api::actions::descriptor(action);
  if (context.source == ActionSource::Shortcut) {
    if (context.modal_open) return "action.unavailable.modal";
    if (context.gesture_active) return "action.unavailable.gesture";
    if ((context.text_input_active || context.ime_composing) && d.scope.kind != api::actions::ScopeKind::Global) {
      return "action.unavailable.text_input";
    }
    if (context.repeat && !d.repeatable) return "action.unavailable.repeat";
    if (d.scope.kind == api::actions::ScopeKind::Panels &&
        (context.focus_scope == kNoFocusScope ||
         std::find(d.scope.panels.begin(), d.scope.panels.end(), context.focus_scope) == d.scope.panels.end())) {
      return "action.unavailable.focus_scope";
    }
  }
  if (d.needs == api::actions::ActionNeed::Composition && !context.has_composition) {
    return "action.unavailable.no_composition";
  }
  if (d.needs == api::actions::ActionNeed::Selection && !context.has_selection) {
    return "action.unavailable.no_selection";
  }
  return std::nullopt;
}

ActionOutcome dispatch_with_context(EditorAction action, const ActionContext& context, core::Composition& composition,
                                    editor_state::EditorState& state, command::CommandHistory& history) {
  Tab target = state.focused_panel;
  if (context.focus_scope != kNoFocusScope) {
    if (const std::optional<Tab> tab = tab_of_focus_scope(context.focus_scope)) target = *tab;
  }
  if (const std::optional<std::string_view> reason = availability(action, context, state)) {
    return outcome::Unavailable{std::string(*reason)};
  }
  if (const std::optional<std::array<float, 2>> delta = nudge_delta(action)) {
    return run_nudge(action, *delta, composition, state, history);
  }
  if (is_view_action(action)) return run_view(action, target, composition, state);
  if (is_work_area_action(action)) return run_work_area(action, composition, state, history);
  execute_action_unchecked(action, target, composition, state, history);
  return outcome::Completed{};
}

ActionOutcome dispatch_action(EditorAction action, ActionSource source, bool repeat, bool text_input_active,
                              core::Composition& composition, editor_state::EditorState& state,
                              command::CommandHistory& history) {
  const ActionContext context = action_context(source, repeat, text_input_active, state.focused_panel, state);
  return dispatch_with_context(action, context, composition, state, history);
}

std::vector<core::EntityId> selected_layer_target_ids(const editor_state::EditorState& state) {
  std::vector<core::EntityId> ids = state.selection.layers;
  if (state.selection.primary &&
      std::find(ids.begin(), ids.end(), *state.selection.primary) == ids.end()) {
    ids.push_back(*state.selection.primary);
  }
  return ids;
}

}  // namespace quorble::ui::actions
