#pragma once

// The widget half of the toolkit shim: what the house widgets need of Dear
// ImGui, in our terms. Layout is ImGui's cursor in the current window, with
// our own stack of horizontal rows; ids are ImGui's, widened to 64 bits;
// keyboard focus of our own widgets (switch, rail, combo field) is kept in
// the context's memory, while text editors and typed numbers use ImGui's
// active id. Every widget also records its accessibility information for the
// frame (`widget_infos`), and reads this frame's input events from the log
// the renderer binds (`bind_frame_input`).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/theme/color.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/event_log.h"
#include "ui/toolkit/interact.h"

struct ImGuiIO;

namespace quorble::ui::toolkit {

// What an area reacts to.
enum class Sense : uint8_t { Hover, Click, ClickAndFocus, Drag, ClickAndDrag };

// The result of one widget in one frame.
struct WidgetResponse {
  WidgetId id = 0;
  Rect rect;
  bool enabled = true;
  bool hovered = false;
  bool clicked = false;            // primary click, or a synthesised one
  bool secondary_clicked = false;
  bool is_pointer_button_down_on = false;
  bool drag_started = false;
  bool dragged = false;
  bool drag_stopped = false;
  bool has_focus = false;
  bool gained_focus = false;
  bool lost_focus = false;
  bool changed = false;
  float drag_delta_x = 0.0f;
  float drag_delta_y = 0.0f;
  // The pointer position the interaction happened at; absent for
  // synthesised clicks.
  std::optional<std::pair<float, float>> interact_pointer;
  // Labels naming this widget for the accessibility tree (0: none).
  WidgetId labelled_by[2] = {0, 0};

