#pragma once

// The dialog that asks before a parked project change runs: what will
// happen, how much it affects and, for a relink, how the new media differs.
// Confirming queues the change again with its confirmation token (the
// facade refuses it when the project changed meanwhile); cancelling drops it.

#include <optional>
#include <string>

#include "editor_state/ui_settings.h"

namespace quorble::api::session {
struct ProjectMutationPreview;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::panels::project {

// Everything the dialog shows, translated.
struct MutationConfirmationTexts {
  std::string title;
  std::string message;
  // Only for relinks: source, dimensions and duration joined by " / ".
  std::optional<std::string> relink_line;
  std::string summary;
  // "Delete" for the four deletions, else "Apply".
  std::string primary;
  std::string cancel;
};
MutationConfirmationTexts mutation_confirmation_texts(editor_state::UiLanguage language,
                                                      const api::session::ProjectMutationPreview& preview);

// The dialog's width for the content width: content − 80, at least 1, at
// most 440.
float mutation_confirmation_width(float content_width) noexcept;

// The user's decision of one frame: confirming wins over cancelling. A
// confirmation queues the change with its token; either clears the pending
// confirmation; neither leaves it pending.
void resolve_mutation_confirmation(editor_state::EditorState& state, bool confirmed, bool cancelled);

void draw_mutation_confirmation(toolkit::Context& ui, editor_state::EditorState& state);

}  // namespace quorble::ui::panels::project
