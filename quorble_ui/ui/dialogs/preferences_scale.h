#pragma once

// The preferences dialog's UI scale choice: the drop-down's closed text,
// its presets and what choosing one stores and saves.

#include <array>
#include <string>

#include "api/storage/app_paths.h"
#include "editor_state/ui_settings.h"

namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::dialogs {

inline constexpr std::array<float, 7> kUiScalePresets = {0.85f, 0.9f, 1.0f, 1.1f, 1.25f, 1.5f, 2.0f};

// "125%" in Manual mode, the translation of "Auto" in Auto mode.
std::string ui_scale_text(const editor_state::EditorState& state);
// "85%".
std::string ui_scale_percent(float scale);

// Stores the choice in the editor state (unclamped) and saves the mode and
// the scale clamped to [0.85, 2.0] (1.0 when not finite) in one write; a
// failed save shows the preferences warning.
void choose_ui_scale(editor_state::EditorState& state, editor_state::UiScaleMode mode, float scale,
                     const api::storage::AppPaths& paths = api::storage::app_paths());

// The drop-down row; a choice is applied as above.
void ui_scale_combo(toolkit::Context& ui, editor_state::EditorState& state,
                    const api::storage::AppPaths& paths = api::storage::app_paths());

}  // namespace quorble::ui::dialogs
