#pragma once

// Clickable actions in the house style: an icon tile of exact size, an icon
// button that can show a selected state, a text button of three kinds, and
// a toolbar row. Every action has an accessible name and a hover text;
// labels come already translated.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "ui/components/kit_theme.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::components {

enum class ActionKind : uint8_t { Secondary = 0, Primary = 1, Destructive = 2 };

// One state's look of a button.
struct ButtonLook {
  Color32 fill;
  Color32 border;
  Color32 foreground;
};
struct ButtonLooks {
  ButtonLook inactive;
  ButtonLook hovered;
  ButtonLook active;
};
ButtonLooks house_button_looks(const KitTheme& k);
ButtonLooks action_button_looks(const KitTheme& k, ActionKind kind);

float action_tile_glyph_size(const KitTheme& k, float width, float height);

toolkit::WidgetResponse action_tile_sized(toolkit::Context& ui, uint32_t glyph, bool enabled, std::string_view label,
                                          float width, float height);
toolkit::WidgetResponse icon_action_sized(toolkit::Context& ui, uint32_t glyph, std::optional<bool> selected,
                                          bool enabled, std::string_view label, float min_width, float min_height,
                                          float glyph_size);
toolkit::WidgetResponse action_button_with_min_width(toolkit::Context& ui, std::optional<uint32_t> glyph,
                                                     std::string_view label, ActionKind kind, bool enabled,
                                                     std::string_view hover, float min_width);
// A plain framed button (house visuals) with a text.
toolkit::WidgetResponse small_button(toolkit::Context& ui, std::string_view text);
toolkit::WidgetResponse toolbar(toolkit::Context& ui, const std::function<void()>& contents);

}  // namespace quorble::ui::components
