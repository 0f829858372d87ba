#include "ui/viewport/selection.h"

#include <algorithm>
#include <cmath>

#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/layer_bounds.h"
#include "editor_state/editor_state.h"
#include "render/renderer.h"

namespace quorble::ui::viewport {

namespace {

void selection_add(editor_state::SelectionState& s, core::EntityId layer) {
  if (std::find(s.layers.begin(), s.layers.end(), layer) == s.layers.end()) s.layers.push_back(layer);
}

std::optional<Quad> measured_quad(const core::Composition& composition, const render::Renderer& renderer,
                                  core::EntityId layer, std::uint32_t width, std::uint32_t height) {
  const auto bounds = renderer.latest_layer_visual_bounds(composition, layer);
  if (!bounds) return std::nullopt;
  return bounds->composition_quad(composition, layer, width, height);
}

}  // namespace

bool uses_nominal_bounds(const core::Composition& composition, core::EntityId layer) {
  const core::ComponentStack* stack = composition.entity_manager.store.stack(layer);
  if (stack == nullptr) return true;
  for (const core::LayerComponent& c : *stack) {
    if (const core::Content* content = c.content()) {
      const core::ContentKind k = content->kind();
      return k == core::ContentKind::Audio || k == core::ContentKind::Adjustment || k == core::ContentKind::Null;
    }
  }
  return true;
}

namespace {

bool selection_pickable(const core::Composition& composition, core::EntityId layer, bool any_solo) {
  if (const core::LayerMetadata* m = composition.get_layer(layer)) {
    if (!m->visible || !m->viewport_hit_test_enabled) return false;
  }
  return composition.is_layer_active_at_with_solo(layer, any_solo, composition.current_time);
}

bool selection_body_hit(const core::Composition& composition, const render::Renderer* renderer,
                        core::EntityId layer, std::uint32_t width, std::uint32_t height,
                        std::array<float, 2> point, bool any_solo) {
  if (!selection_pickable(composition, layer, any_solo)) return false;
  if (renderer == nullptr || uses_nominal_bounds(composition, layer)) {
    return composition.hit_test(layer, width, height, point[0], point[1]);
  }
  const auto quad = measured_quad(composition, *renderer, layer, width, height);
  return quad && point_in_quad(*quad, point);
}

}  // namespace

bool layer_pickable(const core::Composition& composition, core::EntityId layer) {
  return selection_pickable(composition, layer, composition.is_any_layer_soloed());
}

bool point_in_quad(const Quad& q, std::array<float, 2> p) {
  bool all_pos = true;
  bool all_neg = true;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& a = q[i];
    const auto& b = q[(i + 1) % 4];
    const float c = (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
    if (!(c >= -0.00001f)) all_pos = false;
    if (!(c <= 0.00001f)) all_neg = false;
  }
  return all_pos || all_neg;
}

bool body_hit_test(const core::Composition& composition, const render::Renderer* renderer, core::EntityId layer,
                   std::uint32_t width, std::uint32_t height, std::array<float, 2> point) {
  return selection_body_hit(composition, renderer, layer, width, height, point,
                            composition.is_any_layer_soloed());
}

std::optional<core::EntityId> hit_layer_at(const core::Composition& composition, const render::Renderer* renderer,
                                           std::uint32_t width, std::uint32_t height, std::array<float, 2> point) {
  // The solo state is asked once per walk, not once per layer.
  const bool any_solo = composition.is_any_layer_soloed();
  for (const core::EntityId layer : composition.scene_graph.layer_order) {
    if (const core::LayerMetadata* m = composition.get_layer(layer); m != nullptr && !m->visible) continue;
    if (selection_body_hit(composition, renderer, layer, width, height, point, any_solo)) return layer;
  }
  return std::nullopt;
}

void handle_viewport_click(const core::Composition& composition, editor_state::EditorState& state,
                           std::uint32_t width, std::uint32_t height, const render::Renderer* renderer) {
  auto& vp = state.viewport;
  const std::optional<editor_state::ViewportPoint> click = std::exchange(vp.pending_click, std::nullopt);
  if (!click || state.path_editing.editing) return;
  const bool extend = std::exchange(vp.click_extend_selection, false);
  auto& sel = state.selection;
  const auto hit = hit_layer_at(composition, renderer, width, height, click->composition);
  if (!hit) {
    if (!extend) {
      sel.primary.reset();
      sel.layers.clear();
    }
    return;
  }
  if (!extend) {
    sel.layers = {*hit};
    sel.primary = *hit;
    return;
  }
  const auto at = std::find(sel.layers.begin(), sel.layers.end(), *hit);
  if (at != sel.layers.end()) {
    sel.layers.erase(at);
    if (sel.primary == *hit) {
      // The smallest remaining id, so the choice does not hang on the
      // order in which layers were selected.
      const auto next = std::min_element(sel.layers.begin(), sel.layers.end());
      sel.primary = next == sel.layers.end() ? std::nullopt : std::optional<core::EntityId>(*next);
    }
  } else {
    sel.layers.push_back(*hit);
    sel.primary = *hit;
  }
}

void handle_viewport_drag_started(const core::Composition& composition, editor_state::EditorState& state,
                                  std::uint32_t width, std::uint32_t height, const render::Renderer* renderer) {
  const auto start = std::exchange(state.viewport.pending_drag_start, std::nullopt);
  if (!start) return;
  const auto hit = hit_layer_at(composition, renderer, width, height, start->composition);
  if (!state.path_editing.editing) {
    if (hit) {
      start_dragging(composition, state, *hit, start->composition);
    } else {
      state.selection.primary.reset();
    }
  } else if (hit && state.path_editing.layer == *hit) {
    start_dragging(composition, state, *hit, start->composition);
  }
}

void start_dragging(const core::Composition& composition, editor_state::EditorState& state, core::EntityId layer,
                    std::array<float, 2> press) {
  state.selection.primary = layer;
  selection_add(state.selection, layer);
  if (composition.get_transform_raw(layer)) {
    state.selection.dragging = true;
    state.selection.drag_start_pointer = press;
  }
}

bool quad_overlaps_rect(const Quad& q, const std::array<float, 4>& r) {
  float qmin_x = q[0][0], qmax_x = q[0][0], qmin_y = q[0][1], qmax_y = q[0][1];
  for (const auto& c : q) {
    qmin_x = std::min(qmin_x, c[0]);
    qmax_x = std::max(qmax_x, c[0]);
    qmin_y = std::min(qmin_y, c[1]);
    qmax_y = std::max(qmax_y, c[1]);
  }
  if (qmax_x < r[0] || qmin_x > r[2] || qmax_y < r[1] || qmin_y > r[3]) return false;
  const std::array<std::array<float, 2>, 4> rc = {{{r[0], r[1]}, {r[2], r[1]}, {r[2], r[3]}, {r[0], r[3]}}};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& a = q[i];
    const auto& b = q[(i + 1) % 4];
    const std::array<float, 2> n = {-(b[1] - a[1]), b[0] - a[0]};
    if (n[0] == 0.0f && n[1] == 0.0f) continue;
    float rmin = INFINITY, rmax = -INFINITY, pmin = INFINITY, pmax = -INFINITY;
    for (const auto& c : rc) {
      const float d = c[0] * n[0] + c[1] * n[1];
      rmin = std::min(rmin, d);
      rmax = std::max(rmax, d);
    }
    for (const auto& c : q) {
      const float d = c[0] * n[0] + c[1] * n[1];
      pmin = std::min(pmin, d);
      pmax = std::max(pmax, d);
    }
    if (rmax < pmin || pmax < rmin) return false;
  }
  return true;
}

