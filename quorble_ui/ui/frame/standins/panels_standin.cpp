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

void draw_timeline_content(system::UiRegion& ui, core::Composition& composition, editor_state::EditorState& state,
                           command::CommandHistory&, render::Renderer*) {
  title(state, "panel.timeline");
  // The preview cache's frames under the title: disk frames in blue, RAM
  // and GPU frames in green over them (the shipped cache-bar colours; the
  // timeline panel draws the real bar with the theme's).
  const system::RegionRect& r = ui.max_rect;
  const float width = r.max_x - r.min_x - 16.0f;
  const double fps = std::max<double>(composition.config.frame_rate, 1.0);
  const double frames = std::ceil(std::max(composition.config.duration, 0.0) * fps);
  if (width <= 0.0f || !(frames >= 1.0)) return;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float x0 = r.min_x + 8.0f;
  const float y0 = at.y + 4.0f;
  const float y1 = y0 + 12.0f;
  auto* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(ImVec2(x0, y0), ImVec2(x0 + width, y1), IM_COL32(0x3E, 0x3E, 0x3E, 0xFF), 2.0f);
  const float step = width / static_cast<float>(frames);
  const auto mark = [&](const std::set<std::uint32_t>& set, ImU32 colour, float top, float bottom) {
    for (const std::uint32_t frame : set) {
      if (frame >= frames) continue;
      const float x = x0 + step * static_cast<float>(frame);
      draw->AddRectFilled(ImVec2(x, top), ImVec2(x + std::max(step, 1.0f), bottom), colour);
    }
  };
  mark(state.disk_cached_frames, IM_COL32(0x32, 0x96, 0xDC, 0xFF), y0, y1);
  mark(state.ram_cached_frames, IM_COL32(0x32, 0xC8, 0x64, 0xFF), y0, y0 + 8.0f);
  mark(state.gpu_cached_frames, IM_COL32(0x32, 0xC8, 0x64, 0xFF), y0, y0 + 8.0f);
  ImGui::Dummy(ImVec2(width, 16.0f));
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
void draw_project_panel_content(system::UiRegion&, core::Composition&, editor_state::EditorState& state,
                                command::CommandHistory&) {
  title(state, "panel.project");
}
void draw_ui_lab(system::UiRegion&) { ImGui::TextUnformatted("UI Lab"); }

}  // namespace quorble::ui::standin
