#include "ui/frame/standins/menus_palettes_standin.h"

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor_state/editor_state.h"
#include "ui/i18n/lookup.h"
#include "ui/system/region.h"

namespace quorble::ui::standin {

void draw_menu_bar(toolkit::Context&, editor_state::UiLanguage language, editor_state::EditorState&,
                   core::Composition&, command::CommandHistory&) {
  const std::string_view menus[] = {i18n::tr(language, "menu.file"), i18n::tr(language, "menu.edit"),
                                    i18n::tr(language, "menu.view"), i18n::tr(language, "menu.help")};
  bool first = true;
  for (std::string_view m : menus) {
    if (!first) ImGui::SameLine();
    first = false;
    ImGui::TextUnformatted(m.data(), m.data() + m.size());
  }
}

void command_palette_handle_shortcut(toolkit::Context&, core::Composition&, editor_state::EditorState&,
                                     command::CommandHistory&) {}
void quick_effect_palette_handle_shortcut(toolkit::Context&, core::Composition&, editor_state::EditorState&,
                                          command::CommandHistory&) {}

namespace {

void palette(const char* name, bool& open) {
  if (!open) return;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(ImVec2(viewport->GetCenter().x, viewport->WorkPos.y + 80.0f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.0f));
  ImGui::SetNextWindowSize(ImVec2(480.0f, 0.0f));
  ImGui::Begin(name, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  ImGui::TextUnformatted(name + 2);
  if (system::key_pressed(ImGui::GetCurrentContext(), system::escape_scan_code())) open = false;
  ImGui::End();
}

}  // namespace

void command_palette_draw(toolkit::Context&, core::Composition&, editor_state::EditorState& state,
                          command::CommandHistory&) {
  palette("##Command Palette", state.command_palette_open);
}
void quick_effect_palette_draw(toolkit::Context&, core::Composition&, editor_state::EditorState& state,
                               command::CommandHistory&) {
  palette("##Quick Effect", state.quick_effect_palette_open);
}

}  // namespace quorble::ui::standin
