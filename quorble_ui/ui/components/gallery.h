#pragma once

// The UI lab: a development gallery of every house widget in its states,
// side by side, for comparing hover, selection, focus and disabled looks
// and mixed-script text alignment. It changes nothing outside the toolkit's
// memory (its text sample and its sections' open states).

#include "ui/toolkit/context.h"
#include "ui/toolkit/interact.h"

namespace quorble::ui::components {

void draw_ui_lab(toolkit::Context& ui);

// The text sample's memory key under the gallery's scope.
toolkit::MemoryKey ui_lab_text_key(toolkit::WidgetId gallery_scope);
inline constexpr const char* kUiLabTextDefault = "選択できるテキスト / Editable text";

}  // namespace quorble::ui::components
