#pragma once

// The colour well of several selected items that disagree: up to four
// vertical stripes of their distinct colours.

#include <span>
#include <vector>

#include "ui/components/kit_theme.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::components {

// The distinct colours in order of first appearance, at most four.
std::vector<Color32> mixed_color_stripes(std::span<const Color32> colors);
// The stripes' rectangles inside the well (shrunk by 3 points), the last
// ending exactly at the right edge; none for fewer than two colours.
std::vector<toolkit::Rect> mixed_color_stripe_rects(const toolkit::Rect& well, size_t count);

void paint_mixed_color_swatch(toolkit::Context& ui, const toolkit::WidgetResponse& well,
                              std::span<const Color32> colors);

}  // namespace quorble::ui::components
