#pragma once

// The strips above the timeline's rows: the toolbar (add layer, play, time,
// loop, In and Out, range, zoom, row height, display settings) and the tab
// bar of opened compositions, with the add-layer menu and the settings
// popover they open. The readouts and the rules behind the controls are
// plain functions so they can be checked without a window.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}
namespace quorble::ui::toolkit {
class Context;
}
namespace quorble::ui::system {
struct UiRegion;
}

namespace quorble::ui::panels::timeline {

struct TimelineStyle;

// "1.50s": the playhead with two decimals.
std::string timeline_time_readout(double seconds);
// The In/Out range clamped to 0…duration ("0.00 - 10.00s"), or "--" when
// there is none or it is empty once clamped.
std::string timeline_range_readout(const std::optional<std::pair<double, double>>& range, double duration);
// The row density as a percentage in its shortest form ("87.5%").
std::string timeline_density_readout(float density);

// The zoom slider moved to `value`: the timeline zoom-by-factor command,
// which keeps the playhead still on screen.
void apply_timeline_zoom_slider(const core::Composition& composition, editor_state::EditorState& state, float value);
// The density slider moved: the rows follow at once, clamped.
void apply_timeline_density_slider(editor_state::EditorState& state, float value);
// The density slider was released (or its track clicked): the density is
// written to the preferences file, a failure reported as a warning.
void persist_timeline_density(editor_state::EditorState& state);

// A click on tab `index`: the tabs after it close, its composition is made
// active and the layer selection is cleared.
void choose_composition_tab(editor_state::EditorState& state, std::size_t index);

// Add Layer can open: a composition is shown and no view navigation holds
// the pointer in this pass.
bool timeline_add_layer_enabled(const editor_state::EditorState& state, bool has_composition,
                                std::uint64_t pass_number);

// The rail index shown for a preview resolution (any other value shows as
// 100%), and the resolution of an index.
std::size_t preview_resolution_index(std::uint32_t percent);
std::uint32_t preview_resolution_of_index(std::size_t index);
// A rail choice: the resolution changes, and a redraw is asked for only when
// it differs from before.
void choose_preview_resolution(editor_state::EditorState& state, std::size_t index);

// The toolbar; without a composition only the disabled Add Layer button
// and the hint. `composition` and `history` are used only with one.
void draw_timeline_toolbar(toolkit::Context& ui, const system::UiRegion& region, editor_state::EditorState& state,
                           bool has_composition, core::Composition& composition, command::CommandHistory& history,
                           const TimelineStyle& style);
// The tab bar, while any tab is open.
void draw_composition_tab_bar(toolkit::Context& ui, editor_state::EditorState& state, const TimelineStyle& style);

}  // namespace quorble::ui::panels::timeline
