#include "ui/toolkit/widgets.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "ui/toolkit/style.h"

namespace quorble::ui::toolkit {

namespace {

constexpr MemoryKey kFrameInputKey = 0x7769646700000001ULL;
constexpr MemoryKey kFocusKey = 0x7769646700000002ULL;
constexpr MemoryKey kSynthKey = 0x7769646700000003ULL;
constexpr MemoryKey kInfoKey = 0x7769646700000004ULL;
constexpr MemoryKey kImeKey = 0x7769646700000005ULL;
constexpr uint64_t kTextFocusSalt = 0x7769646700000006ULL;
constexpr MemoryKey kHoverTextKey = 0x7769646700000007ULL;

// The context the renderer bound for this frame; interaction reads focus and
// synthesised clicks from it.
Context* g_context = nullptr;

struct FrameInput {
  uint64_t frame = 0;
  std::vector<InputEvent> events;
};

struct FocusState {
  std::optional<WidgetId> current;
  std::optional<WidgetId> previous_frame;
  uint64_t frame = 0;
};

struct InfoList {
  uint64_t frame = 0;
  std::vector<WidgetRecord> infos;
  std::unordered_map<WidgetId, size_t> index;
};

// The frame's list, held by pointer so that recording one widget copies
// nothing else.
InfoList& info_list(Context& c) {
  // Looked up once per frame and context.
  struct Cache {
    uint64_t context = 0;
    uint64_t frame = 0;
    std::shared_ptr<InfoList> list;
  };
  thread_local Cache cache;
  if (cache.list && cache.context == c.serial() && cache.frame == frame_serial()) return *cache.list;
  auto list = c.get<std::shared_ptr<InfoList>>(kInfoKey);
  if (!list || !*list) {
    list = std::make_shared<InfoList>();
    c.set(kInfoKey, *list);
  }
  cache = {c.serial(), frame_serial(), *list};
  return **list;
}

struct Row {
  WidgetId id = 0;
  float start_x = 0.0f;
  float top = 0.0f;
  float height = 0.0f;
  float spacing = 0.0f;
  float cursor_x = 0.0f;
  float max_height = 0.0f;
  uint64_t auto_counter = 0;
};
thread_local std::vector<Row> g_rows;
thread_local std::vector<WidgetId> g_row_ids;
// Automatic ids: a counter per container and frame (rows keep their own).
thread_local std::unordered_map<WidgetId, uint64_t> g_auto;
thread_local uint64_t g_auto_frame = ~0ULL;

// Drags of our areas: which id is dragged, per context.
struct DragState {
  ImGuiContext* context = nullptr;
  ImGuiID dragging = 0;
  ImGuiID stopped = 0;
  int stopped_frame = -1;
};
thread_local DragState g_drag;

ImU32 to_u32(theme::Color32 c) { return ImGui::ColorConvertFloat4ToU32(straight_alpha(c)); }
ImRect to_imrect(const Rect& r) { return ImRect(r.min_x, r.min_y, r.max_x, r.max_y); }

void roll_focus(FocusState& f) {
  const auto now = frame_number();
  if (f.frame == now) return;
  f.previous_frame = f.current;
  f.frame = now;
  // A primary press anywhere takes the keyboard from our widgets; the one
  // pressed asks for it again.
  if (ImGui::GetCurrentContext() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) f.current.reset();
}

FocusState focus_state(Context& c) {
  FocusState f = c.get<FocusState>(kFocusKey).value_or(FocusState{});
  if (f.frame != frame_number()) {
    roll_focus(f);
    c.set(kFocusKey, f);
  }
  return f;
}

// Whether any synthesised click waits: most frames have none, and the
// check should not cost a memory read per widget.
bool synth_pending(Context& c) {
  const auto list = c.get<std::vector<WidgetId>>(kSynthKey);
  return list && !list->empty();
}

}  // namespace

WidgetResponse WidgetResponse::united(const WidgetResponse& o) const {
  WidgetResponse r = *this;
  r.rect = {std::min(rect.min_x, o.rect.min_x), std::min(rect.min_y, o.rect.min_y), std::max(rect.max_x, o.rect.max_x),
            std::max(rect.max_y, o.rect.max_y)};
  r.hovered |= o.hovered;
  r.clicked |= o.clicked;
  r.secondary_clicked |= o.secondary_clicked;
  r.is_pointer_button_down_on |= o.is_pointer_button_down_on;
  r.drag_started |= o.drag_started;
  r.dragged |= o.dragged;
  r.drag_stopped |= o.drag_stopped;
  r.has_focus |= o.has_focus;
  r.gained_focus |= o.gained_focus;
  r.lost_focus |= o.lost_focus;
  r.changed |= o.changed;
  return r;
}

// ---- Frame ----------------------------------------------------------------

void install_key_map(ImGuiIO& io) {
  io.KeyMap[ImGuiKey_Tab] = SDL_SCANCODE_TAB;
  io.KeyMap[ImGuiKey_LeftArrow] = SDL_SCANCODE_LEFT;
  io.KeyMap[ImGuiKey_RightArrow] = SDL_SCANCODE_RIGHT;
  io.KeyMap[ImGuiKey_UpArrow] = SDL_SCANCODE_UP;
  io.KeyMap[ImGuiKey_DownArrow] = SDL_SCANCODE_DOWN;
  io.KeyMap[ImGuiKey_PageUp] = SDL_SCANCODE_PAGEUP;
  io.KeyMap[ImGuiKey_PageDown] = SDL_SCANCODE_PAGEDOWN;
  io.KeyMap[ImGuiKey_Home] = SDL_SCANCODE_HOME;
  io.KeyMap[ImGuiKey_End] = SDL_SCANCODE_END;
  io.KeyMap[ImGuiKey_Insert] = SDL_SCANCODE_INSERT;
  io.KeyMap[ImGuiKey_Delete] = SDL_SCANCODE_DELETE;
  io.KeyMap[ImGuiKey_Backspace] = SDL_SCANCODE_BACKSPACE;
  io.KeyMap[ImGuiKey_Space] = SDL_SCANCODE_SPACE;
  io.KeyMap[ImGuiKey_Enter] = SDL_SCANCODE_RETURN;
  io.KeyMap[ImGuiKey_Escape] = SDL_SCANCODE_ESCAPE;
  io.KeyMap[ImGuiKey_KeyPadEnter] = SDL_SCANCODE_KP_ENTER;
  io.KeyMap[ImGuiKey_A] = SDL_SCANCODE_A;
  io.KeyMap[ImGuiKey_C] = SDL_SCANCODE_C;
  io.KeyMap[ImGuiKey_V] = SDL_SCANCODE_V;
  io.KeyMap[ImGuiKey_X] = SDL_SCANCODE_X;
  io.KeyMap[ImGuiKey_Y] = SDL_SCANCODE_Y;
  io.KeyMap[ImGuiKey_Z] = SDL_SCANCODE_Z;
}

namespace {
std::atomic<uint64_t> g_frame_serial{0};
}  // namespace

uint64_t frame_serial() { return g_frame_serial.load(std::memory_order_relaxed); }

Context::~Context() {
  if (g_context == this) g_context = nullptr;
}

void bind_frame_input(Context& context, std::vector<InputEvent> events) {
  g_frame_serial.fetch_add(1, std::memory_order_relaxed);
  context.remove(kHoverTextKey);
  g_context = &context;
  context.set(kFrameInputKey, FrameInput{frame_number(), std::move(events)});
  g_rows.clear();
  g_row_ids.clear();
}

std::span<InputEvent> frame_input(Context& context) {
  std::span<InputEvent> out;
  // The entry is changed in place (consumption), so it is looked up under
  // the lock and used after it: only the UI thread touches it.
  context.visit<FrameInput>(kFrameInputKey, [&](const FrameInput& f) {
    if (f.frame == frame_number())
      out = std::span<InputEvent>(const_cast<InputEvent*>(f.events.data()), f.events.size());
  });
  return out;
}

uint64_t frame_number() {
  return ImGui::GetCurrentContext() ? static_cast<uint64_t>(ImGui::GetFrameCount()) : 0;
}

double frame_time() { return ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0; }

// ---- Ids and layout -------------------------------------------------------

WidgetId current_scope_id() { return ImGui::GetCurrentWindow()->IDStack.back(); }

WidgetId child_id(WidgetId parent, uint64_t salt) {
  return ImHashData(&salt, sizeof(salt), static_cast<ImGuiID>(parent));
}

WidgetId salt_id(WidgetId parent, std::string_view salt) {
  return ImHashStr(salt.data(), salt.size(), static_cast<ImGuiID>(parent));
}

void push_scope(WidgetId id) { ImGui::PushOverrideID(static_cast<ImGuiID>(id)); }
void pop_scope() { ImGui::PopID(); }

void begin_row(WidgetId id, float height, float spacing) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  Row r;
  r.id = id;
  if (!g_rows.empty()) {
    // A row inside a row starts where the outer row's cursor stands.
    Row& outer = g_rows.back();
    r.start_x = outer.cursor_x;
    r.top = outer.top + std::max(0.0f, (outer.height - height) * 0.5f);
  } else {
    r.start_x = w->DC.CursorPos.x;
    r.top = w->DC.CursorPos.y;
  }
  r.height = height;
  r.spacing = spacing;
  r.cursor_x = r.start_x;
  r.max_height = height;
  g_rows.push_back(r);
  g_row_ids.push_back(id);
  push_scope(id);
}

