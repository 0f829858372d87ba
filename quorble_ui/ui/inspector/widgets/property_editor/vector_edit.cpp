#include "ui/inspector/widgets/property_editor/vector_edit.h"

#include <cmath>
#include <vector>

#include "command/history.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/systems/property/evaluate_at.h"
#include "ui/inspector/property_binding.h"

namespace quorble::ui::inspector {

namespace {

constexpr std::uint64_t kLinkedOriginSalt = 0x6c696e6b6f726967ULL;

void run_vec2_edit(command::CommandHistory& history, core::Composition& composition,
                   const PropertyEditTarget& target, std::vector<core::PropertyValue> values, bool merge) {
  auto command = target.prepare_command(composition, "SetLinkedVec2", std::move(values), merge);
  if (!command) return;
  (void)history.execute(std::move(*command), composition);
}

}  // namespace

void execute_vec2_property_update(command::CommandHistory& history, core::Composition& composition,
                                  core::EntityId layer, std::string_view x_name, std::string_view y_name,
                                  bool include_x, bool include_y, float x_value, float y_value, bool merge) {
  std::vector<std::pair<core::EntityId, std::string_view>> pairs;
  std::vector<core::PropertyValue> values;
  if (include_x) {
    pairs.emplace_back(layer, x_name);
    values.push_back(core::float_value(x_value));
  }
  if (include_y) {
    pairs.emplace_back(layer, y_name);
    values.push_back(core::float_value(y_value));
  }
  const PropertyEditTarget target = PropertyEditTarget::from_paths(
      composition, std::span<const std::pair<core::EntityId, std::string_view>>(pairs));
  run_vec2_edit(history, composition, target, std::move(values), merge);
}

void execute_vec2_property_update_resolved(command::CommandHistory& history, core::Composition& composition,
                                           core::EntityId layer, const ResolvedInspectorProperty& x,
                                           const ResolvedInspectorProperty& y, bool include_x, bool include_y,
                                           float x_value, float y_value, bool merge) {
  std::vector<PropertyTarget> targets;
  std::vector<core::PropertyValue> values;
  if (include_x) {
    targets.push_back(PropertyTarget{layer, x.expression_path, x.address});
    values.push_back(core::float_value(x_value));
  }
  if (include_y) {
    targets.push_back(PropertyTarget{layer, y.expression_path, y.address});
    values.push_back(core::float_value(y_value));
  }
  run_vec2_edit(history, composition, PropertyEditTarget(std::move(targets)), std::move(values), merge);
}

std::pair<float, float> linked_ratio_origin(toolkit::Context& ui, const toolkit::WidgetResponse& field, float a,
                                            float b) {
  const toolkit::MemoryKey key = toolkit::child_id(field.id, kLinkedOriginSalt);
  if (field.gained_focus || field.drag_started) ui.set(key, std::pair<float, float>(a, b));
  const std::pair<float, float> origin = ui.get<std::pair<float, float>>(key).value_or(std::pair<float, float>(a, b));
  if (field.lost_focus || field.drag_stopped) ui.remove(key);
  return origin;
}

float linked_other_value(float new_value, float origin, float other_origin, float other_current) {
  if (!(std::fabs(origin) > kLinkedRatioEpsilon)) return other_current;
  return other_origin * (new_value / origin);
}

std::string vec2_row_label(const core::ComponentPropertyInfo& info) {
  const bool two_axis = info.kind == core::EditorKind::TwoAxis || info.kind == core::EditorKind::TwoAxisLock;
  if (two_axis && info.label != info.params.axis_labels[0]) return std::string(info.label);
  // Empty pieces (a leading, trailing or doubled "_") add no word.
  return humanize_property_name(info.name);
}

toolkit::MemoryKey vector_edit_axis_key(core::EntityId layer, std::string_view base_name) {
  const toolkit::WidgetId root = toolkit::salt_id(0, "inspector_vector_edit_axis");
  const toolkit::WidgetId with_layer =
      toolkit::child_id(root, (static_cast<std::uint64_t>(layer.index()) << 32) | layer.version());
  return toolkit::salt_id(with_layer, base_name);
}

void record_vector_edit_axis(toolkit::Context& ui, core::EntityId layer, std::string_view base_name,
                             std::uint8_t axis) {
  ui.set(vector_edit_axis_key(layer, base_name), VectorEditAxis{axis});
}

void clear_vector_edit_axis(toolkit::Context& ui, core::EntityId layer, std::string_view base_name) {
  ui.remove(vector_edit_axis_key(layer, base_name));
}

std::optional<VectorEditAxis> vector_edit_axis(const toolkit::Context& ui, core::EntityId layer,
                                               std::string_view base_name) {
  return ui.get<VectorEditAxis>(vector_edit_axis_key(layer, base_name));
}

float inspector_evaluated_f32(const core::Composition& composition, core::EntityId layer, std::string_view name,
                              bool has_keyframes, double time, float base_value) {
  if (!has_keyframes) return base_value;
  // Frame-snapped, as the renderer reads it.
  const core::CompositionContext ctx(composition, time);
  return core::evaluate_at_name<float>(ctx, layer, name, time);
}

}  // namespace quorble::ui::inspector
