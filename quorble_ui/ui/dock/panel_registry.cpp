#include "ui/dock/panel_registry.h"

namespace quorble::ui::panel_registry {

using editor_state::Tab;

namespace {

constexpr std::string_view kAlignLegacy[] = {"Alignment"};
constexpr std::string_view kDebugLegacy[] = {"Hierarchy"};
constexpr std::string_view kPerformanceLegacy[] = {"DebugGraph"};
constexpr std::string_view kProjectLegacy[] = {"ProjectPanel"};

const PanelDescriptor kDescriptors[] = {
    {"panel.project", "panel.project.description", kProjectLegacy, "action.show_project_panel.label", 0xFAF7,
     {0, 0, 0, 0}},
    {"panel.viewport", "panel.viewport.description", {}, "action.show_viewport_panel.label", 0xEBF4, {1, 1, 0, 0}},
    {"panel.timeline", "panel.timeline.description", {}, "action.show_timeline_panel.label", 0xF031, {2, 3, 0, 0}},
    {"panel.inspector", "panel.inspector.description", {}, "action.show_inspector_panel.label", 0xEF40,
     {3, 2, 1, 0}},
    {"panel.align", "panel.align.description", kAlignLegacy, "action.show_alignment_panel.label", 0xEACE,
     {4, 2, 2, 0}},
    {"panel.layer_stagger", "panel.layer_stagger.description", {}, "action.show_layer_stagger_panel.label", 0xEB5A,
     {5, 2, 2, 0}},
    {"panel.graph_editor", "panel.graph_editor.description", {}, "action.show_graph_editor_panel.label", 0xF572,
     {6, 3, 0, 0}},
    {"panel.debug", "panel.debug.description", kDebugLegacy, std::nullopt, 0xEA48, {7, 2, 2, 1}},
    {"panel.performance", "panel.performance.description", kPerformanceLegacy, "action.show_performance_panel.label",
     0xED23, {8, 2, 2, 0}},
    {"panel.effects_library", "panel.effects_library.description", {}, "action.show_effects_panel.label", 0xF6D7,
     {9, 2, 2, 0}},
    {"panel.expression", "panel.expression.description", {}, "action.show_expression_panel.label", 0xEEB2,
     {10, 2, 0, 0}},
    {"panel.script_editor", "panel.script_editor.description", {}, "action.show_script_editor_panel.label", 0xEA77,
     {11, 2, 0, 0}},
};

const PanelDescriptor kUiLab{"panel.ui_lab", "panel.ui_lab.description", {}, std::nullopt, 0xEB20, {12, 4, 2, 1}};

}  // namespace

std::span<const PanelDescriptor> descriptors() { return kDescriptors; }
const PanelDescriptor& ui_lab_descriptor() { return kUiLab; }

const PanelDescriptor& descriptor_for(Tab tab) {
  switch (tab) {
    case Tab::ProjectPanel:
      return kDescriptors[0];
    case Tab::Viewport:
      return kDescriptors[1];
    case Tab::Timeline:
      return kDescriptors[2];
    case Tab::Inspector:
      return kDescriptors[3];
    case Tab::Alignment:
      return kDescriptors[4];
    case Tab::LayerStagger:
      return kDescriptors[5];
    case Tab::GraphEditor:
      return kDescriptors[6];
    case Tab::Hierarchy:
      return kDescriptors[7];
    case Tab::Performance:
    case Tab::DebugGraph:
      return kDescriptors[8];
    case Tab::EffectsLibrary:
      return kDescriptors[9];
    case Tab::Expression:
      return kDescriptors[10];
    case Tab::ScriptEditor:
      return kDescriptors[11];
    case Tab::UiLab:
      break;
  }
  return kUiLab;
}

void normalize_dock_state(editor_state::DockState& state) { editor_state::normalize_dock_state(state); }

}  // namespace quorble::ui::panel_registry