Rect end_row() {
  pop_scope();
  const Row r = g_rows.back();
  g_rows.pop_back();
  g_row_ids.pop_back();
  const float used = std::max(0.0f, r.cursor_x - r.start_x - (r.cursor_x > r.start_x ? r.spacing : 0.0f));
  if (!g_rows.empty()) {
    Row& outer = g_rows.back();
    outer.cursor_x = r.start_x + used + outer.spacing;
    outer.max_height = std::max(outer.max_height, r.max_height);
    return {r.start_x, r.top, r.start_x + used, r.top + r.max_height};
  }
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  w->DC.CursorPos = ImVec2(r.start_x, r.top);
  ImGui::ItemSize(ImVec2(used, r.max_height));
  return {r.start_x, r.top, r.start_x + used, r.top + r.max_height};
}

std::span<const WidgetId> row_stack() { return g_row_ids; }

namespace {
uint64_t& auto_counter() {
  if (!g_rows.empty()) return g_rows.back().auto_counter;
  if (g_auto_frame != frame_number()) {
    g_auto.clear();
    g_auto_frame = frame_number();
  }
  return g_auto[container_id()];
}
}  // namespace

WidgetId next_auto_id() { return child_id(container_id(), 0xA070000000000000ULL + auto_counter()++); }
WidgetId peek_auto_id() { return child_id(container_id(), 0xA070000000000000ULL + auto_counter()); }

