// Which layer a viewport click lands on, and the renderer's layer lookup by
// name.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/base/text.h"
#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/content/particle.h"
#include "core/components/content/path.h"
#include "core/components/content/path_data.h"
#include "core/components/content/shape.h"
#include "core/components/content/video.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/layer_bounds.h"
#include "core/evaluation/transforms.h"
#include "core/project/asset_registry.h"
#include "core/property/address.h"
#include "core/systems/property/evaluate_at.h"
#include "core/types/path.h"
#include "core/types/shape_type.h"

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

// A layer's own property by the name users and expressions write, with no
// composition id, through the property system (expressions applied).
float f32_by_name(const CompositionContext& ctx, EntityId layer, std::string_view name,
                  double time) {
  return Evaluable<float>::evaluate(
      ctx, {layer, require_property_address(layer, name, std::nullopt)}, time);
}

// Edges included; any NaN fails.
bool inside(float lo_x, float lo_y, float hi_x, float hi_y, float x, float y) {
  return lo_x <= x && x <= hi_x && lo_y <= y && y <= hi_y;
}

bool inside_centred(float half_w, float half_h, float x, float y) {
  return inside(-half_w, -half_h, half_w, half_h, x, y);
}

bool inside_widened(HitBox box, float x, float y) {
  widen_axis(box.min_x, box.max_x);
  widen_axis(box.min_y, box.max_y);
  return inside(box.min_x, box.min_y, box.max_x, box.max_y, x, y);
}

// Half the size of the media the asset id names; 50 x 50 (a 100-unit
// square) when the asset is unknown or carries no size, so a layer whose
// media is missing can still be selected.
std::pair<float, float> media_half_size(const ProjectAssetManager* assets, std::string_view asset_id,
                                        bool image_size_counts) {
  const std::pair<float, float> fallback{50.0f, 50.0f};
  const std::optional<std::uint64_t> id = parse_asset_id(asset_id);
  if (!id || assets == nullptr) return fallback;
  const std::optional<ProjectAsset> asset = assets->get_asset(*id);
  if (!asset) return fallback;
  if (const auto* video = std::get_if<VideoMetadata>(&asset->metadata)) {
    return {static_cast<float>(video->width) / 2.0f, static_cast<float>(video->height) / 2.0f};
  }
  if (const auto* image = std::get_if<ImageMetadata>(&asset->metadata);
      image != nullptr && image_size_counts) {
    return {static_cast<float>(image->width) / 2.0f, static_cast<float>(image->height) / 2.0f};
  }
  return fallback;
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

bool Composition::hit_test(EntityId layer, std::uint32_t width, std::uint32_t height, float x,
                           float y) const {
  const double now = current_time;
  if (const LayerMetadata* metadata = get_layer(layer);
      metadata != nullptr && !metadata->viewport_hit_test_enabled) {
    return false;
  }
  ensure_active_layer_timeline();
  if (!is_layer_active_at_with_solo(layer, evaluator.active_layer_timeline->any_solo(), now)) {
    return false;
  }

  const CompositionContext ctx(*this, now);
  // A layer scaled to nothing has no inverse and covers no point.
  const std::optional<Mat4> inverse = invert_matrix(evaluate_global_transform_at(ctx, layer, now));
  if (!inverse) return false;
  const Mat4& m = *inverse;
  const float lx = m.at(0, 0) * x + m.at(0, 1) * y + m.at(0, 3);
  const float ly = m.at(1, 0) * x + m.at(1, 1) * y + m.at(1, 3);

  const std::optional<Content> content = get_content_at(layer, now);
  if (!content) return false;
  const auto by_name = [&](std::string_view name) { return f32_by_name(ctx, layer, name, now); };

  switch (content->kind()) {
    case ContentKind::Shape: {
      const ShapeContent& shape = *content->get_if<ShapeContent>();
      const float offset = by_name("path_offset");
      // std::max keeps a NaN half size, so that every comparison fails.
      const float hx = std::max(by_name("width") / 2.0f + offset, 0.0f);
      const float hy = std::max(by_name("height") / 2.0f + offset, 0.0f);
      return std::visit(
          [&](const auto& kind) {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, ShapeType::Rect> ||
                          std::is_same_v<K, ShapeType::Polygon>) {
              return inside_centred(hx, hy, lx, ly);
            } else if constexpr (std::is_same_v<K, ShapeType::Circle> ||
                                 std::is_same_v<K, ShapeType::Star>) {
              const float u = lx / hx;
              const float v = ly / hy;
              return u * u + v * v <= 1.0f;
            } else {
              std::optional<PathStack> stack = get_path_stack_at(layer, now);
              if (!stack) stack = shape.effective_path_stack(now);
              const float margin = std::fabs(offset) + shape.stroke_width.base() * 0.5f;
              return path_bounds_hit(stack->source_path().segments, lx, ly, margin);
            }
          },
          shape.shape_type.base().kind);
    }
    case ContentKind::Path: {
      const PathContent& path = *content->get_if<PathContent>();
      const std::string& data = path.path_data.base();
      Path outline;
      if (!trim_white_space(data).empty()) {
        outline = parse_path_data(data);
      } else {
        const std::optional<PathStack> stack = get_path_stack_at(layer, now);
        outline = stack ? stack->source_path() : path.paths.base().source_path();
      }
      const float margin =
          std::fmax(by_name("stroke_width"), 0.0f) * 0.5f + std::fabs(by_name("path_offset"));
      return path_bounds_hit(outline.segments, lx, ly, margin);
    }
    case ContentKind::Solid:
    case ContentKind::Adjustment:
      return inside_centred(static_cast<float>(width) / 2.0f, static_cast<float>(height) / 2.0f,
                            lx, ly);
    case ContentKind::Text: {
      const Box b = layer_local_aabb_at(ctx.with_frame_size(width, height), layer, now);
      for (const float v : b) {
        if (!std::isfinite(v)) return false;
      }
      return inside_widened({std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]),
                             std::max(b[1], b[3])},
                            lx, ly);
    }
    case ContentKind::Image: {
      const auto [hx, hy] = media_half_size(asset_manager.get(),
                                            content->get_if<ImageContent>()->asset_id.base(), true);
      return inside_centred(hx, hy, lx, ly);
    }
    case ContentKind::Video: {
      const auto [hx, hy] = media_half_size(
          asset_manager.get(), content->get_if<VideoContent>()->asset_id.base(), false);
      return inside_centred(hx, hy, lx, ly);
    }
    case ContentKind::Particle: {
      // The emitter's reach is already generous: no widening.
      const std::array<float, 4> b = ParticleContent::compute_local_aabb(
          by_name("velocity"), by_name("longevity"), by_name("gravity"), by_name("size_start"),
          by_name("size_end"), by_name("emitter_x"), by_name("emitter_y"),
          by_name("emitter_size_x"), by_name("emitter_size_y"));
      return inside(b[0], b[1], b[2], b[3], lx, ly);
    }
    case ContentKind::Precomposition:
      return inside_centred(by_name("width") / 2.0f, by_name("height") / 2.0f, lx, ly);
    case ContentKind::Audio:
    case ContentKind::Null:
      return false;
  }
  return false;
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
