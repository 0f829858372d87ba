#pragma once

// The small operations every vector row shares: a two-component edit as one
// undo step, the values a locked (aspect-ratio) edit started from, a
// two-component row's label, which axis of a vector was just edited, and
// the number a row shows for a property at the current time.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/component_macros/property_info.h"
#include "core/types/entity.h"
#include "ui/inspector/widgets/property_editor/config.h"
#include "ui/toolkit/widgets.h"

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}

namespace quorble::ui::inspector {

// The axis of a vector edited in this frame: 0 X, 1 Y, 2 Z.
struct VectorEditAxis {
  std::uint8_t axis = 0;
  friend bool operator==(const VectorEditAxis&, const VectorEditAxis&) = default;
};

// A lock's ratio is kept only from an origin larger than this: a zero start
// would scale the other axis to infinity.
inline constexpr float kLinkedRatioEpsilon = 0.0001f;

// X then Y, each only when included; one target is a bare property command,
// two a group named "SetLinkedVec2". Errors are dropped; the caller raises
// the repaint flag.
void execute_vec2_property_update(command::CommandHistory& history, core::Composition& composition,
                                  core::EntityId layer, std::string_view x_name, std::string_view y_name,
                                  bool include_x, bool include_y, float x_value, float y_value, bool merge);
// The owned-names form (a template only so that text literals pick the
// borrowed form without ambiguity).
template <class S>
  requires std::same_as<S, std::string>
void execute_vec2_property_update(command::CommandHistory& history, core::Composition& composition,
                                  core::EntityId layer, S x_name, S y_name, bool include_x, bool include_y,
                                  float x_value, float y_value, bool merge) {
  execute_vec2_property_update(history, composition, layer, std::string_view(x_name), std::string_view(y_name),
                               include_x, include_y, x_value, y_value, merge);
}
void execute_vec2_property_update_resolved(command::CommandHistory& history, core::Composition& composition,
                                           core::EntityId layer, const ResolvedInspectorProperty& x,
                                           const ResolvedInspectorProperty& y, bool include_x, bool include_y,
                                           float x_value, float y_value, bool merge);

// The pair (a, b) stored when the field gains focus or starts a drag, read
// back until (and including) the frame it loses focus or stops; (a, b)
// when nothing is stored.
std::pair<float, float> linked_ratio_origin(toolkit::Context& ui, const toolkit::WidgetResponse& field, float a,
                                            float b);

// The other axis following an edit of the first under the lock: the origin
// ratio kept, or the other value unchanged from a near-zero origin.
float linked_other_value(float new_value, float origin, float other_origin, float other_current);

// The label of a two-component row before translation.
std::string vec2_row_label(const core::ComponentPropertyInfo& info);

// The per-vector memory id of the edited axis: the same wherever formed.
toolkit::MemoryKey vector_edit_axis_key(core::EntityId layer, std::string_view base_name);
void record_vector_edit_axis(toolkit::Context& ui, core::EntityId layer, std::string_view base_name,
                             std::uint8_t axis);
void clear_vector_edit_axis(toolkit::Context& ui, core::EntityId layer, std::string_view base_name);
std::optional<VectorEditAxis> vector_edit_axis(const toolkit::Context& ui, core::EntityId layer,
                                               std::string_view base_name);

// The base value unchanged without keyframes (an expression alone does not
// change what the row shows); otherwise the property evaluated at `time`.
float inspector_evaluated_f32(const core::Composition& composition, core::EntityId layer, std::string_view name,
                              bool has_keyframes, double time, float base_value);

}  // namespace quorble::ui::inspector