WidgetId container_id() { return g_rows.empty() ? current_scope_id() : g_rows.back().id; }

Rect clip_rect() {
  const ImRect c = ImGui::GetCurrentWindow()->ClipRect;
  return {c.Min.x, c.Min.y, c.Max.x, c.Max.y};
}

float available_width() {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  if (!g_rows.empty()) return std::max(0.0f, w->WorkRect.Max.x - g_rows.back().cursor_x);
  return std::max(0.0f, ImGui::GetContentRegionAvail().x);
}

bool ui_enabled() { return (GImGui->CurrentItemFlags & ImGuiItemFlags_Disabled) == 0; }

bool rect_visible(const Rect& r) {
  if (GImGui->CurrentWindow->SkipItems) return false;
  return ImGui::IsRectVisible(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y));
}

Rect allocate_space(float width, float height) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  width = std::max(0.0f, width);
  height = std::max(0.0f, height);
  if (!g_rows.empty()) {
    Row& r = g_rows.back();
    const float y = r.top + (r.height - height) * 0.5f;
    const Rect out{r.cursor_x, y, r.cursor_x + width, y + height};
    r.cursor_x += width + r.spacing;
    r.max_height = std::max(r.max_height, height);
    w->DC.CursorMaxPos.x = std::max(w->DC.CursorMaxPos.x, out.max_x);
    return out;
  }
  const ImVec2 p = w->DC.CursorPos;
  ImGui::ItemSize(ImVec2(width, height));
  return {p.x, p.y, p.x + width, p.y + height};
}

void add_space(float amount) {
  if (!g_rows.empty()) {
    g_rows.back().cursor_x += amount;
    return;
  }
  ImGui::Dummy(ImVec2(0.0f, std::max(0.0f, amount - GImGui->Style.ItemSpacing.y)));
}

WidgetResponse interact(const Rect& rect, WidgetId id, Sense sense, bool enabled) {
  ImGuiContext& g = *GImGui;
  WidgetResponse r;
  r.id = id;
  r.rect = rect;
  r.enabled = enabled && ui_enabled();
  const ImRect bb = to_imrect(rect);
  const ImGuiID iid = static_cast<ImGuiID>(id);
  ImGui::ItemAdd(bb, iid, nullptr, r.enabled ? 0 : ImGuiItemFlags_Disabled);
  ImGui::KeepAliveID(iid);
  // Areas placed later lie on top: they may take the pointer from this one.
  ImGui::SetItemAllowOverlap();
  if (ImGui::IsMousePosValid()) r.interact_pointer = std::make_pair(g.IO.MousePos.x, g.IO.MousePos.y);
  if (g_drag.context != &g) g_drag = DragState{&g};
  if (sense == Sense::Hover) {
    r.hovered = r.enabled && ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                ImGui::IsMouseHoveringRect(bb.Min, bb.Max) &&
                (g.ActiveId == 0 || g.ActiveId == iid || g.ActiveIdAllowOverlap);
  } else {
    bool hovered = false;
    bool held = false;
    if (g.HoveredId == iid) g.HoveredIdAllowOverlap = true;
    const bool pressed = ImGui::ButtonBehavior(bb, iid, &hovered, &held,
                                               static_cast<int>(ImGuiButtonFlags_MouseButtonLeft) |
                                                   static_cast<int>(ImGuiButtonFlags_PressedOnClickRelease));
    r.hovered = hovered || (g.HoveredId == iid && r.enabled);
    r.is_pointer_button_down_on = held;
    if (g.HoveredId == iid) g.HoveredIdAllowOverlap = true;
    if (g.ActiveId == iid) g.ActiveIdAllowOverlap = true;
    const bool wants_drag = sense == Sense::Drag || sense == Sense::ClickAndDrag;
    if (wants_drag && held && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
      r.dragged = true;
      r.drag_started = g_drag.dragging != iid;
      g_drag.dragging = iid;
      r.drag_delta_x = g.IO.MouseDelta.x;
      r.drag_delta_y = g.IO.MouseDelta.y;
    } else if (g_drag.dragging == iid) {
      g_drag.dragging = 0;
      g_drag.stopped = iid;
      g_drag.stopped_frame = g.FrameCount;
    }
    if (g_drag.stopped == iid && g_drag.stopped_frame == g.FrameCount) r.drag_stopped = true;
    // A press that turned into a drag is no click.
    r.clicked = pressed && !r.drag_stopped && sense != Sense::Drag;
    r.secondary_clicked = r.enabled && r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
  }
  if (g_context) {
    Context& c = *g_context;
    thread_local uint64_t synth_checked_frame = 0;
    thread_local bool synth_any = false;
    if (synth_checked_frame != frame_serial()) {
      synth_checked_frame = frame_serial();
      synth_any = synth_pending(c);
    }
    if (synth_any && r.enabled && sense != Sense::Hover) {
      auto synth = c.get<std::vector<WidgetId>>(kSynthKey);
      if (synth) {
        if (const auto it = std::find(synth->begin(), synth->end(), id); it != synth->end()) {
          synth->erase(it);
          c.set(kSynthKey, *synth);
          r.clicked = true;
          r.interact_pointer.reset();
        }
      }
    }
    FocusState f = focus_state(c);
    if (sense == Sense::ClickAndFocus && r.enabled && (r.is_pointer_button_down_on || r.clicked)) {
      f.current = id;
      c.set(kFocusKey, f);
    }
    r.has_focus = f.current == id;
    r.gained_focus = r.has_focus && f.previous_frame != id;
    r.lost_focus = !r.has_focus && f.previous_frame == id;
  }
  return r;
}