std::optional<Quad> marquee_shape(const core::Composition& composition, const render::Renderer* renderer,
                                  core::EntityId layer, std::uint32_t width, std::uint32_t height) {
  if (renderer == nullptr || uses_nominal_bounds(composition, layer)) {
    const core::CompositionContext ctx(composition, composition.current_time);
    const core::Box b = core::evaluate_layer_aabb_at(ctx.with_frame_size(width, height), layer,
                                                     composition.current_time);
    const float x0 = std::min(b[0], b[2]), x1 = std::max(b[0], b[2]);
    const float y0 = std::min(b[1], b[3]), y1 = std::max(b[1], b[3]);
    return Quad{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
  }
  return measured_quad(composition, *renderer, layer, width, height);
}

void begin_marquee(editor_state::EditorState& state) {
  auto& vp = state.viewport;
  if (vp.marquee_start || !vp.pending_drag_start) return;
  vp.marquee_start = vp.pending_drag_start;
  vp.marquee_current = vp.pending_drag_start;
  vp.marquee_additive = vp.press_extend_selection;
}

void update_marquee(const core::Composition& composition, editor_state::EditorState& state, std::uint32_t width,
                    std::uint32_t height, const render::Renderer* renderer) {
  auto& vp = state.viewport;
  if (!vp.marquee_start) return;
  if (vp.pending_drag) vp.marquee_current = vp.pending_drag;
  if (!vp.drag_released) return;
  const editor_state::ViewportPoint a = *vp.marquee_start;
  const editor_state::ViewportPoint b = vp.marquee_current.value_or(a);
  vp.marquee_start.reset();
  vp.marquee_current.reset();
  auto& sel = state.selection;
  if (!vp.marquee_additive) {
    sel.layers.clear();
    sel.primary.reset();
  }
  const std::array<float, 4> rect = {std::min(a.composition[0], b.composition[0]),
                                     std::min(a.composition[1], b.composition[1]),
                                     std::max(a.composition[0], b.composition[0]),
                                     std::max(a.composition[1], b.composition[1])};
  const bool any_solo = composition.is_any_layer_soloed();
  for (const core::EntityId layer : composition.scene_graph.layer_order) {
    if (!selection_pickable(composition, layer, any_solo)) continue;
    const auto quad = marquee_shape(composition, renderer, layer, width, height);
    if (!quad || !quad_overlaps_rect(*quad, rect)) continue;
    selection_add(sel, layer);
    if (!sel.primary) sel.primary = layer;
  }
  vp.marquee_additive = false;
}

}  // namespace quorble::ui::viewport
