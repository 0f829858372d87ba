#pragma once

// The menus of a property's label: copy a reference to the property for
// expressions, remove its expressions, and on splittable vectors separate
// or combine the dimensions. Each edit is one undo step.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/types/entity.h"
#include "editor_state/ui_settings.h"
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

struct PropertyContextData {
  // Layer("<name>").<expression path>, as another layer's expression reads it.
  std::string reference;
  // Stack names of the property and its channels that hold an expression.
  std::vector<std::string> expression_paths;
};

std::optional<PropertyContextData> inspector_property_context_data(const core::Composition& composition,
                                                                   core::EntityId layer, std::string_view path);

// The property path a split switch belongs to ("position.is_split",
// "Transform.separate_position" -> "Transform.position").
std::string dimension_property_path(std::string_view split_switch);

// The item actions, without drawing: each is one undo step.
void copy_property_reference(std::string_view reference);
void remove_property_expressions(core::Composition& composition, editor_state::EditorState& state,
                                 command::CommandHistory& history, core::EntityId layer,
                                 const std::vector<std::string>& expression_paths);
void set_split_dimensions(core::Composition& composition, editor_state::EditorState& state,
                          command::CommandHistory& history, core::EntityId layer, std::string_view split_switch,
                          bool split);

void show_property_name_context_menu(toolkit::Context& ui, const toolkit::WidgetResponse& label,
                                     editor_state::UiLanguage language, core::Composition& composition,
                                     editor_state::EditorState& state, command::CommandHistory& history,
                                     core::EntityId layer, std::string_view path);
void draw_property_context_menu_items(toolkit::Context& ui, editor_state::UiLanguage language,
                                      const std::string& reference, const std::vector<std::string>& expression_paths,
                                      core::Composition& composition, editor_state::EditorState& state,
                                      command::CommandHistory& history, core::EntityId layer);
void show_dimension_mode_context_menu(toolkit::Context& ui, const toolkit::WidgetResponse& label,
                                      editor_state::UiLanguage language, core::Composition& composition,
                                      editor_state::EditorState& state, command::CommandHistory& history,
                                      core::EntityId layer, std::string_view split_switch, bool split);
// A split axis row's label menu: the property items of the axis (when it
// resolves) and "Combine Dimensions".
void show_split_axis_context_menu(toolkit::Context& ui, const toolkit::WidgetResponse& label,
                                  editor_state::UiLanguage language, core::Composition& composition,
                                  editor_state::EditorState& state, command::CommandHistory& history,
                                  core::EntityId layer, std::string_view expression_path,
                                  std::string_view split_switch);
void draw_dimension_context_menu_item(toolkit::Context& ui, editor_state::UiLanguage language,
                                      core::Composition& composition, editor_state::EditorState& state,
                                      command::CommandHistory& history, core::EntityId layer,
                                      std::string_view split_switch, bool split);

}  // namespace quorble::ui::inspector