WidgetResponse allocate_exact(float width, float height, WidgetId id, Sense sense) {
  return interact(allocate_space(width, height), id, sense);
}

// ---- Focus -----------------------------------------------------------------

void request_focus(Context& c, WidgetId id) {
  FocusState f = focus_state(c);
  f.current = id;
  c.set(kFocusKey, f);
}

void surrender_focus(Context& c, WidgetId id) {
  FocusState f = focus_state(c);
  if (f.current == id) f.current.reset();
  c.set(kFocusKey, f);
  if (GImGui && GImGui->ActiveId == static_cast<ImGuiID>(id)) ImGui::ClearActiveID();
}

std::optional<WidgetId> focused_widget(const Context& c) {
  const auto f = c.get<FocusState>(kFocusKey);
  return f ? f->current : std::nullopt;
}

void synthesize_click(Context& c, WidgetId id) {
  // Picked up from the next frame on.
  auto list = c.get<std::vector<WidgetId>>(kSynthKey).value_or(std::vector<WidgetId>{});
  list.push_back(id);
  c.set(kSynthKey, std::move(list));
}

int count_key_presses(Context& c, int32_t key_code, bool plain, bool consume) {
  int n = 0;
  for (InputEvent& e : frame_input(c)) {
    if (e.kind != InputKind::Key || !e.down || e.consumed || e.key_code != key_code) continue;
    if (plain && (e.modifiers.command || e.modifiers.control)) continue;
    ++n;
    if (consume) e.consumed = true;
  }
  return n;
}

// ---- Accessibility -------------------------------------------------------

void record_widget_info(Context& c, WidgetRecord info) {
  if (info.bounds.max_x <= info.bounds.min_x && GImGui && GImGui->LastItemData.ID == static_cast<ImGuiID>(info.id)) {
    const ImRect r = GImGui->LastItemData.Rect;
    info.bounds = {r.Min.x, r.Min.y, r.Max.x, r.Max.y};
  }
  InfoList& list = info_list(c);
  if (list.frame != frame_number()) {
    list.frame = frame_number();
    list.infos.clear();
    list.index.clear();
  }
  const auto [it, fresh] = list.index.try_emplace(info.id, list.infos.size());
  if (fresh) {
    list.infos.push_back(std::move(info));
  } else {
    list.infos[it->second] = std::move(info);
  }
}

std::vector<WidgetRecord> widget_infos(const Context& c) {
  const auto list = c.get<std::shared_ptr<InfoList>>(kInfoKey);
  return list && *list ? (*list)->infos : std::vector<WidgetRecord>{};
}

void set_widget_labelled_by(Context& c, WidgetId id, int slot, WidgetId label) {
  InfoList& list = info_list(c);
  if (list.frame != frame_number()) return;
  const auto it = list.index.find(id);
  if (it != list.index.end()) list.infos[it->second].labelled_by[slot] = label;
}

std::optional<WidgetRecord> find_widget_info(const Context& c, WidgetId id) {
  const auto list = c.get<std::shared_ptr<InfoList>>(kInfoKey);
  if (!list || !*list || (*list)->frame != frame_number()) return std::nullopt;
  const auto it = (*list)->index.find(id);
  if (it == (*list)->index.end()) return std::nullopt;
  return (*list)->infos[it->second];
}

// ---- Painting ---------------------------------------------------------------

void paint_rect_filled(const Rect& r, float radius, theme::Color32 c) { paint_rect_filled(r, Corners::all(radius), c); }

void paint_rect_filled(const Rect& r, Corners k, theme::Color32 c) {
  if (c == theme::Color32{}) return;
  ImDrawList* d = ImGui::GetWindowDrawList();
  const float radius = std::max({k.nw, k.ne, k.sw, k.se});
  ImDrawFlags flags = 0;
  if (radius > 0.0f) {
    if (k.nw > 0) flags |= ImDrawFlags_RoundCornersTopLeft;
    if (k.ne > 0) flags |= ImDrawFlags_RoundCornersTopRight;
    if (k.sw > 0) flags |= ImDrawFlags_RoundCornersBottomLeft;
    if (k.se > 0) flags |= ImDrawFlags_RoundCornersBottomRight;
  } else {
    flags = ImDrawFlags_RoundCornersNone;
  }
  d->AddRectFilled(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), to_u32(c), radius, flags);
}

void paint_rect_stroke(const Rect& r, float radius, float width, theme::Color32 c) {
  if (c == theme::Color32{} || width <= 0.0f) return;
  const float h = width * 0.5f;
  ImGui::GetWindowDrawList()->AddRect(ImVec2(r.min_x + h, r.min_y + h), ImVec2(r.max_x - h, r.max_y - h), to_u32(c),
                                      radius, 0, width);
}

