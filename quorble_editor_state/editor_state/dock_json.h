#pragma once

// The JSON form of a dock layout, the value of "dock_state" in window
// layout files. Keys are written in a fixed order, f32 values in their
// shortest round-trip form and non-finite ones as null; a rectangle with a
// null (or non-finite) coordinate reads as not computed, so a layout that
// was never drawn reads back equal. Objects may also be given as arrays of
// their values in key order.

#include <nlohmann/json_fwd.hpp>

#include "core/base/json_read.h"
#include "editor_state/dock.h"

namespace quorble::core {
class JsonWriter;
}

namespace quorble::editor_state {

void write_dock_state_json(core::JsonWriter& writer, const DockState& state);

// Reads the form without judging its consistency (check_dock_state does).
core::JsonResult<DockState> read_dock_state_json(const core::Json& value);

}  // namespace quorble::editor_state
