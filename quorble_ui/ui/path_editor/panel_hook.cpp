#include "ui/path_editor/panel_hook.h"

#include <SDL_scancode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "editor_state/editor_state.h"
#include "ui/path_editor/drawing.h"
#include "ui/path_editor/editing.h"
#include "ui/system/region.h"
#include "ui/theme/apply.h"
#include "ui/theme/tokens.h"

namespace quorble::ui::path_editor {

void run_path_editing_in_viewport(toolkit::Context& ui, system::UiRegion& region, core::Composition& composition,
                                  editor_state::EditorState& state, command::CommandHistory& history,
                                  std::uint32_t width, std::uint32_t height) {
  ImGuiContext* g = ImGui::GetCurrentContext();
  PathFrameKeys keys;
  if (g != nullptr) {
    const ImGuiIO& io = g->IO;
    keys.alt = io.KeyAlt;
    keys.shift = io.KeyShift;
    keys.ctrl_or_command = io.KeyCtrl || io.KeySuper;
    keys.response_clicked = state.viewport.pending_click.has_value();
    keys.delete_pressed = state.focused_panel == editor_state::Tab::Viewport &&
                          (system::key_pressed(g, SDL_SCANCODE_DELETE) || system::key_pressed(g, SDL_SCANCODE_BACKSPACE));
  }
  const auto overlay = handle_path_editing(composition, state, history, width, height, keys);
  if (!overlay || g == nullptr) return;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const system::RegionRect& r = region.max_rect;
  dl->PushClipRect(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), true);
  draw_path_editing_overlay(*dl, *overlay, path_overlay_colors(theme::theme(ui)));
  dl->PopClipRect();
}

}  // namespace quorble::ui::path_editor
