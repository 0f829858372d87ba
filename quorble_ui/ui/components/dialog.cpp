#include "ui/components/dialog.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "ui/components/action.h"
#include "ui/components/kit_icons.h"

namespace quorble::ui::components {

using toolkit::WidgetResponse;

namespace {

constexpr toolkit::MemoryKey kComposingKey = 0x696d65636f6d7001ULL;

}  // namespace

DialogHeaderResponse dialog_header(toolkit::Context& ui, std::string_view title,
                                   std::optional<std::string_view> close_label) {
  const KitTheme k = kit_theme(ui);
  const auto& sp = ui.style().spacing;
  DialogHeaderResponse out;
  const toolkit::WidgetId row = toolkit::next_auto_id();
  const float avail = toolkit::available_width();
  toolkit::begin_row(row, sp.interact_size_y, sp.item_spacing_x);
  const float close_w = std::max(k.icon_button_width, 28.0f);
  const float title_w = close_label ? std::max(avail - (close_w + sp.item_spacing_x), 0.0f) : std::max(avail, 0.0f);
  toolkit::label_exact(title, title_w, 28.0f, k.font_size_heading, k.color.text_primary, toolkit::next_auto_id());
  if (close_label) {
    out.close = icon_action_sized(ui, icons::kX, std::nullopt, true, *close_label, close_w,
                                  std::max(k.icon_button_height, 28.0f), k.icon_size);
  }
  out.row.id = row;
  out.row.rect = toolkit::end_row();
  return out;
}

ModalShellSize modal_shell_size(float window_width, float window_height, float preferred_width) {
  return {std::min(std::max(window_width - 80.0f, 1.0f), preferred_width),
          std::min(std::max(window_height - 80.0f, 1.0f), 720.0f)};
}

toolkit::WidgetId modal_shell_id(std::string_view salt) { return toolkit::salt_id(0x6d6f64616cULL, salt); }

void show_modal_shell(toolkit::Context& ui, const ModalShell& shell, bool& open, const std::function<void()>& body) {
  if (!open) return;
  const toolkit::WidgetId id = modal_shell_id(shell.salt);
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const ModalShellSize size = modal_shell_size(display.x, display.y, shell.preferred_width);
  toolkit::ModalFrame frame;
  bool close = false;
  if (toolkit::begin_modal(id, size.width, size.max_height, 16.0f, frame)) {
    const DialogHeaderResponse header = dialog_header(ui, shell.title, shell.close_label);
    if (header.close && header.close->clicked) close = true;
    ImGui::Separator();
    if (shell.scroll) {
      const float used = ImGui::GetCursorPosY();
      const float rest = std::max(size.max_height - used, 1.0f);
      // A child window cannot size itself to its content inside an
      // auto-sizing dialog (it would take the dialog's height so far): it
      // gets the body's height of the last frame, at most what is left, and
      // scrolls past that.
      const toolkit::MemoryKey body_height = toolkit::child_id(id, 0x626f64795f68ULL);
      const float height = std::clamp(ui.get<float>(body_height).value_or(rest), 1.0f, rest);
      ImGui::BeginChild(static_cast<ImGuiID>(toolkit::child_id(id, 0x7363726f6c6cULL)), ImVec2(size.width, height),
                        false, 0);
      body();
      ui.set(body_height, ImGui::GetCursorPosY());
      ImGui::EndChild();
    } else {
      body();
    }
    publish_modal_semantics(ui, id, shell.title);
    // Escape belongs to the innermost surface: a popup of the dialog closes
    // first (it consumed the press), then the dialog.
    if (toolkit::is_topmost_modal(id)) {
      for (toolkit::InputEvent& e : toolkit::frame_input(ui)) {
        if (e.kind == toolkit::InputKind::Key && e.down && !e.consumed && e.key_code == SDLK_ESCAPE &&
            !e.modifiers.command && !e.modifiers.control) {
          e.consumed = true;
          close = true;
        }
      }
    }
    if (frame.backdrop_clicked) close = true;
    if (close) ImGui::CloseCurrentPopup();
    toolkit::end_modal();
  }
  if (close) open = false;
}

void publish_modal_semantics(toolkit::Context& ui, toolkit::WidgetId id, std::string_view title) {
  toolkit::record_widget_info(
      ui, {.id = id, .role = toolkit::WidgetRole::Dialog, .label = std::string(title), .modal = true});
}

bool primary_action_requested(toolkit::Context& ui) {
  // The input method keeps composing across frames; Enter belongs to it
  // while it does, and on the frame it commits.
  struct ImeTrack {
    uint64_t frame = 0;
    bool composing = false;  // at the end of `frame`
    bool busy = false;       // composing or committing during `frame`
  };
  ImeTrack track = ui.get<ImeTrack>(kComposingKey).value_or(ImeTrack{});
  if (track.frame != toolkit::frame_number()) {
    bool composing = track.composing;
    bool busy = composing;
    for (const toolkit::InputEvent& e : toolkit::frame_input(ui)) {
      if (e.kind == toolkit::InputKind::ImeComposition) {
        composing = !e.text.empty();
        busy = busy || composing;
      } else if (e.kind == toolkit::InputKind::Text && composing) {
        composing = false;
        busy = true;
      }
    }
    track = {toolkit::frame_number(), composing, busy};
    ui.set(kComposingKey, track);
  }
  if (track.busy) return false;
  return toolkit::count_key_presses(ui, SDLK_RETURN, true, true) > 0;
}

}  // namespace quorble::ui::components
