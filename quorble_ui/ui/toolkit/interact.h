#pragma once

// The interact helper: one response per widget area and frame with hover,
// click, drag, focus and change. Areas registered later in a frame lie on
// top: where areas overlap, the last one registered in the previous frame
// gets the pointer. A click is a press and release of the primary button
// on the same widget within the click tolerance, or one synthesised (an
// accessibility action). Ids come from salts, never from labels.

#include <cstdint>
#include <optional>
#include <vector>

namespace quorble::ui::toolkit {

class Context;

using WidgetId = uint64_t;

// A child id from a parent id and a salt.
WidgetId make_id(WidgetId parent, uint64_t salt);

// The UI's layers, lowest first: panels, floating areas, popups, tooltips
// (see layers.h). A layer is its order and its id.
enum class LayerOrder : uint8_t { Background, Middle, Foreground, Popup, Tooltip };

struct LayerId {
  LayerOrder order = LayerOrder::Middle;
  WidgetId id = 0;
  friend bool operator==(const LayerId&, const LayerId&) = default;
};

struct Rect {
  float min_x = 0.0f;
  float min_y = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;
  bool contains(float x, float y) const { return x >= min_x && x < max_x && y >= min_y && y < max_y; }
};

struct Response {
  WidgetId id = 0;
  bool hovered = false;
  bool clicked = false;
  bool drag_started = false;
  bool dragged = false;
  bool drag_stopped = false;
  bool has_focus = false;
  bool changed = false;
  // Pointer movement this frame while dragged.
  float drag_delta_x = 0.0f;
  float drag_delta_y = 0.0f;
  // What the accessibility description of a widget reads; the widget that
  // knows them fills them in (interact leaves the defaults).
  bool enabled = true;
  bool double_clicked = false;
  bool triple_clicked = false;
  bool gained_focus = false;
  Rect rect;
  // The layer the widget was drawn on (the interaction's current layer).
  LayerId layer;

  void mark_changed() { changed = true; }
};

struct PointerFrame {
  std::optional<std::pair<float, float>> position;
  bool pressed = false;   // the primary button went down this frame
  bool released = false;  // and up
};

class Interaction {
 public:
  static constexpr float kClickDistance = 6.0f;

  // Starts a frame: the areas of the last frame decide what is on top.
  void begin_frame(const PointerFrame& pointer);
  Response interact(const Rect& area, WidgetId id);
  // Ends the frame: a released press lets go of its widget.
  void end_frame();

  // The layer the following widgets are drawn on; responses carry it. Each
  // frame starts on the background layer with id 0.
  void set_layer(LayerId layer) { layer_ = layer; }
  LayerId layer() const { return layer_; }

  void request_focus(WidgetId id) { focused_ = id; }
  void surrender_focus(WidgetId id) {
    if (focused_ == id) focused_ = std::nullopt;
  }
  std::optional<WidgetId> focused() const { return focused_; }
  // The widget reports a click in its response this frame; a widget not
  // drawn before the frame's end misses it.
  void synthesize_click(WidgetId id) { synthesized_.push_back(id); }
  // The widget on top at the point, from the last finished frame's areas.
  std::optional<WidgetId> topmost_at(float x, float y) const;

 private:
  struct Area {
    WidgetId id;
    Rect rect;
  };
  std::vector<Area> previous_;
  std::vector<Area> current_;
  PointerFrame pointer_;
  std::optional<std::pair<float, float>> last_position_;
  std::optional<WidgetId> hovered_;
  std::optional<WidgetId> pressed_;  // the widget the primary press began on
  std::pair<float, float> press_origin_{0.0f, 0.0f};
  bool dragging_ = false;
  bool drag_started_now_ = false;
  float drag_delta_x_ = 0.0f;
  float drag_delta_y_ = 0.0f;
  std::optional<WidgetId> focused_;
  std::vector<WidgetId> synthesized_;
  LayerId layer_{LayerOrder::Background, 0};
};

// A value that moves to its target over `base_seconds` (shortened to nothing
// with reduced motion), kept per widget in the context's memory.
float animate_value(Context& context, WidgetId id, float target, float base_seconds, double now_seconds);

}  // namespace quorble::ui::toolkit
