#pragma once

// STAND-IN until the timeline, viewport, graph editor and project panel land:
// the hooks the frame's gesture cancel and event step call on them, with
// their signatures. Each does nothing here (the project panel's import
// records the path so the frame's tests can see what would be imported);
// the panels' own issues replace this file.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quorble::core {
class Composition;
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

namespace quorble::ui::standin {

void cancel_layer_timing_drag(core::Composition& composition, editor_state::EditorState& state);
void cancel_keyframe_drag(core::Composition& composition, editor_state::EditorState& state);
void cancel_timeline_easing_drag(toolkit::Context& ui, core::Composition& composition,
                                 editor_state::EditorState& state);
void cancel_graph_easing_drag(core::Composition& composition, editor_state::EditorState& state);
// Whether the timeline recorded an easing drag of its own.
bool timeline_easing_drag_recorded(const editor_state::EditorState& state);
void cancel_entity_drag(core::Composition& composition, editor_state::EditorState& state);
// The path editor's drag state back to idle.
void reset_path_drag(editor_state::EditorState& state);

void import_file_to_project(core::Composition& composition, editor_state::EditorState& state,
                            const std::filesystem::path& path);
// What the stand-in import was given, in order (for the frame's tests).
std::vector<std::filesystem::path>& imported_paths();


}  // namespace quorble::ui::standin
