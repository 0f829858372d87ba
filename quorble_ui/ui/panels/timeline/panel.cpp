#include "ui/panels/timeline/panel.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "command/history.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/components/panel.h"
#include "ui/i18n/lookup.h"
#include "ui/panels/timeline/core_toolbar.h"
#include "ui/panels/timeline/layer_menu.h"
#include "ui/panels/timeline/layout.h"
#include "ui/panels/timeline/precompose_dialog.h"
#include "ui/panels/timeline/requests.h"
#include "ui/panels/timeline/rows.h"
#include "ui/panels/timeline/selection.h"
#include "ui/panels/timeline/style.h"
#include "ui/system/navigation.h"
#include "ui/system/region.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::panels::timeline {

namespace {

constexpr toolkit::WidgetId kTimelineScope = 0x74696d656c696e65ULL;
constexpr std::uint64_t kTimelineDividerSalt = 1;
constexpr std::uint64_t kTimelineRulerSalt = 2;
constexpr std::uint64_t kTimelineBodySalt = 3;
constexpr std::uint64_t kTimelineRowSaltBase = 0x100;
constexpr std::uint32_t kTimelineEmptyIcon = 0xEAFF;

struct TimelinePanelRect {
  float l = 0, t = 0, r = 0, b = 0;
};

// One keyframe glyph's hit area this frame.
struct TimelineKeyframeHit {
  TimelinePanelRect rect;
};

struct TimelineBodyInputs {
  toolkit::Context* ui = nullptr;
  core::Composition* composition = nullptr;
  editor_state::EditorState* state = nullptr;
  command::CommandHistory* history = nullptr;
  const TimelineStyle* style = nullptr;
  const std::vector<TimelineRow>* rows = nullptr;
  float label_width = 0.0f;
  float track_width = 0.0f;
  bool interaction = false;
};

void timeline_fill(ImDrawList* dl, TimelinePanelRect r, Color32 c) {
  if (r.r <= r.l || r.b <= r.t) return;
  dl->AddRectFilled(ImVec2(r.l, r.t), ImVec2(r.r, r.b), to_draw_color(c));
}

void timeline_line(ImDrawList* dl, float x0, float y0, float x1, float y1, Color32 c, float w = 1.0f) {
  dl->AddLine(ImVec2(x0, y0), ImVec2(x1, y1), to_draw_color(c), w);
}

void timeline_text(ImDrawList* dl, float x, float y, float size, Color32 c, std::string_view text) {
  dl->AddText(ImGui::GetFont(), size, ImVec2(x, y), to_draw_color(c), text.data(), text.data() + text.size());
}

float timeline_text_width(float size, std::string_view text) {
  return ImGui::GetFont()->CalcTextSizeA(size, std::numeric_limits<float>::max(), 0.0f, text.data(),
                                         text.data() + text.size())
      .x;
}

bool timeline_layer_selected(const editor_state::EditorState& state, core::EntityId layer) {
  if (state.selection.primary == layer) return true;
  return std::find(state.selection.layers.begin(), state.selection.layers.end(), layer) != state.selection.layers.end();
}

SelectionModifiers timeline_modifiers() {
  const ImGuiIO& io = ImGui::GetIO();
  SelectionModifiers m;
  m.shift = io.KeyShift;
  m.alt = io.KeyAlt;
  m.command = io.KeyCtrl;
  m.ctrl = io.KeySuper;
  return m;
}

// STAND-IN until the hierarchy row lands: the label cell shows the layer's
// name or the property's display key; a click applies the layer selection.
void draw_label_cell_standin(const TimelineBodyInputs& in, ImDrawList* dl, const TimelineRow& row, std::size_t index,
                             TimelinePanelRect cell, bool pointer_over) {
  const TimelineStyle& st = *in.style;
  const float indent = 4.0f * st.ui_scale + st.expander_width + 2.0f * st.switch_column_width +
                       (row.property ? 12.0f * st.ui_scale : 0.0f);
  std::string text;
  if (row.property) {
    text = *row.property;
  } else if (const auto* meta = in.composition->get_layer(row.entity)) {
    text = meta->name;
  } else {
    text = std::string(i18n::tr(in.state->ui_language, "layer.untitled"));
  }
  const float size = row.property ? st.secondary_font_size : st.name_font_size;
  dl->PushClipRect(ImVec2(cell.l, cell.t), ImVec2(cell.r, cell.b), true);
  timeline_text(dl, cell.l + indent, (cell.t + cell.b - size) * 0.5f, size,
             row.property ? st.text_secondary : st.text_muted, text);
  dl->PopClipRect();
  if (!pointer_over || !in.interaction) return;
  const auto response = toolkit::interact({cell.l, cell.t, cell.r, cell.b},
                                          toolkit::child_id(kTimelineScope, kTimelineRowSaltBase + index), toolkit::Sense::Click);
  if (response.clicked) {
    apply_timeline_layer_selection(*in.state, *in.composition, row.entity, timeline_modifiers());
    in.state->repaint_requested = true;
  }
  if (!row.property) request_timeline_layer_menu(response, row.entity);
}

// STAND-IN until the layer bar lands: the layer's time span as a bar.
void draw_layer_bar_standin(const TimelineBodyInputs& in, ImDrawList* dl, const core::LayerMetadata& meta, TimelinePanelRect row,
                            float origin, float pps, bool selected) {
  const TimelineStyle& st = *in.style;
  const float x0 = origin + static_cast<float>(meta.start_time) * pps;
  const float x1 = origin + static_cast<float>(meta.start_time + meta.duration) * pps;
  const float pad = (row.b - row.t - st.bar_height) * 0.5f;
  dl->AddRectFilled(ImVec2(x0, row.t + pad), ImVec2(x1, row.b - pad),
                    to_draw_color(selected ? st.layer_bar_selected : st.layer_bar_default), 2.0f * st.ui_scale);
}

// STAND-IN until the property track lands: a diamond per keyframe; each
// glyph's area joins the frame's hit list.
void draw_property_track_standin(const TimelineBodyInputs& in, ImDrawList* dl, const std::vector<core::Keyframe>& keys,
                                 TimelinePanelRect row, float origin, float pps, std::vector<TimelineKeyframeHit>& hits) {
  const TimelineStyle& st = *in.style;
  const float cy = (row.t + row.b) * 0.5f;
  const float r = st.keyframe_radius;
  for (const core::Keyframe& k : keys) {
    const float cx = origin + static_cast<float>(k.time) * pps;
    const ImVec2 pts[4] = {{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}};
    dl->AddConvexPolyFilled(pts, 4, to_draw_color(st.keyframe_default));
    hits.push_back({{cx - r, cy - r, cx + r, cy + r}});
  }
}

std::optional<std::vector<core::Keyframe>> timeline_row_keyframes(const core::Composition& composition, const TimelineRow& row) {
  auto keys = composition.get_keyframes(row.entity, *row.property);
  if (keys) return keys;
  std::string_view name = *row.property;
  std::string prefix;
  std::string_view rest = name;
  if (name.starts_with("Transform(effect).")) {
    prefix = "Transform(effect)";
    rest = name.substr(prefix.size() + 1);
  } else {
    for (std::string_view p : {"LayerTransform.", "TransformEffect.", "Transform."}) {
      if (name.starts_with(p)) {
        prefix = "LayerTransform";
        rest = name.substr(p.size());
        break;
      }
    }
  }
  std::string_view mapped;
  if (rest == "scale") mapped = "scale_x";
  if (rest == "anchor_point") mapped = "anchor_point_x";
  if (rest == "position") mapped = "position_x";
  if (mapped.empty()) return composition.get_keyframes(row.entity, name);
  const std::string retry = prefix.empty() ? std::string(mapped) : prefix + "." + std::string(mapped);
  return composition.get_keyframes(row.entity, retry);
}

void draw_timeline_ruler(const TimelineBodyInputs& in, ImDrawList* dl, TimelinePanelRect ruler, float origin, float pps) {
  const TimelineStyle& st = *in.style;
  auto& tl = in.state->timeline;
  const core::Composition& comp = *in.composition;
  dl->PushClipRect(ImVec2(ruler.l, ruler.t), ImVec2(ruler.r, ruler.b), true);
  timeline_fill(dl, ruler, st.ruler_bg);
  tl.ruler_mapping = std::pair{origin, pps};
  const std::uint32_t fps = comp.config.frame_rate;
  auto x_of = [&](double t) { return origin + static_cast<float>(t) * pps; };
  auto t_of = [&](float x) { return pps > 0.0f ? static_cast<double>(x - origin) / pps : 0.0; };
  const float rows_top = ruler.b;

  if (fps > 0 && pps > 0.0f) {
    const double first = std::max(std::floor(fps * t_of(ruler.l)), 0.0);
    const double last = std::max(std::ceil(fps * t_of(ruler.r)), 0.0);
    const float w = std::max(pps / static_cast<float>(fps), 1.0f);
    auto bar = [&](std::uint32_t f, Color32 c) {
      if (f < first || f > last) return;
      const float x = x_of(static_cast<double>(f) / fps);
      timeline_fill(dl, {x, rows_top - 3.0f, x + w, rows_top}, c);
    };
    for (std::uint32_t f : in.state->disk_cached_frames) {
      if (!in.state->gpu_cached_frames.contains(f) && !in.state->ram_cached_frames.contains(f)) bar(f, st.cache_disk);
    }
    for (std::uint32_t f : in.state->gpu_cached_frames) {
      if (!in.state->ram_cached_frames.contains(f)) bar(f, st.cache_gpu);
    }
    for (std::uint32_t f : in.state->ram_cached_frames) bar(f, st.cache_ram);
  }

  if (auto work = visible_work_area(tl.in_out_range, comp.config.duration)) {
    const float xi = x_of(work->first), xo = x_of(work->second);
    timeline_fill(dl, {xi, ruler.t, xo, rows_top - 3.0f}, st.loop_region_fill);
    timeline_line(dl, xi, ruler.t, xi, rows_top, st.loop_region_stroke, 1.5f);
    timeline_line(dl, xo, ruler.t, xo, rows_top, st.loop_region_stroke, 1.5f);
    const float size = 10.5f * st.ui_scale;
    timeline_text(dl, xi + 2.0f, ruler.t, size, st.loop_label, i18n::tr(in.state->ui_language, "timeline.in_point"));
    timeline_text(dl, xo - 20.0f, ruler.t, size, st.loop_label, i18n::tr(in.state->ui_language, "timeline.out_point"));
  }

  if (pps > 0.0f) {
    const RulerPlan plan = plan_ruler(fps, pps);
    const float label_size = 10.5f * st.ui_scale;
    const double first_visible_t = std::max(t_of(ruler.l), 0.0);
    const double last_visible_t = std::max(t_of(ruler.r), 0.0);
    auto major = [&](double t, const std::string& label) {
      const float x = x_of(t);
      timeline_line(dl, x, ruler.t + 15.0f, x, rows_top, st.ruler_major_tick);
      timeline_text(dl, x + 2.0f, ruler.t, label_size, st.label_muted_text, label);
    };
    auto minor = [&](double t) {
      const float x = x_of(t);
      timeline_line(dl, x, rows_top - 5.0f, x, rows_top, st.label_row_divider);
    };
    constexpr double kU32Max = static_cast<double>(std::numeric_limits<std::uint32_t>::max());
    if (plan.frame_mode) {
      const double f = plan.fps;
      const double first = std::floor(first_visible_t * f), last = std::min(std::ceil(last_visible_t * f), kU32Max);
      const double n = plan.step;
      for (double k = std::floor(first / n) * n; k <= last; k += n) {
        major(k / f, frame_tick_label(static_cast<std::uint64_t>(k), plan.fps));
        for (double m = k + 1; m < k + n && m <= last; ++m) minor(m / f);
        if (k + n > kU32Max) break;
      }
    } else {
      const double n = plan.step;
      const double last = std::min(std::ceil(last_visible_t), kU32Max);
      for (double k = std::floor(std::floor(first_visible_t) / n) * n; k <= last; k += n) {
        const std::string seconds = fmt::format("{}", static_cast<std::uint64_t>(k));
        major(k, i18n::tf(in.state->ui_language, "timeline.ruler_seconds", {{"seconds", seconds}}));
        for (int i = 1; i < 5; ++i) minor(k + n * i / 5.0);
        if (k + n > kU32Max) break;
      }
    }
  }
  dl->PopClipRect();
}

void draw_timeline_header_titles(const TimelineBodyInputs& in, ImDrawList* dl, TimelinePanelRect header) {
  const TimelineStyle& st = *in.style;
  const float s = st.ui_scale;
  const auto language = in.state->ui_language;
  dl->PushClipRect(ImVec2(header.l, header.t), ImVec2(header.r, header.b), true);
  const float col0 = header.l + 4.0f * s + st.expander_width;
  const float col1 = col0 + st.switch_column_width;
  const float eye_size = st.icon_font_size;
  // The eye glyph of the icon font; the switch columns' tooltips name them.
  const char eye[] = "\xEE\xAA\x9A";
  const float ew = timeline_text_width(eye_size, eye);
  timeline_text(dl, col0 + (st.switch_column_width - ew) * 0.5f, (header.t + header.b - eye_size) * 0.5f, eye_size,
             st.label_muted_text, eye);
  const float ss = 11.5f * s;
  timeline_text(dl, col1 + (st.switch_column_width - timeline_text_width(ss, "S")) * 0.5f,
             (header.t + header.b - ss) * 0.5f, ss, st.label_muted_text, "S");
  const float ns = 12.5f * s;
  timeline_text(dl, header.l + 56.0f * s, (header.t + header.b - ns) * 0.5f, ns, st.label_muted_text,
             i18n::tr(language, "timeline.layer_name"));
  const std::string_view time = i18n::tr(language, "timeline.time_label");
  timeline_text(dl, header.r - 40.0f * s - timeline_text_width(ns, time), header.t + 4.0f * s, ns, st.label_muted_text, time);
  dl->PopClipRect();
  if (in.interaction) {
    const auto vis = toolkit::interact({col0, header.t, col1, header.b}, toolkit::child_id(kTimelineScope, 10),
                                       toolkit::Sense::Hover);
    toolkit::hover_text(vis, i18n::tr(language, "timeline.visibility"));
    const auto solo = toolkit::interact({col1, header.t, col1 + st.switch_column_width, header.b},
                                        toolkit::child_id(kTimelineScope, 11), toolkit::Sense::Hover);
    toolkit::hover_text(solo, i18n::tr(language, "timeline.solo_mode"));
  }
}

// The row area's body, drawn inside the scroll area.
void draw_timeline_body(const TimelineBodyInputs& in, TimelinePanelRect visible) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  editor_state::EditorState& state = *in.state;
  auto& tl = state.timeline;
  const TimelineStyle& st = *in.style;
  const auto& rows = *in.rows;
  const float rh = st.row_height;
  const float hh = st.header_height;
  const float pps = tl.pixels_per_second;

