#pragma once

// The dock area's tab viewer: each tab's title, the body that draws it, the
// keyboard panel that follows the user's presses and clicks, the gesture
// brackets that make one Inspector edit (or one path edit in the viewport)
// one undoable batch, and each tab's draw time.

#include <cstdint>
#include <string>

#include <imgui.h>

#include "ui/dock/docking.h"

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::render {
class Renderer;
}

namespace quorble::ui::system::docking {

class DockingTabViewer final : public dock::TabViewer {
 public:
  DockingTabViewer(ImTextureID composition_texture, toolkit::Context& ui, core::Composition& composition,
                   editor_state::EditorState& state, command::CommandHistory& history, std::uint32_t texture_width,
                   std::uint32_t texture_height, render::Renderer* renderer)
      : composition_texture_(composition_texture),
        ui_(ui),
        composition_(composition),
        state_(state),
        history_(history),
        texture_width_(texture_width),
        texture_height_(texture_height),
        renderer_(renderer) {}

  std::string title(editor_state::Tab tab) override;
  void ui(UiRegion& region, editor_state::Tab tab) override;
  void on_tab_button(editor_state::Tab tab, const dock::TabButtonResult& result) override;

 private:
  void arm_gesture(const UiRegion& region, editor_state::Tab tab);
  void close_gesture(editor_state::Tab tab);

  ImTextureID composition_texture_;
  toolkit::Context& ui_;
  core::Composition& composition_;
  editor_state::EditorState& state_;
  command::CommandHistory& history_;
  std::uint32_t texture_width_;
  std::uint32_t texture_height_;
  render::Renderer* renderer_;
};

// Makes `tab` the keyboard panel: a text entry in the Inspector is
// committed first, and the focused widget gives up the keyboard.
void activate_keyboard_panel(editor_state::EditorState& state, command::CommandHistory& history,
                             ImGuiContext* context, editor_state::Tab tab);

// Closes a keyboard (text entry) gesture's batch and commits it; false when
// the active gesture is not one.
bool commit_keyboard_gesture(editor_state::EditorState& state, command::CommandHistory& history);

}  // namespace quorble::ui::system::docking
