#pragma once

// The panels that can stand as tabs in the dock area. The variant name is
// both the debug text and the stored form ("ProjectPanel"); the title key
// is the text key of the tab's title.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/base/json_read.h"

namespace quorble::core {
class JsonWriter;
}

namespace quorble::editor_state {

enum class Tab : std::uint8_t {
  Viewport = 0,
  Timeline = 1,
  Alignment = 2,
  LayerStagger = 3,
  GraphEditor = 4,
  Inspector = 5,
  // Never survives dock normalisation, like DebugGraph and UiLab.
  Hierarchy = 6,
  Performance = 7,
  EffectsLibrary = 8,
  Expression = 9,
  ScriptEditor = 10,
  DebugGraph = 11,
  ProjectPanel = 12,
  UiLab = 13,
};

inline constexpr std::size_t kTabCount = 14;

// Every tab in value order.
const std::array<Tab, kTabCount>& all_tabs() noexcept;

std::string_view tab_name(Tab tab) noexcept;
std::string_view tab_title_key(Tab tab) noexcept;
// The tab whose variant name is exactly `name` (case counts).
std::optional<Tab> find_tab(std::string_view name) noexcept;

// "Name", or {"Name": null}; any other payload, an unknown name or another
// JSON type is an error naming the fourteen expected variants.
core::JsonResult<Tab> read_tab_json(const core::Json& value);
void write_tab_json(core::JsonWriter& writer, Tab tab);

}  // namespace quorble::editor_state
