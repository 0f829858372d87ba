#pragma once

// Colour and gradient editing in the inspector: the wheel, hex and nested
// number editors, the gradient stop editor, the colour popup and the colour
// value row, with the binding through which a multi-target owner hands the
// row its targets' values and takes the edit back.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/types/color.h"
#include "core/types/entity.h"
#include "editor_state/ui_settings.h"
#include "ui/inspector/widgets/color_gradient_picker/color_rules.h"
#include "ui/inspector/widgets/property_editor/config.h"
#include "ui/toolkit/widgets.h"

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::inspector {

// The toolkit id of (key text, entity, property name), the same wherever it
// is asked for.
toolkit::WidgetId color_value_memory_id(std::string_view key, core::EntityId entity, std::string_view property);

// ---- The binding of a multi-target owner -------------------------------------

void set_color_value_binding_override(toolkit::Context& ui, core::EntityId entity, std::string_view property,
                                      std::optional<std::vector<core::ColorValue>> values);
void set_color_value_binding_keyframe(toolkit::Context& ui, core::EntityId entity, std::string_view property,
                                      std::optional<bool> lit);
std::optional<ColorValueBindingEdit> take_color_value_binding_edit(toolkit::Context& ui, core::EntityId entity,
                                                                   std::string_view property);
bool take_color_value_binding_keyframe_click(toolkit::Context& ui, core::EntityId entity,
                                             std::string_view property);

// ---- Small editors ------------------------------------------------------------

// The hue ring and triangle over `color` (alpha untouched), keyed by `id`.
bool custom_hsv_picker(toolkit::Context& ui, toolkit::WidgetId id, core::Color& color);
// A property row with the alpha as a percentage.
bool color_alpha_row(toolkit::Context& ui, std::string_view label, core::Color& color);
// The "HEX" row: a six-digit text field and a copy button.
bool hex_color_editor(toolkit::Context& ui, toolkit::WidgetId id, core::Color& color,
                      editor_state::UiLanguage language);
// A number of a gradient parameter; while the targets disagree and the
// user has not clicked it, a "-" button stands in for it.
bool edit_nested_number(toolkit::Context& ui, core::EntityId entity, std::string_view property,
                        std::string_view sub_key, float& value, bool mixed, const InputBounds& bounds,
                        std::optional<std::string_view> suffix);
// The wheel, the alpha row (with `allow_alpha`) and the hex row of a solid
// colour.
bool solid_color_picker(toolkit::Context& ui, core::EntityId entity, std::string_view property, core::Color& color,
                        bool allow_alpha, const editor_state::EditorState& state);

// ---- Gradient stops -------------------------------------------------------

// The bar geometry for a widget rectangle: the strip's horizontal span and
// vertical band.
struct GradientBarGeometry {
  float left = 0.0f, right = 0.0f;
  float strip_top = 0.0f, strip_bottom = 0.0f;
  float marker_top = 0.0f, marker_bottom = 0.0f;
};
GradientBarGeometry gradient_bar_geometry(const toolkit::Rect& widget);

bool gradient_stop_editor(toolkit::Context& ui, core::EntityId entity, std::string_view property,
                          core::ColorValue& value, bool allow_alpha, std::string_view alpha_label,
                          editor_state::UiLanguage language);
// The remembered selected stop, if any.
std::optional<std::uint32_t> selected_gradient_stop(const toolkit::Context& ui, core::EntityId entity,
                                                    std::string_view property);

// ---- The popup and the row ------------------------------------------------------

struct ColorPopupInputs {
  bool allow_gradient = true;
  bool allow_alpha = true;
  const editor_state::EditorState* state = nullptr;
  std::span<const core::ColorValue> values;
  core::ColorValue* working = nullptr;
  core::EntityId entity;
  std::string_view property;
};
// The popup's body; returns the flags of what the user touched.
ColorEditFlags color_popup_body(toolkit::Context& ui, const ColorPopupInputs& inputs);

// The popup's id for the row of that property.
toolkit::WidgetId color_value_popup_id(core::EntityId entity, std::string_view property);

// One colour or gradient property's row: label, keyframe toggle, swatch
// with its popup and eyedropper. True when the user changed the value in
// this frame (not whether a commit stored it).
bool show_color_value_property(toolkit::Context& ui, std::string_view label, core::EntityId entity,
                               std::string_view property, const core::ColorValue& current, bool allow_gradient,
                               bool allow_alpha, core::Composition& composition, editor_state::EditorState& state,
                               command::CommandHistory& history);

}  // namespace quorble::ui::inspector