  void mark_changed() { changed = true; }
  WidgetResponse united(const WidgetResponse& other) const;
};

enum class WidgetRole : uint8_t {
  Label,
  SelectableLabel,
  Button,
  CheckBox,
  RadioGroup,
  ComboBox,
  Slider,
  DragValue,
  TextInput,
  Dialog,
};

// One widget's accessibility information of the frame, as the widget kit
// records it (the toolkit's `WidgetInfo` is what a widget sends out).
struct WidgetRecord {
  WidgetId id = 0;
  WidgetRole role = WidgetRole::Label;
  std::string label;
  std::string description;
  bool enabled = true;
  std::optional<bool> selected;
  std::optional<bool> checked;
  bool modal = false;
  WidgetId labelled_by[2] = {0, 0};
  // Taken from the widget's area when left empty.
  Rect bounds;
};

// ---- Frame ----------------------------------------------------------------

// Maps ImGui's named keys onto the scan codes the input log feeds.
void install_key_map(ImGuiIO& io);

// The events of the frame being built, for widgets that read them (typed
// text, composition, accessibility actions, Enter); bound by the renderer
// after it fed the log to the toolkit. Widgets may mark entries consumed.
void bind_frame_input(Context& context, std::vector<InputEvent> events);
std::span<InputEvent> frame_input(Context& context);

// Counts frames bound with `bind_frame_input`, over all contexts.
uint64_t frame_serial();

// The frame counter of the toolkit (one layout pass per frame).
uint64_t frame_number();
double frame_time();

// ---- Ids and layout -------------------------------------------------------

WidgetId current_scope_id();
WidgetId child_id(WidgetId parent, uint64_t salt);
WidgetId salt_id(WidgetId parent, std::string_view salt);
// Pushes an id scope (ImGui's id stack).
void push_scope(WidgetId id);
void pop_scope();

// Horizontal rows: items added inside are placed side by side with the
// given spacing, vertically centred on the row's height.
void begin_row(WidgetId id, float height, float spacing);
// Ends the row; returns the rectangle it covered.
Rect end_row();
// The id of each open row container, innermost last.
std::span<const WidgetId> row_stack();
// The innermost container's id: the open row, or the id scope.
WidgetId container_id();
// The container's next automatic id (advancing its counter), and a look at
// it without advancing.
WidgetId next_auto_id();
WidgetId peek_auto_id();

Rect clip_rect();
float available_width();
bool ui_enabled();
bool rect_visible(const Rect& r);
// Takes the next space of that size from the layout (no interaction).
Rect allocate_space(float width, float height);
// Moves the cursor right (in a row) or down.
void add_space(float amount);
// Interaction over a rectangle already placed.
WidgetResponse interact(const Rect& rect, WidgetId id, Sense sense, bool enabled = true);
// Space and interaction in one.
WidgetResponse allocate_exact(float width, float height, WidgetId id, Sense sense);

// ---- Keyboard focus of our own widgets -----------------------------------

void request_focus(Context& context, WidgetId id);
void surrender_focus(Context& context, WidgetId id);
std::optional<WidgetId> focused_widget(const Context& context);
// Synthesised clicks (keyboard activation, accessibility "Click").
void synthesize_click(Context& context, WidgetId id);

// Key presses of this frame (SDL key codes), unconsumed, with the modifiers
// filter: `plain` requires no Command and no Control.
int count_key_presses(Context& context, int32_t key_code, bool plain, bool consume);

// ---- Accessibility -------------------------------------------------------

void record_widget_info(Context& context, WidgetRecord info);
std::vector<WidgetRecord> widget_infos(const Context& context);
std::optional<WidgetRecord> find_widget_info(const Context& context, WidgetId id);
// Names a recorded widget by a label (slot 0 or 1).
void set_widget_labelled_by(Context& context, WidgetId id, int slot, WidgetId label);

// ---- Painting (premultiplied colours) ------------------------------------

struct Corners {
  float nw = 0, ne = 0, sw = 0, se = 0;
  static Corners all(float r) { return {r, r, r, r}; }
};
void paint_rect_filled(const Rect& r, float radius, theme::Color32 c);
void paint_rect_filled(const Rect& r, Corners radius, theme::Color32 c);
// A stroke drawn inside the rectangle.
void paint_rect_stroke(const Rect& r, float radius, float width, theme::Color32 c);
void paint_line(float x0, float y0, float x1, float y1, float width, theme::Color32 c);
void paint_circle_filled(float cx, float cy, float radius, theme::Color32 c);
// One line of text at a size, clipped to `clip`; returns its size.
void paint_text(float x, float y, std::string_view text, float size, theme::Color32 c, const Rect& clip);
void push_clip(const Rect& r);
void pop_clip();

// ---- Text ----------------------------------------------------------------

struct TextSize {
  float width = 0.0f;
  float height = 0.0f;
};
// One unwrapped line in the proportional font at a size.
TextSize measure_text(std::string_view text, float size);
// The text cut to `max_width` with "…" when it does not fit.
std::string elide_text(std::string_view text, float size, float max_width);
// The hover text of the hovered widget, shown once the pointer has rested
// on it for the delay.
inline constexpr double kHoverTextDelay = 0.5;
void hover_text(const WidgetResponse& response, std::string_view text);
// The hover text shown in this frame, if any.
std::optional<std::string> shown_hover_text(const Context& context);
// Shows `text` as a plain label, one line; returns its response.
WidgetResponse label(std::string_view text, float size, theme::Color32 color, WidgetId id);
// A label of exactly that size, cut with "…" and the whole text on hover.
WidgetResponse label_exact(std::string_view text, float width, float height, float size, theme::Color32 color,
                           WidgetId id);
// Shrinks text to fit a box (down to `smallest`).
float fitted_text_size(std::string_view text, float preferred, float smallest, float max_width, float max_height);

// ---- Editors --------------------------------------------------------------

// The numeric drag control: dragging changes the value by `speed` per
// point; one click without movement (or a double click) enters typing,
// which Enter or a click elsewhere ends. A value outside the range is left
// as it is until edited when `clamp_existing` is off.
struct DragValue {
  double* value = nullptr;
  double speed = 1.0;
  double min = -1e300;
  double max = 1e300;
  bool clamp_edits = true;
  bool clamp_existing = false;
  int decimals = 3;
  std::string prefix;
  std::string suffix;
  std::function<std::string(double)> formatter;
  std::function<std::optional<double>(std::string_view)> parser;
};
std::string format_drag_value(const DragValue& d, double v, bool with_affixes);
// The control over `rect`; `typing` tells whether it shows a text editor.
WidgetResponse drag_value(Context& context, DragValue& d, const Rect& rect, WidgetId id);
bool drag_value_typing(WidgetId id);

// One-line text editor of an exact size.
struct TextEditOptions {
  std::string hint;
  float margin_left = 0.0f;
  float margin_right = 0.0f;
  bool vertical_center = true;
};
WidgetResponse text_edit(Context& context, std::string& text, const Rect& rect, WidgetId id,
                         const TextEditOptions& options);
// Whether an editor of ours holds the keyboard, and its caret rectangle.
bool text_editor_active();
// The editor of that field (the id given to `text_edit`) takes the keyboard
// when it is next drawn.
void request_text_focus(Context& context, WidgetId id);
void release_text_focus(WidgetId id);

// Slider without handle inset: the pointer maps onto the full width.
enum class Clamping : uint8_t { Never = 0, Edits = 1, Always = 2 };
WidgetResponse slider(Context& context, double* value, double min, double max, const Rect& rect, WidgetId id,
                      Clamping clamping, bool logarithmic, double smallest_positive, double step);

// ---- Input method ---------------------------------------------------------

// The caret rectangle the input method places its window at, for the
// focused text field; null when no field takes text.
struct ImeRequest {
  bool enabled = false;
  Rect caret;
};
void set_ime_request(Context& context, const ImeRequest& request);
ImeRequest take_ime_request(Context& context);
// The composition text of this frame's events (empty when none).
std::string current_composition(Context& context);

// ---- Popups and modals ----------------------------------------------------

// A popup anchored at a point, opened and closed by the caller; its content
// runs while open. Returns false when it is closed.
bool is_popup_open(WidgetId id);
void open_popup(WidgetId id);
void close_popup(WidgetId id);
bool any_popup_open();
bool begin_anchored_popup(WidgetId id, float x, float y, float min_width);
void end_popup();

struct ModalFrame {
  bool backdrop_clicked = false;
  Rect box;
};
// A modal layer centred in the window with a black backdrop of alpha 140;
// the content runs inside its box.
bool begin_modal(WidgetId id, float width, float max_height, float inner_margin, ModalFrame& frame);
void end_modal();
bool is_topmost_modal(WidgetId id);

}  // namespace quorble::ui::toolkit
