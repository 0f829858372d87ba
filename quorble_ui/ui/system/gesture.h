#pragma once

// Finding the focused text field of a region, and cancelling whatever drag
// gesture is under way, rolled back by its owner.

#include <cstdint>
#include <optional>

#include "editor_state/gesture.h"
#include "ui/system/region.h"

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::system::gesture {

inline constexpr const char* kPropertyBatch = "Gesture.Property";
inline constexpr const char* kPathBatch = "Gesture.Path";

// The text field with keyboard focus when it lies in the region.
std::optional<std::uint64_t> focused_text_editor(ImGuiContext* context, const UiRegion& region);

// Rolls the active gesture back through its owner and ends it as
// cancelled for `reason`; false when there was none or its batch could not
// be cancelled (the session is then left as it was).
bool cancel_active_gesture(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                           command::CommandHistory& history, editor_state::GestureCancelReason reason);

}  // namespace quorble::ui::system::gesture