void paint_line(float x0, float y0, float x1, float y1, float width, theme::Color32 c) {
  if (c == theme::Color32{}) return;
  ImGui::GetWindowDrawList()->AddLine(ImVec2(x0, y0), ImVec2(x1, y1), to_u32(c), width);
}

void paint_circle_filled(float cx, float cy, float radius, theme::Color32 c) {
  if (c == theme::Color32{}) return;
  ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(cx, cy), radius, to_u32(c), 0);
}

void paint_text(float x, float y, std::string_view text, float size, theme::Color32 c, const Rect& clip) {
  if (text.empty() || c == theme::Color32{}) return;
  const ImVec4 clip4(clip.min_x, clip.min_y, clip.max_x, clip.max_y);
  ImGui::GetWindowDrawList()->AddText(ImGui::GetFont(), size, ImVec2(x, y), to_u32(c), text.data(),
                                      text.data() + text.size(), 0.0f, &clip4);
}

void push_clip(const Rect& r) {
  ImGui::PushClipRect(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y), true);
}
void pop_clip() { ImGui::PopClipRect(); }

// ---- Text -------------------------------------------------------------------

TextSize measure_text(std::string_view text, float size) {
  if (text.empty()) return {0.0f, size};
  const ImVec2 s = ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  return {s.x, s.y};
}

std::string elide_text(std::string_view text, float size, float max_width) {
  if (measure_text(text, size).width <= max_width) return std::string(text);
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  const float ew = measure_text(kEllipsis, size).width;
  if (ew > max_width) return {};
  // Whole code points only.
  size_t end = 0;
  size_t best = 0;
  while (end < text.size()) {
    size_t next = end + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    if (measure_text(text.substr(0, next), size).width + ew > max_width) break;
    best = next;
    end = next;
  }
  return std::string(text.substr(0, best)) + std::string(kEllipsis);
}

void hover_text(const WidgetResponse& response, std::string_view text) {
  if (!response.hovered || text.empty()) return;
  // Shown once the pointer has rested on the same widget for the delay;
  // moving to another widget or leaving for a frame starts it again.
  struct Resting {
    WidgetId id = 0;
    uint64_t last_frame = 0;
    double since = 0.0;
  };
  thread_local Resting resting;
  const uint64_t frame = frame_number();
  if (resting.id != response.id || resting.last_frame + 1 < frame) resting = {response.id, frame, frame_time()};
  resting.last_frame = frame;
  if (frame_time() - resting.since < kHoverTextDelay) return;
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::EndTooltip();
  if (g_context) {
    g_context->set(kHoverTextKey, std::string(text));
  }
}

std::optional<std::string> shown_hover_text(const Context& context) {
  return context.get<std::string>(kHoverTextKey);
}

WidgetResponse label(std::string_view text, float size, theme::Color32 color, WidgetId id) {
  const TextSize s = measure_text(text, size);
  WidgetResponse r = allocate_exact(s.width, s.height, id, Sense::Hover);
  if (rect_visible(r.rect)) paint_text(r.rect.min_x, r.rect.min_y, text, size, color, clip_rect());
  if (g_context) record_widget_info(*g_context, {.id = id, .role = WidgetRole::Label, .label = std::string(text)});
  return r;
}

WidgetResponse label_exact(std::string_view text, float width, float height, float size, theme::Color32 color,
                           WidgetId id) {
  WidgetResponse r = allocate_exact(width, height, id, Sense::Hover);
  const std::string shown = elide_text(text, size, width);
  if (rect_visible(r.rect)) {
    const float th = measure_text(shown, size).height;
    Rect clip = clip_rect();
    clip = {std::max(clip.min_x, r.rect.min_x), std::max(clip.min_y, r.rect.min_y), std::min(clip.max_x, r.rect.max_x),
            std::min(clip.max_y, r.rect.max_y)};
    paint_text(r.rect.min_x, (r.rect.min_y + r.rect.max_y) * 0.5f - th * 0.5f, shown, size, color, clip);
  }
  if (shown.size() != text.size()) hover_text(r, text);
  if (g_context) record_widget_info(*g_context, {.id = id, .role = WidgetRole::Label, .label = std::string(text)});
  return r;
}

float fitted_text_size(std::string_view text, float preferred, float smallest, float max_width, float max_height) {
  if (text.empty()) return preferred;
  const TextSize s = measure_text(text, preferred);
  const float sx = s.width > 0.0f ? std::max(max_width, 1.0f) / s.width : 1.0f;
  const float sy = s.height > 0.0f ? std::max(max_height, 1.0f) / s.height : 1.0f;
  const float factor = std::min({sx, sy, 1.0f});
  const float lower = std::min(smallest, preferred);
  return std::clamp(preferred * factor, lower, preferred);
}

// ---- Editors ----------------------------------------------------------------

std::string format_drag_value(const DragValue& d, double v, bool with_affixes) {
  std::string body;
  if (d.formatter) {
    body = d.formatter(v);
  } else {
    char buf[64];
    ImFormatString(buf, sizeof(buf), "%.*f", std::clamp(d.decimals, 0, 12), v);
    body = buf;
  }
  if (!with_affixes) return body;
  return d.prefix + body + d.suffix;
}

