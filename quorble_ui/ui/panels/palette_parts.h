#pragma once

// Pieces the two palettes share: the results area's height, keeping the
// highlighted row in view, and the Cancel/Apply footer.

#include <string_view>

#include "ui/toolkit/widgets.h"

namespace quorble::ui::panels {

// Height of the scrolling results area below the search field.
float palette_results_height();
// Scrolls the current child window so that the row, one step above and two
// below it, is visible.
void keep_palette_row_visible(const toolkit::WidgetResponse& row);
// The footer; returns 1 for Apply, -1 for Cancel, 0 for neither.
int palette_footer(std::string_view apply, std::string_view cancel, bool apply_enabled, std::string_view id);

}  // namespace quorble::ui::panels
