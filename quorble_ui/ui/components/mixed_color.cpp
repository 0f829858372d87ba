#include "ui/components/mixed_color.h"

#include <algorithm>

namespace quorble::ui::components {

std::vector<Color32> mixed_color_stripes(std::span<const Color32> colors) {
  std::vector<Color32> out;
  for (const Color32& c : colors) {
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    if (out.size() == 4) break;
  }
  return out;
}

std::vector<toolkit::Rect> mixed_color_stripe_rects(const toolkit::Rect& well, size_t n) {
  std::vector<toolkit::Rect> out;
  if (n < 2) return out;
  const toolkit::Rect inner{well.min_x + 3.0f, well.min_y + 3.0f, well.max_x - 3.0f, well.max_y - 3.0f};
  const float d = (inner.max_x - inner.min_x) / static_cast<float>(n);
  for (size_t i = 0; i < n; ++i) {
    const float right = i + 1 == n ? inner.max_x : inner.min_x + static_cast<float>(i + 1) * d;
    out.push_back({inner.min_x + static_cast<float>(i) * d, inner.min_y, right, inner.max_y});
  }
  return out;
}

void paint_mixed_color_swatch(toolkit::Context& ui, const toolkit::WidgetResponse& well,
                              std::span<const Color32> colors) {
  const std::vector<Color32> stripes = mixed_color_stripes(colors);
  if (stripes.size() < 2) return;
  const auto rects = mixed_color_stripe_rects(well.rect, stripes.size());
  for (size_t i = 0; i < rects.size(); ++i) toolkit::paint_rect_filled(rects[i], 0.0f, stripes[i]);
  const toolkit::Rect& w = well.rect;
  toolkit::paint_rect_stroke({w.min_x + 3.0f, w.min_y + 3.0f, w.max_x - 3.0f, w.max_y - 3.0f}, 1.0f, 1.0f,
                             ui.style().visuals.noninteractive.foreground_stroke.color);
}

}  // namespace quorble::ui::components
