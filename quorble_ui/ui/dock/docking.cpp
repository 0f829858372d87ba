#include "ui/dock/docking.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <variant>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/toolkit/context.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/text.h"

namespace quorble::ui::dock {

using editor_state::DockEmpty;
using editor_state::DockLeaf;
using editor_state::DockNode;
using editor_state::DockPoint;
using editor_state::DockSplit;
using editor_state::DockSurface;
using editor_state::DockSurfaceMain;
using editor_state::DockSurfaceWindow;
using editor_state::SplitDirection;
using editor_state::SplitOrientation;

namespace {

constexpr toolkit::MemoryKey kLayoutKey = 0x444F'434B'4C41'594FULL;
constexpr toolkit::MemoryKey kDragKey = 0x444F'434B'4452'4147ULL;

DockTree* tree_of(DockSurface& surface) {
  if (auto* m = std::get_if<DockSurfaceMain>(&surface)) return &m->tree;
  if (auto* w = std::get_if<DockSurfaceWindow>(&surface)) return &w->tree;
  return nullptr;
}

DockLeaf* leaf_at(DockState& state, std::size_t surface, std::size_t node) {
  if (surface >= state.surfaces.size()) return nullptr;
  DockTree* tree = tree_of(state.surfaces[surface]);
  if (!tree || node >= tree->nodes.size()) return nullptr;
  return std::get_if<DockLeaf>(&tree->nodes[node]);
}

float width(const DockRect& r) { return r.max.x - r.min.x; }
float height(const DockRect& r) { return r.max.y - r.min.y; }
bool contains(const DockRect& r, float x, float y) {
  return x >= r.min.x && x <= r.max.x && y >= r.min.y && y <= r.max.y;
}
ImVec2 v(const DockPoint& p) { return {p.x, p.y}; }
ImU32 col(theme::Color32 c) { return ImGui::ColorConvertFloat4ToU32(toolkit::straight_alpha(c)); }

void layout_node(DockTree& tree, std::size_t index, const DockRect& area, const DockStyle& style, int depth) {
  // A malformed tree can at worst be as deep as its array; stop there.
  if (index >= tree.nodes.size() || depth > 64) return;
  DockNode& node = tree.nodes[index];
  if (auto* leaf = std::get_if<DockLeaf>(&node)) {
    leaf->rect = area;
    leaf->viewport = area;
    leaf->viewport.min.y = std::min(area.min.y + style.tab_bar_height, area.max.y);
    return;
  }
  auto* split = std::get_if<DockSplit>(&node);
  if (!split) return;
  split->rect = area;
  const float f = std::isfinite(split->fraction) ? std::clamp(split->fraction, 0.0f, 1.0f) : 0.5f;
  const float half_gap = style.separator_gap * 0.5f;
  DockRect first = area;
  DockRect second = area;
  if (split->orientation == SplitOrientation::Horizontal) {
    const float line = area.min.x + width(area) * f;
    first.max.x = std::max(line - half_gap, area.min.x);
    second.min.x = std::min(line + half_gap, area.max.x);
  } else {
    const float line = area.min.y + height(area) * f;
    first.max.y = std::max(line - half_gap, area.min.y);
    second.min.y = std::min(line + half_gap, area.max.y);
  }
  layout_node(tree, 2 * index + 1, first, style, depth + 1);
  layout_node(tree, 2 * index + 2, second, style, depth + 1);
}

void remove_tab_at(DockLeaf& leaf, std::size_t index) {
  leaf.tabs.erase(leaf.tabs.begin() + static_cast<std::ptrdiff_t>(index));
  if (leaf.active > index) {
    --leaf.active;
  } else if (leaf.active >= leaf.tabs.size()) {
    leaf.active = leaf.tabs.empty() ? 0 : leaf.tabs.size() - 1;
  }
}

// Floating windows and the main surface after a tab left one of them.
void tidy(DockState& state) {
  for (DockSurface& surface : state.surfaces) {
    if (DockTree* tree = tree_of(surface)) editor_state::collapse_empty_groups(*tree);
  }
  std::vector<DockSurface> kept;
  std::optional<std::size_t> focus;
  for (std::size_t i = 0; i < state.surfaces.size(); ++i) {
    DockTree* tree = tree_of(state.surfaces[i]);
    if (i > 0 && (tree == nullptr || tree->nodes.empty())) continue;
    if (state.focused_surface == i) focus = kept.size();
    kept.push_back(std::move(state.surfaces[i]));
  }
  state.surfaces = std::move(kept);
  state.focused_surface = focus;
}

}  // namespace

DockStyle DockStyle::from_style(const toolkit::Style& style) {
  DockStyle d;
  const auto& vis = style.visuals;
  d.tab_bar_fill = vis.extreme_bg;
  d.tab_fill = vis.panel_fill;
  d.tab_hovered_fill = vis.hovered.weak_fill;
  d.tab_active_fill = vis.window_fill;
  d.tab_text = vis.inactive.foreground_stroke.color;
  d.tab_active_text = vis.active.foreground_stroke.color;
  d.tab_outline = vis.noninteractive.background_stroke.color;
  d.separator = vis.noninteractive.background_stroke.color;
  d.separator_active = vis.selection_stroke.color;
  d.body_fill = vis.panel_fill;
  const auto s = vis.selection_fill;
  d.drop_zone = {static_cast<std::uint8_t>(s.r / 2), static_cast<std::uint8_t>(s.g / 2),
                 static_cast<std::uint8_t>(s.b / 2), static_cast<std::uint8_t>(s.a / 2)};
  return d;
}

void layout_tree(DockTree& tree, const DockRect& area, const DockStyle& style) {
  layout_node(tree, 0, area, style, 0);
}

std::optional<DockRect> separator_rect(const DockTree& tree, std::size_t node, const DockStyle& style) {
  if (node >= tree.nodes.size()) return std::nullopt;
  const auto* split = std::get_if<DockSplit>(&tree.nodes[node]);
  if (!split || !split->rect.is_computed()) return std::nullopt;
  const DockRect& a = split->rect;
  const float f = std::isfinite(split->fraction) ? std::clamp(split->fraction, 0.0f, 1.0f) : 0.5f;
  const float half = std::max(style.separator_gap * 0.5f, 2.0f);
  DockRect r = a;
  if (split->orientation == SplitOrientation::Horizontal) {
    const float line = a.min.x + width(a) * f;
    r.min.x = line - half;
    r.max.x = line + half;
  } else {
    const float line = a.min.y + height(a) * f;
    r.min.y = line - half;
    r.max.y = line + half;
  }
  return r;
}

float dragged_fraction(const DockSplit& split, float pointer, float limit, float fraction) {
  const bool horizontal = split.orientation == SplitOrientation::Horizontal;
  const float min = horizontal ? split.rect.min.x : split.rect.min.y;
  const float size = horizontal ? width(split.rect) : height(split.rect);
  if (!std::isfinite(pointer) || !(size >= 2.0f * limit) || size <= 0.0f) return fraction;
  const float position = std::clamp(pointer - min, limit, size - limit);
  return position / size;
}

DropZone drop_zone_at(const DockRect& body, float x, float y) {
  const float w = std::max(width(body), 1.0f);
  const float h = std::max(height(body), 1.0f);
  const float u = (x - body.min.x) / w;
  const float t = (y - body.min.y) / h;
  const float left = u;
  const float right = 1.0f - u;
  const float above = t;
  const float below = 1.0f - t;
  const float nearest = std::min({left, right, above, below});
  if (nearest > 0.25f) return DropZone::Center;
  if (nearest == left) return DropZone::Left;
  if (nearest == right) return DropZone::Right;
  if (nearest == above) return DropZone::Above;
  return DropZone::Below;
}

bool move_tab(DockState& state, const TabSource& source, const DropTarget& target) {
  DockLeaf* from = leaf_at(state, source.surface, source.node);
  if (!from || source.index >= from->tabs.size()) return false;
  const Tab tab = from->tabs[source.index];
  // Checked before anything changes, so a bad target leaves the layout as it was.
  if (target.kind == DropTarget::Kind::TabBar && !leaf_at(state, target.tab_bar.surface, target.tab_bar.node)) {
    return false;
  }
  if (target.kind == DropTarget::Kind::Body && !leaf_at(state, target.body.surface, target.body.node)) return false;

  // The tab leaves first without collapsing anything, so the target's
  // indices stay valid; emptied groups go at the end.
  remove_tab_at(*from, source.index);
  switch (target.kind) {
    case DropTarget::Kind::TabBar: {
      DockLeaf& to = *leaf_at(state, target.tab_bar.surface, target.tab_bar.node);
      const std::size_t at = std::min(target.tab_bar.index, to.tabs.size());
      to.tabs.insert(to.tabs.begin() + static_cast<std::ptrdiff_t>(at), tab);
      to.active = at;
      tree_of(state.surfaces[target.tab_bar.surface])->focused_node = target.tab_bar.node;
      state.focused_surface = target.tab_bar.surface;
      break;
    }
    case DropTarget::Kind::Body: {
      DockTree& tree = *tree_of(state.surfaces[target.body.surface]);
      if (target.body.zone == DropZone::Center) {
        DockLeaf& to = *std::get_if<DockLeaf>(&tree.nodes[target.body.node]);
        to.tabs.push_back(tab);
        to.active = to.tabs.size() - 1;
        tree.focused_node = target.body.node;
      } else {
        const SplitDirection direction = target.body.zone == DropZone::Left    ? SplitDirection::Left
                                         : target.body.zone == DropZone::Right ? SplitDirection::Right
                                         : target.body.zone == DropZone::Above ? SplitDirection::Above
                                                                               : SplitDirection::Below;
        editor_state::split_node(tree, target.body.node, direction, 0.5f, {tab});
      }
      state.focused_surface = target.body.surface;
      break;
    }
    case DropTarget::Kind::Window: {
      DockSurfaceWindow window;
      window.tree = DockTree::with_tabs({tab});
      window.tree.focused_node = 0;
      window.window.next_position = DockPoint{target.window.x, target.window.y};
      window.window.next_size = DockPoint{320.0f, 240.0f};
      state.surfaces.emplace_back(std::move(window));
      state.focused_surface = state.surfaces.size() - 1;
      break;
    }
  }
  tidy(state);
  return true;
}

// ---- Drawing ------------------------------------------------------------------------

namespace {

struct TabDrag {
  TabSource source;
  Tab tab = Tab::Viewport;
  ImVec2 press;
  bool dragging = false;
  std::string title;
};

struct Frame {
  ImGuiContext& g;
  toolkit::Context& ui;
  DockState& state;
  const DockStyle& style;
  TabViewer& viewer;
  bool enabled;
  DockLayout layout;
  std::optional<TabDrag> drag;
  // A separator moved this frame: relayout before the bodies.
  bool relayout = false;
};

float title_font_size(const DockStyle& style) {
  return style.tab_font_size > 0.0f ? style.tab_font_size : ImGui::GetFontSize();
}

// The font baked at the titles' size: a larger font scaled down loses thin
// strokes (the long-vowel mark of Japanese titles vanished).
ImFont* title_font(toolkit::Context& ui, const DockStyle& style) {
  if (ImFont* font = toolkit::font_for_size(ui, title_font_size(style))) return font;
  return ImGui::GetFont();
}

ImVec2 title_size(toolkit::Context& ui, const DockStyle& style, const std::string& title) {
  return title_font(ui, style)->CalcTextSizeA(title_font_size(style), FLT_MAX, 0.0f, title.c_str());
}

void draw_separators(Frame& f, std::size_t surface, DockTree& tree) {
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    auto* split = std::get_if<DockSplit>(&tree.nodes[i]);
    if (!split) continue;
    const auto rect = separator_rect(tree, i, f.style);
    if (!rect || !split->rect.is_computed()) continue;
    const bool horizontal = split->orientation == SplitOrientation::Horizontal;
    ImGui::PushID(static_cast<int>(i));
    ImGui::SetCursorScreenPos(v(rect->min));
    ImGui::InvisibleButton("##separator", ImVec2(std::max(width(*rect), 1.0f), std::max(height(*rect), 1.0f)));
    const bool active = f.enabled && ImGui::IsItemActive();
    if (f.enabled && (ImGui::IsItemHovered() || active)) {
      ImGui::SetMouseCursor(horizontal ? ImGuiMouseCursor_ResizeEW : ImGuiMouseCursor_ResizeNS);
    }
    if (active) {
      const float pointer = horizontal ? f.g.IO.MousePos.x : f.g.IO.MousePos.y;
      const float fraction = dragged_fraction(*split, pointer, f.style.separator_limit, split->fraction);
      if (fraction != split->fraction) {
        split->fraction = fraction;
        f.relayout = true;
      }
    }
    ImGui::PopID();
    const auto line = separator_rect(tree, i, f.style).value_or(*rect);
    const ImVec2 a = horizontal ? ImVec2((line.min.x + line.max.x) * 0.5f, line.min.y)
                                : ImVec2(line.min.x, (line.min.y + line.max.y) * 0.5f);
    const ImVec2 b = horizontal ? ImVec2(a.x, line.max.y) : ImVec2(line.max.x, a.y);
    ImGui::GetWindowDrawList()->AddLine(a, b, col(active ? f.style.separator_active : f.style.separator), 1.0f);
    f.layout.separators.push_back({surface, i, *rect});
  }
}

void draw_tab_bar(Frame& f, std::size_t surface, DockTree& tree, std::size_t node, DockLeaf& leaf,
                  LeafLayout& out) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  DockRect bar = leaf.rect;
  bar.max.y = leaf.viewport.min.y;
  out.tab_bar = bar;
  dl->AddRectFilled(v(bar.min), v(bar.max), col(f.style.tab_bar_fill));
  if (leaf.active >= leaf.tabs.size() && !leaf.tabs.empty()) leaf.active = leaf.tabs.size() - 1;

