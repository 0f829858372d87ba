#include "ui/frame/standins/panels_standin.h"

#include <algorithm>

#include <imgui.h>

#include "editor_state/editor_state.h"
#include "ui/i18n/lookup.h"

namespace quorble::ui::standin {

namespace {

void title(const editor_state::EditorState& state, i18n::LiteralKey key) {
  const std::string_view text = i18n::tr(state.ui_language, key);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
}

}  // namespace

ViewportResponse draw_viewport(system::UiRegion& ui, core::Composition&, editor_state::EditorState& state,
                               command::CommandHistory&, ImTextureID texture, std::uint32_t texture_width,
                               std::uint32_t texture_height, render::Renderer*) {
  const system::RegionRect& r = ui.max_rect;
  const float w = r.max_x - r.min_x;
  const float h = r.max_y - r.min_y;
  state.frame.navigation.viewport_rect = std::array<float, 4>{r.min_x, r.min_y, r.max_x, r.max_y};
  if (texture != 0 && texture_width > 0 && texture_height > 0 && w > 0.0f && h > 0.0f) {
    const float fit = std::min(w / static_cast<float>(texture_width), h / static_cast<float>(texture_height));
    const float iw = static_cast<float>(texture_width) * fit;
    const float ih = static_cast<float>(texture_height) * fit;
    const ImVec2 min(r.min_x + (w - iw) * 0.5f, r.min_y + (h - ih) * 0.5f);
    ImGui::GetWindowDrawList()->AddImage(texture, min, ImVec2(min.x + iw, min.y + ih));
  }
  title(state, "panel.viewport");
  return {ImGui::IsWindowHovered()};
}

void handle_path_editing(system::UiRegion&, core::Composition&, editor_state::EditorState&, command::CommandHistory&,
                         std::uint32_t, std::uint32_t, const ViewportResponse&) {}

void draw_timeline_content(system::UiRegion&, core::Composition&, editor_state::EditorState& state,
                           command::CommandHistory&, render::Renderer*) {
  title(state, "panel.timeline");
}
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
void draw_hierarchy_content(system::UiRegion&, core::Composition&, editor_state::EditorState& state,
                            command::CommandHistory&, render::Renderer*) {
  title(state, "panel.debug");
}
void draw_performance_panel_content(system::UiRegion&, core::Composition&, editor_state::EditorState& state) {
  title(state, "panel.performance");
}
void draw_effects_library_content(system::UiRegion&, core::Composition&, editor_state::EditorState& state,
                                  command::CommandHistory&) {
  title(state, "panel.effects_library");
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
