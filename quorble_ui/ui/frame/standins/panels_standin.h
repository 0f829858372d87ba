#pragma once

// STAND-IN panel bodies until the panels' own issues land: each has the
// signature the dock area calls and shows the panel's title; the viewport's
// response type stays here for the path editing hook. Each panel's issue
// replaces its function here.

#include <cstdint>
#include <optional>
#include <string>

#include <imgui.h>

#include "ui/system/region.h"

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
struct ScriptPanelState;
enum class UiLanguage : std::uint8_t;
}  // namespace quorble::editor_state
namespace quorble::render {
class Renderer;
}

namespace quorble::ui::standin {

struct ViewportResponse {
  // The pointer is over the viewport's canvas and nothing above it.
  bool owns_pointer = false;
};

void draw_alignment_panel_content(system::UiRegion& ui, core::Composition& composition,
                                  editor_state::EditorState& state, command::CommandHistory& history);
void draw_layer_stagger_panel_content(system::UiRegion& ui, core::Composition& composition,
                                      editor_state::EditorState& state, command::CommandHistory& history);
void draw_graph_editor_content(system::UiRegion& ui, core::Composition& composition, editor_state::EditorState& state,
                               command::CommandHistory& history);
void draw_inspector_content(system::UiRegion& ui, core::Composition& composition, editor_state::EditorState& state,
                            command::CommandHistory& history);
void draw_performance_panel_content(system::UiRegion& ui, core::Composition& composition,
                                    editor_state::EditorState& state);
void draw_expression_panel_content(system::UiRegion& ui, core::Composition& composition,
                                   editor_state::EditorState& state, command::CommandHistory& history);
// The script panel's action for the shell; none from the stand-in.
std::optional<std::string> script_panel_show_content(system::UiRegion& ui, editor_state::UiLanguage language,
                                                     editor_state::ScriptPanelState& script);
void draw_ui_lab(system::UiRegion& ui);

}  // namespace quorble::ui::standin
