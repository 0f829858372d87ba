#include "ui/components/feedback.h"

#include "ui/components/kit_icons.h"

namespace quorble::ui::components {

Color32 feedback_accent(const KitTheme& k, FeedbackKind kind) {
  switch (kind) {
    case FeedbackKind::Info: return k.color.info;
    case FeedbackKind::Success: return k.color.success;
    case FeedbackKind::Warning: return k.color.warning;
    case FeedbackKind::Error: return k.color.error;
  }
  return k.color.info;
}

uint32_t feedback_glyph(FeedbackKind kind) {
  switch (kind) {
    case FeedbackKind::Info: return icons::kInfoCircle;
    case FeedbackKind::Success: return icons::kCheck;
    case FeedbackKind::Warning:
    case FeedbackKind::Error: return icons::kAlertCircle;
  }
  return icons::kInfoCircle;
}

float inline_message_height(std::string_view detail) { return detail.empty() ? 32.0f : 50.0f; }

toolkit::WidgetResponse inline_message(toolkit::Context& ui, FeedbackKind kind, std::string_view title,
                                       std::string_view detail) {
  const KitTheme k = kit_theme(ui);
  const toolkit::WidgetResponse r = toolkit::allocate_exact(toolkit::available_width(), inline_message_height(detail),
                                                            toolkit::next_auto_id(), toolkit::Sense::Hover);
  if (!toolkit::rect_visible(r.rect)) return r;
  const toolkit::Rect& b = r.rect;
  const Color32 accent = feedback_accent(k, kind);
  toolkit::paint_rect_filled(b, 1.0f, k.color.surface_panel);
  toolkit::paint_rect_stroke(b, 1.0f, 1.0f, k.color.border_subtle);
  toolkit::paint_rect_filled({b.min_x, b.min_y, b.min_x + 3.0f, b.max_y}, 0.0f, accent);
  const float y = detail.empty() ? (b.min_y + b.max_y) * 0.5f : b.min_y + 15.0f;
  const toolkit::Rect clip = toolkit::clip_rect();
  const std::string glyph = icons::glyph_text(feedback_glyph(kind));
  const auto centred = [&](float x, float cy, std::string_view text, float size, Color32 color) {
    const float h = toolkit::measure_text(text, size).height;
    toolkit::paint_text(x, cy - h * 0.5f, text, size, color, clip);
  };
  centred(b.min_x + 11.0f, y, glyph, k.icon_size, accent);
  centred(b.min_x + 33.0f, y, title, k.font_size_body, accent);
  if (!detail.empty()) centred(b.min_x + 33.0f, b.min_y + 34.0f, detail, k.font_size_small, k.color.text_muted);
  return r;
}

}  // namespace quorble::ui::components
