#include "ui/viewport/snapping.h"

#include <algorithm>
#include <cmath>

#include "core/base/numeric.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/layer_bounds.h"

namespace quorble::ui::viewport {

namespace {

using editor_state::SnapGuide;
using editor_state::SnapGuideKind;

// Axis views, so the y functions are the x ones with the axes exchanged.
struct SnapAxis {
  int a;  // the snapping axis (0 x, 1 y)
  int b;  // the other axis
  SnapGuideKind line;
  SnapGuideKind spacing;
};
constexpr SnapAxis kSnapAxisX{0, 1, SnapGuideKind::Vertical, SnapGuideKind::SpacingX};
constexpr SnapAxis kSnapAxisY{1, 0, SnapGuideKind::Horizontal, SnapGuideKind::SpacingY};

float snap_lo(const SnapRect& r, int axis) { return r[static_cast<std::size_t>(axis)]; }
float snap_hi(const SnapRect& r, int axis) { return r[static_cast<std::size_t>(axis) + 2]; }
float snap_mid(const SnapRect& r, int axis) { return (snap_lo(r, axis) + snap_hi(r, axis)) * 0.5f; }

SnapCandidate snap_line(const SnapAxis& ax, float at, float from, float to, std::uint64_t order, float delta,
                        std::uint8_t priority) {
  return {SnapGuide{ax.line, {at, from, to, 0.0f, 0.0f}}, order, delta, priority};
}

std::vector<SnapCandidate> snap_alignment(const SnapAxis& ax, const SnapRect& m, const std::vector<SnapReference>& refs,
                                          const SnapRect& c) {
  std::vector<SnapCandidate> out;
  out.reserve(3 + refs.size() * 5);
  const float cf = std::min(snap_lo(m, ax.b), snap_lo(c, ax.b));
  const float ct = std::max(snap_hi(m, ax.b), snap_hi(c, ax.b));
  out.push_back(snap_line(ax, snap_lo(c, ax.a), cf, ct, 0, snap_lo(c, ax.a) - snap_lo(m, ax.a), 0));
  out.push_back(snap_line(ax, snap_mid(c, ax.a), cf, ct, 1, snap_mid(c, ax.a) - snap_mid(m, ax.a), 0));
  out.push_back(snap_line(ax, snap_hi(c, ax.a), cf, ct, 2, snap_hi(c, ax.a) - snap_hi(m, ax.a), 0));
  for (const SnapReference& ref : refs) {
    const SnapRect& r = ref.rect;
    const float f = std::min(snap_lo(m, ax.b), snap_lo(r, ax.b));
    const float t = std::max(snap_hi(m, ax.b), snap_hi(r, ax.b));
    const std::uint64_t o = 10 * static_cast<std::uint64_t>(ref.order) + 10;
    out.push_back(snap_line(ax, snap_lo(r, ax.a), f, t, o, snap_lo(r, ax.a) - snap_lo(m, ax.a), 0));
    out.push_back(snap_line(ax, snap_mid(r, ax.a), f, t, o + 1, snap_mid(r, ax.a) - snap_mid(m, ax.a), 0));
    out.push_back(snap_line(ax, snap_hi(r, ax.a), f, t, o + 2, snap_hi(r, ax.a) - snap_hi(m, ax.a), 0));
    out.push_back(snap_line(ax, snap_hi(r, ax.a), f, t, o + 3, snap_hi(r, ax.a) - snap_lo(m, ax.a), 1));
    out.push_back(snap_line(ax, snap_lo(r, ax.a), f, t, o + 4, snap_lo(r, ax.a) - snap_hi(m, ax.a), 1));
  }
  return out;
}

std::vector<SnapCandidate> snap_spacing(const SnapAxis& ax, const SnapRect& m, const std::vector<SnapReference>& refs) {
  std::vector<const SnapReference*> kept;
  for (const SnapReference& r : refs) {
    if (std::max(snap_lo(m, ax.b), snap_lo(r.rect, ax.b)) <= std::min(snap_hi(m, ax.b), snap_hi(r.rect, ax.b))) {
      kept.push_back(&r);
    }
  }
  std::vector<SnapCandidate> out;
  if (kept.size() < 2) return out;
  const core::TotalOrderLess less;
  std::stable_sort(kept.begin(), kept.end(), [&](const SnapReference* p, const SnapReference* q) {
    const float pl = snap_lo(p->rect, ax.a), ql = snap_lo(q->rect, ax.a);
    if (less(pl, ql)) return true;
    if (less(ql, pl)) return false;
    const float ph = snap_hi(p->rect, ax.a), qh = snap_hi(q->rect, ax.a);
    if (less(ph, qh)) return true;
    if (less(qh, ph)) return false;
    return p->order < q->order;
  });
  const float width = snap_hi(m, ax.a) - snap_lo(m, ax.a);
  const auto guide = [&](float at, float v1, float v2, float v3, float v4) {
    return SnapGuide{ax.spacing, {at, v1, v2, v3, v4}};
  };
  for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
    const SnapRect& a = kept[i]->rect;
    const SnapRect& b = kept[i + 1]->rect;
    const float gap = snap_lo(b, ax.a) - snap_hi(a, ax.a);
    if (gap < 0.0f) continue;
    const float low = std::max({snap_lo(a, ax.b), snap_lo(b, ax.b), snap_lo(m, ax.b)});
    const float high = std::min({snap_hi(a, ax.b), snap_hi(b, ax.b), snap_hi(m, ax.b)});
    const float at = (low + high) * 0.5f;
    const std::uint64_t base = 3 * static_cast<std::uint64_t>(i);
    if (gap >= width && high >= low) {
      const float off = snap_hi(a, ax.a) + (gap - width) * 0.5f - snap_lo(m, ax.a);
      out.push_back({guide(at, snap_hi(a, ax.a), snap_lo(m, ax.a) + off, snap_hi(m, ax.a) + off, snap_lo(b, ax.a)),
                     base, off, 2});
    }
    if (high >= low) {
      const float right = snap_hi(b, ax.a) + gap - snap_lo(m, ax.a);
      out.push_back({guide(at, snap_hi(a, ax.a), snap_lo(b, ax.a), snap_hi(b, ax.a), snap_lo(m, ax.a) + right),
                     base + 1, right, 2});
      const float left = snap_lo(a, ax.a) - gap - snap_hi(m, ax.a);
      out.push_back({guide(at, snap_hi(m, ax.a) + left, snap_lo(a, ax.a), snap_hi(a, ax.a), snap_lo(b, ax.a)),
                     base + 2, left, 2});
    }
  }
  return out;
}

// Lexicographic "a before b" on (|delta|, priority, order, delta).
bool snap_candidate_before(const SnapCandidate& a, const SnapCandidate& b) {
  const core::TotalOrderLess less;
  const float da = std::fabs(a.delta), db = std::fabs(b.delta);
  if (less(da, db)) return true;
  if (less(db, da)) return false;
  if (a.priority != b.priority) return a.priority < b.priority;
  if (a.order != b.order) return a.order < b.order;
  return less(a.delta, b.delta);
}

}  // namespace

