#pragma once

// The accessibility tree of one frame, as plain data: every widget that
// registers itself with its role, label, bounds, state and parent. The
// platform bridge reads it after the frame; its action requests come back
// through the input log and reach widgets as synthesised clicks and focus.

#include <optional>
#include <string>
#include <vector>

#include "ui/toolkit/event_log.h"
#include "ui/toolkit/interact.h"

namespace quorble::ui::toolkit {

enum class AccessRole : uint8_t { Window, Group, Label, Button, CheckBox, Slider, TextInput, MenuItem, Tab };

struct AccessNode {
  WidgetId id = 0;
  WidgetId parent = 0;  // 0 for a root
  AccessRole role = AccessRole::Group;
  std::string label;
  Rect bounds;
  bool focused = false;
  std::optional<double> value;
  bool enabled = true;
  std::optional<bool> selected;  // toggles only
};

class AccessibilityTree {
 public:
  // Forgets the last frame's nodes.
  void begin_frame() { nodes_.clear(); }
  void add(AccessNode node) { nodes_.push_back(std::move(node)); }
  const std::vector<AccessNode>& nodes() const { return nodes_; }
  const AccessNode* find(WidgetId id) const;
  std::vector<const AccessNode*> children(WidgetId parent) const;

 private:
  std::vector<AccessNode> nodes_;
};

// Hands the frame's accessibility actions to the widgets: "Click" becomes a
// synthesised click, "Focus" a focus request. Handled entries are consumed;
// other actions are left for the widgets that know them.
void route_accessibility_actions(EventLog& log, Interaction& interaction);

}  // namespace quorble::ui::toolkit
