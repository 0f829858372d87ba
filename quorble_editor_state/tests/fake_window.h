#pragma once

// A window that reports what the test sets and records what it is asked.

#include <optional>
#include <vector>

#include "editor_state/window.h"

namespace quorble::editor_state::test {

class FakeWindow final : public WindowHandle {
 public:
  std::optional<PhysicalPosition> position = PhysicalPosition{100, 80};
  bool maximized = false;
  PhysicalSize size{1280, 720};
  double scale = 1.0;
  std::vector<MonitorInfo> monitor_list;
  std::optional<MonitorInfo> current;
  std::optional<MonitorInfo> primary;

  // Requests, in order.
  std::vector<bool> maximize_requests;
  std::vector<PhysicalSize> size_requests;
  std::vector<PhysicalPosition> move_requests;

  std::optional<PhysicalPosition> outer_position() const override { return position; }
  bool is_maximized() const override { return maximized; }
  PhysicalSize inner_size() const override { return size; }
  double scale_factor() const override { return scale; }
  std::vector<MonitorInfo> monitors() const override { return monitor_list; }
  std::optional<MonitorInfo> current_monitor() const override { return current; }
  std::optional<MonitorInfo> primary_monitor() const override { return primary; }

  void set_maximized(bool m) override { maximize_requests.push_back(m); }
  void request_inner_size(PhysicalSize s) override { size_requests.push_back(s); }
  void set_outer_position(PhysicalPosition p) override { move_requests.push_back(p); }
};

}  // namespace quorble::editor_state::test