  // 1. Content rectangle.
  const ImVec2 content = ImGui::GetCursorScreenPos();
  const float rows_height = static_cast<float>(rows.size()) * rh;
  const float content_h = std::max({hh + rows_height + kRowsBottomSlack, visible.b - visible.t, 0.0f});
  ImGui::Dummy(ImVec2(in.label_width + in.track_width, content_h));
  const TimelinePanelRect V = visible;
  const float label_edge = V.l + in.label_width;
  const float rows_top = V.t + hh;
  const float origin = content.x + in.label_width;
  const bool gesture_busy = state.gesture.active.has_value();

  // The body's own area lies under everything registered after it.
  toolkit::WidgetResponse body;
  if (in.interaction) {
    body = toolkit::interact({V.l, V.t, V.r, V.b}, toolkit::child_id(kTimelineScope, kTimelineBodySalt), toolkit::Sense::Click);
  }

  // 2. Column divider.
  if (in.interaction) {
    const auto divider = toolkit::interact({label_edge - 2.0f, V.t, label_edge + 2.0f, V.b},
                                           toolkit::child_id(kTimelineScope, kTimelineDividerSalt), toolkit::Sense::Drag);
    if (divider.dragged && divider.drag_delta_x != 0.0f) {
      tl.layer_column_width = dragged_label_column_width(tl.layer_column_width, divider.drag_delta_x, st.ui_scale);
    }
    if (divider.hovered || divider.dragged) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
  }
  auto divider_lines = [&](float top, float bottom) {
    timeline_line(dl, label_edge - 1.0f, top, label_edge - 1.0f, bottom, st.column_divider_shadow);
    timeline_line(dl, label_edge, top, label_edge, bottom, st.column_divider);
  };

