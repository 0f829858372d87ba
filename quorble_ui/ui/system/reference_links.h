#pragma once

// Reference links ("pickwhip" drops) turned into expressions after the
// panels have drawn: the source property receives an expression that reads
// the target property, with vector and channel paths matched up.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

namespace quorble::ui::system {

// The vector property a path belongs to and whether it is a colour: the
// transform's position, rotation, scale and anchor point (a channel suffix
// dropped, the transform prefix kept), or the path itself when it names a
// colour or a two-component vector; nothing otherwise.
std::optional<std::pair<std::string, bool>> reference_vector_path(const core::Composition& composition,
                                                                  core::EntityId layer, std::string_view path);

// Carries out every pending link in order as its own undoable step; a link
// that fails (its target layer gone, a name the expression language cannot
// quote) is counted and the others still apply. One notification sums up.
void process_reference_link_requests(core::Composition& composition, editor_state::EditorState& state,
                                     command::CommandHistory& history);

}  // namespace quorble::ui::system