  // Tab widths, then the scroll that keeps them within the bar.
  std::vector<std::string> titles;
  std::vector<float> widths;
  float total = 0.0f;
  for (Tab tab : leaf.tabs) {
    titles.push_back(f.viewer.title(tab));
    widths.push_back(title_size(f.ui, f.style, titles.back()).x + 2.0f * f.style.tab_padding_x);
    total += widths.back();
  }
  const float overflow = std::max(total - width(bar), 0.0f);
  if (!std::isfinite(leaf.scroll)) leaf.scroll = 0.0f;
  if (f.enabled && overflow > 0.0f && contains(bar, f.g.IO.MousePos.x, f.g.IO.MousePos.y) &&
      ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows)) {
    leaf.scroll -= (f.g.IO.MouseWheel + f.g.IO.MouseWheelH) * 24.0f;
  }
  leaf.scroll = std::clamp(leaf.scroll, 0.0f, overflow);

  dl->PushClipRect(v(bar.min), v(bar.max), true);
  float x = bar.min.x - leaf.scroll;
  for (std::size_t i = 0; i < leaf.tabs.size(); ++i) {
    const DockRect r{{x, bar.min.y}, {x + widths[i], bar.max.y}};
    x += widths[i];
    out.tabs.push_back(r);
    const DockRect visible{{std::max(r.min.x, bar.min.x), r.min.y}, {std::min(r.max.x, bar.max.x), r.max.y}};
    if (width(visible) <= 0.0f) continue;
    ImGui::PushID(static_cast<int>(i));
    ImGui::SetCursorScreenPos(v(visible.min));
    const bool clicked = ImGui::InvisibleButton("##tab", ImVec2(width(visible), std::max(height(visible), 1.0f)));
    const bool hovered = ImGui::IsItemHovered();
    if (f.enabled && ImGui::IsItemActivated()) {
      f.drag = TabDrag{{surface, node, i}, leaf.tabs[i], f.g.IO.MousePos, false, titles[i]};
    }
    const bool active = i == leaf.active;
    dl->AddRectFilled(v(r.min), v(r.max),
                      col(active ? f.style.tab_active_fill : hovered ? f.style.tab_hovered_fill : f.style.tab_fill));
    if (active) {
      dl->AddLine(ImVec2(r.min.x, r.min.y + 0.5f), ImVec2(r.max.x, r.min.y + 0.5f), col(f.style.separator_active),
                  2.0f);
    }
    dl->AddLine(ImVec2(r.max.x - 0.5f, r.min.y), ImVec2(r.max.x - 0.5f, r.max.y), col(f.style.tab_outline));
    const ImVec2 text_size = title_size(f.ui, f.style, titles[i]);
    dl->AddText(title_font(f.ui, f.style), title_font_size(f.style),
                ImVec2(r.min.x + f.style.tab_padding_x, r.min.y + (height(r) - text_size.y) * 0.5f),
                col(active ? f.style.tab_active_text : f.style.tab_text), titles[i].c_str());
    const bool was_dragged = f.drag && f.drag->dragging;
    TabButtonResult result{f.enabled && clicked && !was_dragged, hovered};
    if (result.clicked) {
      leaf.active = i;
      tree.focused_node = node;
      f.state.focused_surface = surface;
    }
    f.viewer.on_tab_button(leaf.tabs[i], result);
    ImGui::PopID();
  }
  dl->PopClipRect();
}

