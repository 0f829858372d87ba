#pragma once

// The timeline's stateless edit operations: deleting one layer, queuing a
// pre-compose of the selected layers, and creating layers at the playhead.
// Each takes the shown composition, its history and the editor state it
// needs; failures of the commands are dropped, the change flags are set
// after every attempt.

#include <string>
#include <string_view>

#include "core/types/entity.h"

namespace quorble::core {
class Composition;
class Content;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::controllers {

struct TimelineController {
  // Deletes `layer` when it still exists; either way it leaves the
  // selection and the primary layer is cleared.
  static void delete_layer(core::Composition& composition, command::CommandHistory& history,
                           editor_state::EditorState& state, core::EntityId layer);

  // Queues the pre-compose of the selected layers under `name` (untrimmed);
  // nothing happens with an empty selection.
  static void pre_compose_selected(editor_state::EditorState& state, std::string name);

  // "Rectangle", "Circle", "Star" or "Polygon": that shape as a new layer
  // named by the same word; any other name does nothing.
  static void add_layer(core::Composition& composition, command::CommandHistory& history,
                        editor_state::EditorState& state, std::string_view shape_name);
  // A new top layer with that name and content, starting at the playhead,
  // which becomes the only selected layer.
  static void add_layer_with_content(core::Composition& composition, command::CommandHistory& history,
                                     editor_state::EditorState& state, std::string name, core::Content content);
  // A 3-D camera layer placed and aimed like the composition's camera.
  static void add_camera_layer(core::Composition& composition, command::CommandHistory& history,
                               editor_state::EditorState& state);
};

}  // namespace quorble::ui::controllers
