#pragma once

// The rail selector: a rounded track of equal stations with a sliding
// indicator on the selected one. Like the switch it reports the station
// the user picked and never changes the caller's value; its identity comes
// from the caller's salt.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/components/kit_icons.h"
#include "ui/components/kit_theme.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::components {

struct RailStation {
  std::string_view text;
  uint32_t icon = icons::kNone;
};

enum class RailSelectionKind : uint8_t { Selected = 0, Mixed = 1, Unavailable = 2 };
struct RailSelection {
  RailSelectionKind kind = RailSelectionKind::Selected;
  size_t index = 0;
  static RailSelection selected(size_t i) { return {RailSelectionKind::Selected, i}; }
  static RailSelection mixed() { return {RailSelectionKind::Mixed, 0}; }
  static RailSelection unavailable() { return {RailSelectionKind::Unavailable, 0}; }
};

struct RailResponse {
  std::optional<size_t> new_index;
  toolkit::WidgetResponse response;
};

float widest_text_station_width(std::span<const RailStation> stations, float font_size);
float rail_station_width(const KitTheme& k, float widest_text);
// The station under an x of the rail, by the pointer rule.
size_t rail_station_at(float x, float left, float width, size_t count);
std::string rail_accessible_name(std::string_view label, RailSelection selection,
                                 std::span<const RailStation> stations);

RailResponse rail_selector_labeled(toolkit::Context& ui, std::string_view salt, RailSelection selection,
                                   std::span<const RailStation> stations, std::string_view label);
RailResponse rail_selector_labeled(toolkit::Context& ui, std::string_view salt, std::string_view owned,
                                   RailSelection selection, std::span<const RailStation> stations,
                                   std::string_view label);

}  // namespace quorble::ui::components
