#include "core/evaluation/layer_bounds.h"

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "core/base/text.h"
#include "core/components/content/content.h"
#include "core/components/content/fonts.h"
#include "core/components/content/image.h"
#include "core/components/content/particle.h"
#include "core/components/content/path.h"
#include "core/components/content/path_data.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"
#include "core/components/content/video.h"
#include "core/composition/composition.h"
#include "core/composition/lru_map.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/transforms.h"
#include "core/project/asset_registry.h"
#include "core/property/address.h"
#include "core/property/eval_at.h"
#include "core/systems/property/evaluate_at.h"
#include "core/text/system_font.h"
#include "core/text/text_layout.h"
#include "core/text/text_props_hash.h"
#include "core/text/text_to_path.h"
#include "core/types/path.h"
#include "core/types/shape.h"

namespace quorble::core {
namespace {

constexpr Box kNoExtent{0.0f, 0.0f, 0.0f, 0.0f};

Box centred_box(float width, float height) {
  return {-width / 2.0f, -height / 2.0f, width / 2.0f, height / 2.0f};
}

Box box_of(const std::optional<PathBounds>& bounds) {
  if (!bounds) return kNoExtent;
  return {bounds->min.x, bounds->min.y, bounds->max.x, bounds->max.y};
}

// Half the stroke drawn outside the outline. A NaN or negative stroke draws
// nothing; an infinite one would turn the box into infinities that no
// texture can be sized from, so it leaves the box as it is.
Box widen_by_stroke(Box box, float stroke_width) {
  const float half = std::fmax(stroke_width, 0.0f) * 0.5f;
  if (half == 0.0f || half == std::numeric_limits<float>::infinity()) return box;
  return {box[0] - half, box[1] - half, box[2] + half, box[3] + half};
}

// Properties by the names users and expressions write, with no composition
// id, as every by-name evaluation of a layer's own properties does.
class ByName {
 public:
  ByName(const CompositionContext& ctx, EntityId layer, double time)
      : ctx_(ctx), layer_(layer), time_(time) {}

  float f32(std::string_view name) const {
    return Evaluable<float>::evaluate(ctx_, target(name), time_);
  }
  bool flag(std::string_view name) const { return f32(name) >= 0.5f; }
  std::string text(std::string_view name) const {
    return Evaluable<std::string>::evaluate(ctx_, target(name), time_);
  }
  std::uint32_t u32(std::string_view name) const {
    return Evaluable<std::uint32_t>::evaluate(ctx_, target(name), time_);
  }

 private:
  PropertyTarget target(std::string_view name) const {
    return {layer_, require_property_address(layer_, name, std::nullopt)};
  }

  const CompositionContext& ctx_;
  EntityId layer_;
  double time_;
};

Box shape_bounds(const ShapeContent& shape, const CompositionContext& ctx, EntityId layer,
                 double time) {
  const Shape s = shape.resolve_render_shape(ctx, layer, time);
  Box box = std::visit(
      [&](const auto& kind) -> Box {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, ShapeType::Star>) {
          // The outer tips lie on the ellipse of the shape's size; an inner
          // ratio above 1 pushes the inner points further out.
          const float r = (s.width + s.height) / 4.0f;
          const float reach = std::fmax(r, kind.inner_radius * r);
          return {-reach, -reach, reach, reach};
        } else if constexpr (std::is_same_v<K, ShapeType::Custom>) {
          return box_of(compute_path_aabb(kind.path.segments));
        } else {
          return centred_box(s.width, s.height);
        }
      },
      s.shape_type.kind);
  return widen_by_stroke(box, s.stroke_width);
}

Box path_bounds(const PathContent& path, const ByName& by_name, double time) {
  const std::string data = by_name.text("path_data");
  const Path outline = trim_white_space(data).empty() ? path.paths.evaluate(time).source_path()
                                                      : parse_path_data(data);
  return widen_by_stroke(box_of(compute_path_aabb(outline.segments)),
                         by_name.f32("stroke_width"));
}

// The enumerated layout settings follow their keyframes at the frame the
// time falls in, even for motion-blur sub-frames, so a layout never switches
// between samples of one frame. An expression picks the variant by index.
template <class E>
E text_enum_at(const Property<E>& property, const CompositionContext& ctx, EntityId layer,
               const ByName& by_name, std::string_view name, std::uint32_t variant_count,
               double time) {
  E value = property.evaluate(snap_to_frame(time, ctx.frame_rate()));
  if (property.expression().has_value() || ctx.layer_has_expressions(layer)) {
    const std::uint32_t index = by_name.u32(name);
    if (index < variant_count) value = static_cast<E>(index);
  }
  return value;
}

// Outline boxes of texts laid out before, by the hash of everything the
// layout reads (the key of the renderer's glyph meshes too). A layer's
// bounds are asked for again at every new time and frame size, while its
// text mostly stays the same; laying out and outlining a long text costs
// far more than gathering its properties. Only boxes of texts whose fonts
// could be read are kept, so a font installed later is found. A text
// without a font remembers the fallback faces it was laid out with: other
// faces make it miss.
class TextOutlineBoxes {
 public:
  static constexpr std::size_t kCapacity = 256;