  // 5. Pointer facts.
  const ImGuiIO& io = ImGui::GetIO();
  std::optional<ImVec2> pointer;
  if (in.interaction && io.MousePos.x > -FLT_MAX) pointer = io.MousePos;

  // 6. Rows.
  std::vector<TimelineKeyframeHit> hits;
  const float scroll_top = ImGui::GetScrollY();
  const std::size_t first = static_cast<std::size_t>(std::floor(std::max(scroll_top - hh, 0.0f) / rh));
  const std::size_t last = first + static_cast<std::size_t>(std::ceil((V.b - V.t) / rh)) + 2;
  dl->PushClipRect(ImVec2(V.l, V.t), ImVec2(V.r, V.b), true);
  for (std::size_t i = first; i < last; ++i) {
    const float top = content.y + hh + static_cast<float>(i) * rh;
    if (top > V.b) break;
    const TimelinePanelRect full{V.l, top, V.r, top + rh};
    const TimelinePanelRect label{V.l, top, label_edge, top + rh};
    if (i >= rows.size()) {
      if (i % 2 == 0) timeline_fill(dl, full, st.row_alt_bg);
      timeline_fill(dl, label, st.label_empty_bg);
    } else {
      const TimelineRow& row = rows[i];
      const bool selected = timeline_layer_selected(state, row.entity);
      timeline_fill(dl, full, selected ? st.row_selected_bg : row.property ? st.property_row_bg : st.layer_row_bg);
      timeline_fill(dl, label,
                 selected ? st.label_selected_bg : row.property ? st.label_property_bg : st.label_layer_bg);
    }
    timeline_line(dl, V.l, top + rh - 0.5f, V.r, top + rh - 0.5f, st.row_divider);
    timeline_line(dl, V.l, top + rh - 0.5f, label_edge, top + rh - 0.5f, st.label_row_divider);
    if (i >= rows.size()) continue;
    const TimelineRow& row = rows[i];
    const bool pointer_over = pointer && pointer->y >= top && pointer->y < top + rh && pointer->x >= V.l &&
                              pointer->x <= V.r;
    draw_label_cell_standin(in, dl, row, i, label, pointer_over);
    dl->PushClipRect(ImVec2(label_edge, V.t), ImVec2(V.r, V.b), true);
    if (!row.property) {
      if (const auto* meta = in.composition->get_layer(row.entity)) {
        draw_layer_bar_standin(in, dl, *meta, full, origin, pps, timeline_layer_selected(state, row.entity));
      }
    } else if (auto keys = timeline_row_keyframes(*in.composition, row)) {
      draw_property_track_standin(in, dl, *keys, full, origin, pps, hits);
    }
    dl->PopClipRect();
  }
  // 7. Divider lines over the rows.
  divider_lines(V.t, V.b);
  // The layer menu outlives the hover of the row that opened it.
  draw_timeline_layer_menu(*in.ui, state, *in.composition);

