#pragma once

// What the colour editors' files share among themselves (and their tests):
// the one conversion of a colour to the toolkit's vertex colour, the
// inspector's label language, the wheel's memory entries and the glyphs.

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/types/color.h"
#include "core/types/entity.h"
#include "ui/inspector/widgets/color_gradient_picker/color_rules.h"
#include "ui/theme/color.h"
#include "ui/toolkit/widgets.h"

namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::inspector {

inline constexpr uint32_t kCopyGlyph = 0xEA7A;
inline constexpr uint32_t kEyedropperGlyph = 0xEBE6;

// Colours reach the toolkit's vertices as straight alpha here and only here.
ImU32 theme_u32(theme::Color32 premultiplied);
ImU32 mesh_color(const core::Color& color);

// Property labels stay English unless the preference says otherwise.
std::string inspector_label(const editor_state::EditorState& state, std::string_view label);

toolkit::MemoryKey color_wheel_hue_key(toolkit::WidgetId wheel);
toolkit::MemoryKey color_wheel_grab_key(toolkit::WidgetId wheel);
toolkit::WidgetId hex_row_id(toolkit::WidgetId wheel);
std::optional<WheelGrab> color_wheel_grab(const toolkit::Context& ui, toolkit::WidgetId wheel);
std::optional<float> color_wheel_hue(const toolkit::Context& ui, toolkit::WidgetId wheel);

// The wheel of a stop: each stop keeps its own remembered hue.
toolkit::WidgetId gradient_stop_wheel_id(core::EntityId entity, std::string_view property, uint32_t stop_id);
toolkit::WidgetId gradient_bar_id(core::EntityId entity, std::string_view property);

}  // namespace quorble::ui::inspector
