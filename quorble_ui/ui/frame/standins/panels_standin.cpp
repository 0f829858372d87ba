#include "ui/frame/standins/panels_standin.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <imgui.h>

#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/i18n/lookup.h"

namespace quorble::ui::standin {

namespace {

void title(const editor_state::EditorState& state, i18n::LiteralKey key) {
  const std::string_view text = i18n::tr(state.ui_language, key);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

}  // namespace

void draw_alignment_panel_content(system::UiRegion&, core::Composition&, editor_state::EditorState& state,
                                  command::CommandHistory&) {
  title(state, "panel.align");
}
void draw_layer_stagger_panel_content(system::UiRegion&, core::Composition&, editor_state::EditorState& state,
                                      command::CommandHistory&) {
  title(state, "panel.layer_stagger");
}
void draw_graph_editor_content(system::UiRegion&, core::Composition&, editor_state::EditorState& state,
                               command::CommandHistory&) {
  title(state, "panel.graph_editor");
}
void draw_inspector_content(system::UiRegion&, core::Composition&, editor_state::EditorState& state,
                            command::CommandHistory&) {
  title(state, "panel.inspector");
}
void draw_performance_panel_content(system::UiRegion&, core::Composition&, editor_state::EditorState& state) {
  title(state, "panel.performance");
}
void draw_expression_panel_content(system::UiRegion&, core::Composition&, editor_state::EditorState& state,
                                   command::CommandHistory&) {
  title(state, "panel.expression");
}
std::optional<std::string> script_panel_show_content(system::UiRegion&, editor_state::UiLanguage language,
                                                     editor_state::ScriptPanelState&) {
  const std::string_view text = i18n::tr(language, "panel.script_editor");
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  return std::nullopt;
}
void draw_ui_lab(system::UiRegion&) { ImGui::TextUnformatted("UI Lab"); }

}  // namespace quorble::ui::standin
