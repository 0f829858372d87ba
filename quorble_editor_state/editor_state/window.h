#pragma once

// What the window layout needs of the editor window and the monitors, in
// physical pixels. The window layer of the UI renderer implements it; tests
// use a fake.

#include <cstdint>
#include <optional>
#include <vector>

namespace quorble::editor_state {

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct MonitorInfo {
  // The desktop origin in points and the display's reported size; physical
  // pixels are these times the scale factor.
  double origin_x = 0.0;
  double origin_y = 0.0;
  double width = 0.0;
  double height = 0.0;
  double scale_factor = 1.0;
  bool operator==(const MonitorInfo&) const = default;
};

class WindowHandle {
 public:
  virtual ~WindowHandle() = default;

  // The outer top-left corner; nothing when the window system cannot tell.
  virtual std::optional<PhysicalPosition> outer_position() const = 0;
  virtual bool is_maximized() const = 0;
  virtual PhysicalSize inner_size() const = 0;
  virtual double scale_factor() const = 0;
  // In the window system's order.
  virtual std::vector<MonitorInfo> monitors() const = 0;
  // The monitor the window is on.
  virtual std::optional<MonitorInfo> current_monitor() const = 0;
  virtual std::optional<MonitorInfo> primary_monitor() const = 0;

  virtual void set_maximized(bool maximized) = 0;
  // Converted by the window layer with the window's current scale factor.
  virtual void request_inner_size(PhysicalSize size) = 0;
  virtual void set_outer_position(PhysicalPosition position) = 0;
};

}  // namespace quorble::editor_state