void draw_body(Frame& f, std::size_t surface, std::size_t node, DockLeaf& leaf) {
  const DockRect& body = leaf.viewport;
  const ImVec2 size(std::max(width(body), 1.0f), std::max(height(body), 1.0f));
  ImGui::SetCursorScreenPos(v(body.min));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, toolkit::straight_alpha(f.style.body_fill));
  const ImGuiID id = ImGui::GetID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(surface * 1000003 + node)));
  const bool visible = ImGui::BeginChild(id, size, false, ImGuiWindowFlags_NoSavedSettings);
  ImGui::PopStyleColor();
  if (visible && !leaf.tabs.empty() && leaf.active < leaf.tabs.size()) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    system::UiRegion region;
    region.window = window;
    region.max_rect = {body.min.x, body.min.y, body.max.x, body.max.y};
    region.clip_rect = {window->ClipRect.Min.x, window->ClipRect.Min.y, window->ClipRect.Max.x,
                        window->ClipRect.Max.y};
    region.enabled = f.enabled;
    f.viewer.ui(region, leaf.tabs[leaf.active]);
  }
  ImGui::EndChild();
}

void draw_tree(Frame& f, std::size_t surface, DockTree& tree, const DockRect& area) {
  layout_tree(tree, area, f.style);
  ImGui::PushID(static_cast<int>(surface));
  draw_separators(f, surface, tree);
  if (f.relayout) layout_tree(tree, area, f.style);
  for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
    auto* leaf = std::get_if<DockLeaf>(&tree.nodes[i]);
    // Only leaves the layout reached (a malformed tree may hold others).
    if (!leaf || !leaf->rect.is_computed()) continue;
    LeafLayout out;
    out.surface = surface;
    out.node = i;
    out.body = leaf->viewport;
    ImGui::PushID(static_cast<int>(i));
    draw_tab_bar(f, surface, tree, i, *leaf, out);
    draw_body(f, surface, i, *leaf);
    ImGui::PopID();
    f.layout.leaves.push_back(std::move(out));
  }
  ImGui::PopID();
}