  // 9. Background click.
  if (in.interaction && !gesture_busy && body.clicked && body.interact_pointer) {
    const auto [x, y] = *body.interact_pointer;
    if (x >= V.l && x <= V.r && y >= V.t && y <= V.b) {
      BackgroundClickGeometry g;
      g.x = x;
      g.y = y;
      g.content_top = content.y;
      g.rows_top = rows_top;
      g.label_edge = label_edge;
      g.header_height = hh;
      g.row_height = rh;
      g.row_count = rows.size();
      g.on_keyframe = std::any_of(hits.begin(), hits.end(), [&](const TimelineKeyframeHit& h) {
        return x >= h.rect.l && x <= h.rect.r && y >= h.rect.t && y <= h.rect.b;
      });
      apply_background_click(state, classify_background_click(g));
      state.repaint_requested = true;
    }
  }

  // 10. Header label cell.
  const TimelinePanelRect header{V.l, V.t, label_edge, rows_top};
  timeline_fill(dl, header, st.label_layer_bg);
  divider_lines(V.t, rows_top);
  draw_timeline_header_titles(in, dl, header);

  // 11. Ruler, playhead, scrubbing.
  const TimelinePanelRect ruler{label_edge, V.t, V.r, rows_top};
  draw_timeline_ruler(in, dl, ruler, origin, pps);
  const float px = origin + static_cast<float>(state.current_time) * pps;
  dl->PushClipRect(ImVec2(label_edge, rows_top), ImVec2(V.r, V.b), true);
  timeline_line(dl, px, rows_top, px, V.b, st.playhead);
  dl->PopClipRect();
  dl->PushClipRect(ImVec2(ruler.l, ruler.t), ImVec2(ruler.r, ruler.b), true);
  const ImVec2 head[5] = {{px - 5.0f, V.t}, {px + 5.0f, V.t}, {px + 5.0f, rows_top - 5.0f}, {px, rows_top},
                          {px - 5.0f, rows_top - 5.0f}};
  dl->AddConvexPolyFilled(head, 5, to_draw_color(st.playhead));
  dl->PopClipRect();

