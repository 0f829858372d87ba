#pragma once

// The composition settings dialog's body: size, render quality, time and
// the default camera of the active composition. It keeps no working copy:
// every change is one undoable settings command in the frame it is made.

#include <cstdint>

#include "editor_state/ui_settings.h"

namespace quorble::core {
class Composition;
struct CompositionConfig;
}  // namespace quorble::core
namespace quorble::command {
class CommandHistory;
}
namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::dialogs {

// The sample count a settings command carries: 1 stays 1, anything else
// becomes 4.
std::uint32_t normalized_msaa_samples(std::uint32_t count);

// Runs one settings command with `next` (sample count normalised) through
// the history; errors are dropped, the composition then keeps its settings.
// Sets `changed_this_frame`.
void apply_composition_config(core::Composition& composition, command::CommandHistory& history,
                              core::CompositionConfig next, bool& changed_this_frame);

// The body drawn inside the modal shell. `width` and `height` are the
// editor state's copy of the composition size.
void composition_settings_body(toolkit::Context& ui, editor_state::UiLanguage language,
                               core::Composition& composition, command::CommandHistory& history,
                               std::uint32_t& width, std::uint32_t& height, bool& changed_this_frame);

}  // namespace quorble::ui::dialogs
