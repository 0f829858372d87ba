#pragma once

// The Hierarchy tab's debug panel: the active composition's timing and
// camera settings (edited through undoable commands), the frame timing and
// render statistics as a snapshot refreshed at most every 250 ms, the
// preview cache, playback controls and the copyable debug report.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::render {
class Renderer;
}
namespace quorble::ui::toolkit {
class Context;
}
namespace quorble::ui::system {
struct UiRegion;
}

namespace quorble::ui::panels::hierarchy {

inline constexpr std::chrono::milliseconds kDebugSnapshotInterval{250};

// Copies the live figures into the panel's snapshot when at least 250 ms
// passed since the last copy; answers whether it did.
bool refresh_debug_snapshot(editor_state::EditorState& state, std::chrono::steady_clock::time_point now);
// Reset: the playhead goes to 0 (a queued seek is retargeted) and playback
// stops.
void reset_debug_playhead(editor_state::EditorState& state);
// 2 above 4 ms (error colour), 1 above 1.5 ms (warning), else 0 (muted).
int debug_time_level(double ms) noexcept;
// "    {name:13}: {ms:6.2}ms".
std::string debug_tab_time_line(std::string_view name, double ms);
// Hits ÷ (hits + misses) × 100; 0 without lookups.
double debug_hit_rate(std::uint64_t hits, std::uint64_t misses) noexcept;

void draw_hierarchy_content(toolkit::Context& ui, system::UiRegion& region, core::Composition& composition,
                            editor_state::EditorState& state, command::CommandHistory& history,
                            render::Renderer* renderer);

}  // namespace quorble::ui::panels::hierarchy