  if (in.interaction) {
    const auto scrub = toolkit::interact({ruler.l, ruler.t, ruler.r, ruler.b}, toolkit::child_id(kTimelineScope, kTimelineRulerSalt),
                                         toolkit::Sense::ClickAndDrag);
    if (!gesture_busy) {
      tl.ruler_scrubbing = scrub.dragged || scrub.drag_started;
      if ((scrub.drag_started || scrub.dragged || scrub.clicked) && scrub.interact_pointer) {
        const double t = scrub_time(scrub.interact_pointer->first, origin, pps, in.composition->config.frame_rate);
        state.request_playback(api::session::intent::Seek{t});
      }
    } else {
      tl.ruler_scrubbing = false;
    }
  } else if (!gesture_busy) {
    tl.ruler_scrubbing = false;
  }
  if (tl.ruler_scrubbing && pointer) {
    const float x = pointer->x;
    if (x > V.r - 60.0f) {
      tl.pending_scroll[0] += std::min((x - (V.r - 60.0f)) / 60.0f, 1.0f) * 20.0f;
    } else if (x < label_edge + 60.0f) {
      tl.pending_scroll[0] -= std::min((label_edge + 60.0f - x) / 60.0f, 1.0f) * 20.0f;
    }
  }
  if (state.is_playing && tl.follow_playhead && !tl.ruler_scrubbing) {
    if (px > V.r - 30.0f) {
      tl.pending_scroll[0] += px - (V.r - 30.0f);
    } else if (px < label_edge + 30.0f) {
      tl.pending_scroll[0] -= label_edge + 30.0f - px;
    }
  }
  dl->PopClipRect();
}