void draw_window(Frame& f, std::size_t surface) {
  auto& window = std::get<DockSurfaceWindow>(f.state.surfaces[surface]);
  auto& ws = window.window;
  if (ws.next_position) {
    ImGui::SetNextWindowPos(v(*ws.next_position), ImGuiCond_Always);
    ws.next_position.reset();
  } else if (ws.is_new && ws.screen_rect && ws.screen_rect->is_computed()) {
    ImGui::SetNextWindowPos(v(ws.screen_rect->min), ImGuiCond_Always);
  }
  if (ws.next_size) {
    ImGui::SetNextWindowSize(ImVec2(ws.next_size->x, ws.next_size->y), ImGuiCond_Always);
    ws.next_size.reset();
  } else if (ws.is_new && ws.screen_rect && ws.screen_rect->is_computed()) {
    ImGui::SetNextWindowSize(ImVec2(width(*ws.screen_rect), height(*ws.screen_rect)), ImGuiCond_Always);
  }
  ws.is_new = false;
  const std::string name = "##dock_window_" + std::to_string(surface);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollbar |
                           ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoSavedSettings;
  if (!f.enabled) flags |= ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize;
  if (ImGui::Begin(name.c_str(), nullptr, flags)) {
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    ws.screen_rect = DockRect{{w->Pos.x, w->Pos.y}, {w->Pos.x + w->Size.x, w->Pos.y + w->Size.y}};
    const ImRect inner = w->InnerRect;
    draw_tree(f, surface, window.tree, DockRect{{inner.Min.x, inner.Min.y}, {inner.Max.x, inner.Max.y}});
  }
  ImGui::End();
  ImGui::PopStyleVar();
}