namespace {

std::optional<double> parse_number(const DragValue& d, std::string_view text) {
  if (d.parser) return d.parser(text);
  std::string s(text);
  // Typed affixes are allowed and ignored.
  if (!d.suffix.empty() && s.size() >= d.suffix.size() && s.ends_with(d.suffix)) s.resize(s.size() - d.suffix.size());
  if (!d.prefix.empty() && s.starts_with(d.prefix)) s.erase(0, d.prefix.size());
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  while (end && *end == ' ') ++end;
  if (end == s.c_str() || (end && *end != '\0') || !std::isfinite(v)) return std::nullopt;
  return v;
}

struct TextBuffer {
  std::vector<char> bytes;
};

}  // namespace

bool drag_value_typing(WidgetId id) {
  return ImGui::TempInputIsActive(static_cast<ImGuiID>(id));
}

WidgetResponse drag_value(Context& context, DragValue& d, const Rect& rect, WidgetId id) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = g.CurrentWindow;
  const ImGuiID iid = static_cast<ImGuiID>(id);
  const ImRect bb = to_imrect(rect);
  WidgetResponse r;
  r.id = id;
  r.rect = rect;
  r.enabled = ui_enabled();
  const bool was_active = g.ActiveIdPreviousFrame == iid;
  ImGui::KeepAliveID(iid);
  if (!ImGui::ItemAdd(bb, iid, nullptr, ImGuiItemFlags_Inputable)) {
    r.lost_focus = was_active && g.ActiveId != iid;
    return r;
  }
  const bool hovered = ImGui::ItemHoverable(bb, iid);
  r.hovered = hovered;
  bool typing = ImGui::TempInputIsActive(iid);
  if (!typing && r.enabled) {
    const bool clicked = hovered && g.IO.MouseClicked[0];
    if (clicked || g.NavActivateId == iid || g.NavActivateInputId == iid) {
      ImGui::SetActiveID(iid, window);
      ImGui::SetFocusID(iid, window);
      ImGui::FocusWindow(window);
      if (g.IO.MouseClickedCount[0] == 2 || g.NavActivateInputId == iid) typing = true;
    }
    // One click without movement enters typing.
    if (!typing && g.ActiveId == iid && hovered && g.IO.MouseReleased[0] &&
        !ImGui::IsMouseDragPastThreshold(0, g.IO.MouseDragThreshold)) {
      g.NavActivateId = g.NavActivateInputId = iid;
      g.NavActivateFlags = ImGuiActivateFlags_PreferInput;
      typing = true;
    }
  }
  if (typing) {
    char buf[128];
    const std::string shown = format_drag_value(d, *d.value, false);
    ImStrncpy(buf, shown.c_str(), sizeof(buf));
    const ImGuiInputTextFlags flags =
        static_cast<int>(ImGuiInputTextFlags_AutoSelectAll) | static_cast<int>(ImGuiInputTextFlags_NoMarkEdited);
    // The editor's id must be the control's: an empty label under the id
    // itself hashes to it.
    ImGui::PushOverrideID(iid);
    const bool edited = ImGui::TempInputText(bb, iid, "", buf, sizeof(buf), flags);
    ImGui::PopID();
    if (edited) {
      if (const auto v = parse_number(d, buf)) {
        double nv = *v;
        if (d.clamp_edits && d.min <= d.max) nv = std::clamp(nv, d.min, d.max);
        if (nv != *d.value) {
          *d.value = nv;
          r.changed = true;
        }
      }
    }
    r.has_focus = g.ActiveId == iid;
    r.gained_focus = r.has_focus && !was_active;
    r.lost_focus = was_active && !r.has_focus;
    record_widget_info(context, {.id = id, .role = WidgetRole::DragValue, .label = buf, .enabled = r.enabled});
    return r;
  }
  // Dragging: the toolkit's drag behaviour over a copy, so that a value
  // outside the range stays as it is until it really moves.
  double v = *d.value;
  const double lo = d.min;
  const double hi = d.max;
  ImGuiSliderFlags sflags = ImGuiSliderFlags_NoRoundToFormat;
  if (!d.clamp_edits) sflags |= ImGuiSliderFlags_None;
  const bool dragging_now = g.ActiveId == iid && ImGui::IsMouseDragPastThreshold(0, g.IO.MouseDragThreshold);
  if (dragging_now && ImGui::DragBehavior(iid, ImGuiDataType_Double, &v, static_cast<float>(d.speed),
                                          d.clamp_edits ? &lo : nullptr, d.clamp_edits ? &hi : nullptr, "%.6f",
                                          sflags)) {
    if (v != *d.value && std::isfinite(v)) {
      *d.value = v;
      r.changed = true;
    }
  }
  if (d.clamp_existing && d.min <= d.max) {
    const double c = std::clamp(*d.value, d.min, d.max);
    if (c != *d.value) {
      *d.value = c;
      r.changed = true;
    }
  }
  if (g_drag.context != &g) g_drag = DragState{&g};
  if (dragging_now) {
    r.dragged = true;
    r.drag_started = g_drag.dragging != iid;
    g_drag.dragging = iid;
    r.drag_delta_x = g.IO.MouseDelta.x;
  } else if (g_drag.dragging == iid) {
    g_drag.dragging = 0;
    r.drag_stopped = true;
  }
  r.is_pointer_button_down_on = g.ActiveId == iid && g.IO.MouseDown[0];
  if (ImGui::IsMousePosValid()) r.interact_pointer = std::make_pair(g.IO.MousePos.x, g.IO.MousePos.y);
  // Without typing, a drag value holds no keyboard: a press makes it
  // active only for the drag.
  r.has_focus = false;
  r.lost_focus = false;
  const std::string text = format_drag_value(d, *d.value, true);
  record_widget_info(context, {.id = id, .role = WidgetRole::DragValue, .label = text, .enabled = r.enabled});
  // Paint the value, centred.
  if (rect_visible(rect)) {
    const float size = ImGui::GetFontSize();
    const TextSize ts = measure_text(text, size);
    const Style st = context.style();
    const float pad = 6.0f;
    const float x = std::max(rect.min_x + pad, (rect.min_x + rect.max_x - ts.width) * 0.5f);
    paint_text(x, (rect.min_y + rect.max_y - ts.height) * 0.5f, text, size, st.visuals.inactive.foreground_stroke.color,
               Rect{std::max(rect.min_x, clip_rect().min_x), std::max(rect.min_y, clip_rect().min_y),
                    std::min(rect.max_x, clip_rect().max_x), std::min(rect.max_y, clip_rect().max_y)});
  }
  return r;
}