  std::optional<std::optional<PathBounds>> find(std::uint64_t key, const text::FallbackFonts* fallback) {
    const std::lock_guard lock(mutex_);
    const Entry* entry = entries_.get(key);
    if (entry == nullptr || entry->fallback.lock().get() != fallback) return std::nullopt;
    return entry->bounds;
  }

  void store(std::uint64_t key, const std::shared_ptr<const text::FallbackFonts>& fallback,
             std::optional<PathBounds> bounds) {
    const std::lock_guard lock(mutex_);
    entries_.put(key, Entry{fallback, bounds});
  }

 private:
  struct Entry {
    std::weak_ptr<const text::FallbackFonts> fallback;  // empty for a text with a font
    std::optional<PathBounds> bounds;
  };
  std::mutex mutex_;
  LruMap<std::uint64_t, Entry> entries_{kCapacity};
};

TextOutlineBoxes& text_outline_boxes() {
  static TextOutlineBoxes boxes;
  return boxes;
}

// The box around the text's glyph outlines: absent when the text has no
// outline (an empty text, spaces only); none when no font could be read.
std::optional<std::optional<PathBounds>> text_outline_bounds(const text::TextProps& props) {
  std::shared_ptr<const text::FallbackFonts> fallback;
  if (!props.font_path) fallback = text::fallback_fonts();
  const std::uint64_t key = text::hash_text_props(props);
  if (auto known = text_outline_boxes().find(key, fallback.get())) return known;
  // A fresh font cache: the file bytes come from the fonts shared by every
  // layout, so no file is read twice.
  text::FontCache font_data;
  const std::optional<Path> outline = text::text_to_path(props, font_data, 0.0f);
  if (!outline) return std::nullopt;
  const std::optional<PathBounds> bounds = compute_path_aabb(outline->segments);
  text_outline_boxes().store(key, fallback, bounds);
  return bounds;
}

Box text_bounds(const TextContent& text_content, const CompositionContext& ctx, EntityId layer,
                double time) {
  const ByName by_name(ctx, layer, time);
  text::TextProps props;
  const std::string family = by_name.text("Content.font_family");
  // A family chosen by expression names no stored file; the catalogue
  // resolves it.
  std::string font_path = text_content.font_family.expression().has_value()
                              ? fonts::get_font_path(family).value_or(std::string())
                              : by_name.text("font_path");
  props.text = by_name.text("text");
  props.font_size = by_name.f32("font_size");
  props.align = text_enum_at(text_content.align, ctx, layer, by_name, "Content.align", 3, time);
  props.line_height = by_name.f32("line_height");
  props.tracking = by_name.f32("tracking");
  props.baseline_shift = by_name.f32("Content.baseline_shift");
  props.kerning = by_name.flag("kerning");
  props.layout_mode =
      text_enum_at(text_content.layout_mode, ctx, layer, by_name, "Content.layout_mode", 2, time);
  props.vertical_align = text_enum_at(text_content.vertical_align, ctx, layer, by_name,
                                      "Content.vertical_align", 3, time);
  props.bold = by_name.flag("Content.bold");
  props.italic = by_name.flag("Content.italic");
  props.style_runs = text_content.evaluated_style_runs(props.text, time).runs;
  props.content_offset = text_content.content_offset.evaluate(time);
  Path on_path = text_content.text_path.evaluate(time);
  text::TextPathProps path_props;
  path_props.reverse = by_name.flag("Content.reverse_path");
  path_props.perpendicular = by_name.flag("Content.perpendicular_to_path");
  path_props.force_alignment = by_name.flag("Content.force_alignment");
  path_props.first_margin = by_name.f32("first_margin");
  path_props.last_margin = by_name.f32("last_margin");
  if (!on_path.segments.empty()) {
    path_props.path = std::move(on_path);
    props.text_path = std::move(path_props);
  }
  if (!family.empty()) props.font_family = family;
  if (!font_path.empty()) props.font_path = std::move(font_path);

  Box box = kNoExtent;
  std::optional<PathBounds> outline_bounds;
  if (std::optional<std::optional<PathBounds>> outline = text_outline_bounds(props)) {
    outline_bounds = *outline;
  }
  if (outline_bounds) {
    box = box_of(outline_bounds);
  } else {
    const text::LayoutRect measured = text::measure_text_bounds(props);
    box = {measured.min_x, measured.min_y, measured.max_x, measured.max_y};
  }
  return widen_by_stroke(box, by_name.f32("stroke_width"));
}

template <class Media>
Box media_bounds(const Media& media, const CompositionContext& ctx, Box fallback) {
  const std::shared_ptr<ProjectAssetManager>& assets = ctx.composition().asset_manager;
  if (!assets) return fallback;
  const auto size = asset_dimensions(*assets, media.asset_id.base());
  if (!size) return fallback;
  return centred_box(static_cast<float>(size->first), static_cast<float>(size->second));
}

}  // namespace