std::uint64_t timeline_project_generation(const editor_state::EditorState& state) {
  return std::hash<std::string>{}(state.document.session_id);
}

}  // namespace

void draw_timeline_content(toolkit::Context& ui, system::UiRegion& region, core::Composition& composition,
                           editor_state::EditorState& state, command::CommandHistory& history,
                           LayerTimings layer_timings) {
  (void)layer_timings;  // handed to the hierarchy rows once they land
  auto& tl = state.timeline;
  // 1-5. Requests left by the previous frame.
  take_open_composition_request(state);
  take_layer_clipboard_request(composition, state, history);
  take_label_change_request(composition, state, history);
  // STAND-IN until the content inspector bodies land: text-layer operations
  // and shape-to-path conversion are not carried out yet.
  tl.convert_to_path_request.reset();
  tl.text_layer_operation_request.reset();
  // 6. Composition switch.
  note_shown_composition(composition, state);
  // 7. Pointer ownership.
  ImGuiContext* g = ui.imgui();
  bool owns_pointer = false;
  if (region.enabled) {
    const ImGuiIO& io = ImGui::GetIO();
    owns_pointer = io.MousePos.x <= -FLT_MAX || system::region_owns_point(g, region, io.MousePos.x, io.MousePos.y);
  }
  // 8. Style.
  const TimelineStyle style = build_timeline_style(theme::theme(ui), tl.row_density);
  // 9-11. Toolbar and tab bar.
  const std::optional<std::uint32_t> shown = tl.composition ? tl.composition : state.document.active_composition;
  const bool has_composition = !tl.composition_tabs.empty() || shown.has_value();
  draw_timeline_toolbar(ui, region, state, has_composition, composition, history, style);
  draw_composition_tab_bar(ui, state, style);
  ImGui::Separator();
  // 12. Empty state.
  if (!has_composition) {
    components::empty_state(ui, kTimelineEmptyIcon, i18n::tr(state.ui_language, "timeline.empty"),
                            i18n::tr(state.ui_language, "timeline.empty_detail"), std::nullopt);
    draw_precompose_dialog(ui, state);
    return;
  }
  // 13. Rows, held by this frame.
  const TimelineRows rows =
      obtain_timeline_rows(composition, shown, tl.collapsed_layers, timeline_project_generation(state));
  // 14. Layout.
  const float label_width = tl.layer_column_width * style.ui_scale;
  const ImVec2 area_min = ImGui::GetCursorScreenPos();
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const system::RegionRect area{area_min.x, area_min.y, area_min.x + std::max(avail.x, 1.0f),
                                area_min.y + std::max(avail.y, 1.0f)};
  tl.track_area = std::array{area.min_x + label_width, area.min_y, area.max_x, area.max_y};
  // 15. View navigation.
  const bool consumed = system::navigation::handle_view_navigation(g, region, composition, state,
                                                                    editor_state::Tab::Timeline, area);
  const bool pointer_active = owns_pointer && !consumed;
  // 16. Content width, reveal, vertical clamp.
  const float track_width =
      track_content_width(tl.pixels_per_second, composition.config.duration, latest_layer_end(composition));
  const float area_h = area.max_y - area.min_y;
  tl.scroll_offset[1] = reveal_and_clamp_scroll_y(tl.scroll_offset[1], std::exchange(tl.reveal_layer_request, std::nullopt),
                                                  *rows, style.row_height, style.header_height, area_h);
  // 17. Focus release.
  const ImGuiIO& io = ImGui::GetIO();
  if (pointer_active && io.MouseClicked[0] && area.contains(io.MousePos.x, io.MousePos.y) &&
      system::keyboard_focus_widget(g) != 0) {
    system::clear_keyboard_focus(g);
  }
  // 18. Scroll area with offsets forced each frame.
  const bool wheel = pointer_active && !state.gesture.active && !io.KeyAlt;
  ImGui::SetNextWindowScroll(ImVec2(tl.scroll_offset[0], tl.scroll_offset[1]));
  ImGuiWindowFlags flags = ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoMove;
  if (!wheel) flags |= ImGuiWindowFlags_NoScrollWithMouse;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  if (ImGui::BeginChild("timeline_rows", ImVec2(area.max_x - area.min_x, area_h), false, flags)) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImRect clip = window->InnerClipRect;
    TimelinePanelRect visible{std::max(clip.Min.x, region.clip_rect.min_x), std::max(clip.Min.y, region.clip_rect.min_y),
                      std::min(clip.Max.x, region.clip_rect.max_x), std::min(clip.Max.y, region.clip_rect.max_y)};
    toolkit::push_scope(kTimelineScope);
    TimelineBodyInputs in{&ui, &composition, &state, &history, &style, rows.get(), label_width, track_width, pointer_active};
    draw_timeline_body(in, visible);
    toolkit::pop_scope();
    // 19. Read back.
    tl.scroll_offset[0] = ImGui::GetScrollX();
    tl.scroll_offset[1] = ImGui::GetScrollY();
  }
  ImGui::EndChild();
  ImGui::PopStyleVar(2);
  if (tl.pending_scroll[0] != 0.0f) {
    tl.scroll_offset[0] = apply_pending_scroll(tl.scroll_offset[0], tl.pending_scroll[0]);
    tl.pending_scroll[0] = 0.0f;
  }
  if (tl.pending_scroll[1] != 0.0f) {
    tl.scroll_offset[1] = apply_pending_scroll(tl.scroll_offset[1], tl.pending_scroll[1]);
    tl.pending_scroll[1] = 0.0f;
  }
  // 22. The frame's reference to the rows ends with `rows`.
  // The pre-compose dialog lies over everything.
  draw_precompose_dialog(ui, state);
}

}  // namespace quorble::ui::panels::timeline
