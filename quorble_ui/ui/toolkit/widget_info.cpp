#include "ui/toolkit/widget_info.h"

#include <utility>

namespace quorble::ui::toolkit {

void WidgetInfoSink::attach(const Response& response, WidgetInfo info, WidgetId parent) {
  std::optional<OutputEventKind> kind;
  if (response.clicked) {
    kind = OutputEventKind::Clicked;
  } else if (response.double_clicked) {
    kind = OutputEventKind::DoubleClicked;
  } else if (response.triple_clicked) {
    kind = OutputEventKind::TripleClicked;
  } else if (response.gained_focus) {
    kind = OutputEventKind::FocusGained;
  } else if (response.changed) {
    kind = OutputEventKind::ValueChanged;
  }
  if (kind) events_.push_back({*kind, response.id, info});
  // The node is filled either way, so a widget does not drop out of the tree
  // in the frame it is clicked.
  AccessNode node;
  node.id = response.id;
  node.parent = parent;
  node.role = info.role;
  node.label = std::move(info.label);
  node.bounds = response.rect;
  node.focused = response.has_focus;
  node.enabled = info.enabled;
  node.selected = info.selected;
  tree_.add(std::move(node));
}

}  // namespace quorble::ui::toolkit
