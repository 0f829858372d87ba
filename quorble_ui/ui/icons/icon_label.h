#pragma once

// An icon glyph beside a label as one line of rich text, and the accessible
// label of an icon-only button.

#include <optional>
#include <string>
#include <string_view>

#include "ui/toolkit/interact.h"
#include "ui/toolkit/text_layout.h"

namespace quorble::ui::toolkit {
class WidgetInfoSink;
}

namespace quorble::ui::icons {

// The glyph in the icon font family, two spaces and the label in the
// proportional family, all at `size` points in the drawing widget's own text
// colour, centred on one line that never wraps. An empty label still gives
// the glyph and the two spaces.
toolkit::TextLayout icon_label_text(char32_t icon, std::string_view label, float size);
toolkit::TextLayout icon_label_text(char32_t icon, const std::string& label, float size);
inline toolkit::TextLayout icon_label_text(char32_t icon, const char* label, float size) {
  return icon_label_text(icon, std::string_view(label), size);
}

// Describes the widget of the response as a button (enabled as the response
// says, labelled `label`, selected as given) and returns the response
// unchanged. Icon-only buttons call it so screen readers have a name to read.
toolkit::Response accessible_icon_response(toolkit::WidgetInfoSink& sink, toolkit::Response response,
                                           std::string_view label, std::optional<bool> selected = std::nullopt);

}  // namespace quorble::ui::icons
