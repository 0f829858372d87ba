#pragma once

// The keyframe toggle of a property row: whether the row's properties have
// a keyframe at the current (frame-snapped) time, and the toggle that adds
// one keyframe per target or removes the ones there, as one undo step.

#include <string>
#include <utility>
#include <vector>

#include "command/history.h"
#include "core/types/color.h"
#include "core/types/entity.h"
#include "ui/toolkit/widgets.h"

namespace quorble::core {
class Composition;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::inspector {

struct KeyframeTarget {
  core::EntityId entity;
  // A property name, possibly followed by "." and a channel letter.
  std::string address;
  float value = 0.0f;
};

// round(t * fps) / fps with halves away from zero; t itself at 0 fps.
double frame_snapped_time(double time, std::uint32_t frame_rate);

// Strictly less than 0.001 s from the snapped current time; an unknown
// property or layer has none.
bool has_keyframe_at_time(const core::Composition& composition, core::EntityId layer, std::string_view address,
                          double current_time);

// Remove mode when any target has one at the current time (only those are
// removed), else one keyframe added per target.
void toggle_keyframe_targets_at_time(core::Composition& composition, command::CommandHistory& history,
                                     editor_state::EditorState& state, const std::vector<KeyframeTarget>& targets);
void toggle_keyframes_at_time(core::Composition& composition, command::CommandHistory& history,
                              editor_state::EditorState& state, core::EntityId layer,
                              const std::vector<std::pair<std::string, float>>& addresses);
// Four channel keyframes (values quantised to 8 bits) added, or the one on
// the plain name removed.
void toggle_color_keyframe_at_time(core::Composition& composition, command::CommandHistory& history,
                                   editor_state::EditorState& state, core::EntityId layer, std::string_view property,
                                   core::Color color);

// None: nothing; one: alone; more: one group named "ToggleKeyframes".
void execute_keyframe_commands(core::Composition& composition, command::CommandHistory& history,
                               editor_state::EditorState& state, std::vector<command::CommandPtr> commands);

// The diamond in a slot: a box 18 s by 15 s centred on the slot, the
// diamond's half-diagonal min(18 s, 15 s) x 0.38 kept within [3.5 s, 6 s].
struct KeyframeButtonGeometry {
  toolkit::Rect box;
  float cx = 0.0f, cy = 0.0f;
  float radius = 0.0f;
};
KeyframeButtonGeometry keyframe_button_geometry(const toolkit::Rect& slot, float s);

struct KeyframeButtonColors {
  theme::Color32 fill;
  theme::Color32 outline;
};
KeyframeButtonColors keyframe_button_colors(bool has_keyframe, bool active, bool hovered);

// Paints the diamond into the row's reserved keyframe slot and returns the
// slot's response with its tooltip.
toolkit::WidgetResponse draw_keyframe_toggle_button_in_slot(toolkit::Context& ui, bool english, bool has_keyframe,
                                                            bool active, const toolkit::WidgetResponse& slot);

// 8-bit quantisation: clamp to [0, 1], times 255, halves away from zero.
float quantize_color_channel(float value);

}  // namespace quorble::ui::inspector