WidgetResponse text_edit(Context& context, std::string& text, const Rect& rect, WidgetId id,
                         const TextEditOptions& options) {
  ImGuiContext& g = *GImGui;
  ImGuiWindow* window = g.CurrentWindow;
  const ImGuiID iid = static_cast<ImGuiID>(id);
  WidgetResponse r;
  r.id = id;
  r.rect = rect;
  r.enabled = ui_enabled();
  const bool was_active = g.ActiveIdPreviousFrame == iid;
  // The editor's own frame is transparent: the caller paints the field.
  const float font = ImGui::GetFontSize();
  const float pad_y = options.vertical_center ? std::max(0.0f, (rect.max_y - rect.min_y - font) * 0.5f) : 0.0f;
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(options.margin_left, pad_y));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_Text, straight_alpha(context.style().visuals.inactive.foreground_stroke.color));
  const ImVec2 saved = window->DC.CursorPos;
  // The editor covers the whole field, so a click on the field's edge
  // stays a click inside it; the margins inset only its text.
  window->DC.CursorPos = ImVec2(rect.min_x, rect.min_y);
  const float w = std::max(1.0f, rect.max_x - rect.min_x);
  std::vector<char> buf(text.begin(), text.end());
  buf.resize(text.size() + 1024, '\0');
  ImGui::PushOverrideID(iid);
  const ImGuiID editor = ImGui::GetID("##edit");
  if (context.get<bool>(child_id(iid, kTextFocusSalt)).value_or(false)) {
    // The toolkit's editor takes the keyboard when asked as if by
    // keyboard navigation.
    context.remove(child_id(iid, kTextFocusSalt));
    g.NavActivateInputId = editor;
  }
  const bool changed = ImGui::InputTextEx("##edit", options.hint.empty() ? nullptr : options.hint.c_str(), buf.data(),
                                          static_cast<int>(buf.size()), ImVec2(w, rect.max_y - rect.min_y), 0);
  ImGui::PopID();
  window->DC.CursorPos = saved;
  ImGui::PopStyleColor(4);
  ImGui::PopStyleVar(2);
  if (g_rows.empty()) {
    // The editor advanced the window's cursor; the field's space was taken
    // by the caller already.
    window->DC.CursorPos = saved;
  }
  if (changed) {
    text.assign(buf.data());
    r.changed = true;
  }
  r.id = editor;
  r.hovered = g.HoveredId == editor || ImGui::IsItemHovered();
  r.has_focus = g.ActiveId == editor;
  const bool was = g.ActiveIdPreviousFrame == editor || was_active;
  r.gained_focus = r.has_focus && !was;
  r.lost_focus = was && !r.has_focus;
  if (ImGui::IsMousePosValid()) r.interact_pointer = std::make_pair(g.IO.MousePos.x, g.IO.MousePos.y);
  if (r.has_focus) {
    // The input method's window goes next to the caret of this field.
    ImGuiInputTextState* state = ImGui::GetInputTextState(editor);
    float caret_x = rect.min_x + options.margin_left;
    if (state) {
      const int bytes = ImTextCountUtf8BytesFromStr(state->TextW.Data, state->TextW.Data + state->Stb.cursor);
      const std::string_view all(state->TextA.Data ? state->TextA.Data : "", state->TextA.Data ? std::strlen(state->TextA.Data) : 0);
      caret_x += measure_text(all.substr(0, std::min<size_t>(all.size(), static_cast<size_t>(bytes))), font).width -
                 state->ScrollX;
    }
    set_ime_request(context, {true, Rect{caret_x, rect.min_y + pad_y, caret_x + 1.0f, rect.min_y + pad_y + font}});
  }
  record_widget_info(context, {.id = r.id, .role = WidgetRole::TextInput, .label = text, .enabled = r.enabled});
  return r;
}

void request_text_focus(Context& context, WidgetId id) { context.set(child_id(id, kTextFocusSalt), true); }

bool text_editor_active() { return GImGui && GImGui->ActiveId != 0 && GImGui->InputTextState.ID == GImGui->ActiveId; }

void release_text_focus(WidgetId id) {
  if (GImGui->ActiveId == static_cast<ImGuiID>(id)) ImGui::ClearActiveID();
}