std::optional<PathBounds> compute_path_aabb(std::span<const PathSegment> segments) noexcept {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  Vec2 lo{kInf, kInf};
  Vec2 hi{-kInf, -kInf};
  for (const PathSegment& segment : segments) {
    for (const Vec2 p : segment.used_points()) {
      lo.x = std::fmin(lo.x, p.x);
      lo.y = std::fmin(lo.y, p.y);
      hi.x = std::fmax(hi.x, p.x);
      hi.y = std::fmax(hi.y, p.y);
    }
  }
  if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(hi.x) ||
      !std::isfinite(hi.y)) {
    return std::nullopt;
  }
  return PathBounds{lo, hi};
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> asset_dimensions(
    const ProjectAssetManager& assets, std::string_view asset_id) {
  const std::optional<std::uint64_t> id = parse_asset_id(asset_id);
  if (!id) return std::nullopt;
  const std::optional<ProjectAsset> asset = assets.get_asset(*id);
  if (!asset) return std::nullopt;
  if (const auto* image = std::get_if<ImageMetadata>(&asset->metadata)) {
    return std::pair{image->width, image->height};
  }
  if (const auto* video = std::get_if<VideoMetadata>(&asset->metadata)) {
    return std::pair{video->width, video->height};
  }
  return std::nullopt;
}

Box compute_layer_local_aabb_at(const CompositionContext& ctx, EntityId layer, double time) {
  const Content* content = ctx.composition().entity_manager.get_content(layer);
  if (content == nullptr) return kNoExtent;
  const ByName by_name(ctx, layer, time);
  const float frame_w = static_cast<float>(ctx.width());
  const float frame_h = static_cast<float>(ctx.height());
  switch (content->kind()) {
    case ContentKind::Shape:
      return shape_bounds(*content->get_if<ShapeContent>(), ctx, layer, time);
    case ContentKind::Path:
      return path_bounds(*content->get_if<PathContent>(), by_name, time);
    case ContentKind::Solid:
    case ContentKind::Adjustment:
      // Solids and adjustment layers fill the frame whatever size they store.
      return centred_box(frame_w, frame_h);
    case ContentKind::Text:
      return text_bounds(*content->get_if<TextContent>(), ctx, layer, time);
    case ContentKind::Image:
      return media_bounds(*content->get_if<ImageContent>(), ctx, {-50.0f, -50.0f, 50.0f, 50.0f});
    case ContentKind::Video:
      return media_bounds(*content->get_if<VideoContent>(), ctx,
                          {-100.0f, -50.0f, 100.0f, 50.0f});
    case ContentKind::Particle:
      return ParticleContent::compute_local_aabb(
          by_name.f32("velocity"), by_name.f32("longevity"), by_name.f32("gravity"),
          by_name.f32("size_start"), by_name.f32("size_end"), by_name.f32("emitter_x"),
          by_name.f32("emitter_y"), by_name.f32("emitter_size_x"), by_name.f32("emitter_size_y"));
    case ContentKind::Precomposition:
      return centred_box(by_name.f32("width"), by_name.f32("height"));
    case ContentKind::Audio:
    case ContentKind::Null:
      return {-100.0f, -100.0f, 100.0f, 100.0f};
  }
  return kNoExtent;
}

Box layer_local_aabb_at(const CompositionContext& ctx, EntityId layer, double time) {
  const AabbKey key{layer, time_key(time), ctx.width(), ctx.height(), false};
  AabbCache& cache = ctx.composition().evaluator.aabbs;
  if (const auto stored = cache.get(key)) return *stored;
  const Box box = compute_layer_local_aabb_at(ctx, layer, time);
  cache.set(key, box);
  return box;
}

Box evaluate_layer_aabb_at(const CompositionContext& ctx, EntityId layer, double time) {
  const AabbKey key{layer, time_key(time), ctx.width(), ctx.height(), true};
  AabbCache& cache = ctx.composition().evaluator.aabbs;
  if (const auto stored = cache.get(key)) return *stored;
  const Mat4 m = evaluate_global_transform_at(ctx, layer, time);
  const Box local = layer_local_aabb_at(ctx, layer, time);
  constexpr float kMax = std::numeric_limits<float>::max();
  float min_x = kMax, min_y = kMax, max_x = -kMax, max_y = -kMax;
  for (const auto& [x, y] : {std::pair{local[0], local[1]}, std::pair{local[2], local[1]},
                            std::pair{local[0], local[3]}, std::pair{local[2], local[3]}}) {
    const float wx = m.at(0, 0) * x + m.at(0, 1) * y + m.at(0, 3);
    const float wy = m.at(1, 0) * x + m.at(1, 1) * y + m.at(1, 3);
    min_x = std::fmin(min_x, wx);
    max_x = std::fmax(max_x, wx);
    min_y = std::fmin(min_y, wy);
    max_y = std::fmax(max_y, wy);
  }
  // Either axis with no number left: an inverted box would read as a huge
  // one to anyone who takes max - min, so it has no extent instead.
  const Box world = (min_x > max_x || min_y > max_y) ? kNoExtent : Box{min_x, min_y, max_x, max_y};
  cache.set(key, world);
  return world;
}

}  // namespace quorble::core