std::optional<DropTarget> drop_target_at(const DockLayout& layout, float x, float y) {
  // Floating windows lie above the main surface and were drawn later.
  for (auto it = layout.leaves.rbegin(); it != layout.leaves.rend(); ++it) {
    if (contains(it->tab_bar, x, y)) {
      DropTarget t;
      t.kind = DropTarget::Kind::TabBar;
      std::size_t index = it->tabs.size();
      for (std::size_t i = 0; i < it->tabs.size(); ++i) {
        if (x < (it->tabs[i].min.x + it->tabs[i].max.x) * 0.5f) {
          index = i;
          break;
        }
      }
      t.tab_bar = {it->surface, it->node, index};
      return t;
    }
    if (contains(it->body, x, y)) {
      DropTarget t;
      t.kind = DropTarget::Kind::Body;
      t.body = {it->surface, it->node, drop_zone_at(it->body, x, y)};
      return t;
    }
  }
  return std::nullopt;
}

DockRect zone_rect(const DockRect& body, DropZone zone) {
  DockRect r = body;
  const float w = width(body) * 0.5f;
  const float h = height(body) * 0.5f;
  switch (zone) {
    case DropZone::Center:
      break;
    case DropZone::Left:
      r.max.x = r.min.x + w;
      break;
    case DropZone::Right:
      r.min.x = r.max.x - w;
      break;
    case DropZone::Above:
      r.max.y = r.min.y + h;
      break;
    case DropZone::Below:
      r.min.y = r.max.y - h;
      break;
  }
  return r;
}