WidgetResponse slider(Context& context, double* value, double min, double max, const Rect& rect, WidgetId id,
                      Clamping clamping, bool logarithmic, double smallest_positive, double step) {
  (void)context;
  ImGuiContext& g = *GImGui;
  const ImGuiID iid = static_cast<ImGuiID>(id);
  WidgetResponse r = interact(rect, id, Sense::ClickAndDrag);
  if (!r.enabled) return r;
  const bool active = r.is_pointer_button_down_on || r.dragged;
  if (active && ImGui::IsMousePosValid() && max > min) {
    // The pointer maps onto the whole width: no handle inset.
    const double t = std::clamp((g.IO.MousePos.x - rect.min_x) / std::max(1e-9, double(rect.max_x - rect.min_x)), 0.0, 1.0);
    double v;
    if (logarithmic && min > 0.0) {
      const double lo = std::max(min, smallest_positive);
      v = std::exp(std::log(lo) + t * (std::log(max) - std::log(lo)));
    } else if (logarithmic) {
      const double lo = smallest_positive;
      v = t <= 0.0 ? min : std::exp(std::log(lo) + t * (std::log(max) - std::log(lo)));
    } else {
      v = min + (max - min) * t;
    }
    if (step > 0.0) v = std::round(v / step) * step;
    if (clamping != Clamping::Never) v = std::clamp(v, min, max);
    if (std::isfinite(v) && v != *value) {
      *value = v;
      r.changed = true;
    }
  }
  if (clamping == Clamping::Always && min <= max) {
    const double c = std::clamp(*value, min, max);
    if (c != *value) {
      *value = c;
      r.changed = true;
    }
  }
  (void)iid;
  return r;
}

// ---- Input method -------------------------------------------------------------

void set_ime_request(Context& c, const ImeRequest& request) { c.set(kImeKey, request); }

ImeRequest take_ime_request(Context& c) {
  const auto r = c.get<ImeRequest>(kImeKey);
  c.remove(kImeKey);
  return r.value_or(ImeRequest{});
}

std::string current_composition(Context& c) {
  std::string out;
  for (const InputEvent& e : frame_input(c)) {
    if (e.kind == InputKind::ImeComposition) out = e.text;
    if (e.kind == InputKind::Text) out.clear();
  }
  return out;
}

// ---- Popups and modals --------------------------------------------------------

bool is_popup_open(WidgetId id) { return ImGui::IsPopupOpen(static_cast<ImGuiID>(id), ImGuiPopupFlags_None); }

void open_popup(WidgetId id) { ImGui::OpenPopupEx(static_cast<ImGuiID>(id), ImGuiPopupFlags_None); }

void close_popup(WidgetId id) {
  ImGuiContext& g = *GImGui;
  for (int i = 0; i < g.OpenPopupStack.Size; ++i) {
    if (g.OpenPopupStack[i].PopupId == static_cast<ImGuiID>(id)) {
      ImGui::ClosePopupToLevel(i, true);
      return;
    }
  }
}

bool any_popup_open() { return GImGui->OpenPopupStack.Size > 0; }

bool begin_anchored_popup(WidgetId id, float x, float y, float min_width) {
  if (!is_popup_open(id)) return false;
  ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_Always);
  ImGui::SetNextWindowSizeConstraints(ImVec2(min_width, 0.0f), ImVec2(min_width, FLT_MAX));
  return ImGui::BeginPopupEx(static_cast<ImGuiID>(id), ImGuiWindowFlags_AlwaysAutoResize |
                                                         ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove |
                                                         ImGuiWindowFlags_NoSavedSettings);
}

void end_popup() { ImGui::EndPopup(); }

bool is_topmost_modal(WidgetId id) {
  ImGuiContext& g = *GImGui;
  return g.OpenPopupStack.Size > 0 && g.OpenPopupStack.back().PopupId == static_cast<ImGuiID>(id);
}

bool begin_modal(WidgetId id, float width, float max_height, float inner_margin, ModalFrame& frame) {
  ImGuiContext& g = *GImGui;
  const ImGuiID iid = static_cast<ImGuiID>(id);
  if (!ImGui::IsPopupOpen(iid, ImGuiPopupFlags_None)) ImGui::OpenPopupEx(iid, ImGuiPopupFlags_None);
  const ImVec2 display = g.IO.DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(width + 2 * inner_margin, 0.0f),
                                      ImVec2(width + 2 * inner_margin, max_height + 2 * inner_margin));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(inner_margin, inner_margin));
  ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, ImVec4(0.0f, 0.0f, 0.0f, 140.0f / 255.0f));
  // A press outside the box, while no popup of its own lies above it, is a
  // click on the backdrop.
  if (is_topmost_modal(id) && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    ImGuiWindow* box = g.OpenPopupStack.back().Window;
    if (box && box->WasActive) {
      const ImRect outer = box->Rect();
      if (!outer.Contains(g.IO.MousePos)) frame.backdrop_clicked = true;
    }
  }
  const bool open = ImGui::BeginPopupEx(iid, ImGuiWindowFlags_Modal | ImGuiWindowFlags_NoTitleBar |
                                                 ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                                 ImGuiWindowFlags_NoMove);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  if (open) {
    const ImRect box = ImGui::GetCurrentWindow()->Rect();
    frame.box = {box.Min.x, box.Min.y, box.Max.x, box.Max.y};
  }
  return open;
}

void end_modal() { ImGui::EndPopup(); }

}  // namespace quorble::ui::toolkit
