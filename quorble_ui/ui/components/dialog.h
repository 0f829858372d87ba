#pragma once

// What every modal dialog shares: the header with its close button, the
// modal shell (centred box over a dark backdrop; a click on the backdrop,
// the close button or Escape closes it, Escape only when no popup inside is
// open), the dialog's modal role for the accessibility tree, and the test
// for the primary action (Enter, unless the input method is composing).

#include <functional>
#include <optional>
#include <string_view>

#include "ui/components/kit_theme.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::components {

struct DialogHeaderResponse {
  toolkit::WidgetResponse row;
  std::optional<toolkit::WidgetResponse> close;
};
DialogHeaderResponse dialog_header(toolkit::Context& ui, std::string_view title,
                                   std::optional<std::string_view> close_label);

struct ModalShellSize {
  float width = 0.0f;
  float max_height = 0.0f;
};
ModalShellSize modal_shell_size(float window_width, float window_height, float preferred_width);

struct ModalShell {
  std::string_view salt;
  std::string_view title;
  std::optional<std::string_view> close_label;
  float preferred_width = 520.0f;
  bool scroll = false;
};
// Draws the dialog while `open` is set; clears it when the dialog closes.
void show_modal_shell(toolkit::Context& ui, const ModalShell& shell, bool& open,
                      const std::function<void()>& body);
toolkit::WidgetId modal_shell_id(std::string_view salt);

void publish_modal_semantics(toolkit::Context& ui, toolkit::WidgetId id, std::string_view title);
bool primary_action_requested(toolkit::Context& ui);

}  // namespace quorble::ui::components
