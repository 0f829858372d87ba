// Which layer a viewport click lands on, and the renderer's layer lookup by
// name.

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/composition/composition.h"
#include "core/evaluation/layer_bounds.h"
#include "core/types/path.h"

namespace quorble::core {
namespace {

// Thin outlines (a horizontal line, a dot, a short text) stay clickable:
// each axis of a hit box spans at least this many units around its middle.
constexpr float kMinHitSpan = 10.0f;

struct HitBox {
  float min_x, min_y, max_x, max_y;
};

void widen_axis(float& lo, float& hi) {
  if (hi - lo < kMinHitSpan) {
    const float mid = (lo + hi) / 2.0f;
    lo = mid - kMinHitSpan / 2.0f;
    hi = mid + kMinHitSpan / 2.0f;
  }
}

// Widened per axis, edges included; a NaN point or bound is never inside.
bool inside_widened(HitBox box, float x, float y) {
  widen_axis(box.min_x, box.max_x);
  widen_axis(box.min_y, box.max_y);
  return box.min_x <= x && x <= box.max_x && box.min_y <= y && y <= box.max_y;
}

}  // namespace

bool path_bounds_hit(std::span<const PathSegment> segments, float x, float y, float margin) {
  const std::optional<PathBounds> bounds = compute_path_aabb(segments);
  if (!bounds) return false;
  const float m = std::fmax(margin, 0.0f);  // NaN counts as no margin
  return inside_widened({bounds->min.x - m, bounds->min.y - m, bounds->max.x + m,
                         bounds->max.y + m},
                        x, y);
}

std::optional<EntityId> Composition::find_render_layer_by_name(std::string_view name) const {
  const LayerLookupIndex& index = layer_lookup_index();
  const auto it = index.ordered_by_name.find(std::string(name));
  if (it == index.ordered_by_name.end() || it->second.empty()) return std::nullopt;
  // Of same-named layers the renderer means the one drawn first, nearest
  // the bottom of the order.
  return it->second.back();
}

}  // namespace quorble::core
