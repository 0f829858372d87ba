#pragma once

// Widget information: how a widget describes itself to assistive
// technology. A widget that was clicked, double- or triple-clicked, gained
// keyboard focus or changed this frame sends its description out with that
// event; every described widget has its node in the frame's accessibility
// tree.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/toolkit/accessibility.h"
#include "ui/toolkit/interact.h"

namespace quorble::ui::toolkit {

struct WidgetInfo {
  AccessRole role = AccessRole::Group;
  bool enabled = true;
  std::string label;
  // No state, or selected / not selected (toggle buttons).
  std::optional<bool> selected;
};

enum class OutputEventKind : uint8_t { Clicked, DoubleClicked, TripleClicked, FocusGained, ValueChanged };

struct OutputEvent {
  OutputEventKind kind = OutputEventKind::Clicked;
  WidgetId id = 0;
  WidgetInfo info;
};

// One frame's widget information: output events for the platform bridge and
// the nodes it adds to the frame's accessibility tree.
class WidgetInfoSink {
 public:
  explicit WidgetInfoSink(AccessibilityTree& tree) : tree_(tree) {}

  // Forgets the last frame's output events (the tree has its own frame).
  void begin_frame() { events_.clear(); }

  // Attaches the description to the widget of the response, by the rule
  // above; `parent` is the node's parent in the tree.
  void attach(const Response& response, WidgetInfo info, WidgetId parent = 0);

  std::span<const OutputEvent> events() const { return events_; }
  AccessibilityTree& tree() { return tree_; }

 private:
  AccessibilityTree& tree_;
  std::vector<OutputEvent> events_;
};

}  // namespace quorble::ui::toolkit
