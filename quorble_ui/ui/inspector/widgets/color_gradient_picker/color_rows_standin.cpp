#include "ui/inspector/widgets/color_gradient_picker/color_rows_standin.h"

#include <string_view>
#include <variant>

#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "editor_state/editor_state.h"
#include "ui/inspector/widgets/color_gradient_picker/color_gradient_picker.h"
#include "ui/inspector/widgets/property_editor/config.h"

namespace quorble::ui::inspector {

void draw_color_rows_standin(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                             command::CommandHistory& history) {
  std::optional<core::EntityId> layer = state.selection.primary;
  if (!layer && !state.selection.layers.empty()) layer = state.selection.layers.front();
  if (!layer) return;
  for (const std::string_view name : {std::string_view("fill_color"), std::string_view("stroke_color")}) {
    if (composition.get_property_value_type(*layer, name) != core::PropertyValueType::ColorValue) continue;
    const auto value = composition.get_property_unified(*layer, name);
    if (!value || !std::holds_alternative<core::ColorValue>(*value)) continue;
    const bool allow_gradient =
        core::CompositionContext(composition, state.current_time).color_value_allows_gradient(*layer, name);
    (void)show_color_value_property(ui, humanize_property_name(name), *layer, name,
                                    std::get<core::ColorValue>(*value), allow_gradient, true, composition, state,
                                    history);
  }
}

}  // namespace quorble::ui::inspector
