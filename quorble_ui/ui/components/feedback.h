#pragma once

// The inline message: a boxed one- or two-line message with an accent bar
// and the kind's icon, placed inside dialogs and panels.

#include <cstdint>
#include <string_view>

#include "ui/components/kit_theme.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::components {

enum class FeedbackKind : uint8_t { Info = 0, Success = 1, Warning = 2, Error = 3 };

Color32 feedback_accent(const KitTheme& k, FeedbackKind kind);
uint32_t feedback_glyph(FeedbackKind kind);
float inline_message_height(std::string_view detail);

toolkit::WidgetResponse inline_message(toolkit::Context& ui, FeedbackKind kind, std::string_view title,
                                       std::string_view detail);

}  // namespace quorble::ui::components
