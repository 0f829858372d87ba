#pragma once

// How one inspector row is described before it is drawn (which property,
// which label, how its stored number is shown, what limits apply), how a
// path is resolved for a layer, how a row's label looks, and the entry
// points through which rows that are not number rows write a value.

#include <optional>
#include <string>
#include <string_view>

#include "core/component/property_value.h"
#include "core/component_macros/property_info.h"
#include "core/property/address.h"
#include "core/types/entity.h"
#include "ui/theme/color.h"

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::theme {
struct AppTheme;
}

namespace quorble::ui::inspector {

// How a stored number is shown: identity, linear (scale, offset) or
// reciprocal (numerator). The arithmetic is done in f64.
using DisplayMapping = core::DisplayMapping;

// Limits of a number in stored units; min <= max.
struct InputBounds {
  double min = 0.0;
  double max = 0.0;
  bool integer = false;
  friend bool operator==(const InputBounds&, const InputBounds&) = default;
};

struct ResolvedInspectorProperty {
  std::string expression_path;
  std::string stack_name;
  core::PropertyAddress address;
};

struct PropertyEditorConfig {
  std::string property_path;
  std::optional<std::string> stack_name;
  std::optional<core::PropertyAddress> address;
  std::string label;
  std::optional<std::string> suffix;
  DisplayMapping display;
  std::optional<float> min;
  std::optional<float> max;
  std::optional<InputBounds> bounds;
  double speed = 1.0;

  static PropertyEditorConfig make(std::string property_path, std::string label);
  static PropertyEditorConfig from_resolved(const ResolvedInspectorProperty& resolved, std::string label);
};

// "prefix.field", or the field alone; none when the path names nothing.
std::optional<ResolvedInspectorProperty> resolve_inspector_property(const core::Composition& composition,
                                                                    core::EntityId layer,
                                                                    std::optional<std::string_view> prefix,
                                                                    std::string_view field);

// True when the edit was applied; a refusal changes nothing.
bool apply_resolved_property_value(command::CommandHistory& history, core::Composition& composition,
                                   core::EntityId layer, const ResolvedInspectorProperty& resolved,
                                   const core::PropertyValue& value, bool merge_without_timeout);

// Whole-value writes of switches and choices: one undo step each, the
// repaint flag raised on success, any failure dropped.
void apply_semantic_value_direct(core::Composition& composition, editor_state::EditorState& state,
                                 command::CommandHistory& history, core::EntityId layer, std::string_view path,
                                 std::string_view description, const core::PropertyValue& value);
void apply_semantic_value_resolved(core::Composition& composition, editor_state::EditorState& state,
                                   command::CommandHistory& history, core::EntityId layer,
                                   const ResolvedInspectorProperty& resolved, std::string_view description,
                                   const core::PropertyValue& value);

bool inspector_config_has_expression(const core::Composition& composition, core::EntityId layer,
                                     const PropertyEditorConfig& config);
// A compound property counts as having one when any channel has one.
bool inspector_property_has_expression(const core::Composition& composition, core::EntityId layer,
                                       const ResolvedInspectorProperty& resolved, std::string_view unresolved_path);

struct AnimatedLabel {
  std::string text;
  theme::Color32 color;
};
// Expression first (attention colour), then keyframes, else secondary text.
AnimatedLabel animated_label_text(const theme::AppTheme& theme, std::string_view label, bool has_expression,
                                  bool has_keyframes);

// "anchor_point" -> "Anchor Point": pieces between underscores, each with
// its first character fully upper-cased.
std::string humanize_property_name(std::string_view name);

}  // namespace quorble::ui::inspector
