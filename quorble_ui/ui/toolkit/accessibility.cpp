#include "ui/toolkit/accessibility.h"

namespace quorble::ui::toolkit {

const AccessNode* AccessibilityTree::find(WidgetId id) const {
  for (const AccessNode& n : nodes_) {
    if (n.id == id) return &n;
  }
  return nullptr;
}

std::vector<const AccessNode*> AccessibilityTree::children(WidgetId parent) const {
  std::vector<const AccessNode*> out;
  for (const AccessNode& n : nodes_) {
    if (n.parent == parent) out.push_back(&n);
  }
  return out;
}

void route_accessibility_actions(EventLog& log, Interaction& interaction) {
  for (InputEvent& e : log.mutable_events()) {
    if (e.kind != InputKind::AccessibilityAction || e.consumed) continue;
    if (e.text == "Click") {
      interaction.synthesize_click(e.target);
      e.consumed = true;
    } else if (e.text == "Focus") {
      interaction.request_focus(e.target);
      e.consumed = true;
    }
  }
}

}  // namespace quorble::ui::toolkit