void run_tab_drag(Frame& f) {
  if (!f.drag) return;
  TabDrag& drag = *f.drag;
  const ImGuiIO& io = f.g.IO;
  if (!f.enabled || system::key_pressed(ImGui::GetCurrentContext(), system::escape_scan_code())) {
    f.drag.reset();
    return;
  }
  if (!drag.dragging) {
    const float dx = io.MousePos.x - drag.press.x;
    const float dy = io.MousePos.y - drag.press.y;
    if (std::sqrt(dx * dx + dy * dy) > f.style.drag_threshold) drag.dragging = true;
  }
  const bool released = !io.MouseDown[ImGuiMouseButton_Left];
  if (!drag.dragging) {
    if (released) f.drag.reset();
    return;
  }
  f.layout.dragging_tab = true;
  const auto target = drop_target_at(f.layout, io.MousePos.x, io.MousePos.y);
  ImDrawList* fg = ImGui::GetForegroundDrawList();
  if (target && target->kind == DropTarget::Kind::Body) {
    for (const auto& leaf : f.layout.leaves) {
      if (leaf.surface == target->body.surface && leaf.node == target->body.node) {
        const DockRect z = zone_rect(leaf.body, target->body.zone);
        fg->AddRectFilled(v(z.min), v(z.max), col(f.style.drop_zone));
      }
    }
  }
  // The ghost follows the pointer.
  const ImVec2 text = title_size(f.ui, f.style, drag.title);
  const ImVec2 min(io.MousePos.x + 8.0f, io.MousePos.y + 8.0f);
  const ImVec2 max(min.x + text.x + 2.0f * f.style.tab_padding_x, min.y + f.style.tab_bar_height);
  fg->AddRectFilled(min, max, col(f.style.tab_active_fill), 2.0f);
  fg->AddRect(min, max, col(f.style.separator_active), 2.0f);
  fg->AddText(title_font(f.ui, f.style), title_font_size(f.style),
              ImVec2(min.x + f.style.tab_padding_x, min.y + (max.y - min.y - text.y) * 0.5f),
              col(f.style.tab_active_text), drag.title.c_str());
  if (released) {
    DropTarget t;
    if (target) {
      t = *target;
    } else {
      t.kind = DropTarget::Kind::Window;
      t.window = {io.MousePos.x - 20.0f, io.MousePos.y - 10.0f};
    }
    move_tab(f.state, drag.source, t);
    f.drag.reset();
  }
}

}  // namespace

