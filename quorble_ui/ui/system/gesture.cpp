#include "ui/system/gesture.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <spdlog/spdlog.h>

#include "command/history.h"
#include "core/base/log_target.h"
#include "editor_state/editor_state.h"
#include "ui/frame/standins/drag_owners_standin.h"
#include "ui/system/navigation.h"

namespace quorble::ui::system::gesture {

using editor_state::GestureOwner;

std::optional<std::uint64_t> focused_text_editor(ImGuiContext* context, const UiRegion& region) {
  const std::uint64_t focused = keyboard_focus_widget(context);
  if (focused == 0) return std::nullopt;
  if (!region.window) return focused;
  // The field lies in the region when its window is the region's or one
  // opened inside it.
  for (ImGuiWindow* w = context->ActiveIdWindow; w != nullptr; w = w->ParentWindow) {
    if (w == region.window) return focused;
  }
  return std::nullopt;
}

bool cancel_active_gesture(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                           command::CommandHistory& history, editor_state::GestureCancelReason reason) {
  auto& session = state.gesture;
  if (!session.active || !session.active->descriptor) return false;
  const GestureOwner owner = session.active->descriptor->owner;
  const std::uint64_t sequence = session.active->sequence;

  auto cancel_batch = [&](const char* batch, const char* what) {
    auto cancelled = history.cancel_batch(batch, composition);
    if (!cancelled) {
      static const auto logger = core::target_logger("quorble_ui::ui::system::gesture");
      logger->error("failed to cancel {} gesture: {}", what, cancelled.error().message);
      return false;
    }
    return true;
  };

  switch (owner) {
    case GestureOwner::ViewNavigation:
      navigation::restore_pan_drag(state);
      break;
    case GestureOwner::TimelineLayerTiming:
      standin::cancel_layer_timing_drag(composition, state);
      break;
    case GestureOwner::TimelineKeyframe:
      standin::cancel_keyframe_drag(composition, state);
      break;
    case GestureOwner::TimelineEasing:
      if (!standin::timeline_easing_drag_recorded(state)) {
        standin::cancel_graph_easing_drag(composition, state);
      } else {
        standin::cancel_timeline_easing_drag(ui, composition, state);
      }
      break;
    case GestureOwner::ViewportTransform:
      standin::cancel_entity_drag(composition, state);
      break;
    case GestureOwner::PathPoint:
      if (!cancel_batch(kPathBatch, "path")) return false;
      standin::reset_path_drag(state);
      state.frame.navigation.viewport_primary_release = false;
      state.frame.content_changed = true;
      break;
    case GestureOwner::Property:
    case GestureOwner::ColorGradient:
      if (!cancel_batch(kPropertyBatch, "property")) return false;
      break;
  }

  // An owner's own cancel may already have ended the gesture, or replaced it
  // with another; that state stays.
  if (session.active && session.active->sequence == sequence) session.cancel(owner, reason);
  state.frame.content_changed = true;
  return true;
}

}  // namespace quorble::ui::system::gesture
