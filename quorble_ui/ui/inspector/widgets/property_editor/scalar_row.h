#pragma once

// The one-number rows of the inspector: a drag value (scalar row) or a
// slider (slider row) with pickwhip handle, label, name menu and keyframe
// toggle; the segmented chooser of choice properties (rail); and the
// wrapper that gives rows without a menu of their own the property-name
// menu on their label.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/component_macros/property_info.h"
#include "core/types/entity.h"
#include "editor_state/ui_settings.h"
#include "ui/components/rail.h"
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

struct PropertyEditorOutcome {
  // The stored value now: the input, or the value just applied.
  float value = 0.0f;
  bool applied = false;
  bool keyframe_added = false;
};

// The row's bounds carried into shown units: ends through the mapping and
// ordered (an end that is not a number ignored), `integer` kept only under
// the identity mapping.
std::optional<InputBounds> shown_input_bounds(const PropertyEditorConfig& config);
// The slider's ends: min (else 0) and max (else 1), mapped and ordered.
std::pair<float, float> slider_ends(const PropertyEditorConfig& config);
// The drag limits of a row without bounds: min and max as they are, an
// absent end open to the lowest or largest f32.
std::pair<double, double> unbounded_drag_limits(std::optional<float> min, std::optional<float> max);

PropertyEditorOutcome draw_property_editor(toolkit::Context& ui, core::Composition& composition,
                                           editor_state::EditorState& state, command::CommandHistory& history,
                                           core::EntityId layer, const PropertyEditorConfig& config, float current);
PropertyEditorOutcome draw_slider_property_editor(toolkit::Context& ui, core::Composition& composition,
                                                  editor_state::EditorState& state, command::CommandHistory& history,
                                                  core::EntityId layer, const PropertyEditorConfig& config,
                                                  float current);

// Rail icons by style: 1 and 2 are the two glyph families (the third and
// every later station repeat the third glyph); other styles are text only.
std::uint32_t property_rail_icon(std::uint8_t style, std::size_t index);

using RailIdentity = std::pair<std::string_view, std::string_view>;
// Shows the choice; applying a picked station is the caller's business.
components::RailResponse draw_property_rail(toolkit::Context& ui, RailIdentity identity, std::size_t current,
                                            std::span<const std::string_view> variants, std::string_view enum_name,
                                            std::uint8_t icon_style, editor_state::UiLanguage language,
                                            std::string_view label);
components::RailResponse draw_property_rail(toolkit::Context& ui, std::pair<std::string_view, std::string> identity,
                                            std::size_t current, std::span<const std::string_view> variants,
                                            std::string_view enum_name, std::uint8_t icon_style,
                                            editor_state::UiLanguage language, std::string_view label);

// Whether the layer shows a three-component vector's X axis: hidden only
// when the descriptor keeps X and Y to 3-D layers and the layer is not 3-D.
bool vec3_x_axis_visible(const core::Composition& composition, core::EntityId layer,
                         const core::ComponentPropertyInfo& info);
// Rows that carry the name menu themselves (scalar, slider, colour value
// rows and vectors that can be split); every other row is wrapped.
bool unified_row_has_own_menu(const core::ComponentPropertyInfo& info, bool x_axis_visible);
// The wrapper's two halves around the drawer. `begin` returns nothing for
// rows that carry their own menu (the drawer is then called plainly); for
// the others it forgets any earlier label response, opens the row's scope
// and returns the menu path (the resolved expression path, else the
// descriptor's path with its prefix), which `end` needs.
std::optional<std::string> begin_unified_property(toolkit::Context& ui, const core::Composition& composition,
                                                  core::EntityId layer, const core::ComponentPropertyInfo& info,
                                                  std::optional<std::string_view> prefix);
void end_unified_property(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                          command::CommandHistory& history, core::EntityId layer, const std::string& menu_path);

// The dispatch around a component's row drawer (`match`, which draws the
// row for the descriptor and returns what the drawer returns). One template
// for every component kind.
template <class Match>
auto draw_unified_property_with_prefix(toolkit::Context& ui, core::Composition& composition,
                                       editor_state::EditorState& state, command::CommandHistory& history,
                                       core::EntityId layer, const core::ComponentPropertyInfo& info,
                                       std::optional<std::string_view> prefix, Match&& match) -> decltype(match()) {
  const std::optional<std::string> menu_path = begin_unified_property(ui, composition, layer, info, prefix);
  if (!menu_path) return match();
  if constexpr (std::is_void_v<decltype(match())>) {
    match();
    end_unified_property(ui, composition, state, history, layer, *menu_path);
  } else {
    auto result = match();
    end_unified_property(ui, composition, state, history, layer, *menu_path);
    return result;
  }
}
template <class Match>
auto draw_unified_property(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                           command::CommandHistory& history, core::EntityId layer,
                           const core::ComponentPropertyInfo& info, Match&& match) -> decltype(match()) {
  return draw_unified_property_with_prefix(ui, composition, state, history, layer, info, std::nullopt,
                                           std::forward<Match>(match));
}

}  // namespace quorble::ui::inspector