void show_dock_area(toolkit::Context& ui, DockState& state, const DockStyle& style, TabViewer& viewer,
                    const DockRect& area, bool enabled) {
  ImGuiContext* g = ImGui::GetCurrentContext();
  if (!g) return;
  Frame f{*g, ui, state, style, viewer, enabled, {}, ui.get<TabDrag>(kDragKey), false};
  ImGui::BeginDisabled(!enabled);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
  // The main surface, then the floating windows above it.
  if (!state.surfaces.empty()) {
    if (DockTree* tree = tree_of(state.surfaces.front()); tree && !tree->nodes.empty()) {
      draw_tree(f, 0, *tree, area);
    }
  }
  ImGui::PopStyleVar();
  const std::size_t surfaces = state.surfaces.size();
  for (std::size_t i = 1; i < surfaces && i < state.surfaces.size(); ++i) {
    if (std::holds_alternative<DockSurfaceWindow>(state.surfaces[i])) draw_window(f, i);
  }
  ImGui::EndDisabled();
  // A tab dragged out of a group that no longer exists is let go.
  if (f.drag) {
    DockLeaf* from = leaf_at(state, f.drag->source.surface, f.drag->source.node);
    if (!from || f.drag->source.index >= from->tabs.size() || from->tabs[f.drag->source.index] != f.drag->tab) {
      f.drag.reset();
    }
  }
  run_tab_drag(f);
  if (f.drag) {
    ui.set(kDragKey, *f.drag);
  } else {
    ui.remove(kDragKey);
  }
  ui.set(kLayoutKey, std::move(f.layout));
}

DockLayout last_dock_layout(const toolkit::Context& ui) {
  return ui.get<DockLayout>(kLayoutKey).value_or(DockLayout{});
}

}  // namespace quorble::ui::dock
