#include "editor_state/tab.h"

#include <nlohmann/json.hpp>

#include "core/base/json_write.h"

namespace quorble::editor_state {

namespace {

struct TabRow {
  std::string_view name;
  std::string_view title_key;
};

constexpr std::array<TabRow, kTabCount> kRows = {{
    {"Viewport", "panel.viewport"},
    {"Timeline", "panel.timeline"},
    {"Alignment", "panel.align"},
    {"LayerStagger", "panel.layer_stagger"},
    {"GraphEditor", "panel.graph_editor"},
    {"Inspector", "panel.inspector"},
    {"Hierarchy", "panel.debug"},
    {"Performance", "panel.performance"},
    {"EffectsLibrary", "panel.effects_library"},
    {"Expression", "panel.expression"},
    {"ScriptEditor", "panel.script_editor"},
    {"DebugGraph", "panel.performance"},
    {"ProjectPanel", "panel.project"},
    {"UiLab", "panel.ui_lab"},
}};

constexpr std::array<std::string_view, kTabCount> kNames = [] {
  std::array<std::string_view, kTabCount> names{};
  for (std::size_t i = 0; i < kTabCount; ++i) names[i] = kRows[i].name;
  return names;
}();

}  // namespace

const std::array<Tab, kTabCount>& all_tabs() noexcept {
  static constexpr std::array<Tab, kTabCount> kTabs = [] {
    std::array<Tab, kTabCount> tabs{};
    for (std::size_t i = 0; i < kTabCount; ++i) tabs[i] = static_cast<Tab>(i);
    return tabs;
  }();
  return kTabs;
}

std::string_view tab_name(Tab tab) noexcept {
  const auto i = static_cast<std::size_t>(tab);
  return i < kTabCount ? kRows[i].name : std::string_view("Viewport");
}

std::string_view tab_title_key(Tab tab) noexcept {
  const auto i = static_cast<std::size_t>(tab);
  return i < kTabCount ? kRows[i].title_key : std::string_view("panel.viewport");
}

std::optional<Tab> find_tab(std::string_view name) noexcept {
  for (std::size_t i = 0; i < kTabCount; ++i) {
    if (kRows[i].name == name) return static_cast<Tab>(i);
  }
  return std::nullopt;
}

core::JsonResult<Tab> read_tab_json(const core::Json& value) {
  auto tag = core::read_json_variant_tag(value);
  if (!tag) return tl::unexpected(std::move(tag.error()));
  auto index = core::match_json_variant_name(tag->name, kNames);
  if (!index) return tl::unexpected(std::move(index.error()));
  if (auto unit = core::expect_json_unit_variant(*tag); !unit) return tl::unexpected(std::move(unit.error()));
  return static_cast<Tab>(*index);
}

void write_tab_json(core::JsonWriter& writer, Tab tab) { writer.string(tab_name(tab)); }

}  // namespace quorble::editor_state
