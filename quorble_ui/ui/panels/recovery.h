#pragma once

// The recovery offer: a message dialog naming the project and the two
// times, recording the user's decision (open the recovery, open the
// original, or discard the recovery) for the shell to carry out. Discarding
// removes the source's snapshots from the offer's folder here. UI thread
// only.

#include <cstdint>
#include <string>

namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::panels::recovery {

// "%Y-%m-%d %H:%M:%S" in the local time zone (UTC when it cannot be had),
// milliseconds dropped; past year 9999 the plain number.
std::string format_unix_millis(std::uint64_t millis);

void draw(toolkit::Context& ui, editor_state::EditorState& state);

}  // namespace quorble::ui::panels::recovery
