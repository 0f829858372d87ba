#include "ui/frame/standins/inspector_rows_standin.h"

#include <algorithm>
#include <string>
#include <vector>

#include "command/history.h"
#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/inspector/widgets/property_editor/channel_base.h"
#include "ui/inspector/widgets/property_editor/config.h"
#include "ui/inspector/widgets/property_editor/row_parts.h"
#include "ui/inspector/widgets/property_editor/scalar_row.h"
#include "ui/inspector/widgets/property_editor/vector_row.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::standin {

namespace {

const core::LayerComponent* standin_stack_entry(const core::Composition& composition, core::EntityId layer,
                                                core::LayerComponentKind kind) {
  const core::ComponentStack* stack = composition.entity_manager.store.stack(layer);
  if (!stack) return nullptr;
  for (const core::LayerComponent& c : *stack)
    if (c.kind() == kind) return &c;
  return nullptr;
}

void draw_standin_transform_rows(toolkit::Context& ui, core::Composition& composition,
                                 editor_state::EditorState& state, command::CommandHistory& history,
                                 core::EntityId layer) {
  if (const core::LayerComponent* transform =
          standin_stack_entry(composition, layer, core::LayerComponentKind::LayerTransform)) {
    inspector::PropertyEditorConfig opacity = inspector::PropertyEditorConfig::make("opacity", "Opacity");
    opacity.display = core::DisplayMapping::linear(100.0, 0.0);
    opacity.bounds = inspector::InputBounds{0.0, 1.0, false};
    opacity.suffix = "%";
    opacity.speed = 0.5;
    inspector::draw_property_editor(ui, composition, state, history, layer, opacity,
                                    transform->get_property("opacity").value_or(1.0f));
  }
  // Each row reads the stack afresh: the row before may have replaced it.
  if (const core::LayerComponent* transform =
          standin_stack_entry(composition, layer, core::LayerComponentKind::LayerTransform)) {
    inspector::draw_vec3f32_property_row_for<core::LayerComponent>(ui, composition, state, history, layer, "Position",
                                                                   1.0f, "position", std::nullopt, std::nullopt,
                                                                   *transform, false);
  }
  if (const core::LayerComponent* transform =
          standin_stack_entry(composition, layer, core::LayerComponentKind::LayerTransform)) {
    inspector::draw_vec3f32_property_row_for<core::LayerComponent>(ui, composition, state, history, layer, "Scale",
                                                                   0.01f, "scale", std::string_view("lock_scale"),
                                                                   std::nullopt, *transform, false);
  }
}

// The first blend modes only: the blend effect's own drawer lists them all.
void draw_standin_blend_rail(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                             command::CommandHistory& history, core::EntityId layer) {
  static constexpr std::string_view kModes[] = {"Normal", "Add", "Multiply", "Screen"};
  const std::optional<float> mode = inspector::layer_wide_base_f32(composition, layer, "Blend.mode");
  if (!mode) return;
  const auto current = static_cast<std::size_t>(*mode);
  const std::string label = inspector::inspector_label_text(state, "Blend Mode");
  const components::RailResponse rail = inspector::draw_property_rail(
      ui, inspector::RailIdentity{"rail", "Blend.mode"}, current, kModes, "BlendMode", 0, state.ui_language, label);
  if (rail.new_index && *rail.new_index != current) {
    inspector::apply_semantic_value_direct(composition, state, history, layer, "Blend.mode", "Set Blend Mode",
                                           core::u32_value(static_cast<std::uint32_t>(*rail.new_index)));
  }
}

void draw_standin_shape_rows(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                             command::CommandHistory& history, core::EntityId layer) {
  const core::Content* content = composition.entity_manager.get_content(layer);
  const core::ShapeContent* shape = content ? content->get_if<core::ShapeContent>() : nullptr;
  if (!shape) return;
  inspector::PropertyEditorConfig width = inspector::PropertyEditorConfig::make("width", "Width");
  width.min = 1.0f;
  inspector::draw_property_editor(
      ui, composition, state, history, layer, width,
      inspector::inspector_channel_base_f32(composition, layer, "width", *shape, "width"));
}

}  // namespace

void draw_inspector_rows(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                         command::CommandHistory& history) {
  std::optional<core::EntityId> layer = state.selection.primary;
  if (!layer && !state.selection.layers.empty()) layer = state.selection.layers.front();
  if (!layer || !composition.get_layer(*layer)) return;
  toolkit::push_scope(toolkit::salt_id(toolkit::current_scope_id(), "inspector_rows"));
  draw_standin_transform_rows(ui, composition, state, history, *layer);
  draw_standin_blend_rail(ui, composition, state, history, *layer);
  draw_standin_shape_rows(ui, composition, state, history, *layer);
  toolkit::pop_scope();
}

}  // namespace quorble::ui::standin
