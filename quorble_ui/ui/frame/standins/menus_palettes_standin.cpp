#include "ui/frame/standins/menus_palettes_standin.h"

#include <string>

#include <imgui.h>

#include "editor_state/editor_state.h"
#include "ui/i18n/lookup.h"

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

}  // namespace quorble::ui::standin
