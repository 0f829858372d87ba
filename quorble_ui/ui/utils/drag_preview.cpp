#include "ui/utils/drag_preview.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "ui/theme/apply.h"
#include "ui/toolkit/text.h"

namespace quorble::ui::utils {

std::pair<float, float> drag_preview_origin(const toolkit::Rect& bounds, std::pair<float, float> pointer,
                                            std::pair<float, float> size) {
  const auto [w, h] = size;
  float x = pointer.first + kDragPreviewOffsetX;
  if (x + w > bounds.max_x) x = pointer.first - w - kDragPreviewOffsetX;
  x = std::clamp(x, bounds.min_x, std::max(bounds.max_x - w, bounds.min_x));
  float y = pointer.second + kDragPreviewOffsetY;
  if (y + h > bounds.max_y) y = pointer.second - h - kDragPreviewOffsetY;
  y = std::clamp(y, bounds.min_y, std::max(bounds.max_y - h, bounds.min_y));
  return {x, y};
}

std::string truncate_drag_preview_label(std::string_view text, size_t max_chars) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A character starts at every byte that is not a continuation byte.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == max_chars) return std::string(text.substr(0, i)) + "...";
    ++chars;
  }
  return std::string(text);
}

std::string drag_preview_badge(size_t count) {
  if (count < 2) return {};
  if (count > 99) return "99+";
  return std::to_string(count);
}

DragPreviewLayout layout_drag_preview(const toolkit::Rect& content, std::pair<float, float> pointer,
                                      const DragPreviewText& text, size_t count) {
  DragPreviewLayout l;
  l.stacked = count >= 2;
  l.badge_width = count >= 2 ? text.badge_width + 18.0f : 0.0f;
  const float w = std::clamp(text.icon_width + 18.0f + kDragPreviewIconGap + text.label_width + l.badge_width,
                             kDragPreviewMinWidth, kDragPreviewMaxWidth);
  const float h = std::max(std::max(text.icon_height, text.label_height) + 12.0f, kDragPreviewMinHeight);
  const toolkit::Rect bounds{content.min_x + kDragPreviewScreenMargin, content.min_y + kDragPreviewScreenMargin,
                             content.max_x - kDragPreviewScreenMargin, content.max_y - kDragPreviewScreenMargin};
  const auto [x, y] = drag_preview_origin(bounds, pointer, {w, h});
  l.card = {x, y, x + w, y + h};
  l.center_y = y + h * 0.5f;
  l.icon_x = x + kDragPreviewPadding;
  l.label_x = x + kDragPreviewPadding + text.icon_width + kDragPreviewIconGap;
  l.label_clip_right = std::max(l.card.max_x - kDragPreviewPadding - l.badge_width, l.label_x);
  if (count >= 2) {
    l.badge_radius = std::max((text.badge_width + 10.0f) * 0.5f, 9.0f);
    l.badge_center_x = l.card.max_x - l.badge_radius - 5.0f;
  }
  return l;
}

namespace {

ImU32 color_u32(theme::Color32 premultiplied) {
  return ImGui::ColorConvertFloat4ToU32(toolkit::straight_alpha(premultiplied));
}

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

struct LaidText {
  ImFont* font = nullptr;
  float size = 0.0f;
  std::string text;
  ImVec2 extent{0.0f, 0.0f};
};

LaidText lay(toolkit::Context& context, float size, std::string text) {
  LaidText t;
  t.font = toolkit::font_for_size(context, size);
  t.size = size;
  t.text = std::move(text);
  if (t.font && !t.text.empty()) {
    t.extent = t.font->CalcTextSizeA(size, FLT_MAX, 0.0f, t.text.data(), t.text.data() + t.text.size());
  }
  return t;
}

// A rectangle outlined inside its edge.
void stroke_inside(ImDrawList& list, const toolkit::Rect& r, float width, ImU32 color) {
  const float half = width * 0.5f;
  list.AddRect(ImVec2(r.min_x + half, r.min_y + half), ImVec2(r.max_x - half, r.max_y - half), color,
               kDragPreviewCornerRadius - half, 0, width);
}

void fill(ImDrawList& list, const toolkit::Rect& r, ImU32 color) {
  list.AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), color, kDragPreviewCornerRadius);
}

toolkit::Rect moved(const toolkit::Rect& r, float dx, float dy) {
  return {r.min_x + dx, r.min_y + dy, r.max_x + dx, r.max_y + dy};
}

void paint_text(ImDrawList& list, const LaidText& t, float x, float center_y, ImU32 color) {
  if (!t.font || t.text.empty()) return;
  list.AddText(t.font, t.size, ImVec2(x, center_y - t.extent.y * 0.5f), color, t.text.data(),
               t.text.data() + t.text.size());
}

}  // namespace

void draw_pointer_drag_preview(toolkit::Context& context, char32_t icon, std::string_view label, size_t count) {
  if (!context.imgui() || ImGui::GetCurrentContext() != context.imgui()) return;
  const ImGuiIO& io = ImGui::GetIO();
  if (!ImGui::IsMousePosValid(&io.MousePos)) return;
  const theme::AppTheme th = theme::theme(context);
  const LaidText icon_text = lay(context, std::max(th.density.icon_size, 15.0f), icon ? utf8(icon) : std::string());
  const LaidText label_text =
      lay(context, th.density.body_text_size, truncate_drag_preview_label(label, kDragPreviewLabelLimit));
  const LaidText badge_text = lay(context, th.density.caption_text_size, drag_preview_badge(count));

  const toolkit::Rect content{0.0f, 0.0f, io.DisplaySize.x, io.DisplaySize.y};
  const DragPreviewText measured{icon_text.extent.x, icon_text.extent.y, label_text.extent.x, label_text.extent.y,
                                 badge_text.extent.x};
  const DragPreviewLayout l = layout_drag_preview(content, {io.MousePos.x, io.MousePos.y}, measured, count);

  // Above every panel and window, and no part of the layers: the drop target
  // under the pointer keeps it.
  ImDrawList& list = *ImGui::GetForegroundDrawList();
  list.PushClipRect(ImVec2(content.min_x, content.min_y), ImVec2(content.max_x, content.max_y), false);
  if (l.stacked) {
    for (const float d : {4.0f, 2.0f}) {
      fill(list, moved(l.card, d, d), color_u32(th.core.surface_raised));
      stroke_inside(list, moved(l.card, d, d), 1.0f, color_u32(th.core.border_subtle));
    }
  }
  fill(list, moved(l.card, 2.0f, 3.0f), color_u32({0, 0, 0, 72}));
  fill(list, l.card, color_u32(th.core.surface_overlay));
  stroke_inside(list, l.card, 1.5f, color_u32(th.core.selection_stroke));
  paint_text(list, icon_text, l.icon_x, l.center_y, color_u32(th.core.icon_active));
  list.PushClipRect(ImVec2(l.label_x, l.card.min_y), ImVec2(l.label_clip_right, l.card.max_y), true);
  paint_text(list, label_text, l.label_x, l.center_y, color_u32(th.core.text_primary));
  list.PopClipRect();
  if (count >= 2) {
    const ImVec2 centre(l.badge_center_x, l.center_y);
    list.AddCircleFilled(centre, l.badge_radius, color_u32(th.core.accent));
    paint_text(list, badge_text, centre.x - badge_text.extent.x * 0.5f, l.center_y, color_u32(th.core.text_primary));
  }
  list.PopClipRect();
}

}  // namespace quorble::ui::utils
