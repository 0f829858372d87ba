#pragma once

// The on/off switch: a pill track with a round knob. It never changes the
// caller's value; it reports the value asked for. Its identity comes from
// the caller's salt, never from the label (which is translated).

#include <cstdint>
#include <optional>
#include <string_view>

#include "ui/components/kit_theme.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::components {

enum class SwitchState : uint8_t { Off = 0, On = 1, Mixed = 2, Unavailable = 3 };

inline SwitchState switch_state(std::optional<bool> value) {
  return value ? (*value ? SwitchState::On : SwitchState::Off) : SwitchState::Mixed;
}

struct SwitchResponse {
  toolkit::WidgetResponse response;
  std::optional<bool> new_value;
};

struct SwitchGeometry {
  float width = 0.0f;
  float height = 0.0f;
};
SwitchGeometry switch_geometry(float control_height, bool compact);
// What a toggle of a state asks for.
std::optional<bool> switch_toggled(SwitchState state);
// The track colour of a state.
Color32 switch_track_color(const KitTheme& k, SwitchState state, bool hovered, bool enabled);

SwitchResponse switch_sized_labeled(toolkit::Context& ui, std::string_view salt, SwitchState state, bool compact,
                                    std::string_view label);
// Boolean property rows: a pair of texts, regular size.
SwitchResponse switch_sized_labeled(toolkit::Context& ui, std::string_view salt_a, std::string_view salt_b,
                                    SwitchState state, std::string_view label);
// Component headers: a text and a toolkit id, compact.
SwitchResponse switch_sized_labeled(toolkit::Context& ui, std::string_view salt, toolkit::WidgetId id,
                                    SwitchState state, std::string_view label);

}  // namespace quorble::ui::components