std::vector<SnapReference> collect_snap_references(const core::Composition& composition,
                                                   const std::set<core::EntityId>& dragged, double t,
                                                   std::uint32_t width, std::uint32_t height) {
  std::vector<SnapReference> out;
  const bool any_solo = composition.is_any_layer_soloed();
  const core::CompositionContext base_ctx(composition, t);
  const core::CompositionContext ctx = base_ctx.with_frame_size(width, height);
  const auto& order = composition.scene_graph.layer_order;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const core::EntityId layer = order[i];
    if (dragged.contains(layer) || composition.get_parent(layer)) continue;
    const core::LayerMetadata* meta = composition.get_layer(layer);
    if (meta == nullptr || meta->is_3d_layer) continue;
    if (!composition.is_layer_active_at_with_solo(layer, any_solo, t)) continue;
    const core::Box b = core::evaluate_layer_aabb_at(ctx, layer, t);
    if (!std::isfinite(b[0]) || !std::isfinite(b[1]) || !std::isfinite(b[2]) || !std::isfinite(b[3])) continue;
    const SnapRect r = {std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]), std::max(b[1], b[3])};
    if (r[2] - r[0] <= 0.001f && r[3] - r[1] <= 0.001f) continue;
    out.push_back({r, i});
  }
  return out;
}

std::vector<SnapCandidate> alignment_candidates_x(const SnapRect& moving, const std::vector<SnapReference>& refs,
                                                  const SnapRect& composition_rect) {
  return snap_alignment(kSnapAxisX, moving, refs, composition_rect);
}
std::vector<SnapCandidate> alignment_candidates_y(const SnapRect& moving, const std::vector<SnapReference>& refs,
                                                  const SnapRect& composition_rect) {
  return snap_alignment(kSnapAxisY, moving, refs, composition_rect);
}
std::vector<SnapCandidate> spacing_candidates_x(const SnapRect& moving, const std::vector<SnapReference>& refs) {
  return snap_spacing(kSnapAxisX, moving, refs);
}
std::vector<SnapCandidate> spacing_candidates_y(const SnapRect& moving, const std::vector<SnapReference>& refs) {
  return snap_spacing(kSnapAxisY, moving, refs);
}

std::optional<SnapCandidate> best_snap_candidate(float threshold, const std::vector<SnapCandidate>& candidates) {
  const SnapCandidate* best = nullptr;
  for (const SnapCandidate& c : candidates) {
    if (!(std::fabs(c.delta) <= threshold)) continue;
    if (best == nullptr || snap_candidate_before(c, *best)) best = &c;
  }
  if (best == nullptr) return std::nullopt;
  return *best;
}

float snap_zoom(const std::optional<editor_state::ViewportRect>& image, std::uint32_t width) {
  if (!image) return 1.0f;
  const float z = ((*image)[2] - (*image)[0]) / std::max(static_cast<float>(width), 1.0f);
  return std::isnan(z) ? 0.001f : std::max(z, 0.001f);
}

SnapResult snap_moving_rect(const SnapRect& moving, const std::vector<SnapReference>& refs, std::uint32_t width,
                            std::uint32_t height, float zoom, std::uint8_t axis_lock) {
  SnapResult out;
  const float threshold = kSnapThresholdPoints / std::max(zoom, 0.001f);
  const float hw = static_cast<float>(width) * 0.5f, hh = static_cast<float>(height) * 0.5f;
  const SnapRect comp = {-hw, -hh, hw, hh};
  SnapRect m = moving;
  if (axis_lock != 1) {
    auto cands = alignment_candidates_x(m, refs, comp);
    auto spacing = spacing_candidates_x(m, refs);
    cands.insert(cands.end(), spacing.begin(), spacing.end());
    if (const auto best = best_snap_candidate(threshold, cands)) {
      out.offset[0] = best->delta;
      m[0] += best->delta;
      m[2] += best->delta;
      out.guides.push_back(best->guide);
    }
  }
  if (axis_lock != 0) {
    auto cands = alignment_candidates_y(m, refs, comp);
    auto spacing = spacing_candidates_y(m, refs);
    cands.insert(cands.end(), spacing.begin(), spacing.end());
    if (const auto best = best_snap_candidate(threshold, cands)) {
      out.offset[1] = best->delta;
      out.guides.push_back(best->guide);
    }
  }
  return out;
}

}  // namespace quorble::ui::viewport
