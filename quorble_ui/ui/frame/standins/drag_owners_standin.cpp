#include "ui/frame/standins/drag_owners_standin.h"

#include "ui/viewport/entity_drag.h"

namespace quorble::ui::standin {

void cancel_layer_timing_drag(core::Composition&, editor_state::EditorState&) {}
void cancel_keyframe_drag(core::Composition&, editor_state::EditorState&) {}
void cancel_timeline_easing_drag(toolkit::Context&, core::Composition&, editor_state::EditorState&) {}
void cancel_graph_easing_drag(core::Composition&, editor_state::EditorState&) {}
bool timeline_easing_drag_recorded(const editor_state::EditorState&) { return false; }
void cancel_entity_drag(core::Composition& composition, editor_state::EditorState& state) {
  viewport::cancel_entity_drag(composition, state);
}
void reset_path_drag(editor_state::EditorState&) {}

std::vector<std::filesystem::path>& imported_paths() {
  static std::vector<std::filesystem::path> paths;
  return paths;
}

void import_file_to_project(core::Composition&, editor_state::EditorState&, const std::filesystem::path& path) {
  imported_paths().push_back(path);
}


}  // namespace quorble::ui::standin
