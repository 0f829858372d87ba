#pragma once

// The card that follows the pointer while layers, effects or project items
// are dragged: the item's icon and label, and for several items a count
// badge with two cards stacked behind. It is painted above every panel and
// window and takes no pointer input, so the drop target under the pointer
// still owns it.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "ui/toolkit/context.h"

namespace quorble::ui::utils {

inline constexpr float kDragPreviewOffsetX = 14.0f;
inline constexpr float kDragPreviewOffsetY = 16.0f;
inline constexpr float kDragPreviewMinWidth = 96.0f;
inline constexpr float kDragPreviewMaxWidth = 300.0f;
inline constexpr float kDragPreviewMinHeight = 30.0f;
inline constexpr float kDragPreviewPadding = 9.0f;
inline constexpr float kDragPreviewIconGap = 7.0f;
inline constexpr float kDragPreviewScreenMargin = 6.0f;
inline constexpr float kDragPreviewCornerRadius = 5.0f;
inline constexpr size_t kDragPreviewLabelLimit = 20;

// The card's top-left corner: below and right of the pointer, flipped to the
// other side where it would leave `bounds`, and kept inside them.
std::pair<float, float> drag_preview_origin(const toolkit::Rect& bounds, std::pair<float, float> pointer,
                                            std::pair<float, float> size);

// The first `max_chars` characters (code points) of the text, followed by
// "..." when it has more.
std::string truncate_drag_preview_label(std::string_view text, size_t max_chars);

// "99+" above 99, else the decimal count; empty below 2.
std::string drag_preview_badge(size_t count);

// Measured sizes of the card's texts (points).
struct DragPreviewText {
  float icon_width = 0.0f;
  float icon_height = 0.0f;
  float label_width = 0.0f;
  float label_height = 0.0f;
  float badge_width = 0.0f;  // the badge text's width; 0 without a badge
};

// Where everything of the card goes.
struct DragPreviewLayout {
  toolkit::Rect card;
  bool stacked = false;  // two cards behind, moved by (+4, +4) and (+2, +2)
  float badge_width = 0.0f;
  float icon_x = 0.0f;
  float label_x = 0.0f;
  float label_clip_right = 0.0f;
  float center_y = 0.0f;
  // The badge circle, when there is a badge.
  float badge_center_x = 0.0f;
  float badge_radius = 0.0f;
};

// Lays the card out for the pointer inside `content` (the screen's content
// rectangle; the card keeps 6 points from its edges).
DragPreviewLayout layout_drag_preview(const toolkit::Rect& content, std::pair<float, float> pointer,
                                      const DragPreviewText& text, size_t count);

// Paints the card at this frame's pointer; nothing when the pointer's
// position is unknown. `icon` is an icon-font code point (U+0800 to U+FFFF).
// Must be called between the renderer's begin_frame and end_frame_and_draw.
void draw_pointer_drag_preview(toolkit::Context& context, char32_t icon, std::string_view label, size_t count);

}  // namespace quorble::ui::utils
