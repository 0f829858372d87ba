#pragma once

// The Timeline panel: carries out the requests left for it, builds the
// frame's style and rows, lays out and scrolls the row area and draws the
// body (rows, label column, ruler, playhead) inside it.

#include <map>
#include <memory>

#include "core/types/entity.h"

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
namespace quorble::ui::system {
struct UiRegion;
}

namespace quorble::ui::panels::timeline {

// Per-layer render time in milliseconds, as the renderer keeps it; may be
// null.
using LayerTimings = const std::map<core::EntityId, double>*;

void draw_timeline_content(toolkit::Context& ui, system::UiRegion& region, core::Composition& composition,
                           editor_state::EditorState& state, command::CommandHistory& history,
                           LayerTimings layer_timings);

}  // namespace quorble::ui::panels::timeline
