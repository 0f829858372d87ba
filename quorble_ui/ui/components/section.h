#pragma once

// Collapsible sections: a full-width header bar with a chevron, an optional
// icon, a one-line title and room on the right for the caller's controls,
// then, while open, the body with a faint guide line. The open state lives
// in the toolkit's memory under the section's id.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "ui/components/kit_theme.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::components {

struct ComponentHeader {
  toolkit::WidgetId scope_id = 0;
  toolkit::WidgetId id = 0;
  std::string_view title;
  std::string_view toggle_label;
  std::optional<uint32_t> icon;
  bool default_open = true;
  bool selected = false;
  bool title_toggles = false;
  toolkit::Sense title_sense = toolkit::Sense::Click;

  struct Result {
    toolkit::WidgetResponse title;
    bool open = false;
  };
  // Draws the bar; the controls closure runs in a scope salted by
  // `scope_id`. `open` is the state after this frame's toggle.
  Result show(toolkit::Context& ui, const std::function<void()>& controls) const;
};

Color32 section_bar_fill(const KitTheme& k, bool selected, bool hovered);
bool section_open_state(const toolkit::Context& ui, toolkit::WidgetId id, bool default_open);
toolkit::WidgetResponse component_header_title(toolkit::Context& ui, std::optional<uint32_t> icon,
                                               std::string_view title, toolkit::Sense sense, float width, float height,
                                               float text_size);
void section_body(toolkit::Context& ui, toolkit::WidgetId id, const std::function<void()>& contents);
void collapsible_section(toolkit::Context& ui, const ComponentHeader& header, const std::function<void()>& contents);

}  // namespace quorble::ui::components
