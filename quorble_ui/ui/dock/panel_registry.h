#pragma once

// One static record per panel: its title and description keys, the names
// older layouts used for it, the action that shows it, its icon and four
// codes read by the menus and the layout store.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "editor_state/dock.h"
#include "editor_state/tab.h"

namespace quorble::ui::panel_registry {

struct PanelDescriptor {
  std::string_view text_key;
  std::string_view description_key;
  std::span<const std::string_view> legacy_names;
  // The label key of the action that shows the panel.
  std::optional<std::string_view> show_action;
  // Code point in the icon font.
  char32_t icon = 0;
  std::array<std::uint8_t, 4> codes{};
};

// Project, viewport, timeline, inspector, align, layer stagger, graph
// editor, debug, performance, effects library, expression, script editor.
std::span<const PanelDescriptor> descriptors();
const PanelDescriptor& ui_lab_descriptor();
// DebugGraph shares Performance's descriptor.
const PanelDescriptor& descriptor_for(editor_state::Tab tab);

// Rewrites a loaded or to-be-saved layout: DebugGraph becomes Performance,
// Hierarchy and UiLab tabs go, emptied groups and windows disappear.
void normalize_dock_state(editor_state::DockState& state);

}  // namespace quorble::ui::panel_registry
