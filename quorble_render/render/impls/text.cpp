// Text layers: the layout inputs evaluated at the frame time, the text laid
// out into characters, each character animated by the layer's text
// animators, its glyph outline placed in the layer and tessellated into one
// fill and one stroke batch per copy (two copies for faux bold).
//
// Tessellating glyphs is the expensive step. Without text animators a
// character's meshes depend only on the layout and its stroke width, so they
// are kept in the geometry cache and recolouring or moving the layer reuses
// them; animated characters move every frame and are tessellated afresh.

#include "core/components/content/text.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/base/hash.h"
#include "core/components/content/fonts.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/time_text_control.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"
#include "core/evaluation_context.h"
#include "core/property/address.h"
#include "core/property/eval_at.h"
#include "core/systems/property/evaluate_at.h"
#include "core/text/text_animation.h"
#include "core/text/text_layout.h"
#include "core/text/text_props.h"
#include "core/text/text_props_hash.h"
#include "core/types/shape.h"
#include "render/geometry/geometry_generator.h"
#include "render/impls/content_prepare.h"
#include "render/impls/drawn_prepare.h"

namespace quorble::render {

namespace {

using core::text::CharLayout;
using core::text::TextAnimatorValues;

// Heads every glyph-mesh key, which shares the geometry cache with shape
// meshes; "TEXTMESH" in ASCII.
constexpr std::uint64_t kGlyphMeshTag = 0x5445'5854'4D45'5348ull;

// The number read through the evaluation system, expression applied.
float number_by_name(const core::EvaluationContext& ectx, core::EntityId layer,
                     std::string_view name, double t) {
  const core::PropertyTarget target{layer,
                                    core::require_property_address(layer, name, std::nullopt)};
  return core::Evaluable<float>::evaluate(ectx, target, t);
}

bool flag_by_name(const core::EvaluationContext& ectx, core::EntityId layer, std::string_view name,
                  double t) {
  return number_by_name(ectx, layer, name, t) >= 0.5f;
}

std::optional<std::string> unless_empty(std::string s) {
  if (s.empty()) return std::nullopt;
  return s;
}

struct EvaluatedInputs {
  core::text::TextProps props;
  core::TextStyleRuns runs;
};

EvaluatedInputs evaluate_layout_inputs(const core::TextContent& c,
                                       const core::EvaluationContext& ectx, core::EntityId layer,
                                       double t) {
  using core::evaluate_only;
  EvaluatedInputs out;
  core::text::TextProps& p = out.props;
  p.text = evaluate_only(c.text, ectx, layer, "text", t);
  p.font_size = evaluate_only(c.font_size, ectx, layer, "font_size", t);
  p.line_height = evaluate_only(c.line_height, ectx, layer, "line_height", t);
  p.font_family = unless_empty(evaluate_only(c.font_family, ectx, layer, "Content.font_family", t));
  if (c.font_family.expression().has_value()) {
    // A family chosen by an expression is looked up by name; one the font
    // catalogue does not know leaves the layout's fallback font.
    p.font_path = core::fonts::get_font_path(p.font_family.value_or(std::string()));
    if (p.font_path && p.font_path->empty()) p.font_path.reset();
  } else {
    p.font_path = unless_empty(c.font_path.evaluate(t));
  }
  // The expression system produces no alignment or layout-mode values, and
  // the content's evaluated hash reads these two from their keyframes too.
  const double snapped = core::snap_to_frame(t, ectx.frame_rate());
  p.align = c.align.evaluate(snapped);
  p.layout_mode = c.layout_mode.evaluate(snapped);
  p.tracking = evaluate_only(c.tracking, ectx, layer, "tracking", t);
  p.kerning = evaluate_only(c.kerning, ectx, layer, "kerning", t);
  p.vertical_align = evaluate_only(c.vertical_align, ectx, layer, "Content.vertical_align", t);
  p.bold = flag_by_name(ectx, layer, "Content.bold", t);
  p.italic = flag_by_name(ectx, layer, "Content.italic", t);
  out.runs = c.evaluated_style_runs(p.text, t);
  p.style_runs = out.runs.runs;
  p.content_offset = c.content_offset.evaluate(t);
  core::Path path = c.text_path.evaluate(t);
  if (!path.segments.empty()) {
    core::text::TextPathProps tp;
    tp.path = std::move(path);
    tp.reverse = flag_by_name(ectx, layer, "Content.reverse_path", t);
    tp.perpendicular = flag_by_name(ectx, layer, "Content.perpendicular_to_path", t);
    tp.force_alignment = flag_by_name(ectx, layer, "Content.force_alignment", t);
    tp.first_margin = evaluate_only(c.first_margin, ectx, layer, "first_margin", t);
    tp.last_margin = evaluate_only(c.last_margin, ectx, layer, "last_margin", t);
    p.text_path = std::move(tp);
  }
  p.baseline_shift = number_by_name(ectx, layer, "Content.baseline_shift", t);
  return out;
}

// The layer's enabled text animators at t, in effect order, each evaluated
// under its own scope so that expressions on its fields apply. An animator
// switched off at t takes no part, not even in deciding whether the layer
// counts as animated.
std::vector<TextAnimatorValues> collect_text_animators(const core::Composition* composition,
                                                       const core::EvaluationContext& ectx,
                                                       core::EntityId layer, double t) {
  std::vector<TextAnimatorValues> out;
  if (composition == nullptr) return out;
  const core::ComponentStack* stack = composition->entity_manager.store.stack(layer);
  if (stack == nullptr) return out;
  const std::vector<core::Effect> effects = core::get_processing_effects(*stack);
  for (std::size_t i = 0; i < effects.size(); ++i) {
    const auto* animator = effects[i].get_if<core::TextAnimatorEffect>();
    if (animator == nullptr) continue;
    std::string scope = composition->effect_property_scope(layer, i).value_or(
        "TextAnimator[" + std::to_string(i) + "]");
    core::TextAnimatorEffect frozen = *animator;
    core::component_ops<core::TextAnimatorEffect>().evaluate_fields_with_prefix(
        frozen, ectx, layer, std::string_view(scope), t);
    if (auto values = core::text::evaluate_text_animator(frozen, t)) out.push_back(*values);
  }
  return out;
}

std::uint64_t glyph_mesh_key(std::uint64_t props_hash, std::size_t char_index, std::uint64_t copy,
                             float stroke_width) {
  core::Hasher h;
  h.write_u64(kGlyphMeshTag);
  h.write_u64(props_hash);
  h.write_u64(static_cast<std::uint64_t>(char_index));
  h.write_u64(copy);
  h.write_f32(stroke_width);
  return h.finish();
}

// Places a glyph outline (relative to its character's position) in the
// layer: shifted by the faux-bold offset, scaled and turned about the
// pivot, then moved to the character's translation.
struct Placement {
  core::Vec2 translation;
  core::Vec2 pivot;
  core::Vec2 scale;
  float cos_r = 1.0f;
  float sin_r = 0.0f;
  float shift = 0.0f;

  geometry::Point2 operator()(core::Vec2 p) const {
    float x = (p.x + shift - pivot.x) * scale.x;
    float y = (p.y - pivot.y) * scale.y;
    const float rx = cos_r * x - sin_r * y;
    const float ry = sin_r * x + cos_r * y;
    return {translation.x + rx, translation.y + ry};
  }
};

geometry::TessPath placed_outline(const std::vector<core::PathSegment>& outline,
                                  const Placement& place) {
  geometry::TessPath path;
  path.reserve(outline.size() + 1, outline.size() * 3);
  // A close returns to where its sub-path began; a segment with no sub-path
  // open begins one at its first point, as the tessellator's path does.
  geometry::Point2 start{};
  bool open = false;
  const auto begin_at = [&](geometry::Point2 p) {
    if (!open) start = p;
    open = true;
    return p;
  };
  for (const core::PathSegment& s : outline) {
    switch (s.kind) {
      case core::PathSegmentKind::MoveTo:
        start = place(s.points[0]);
        open = true;
        path.move_to(start);
        break;
      case core::PathSegmentKind::LineTo:
        path.line_to(begin_at(place(s.points[0])));
        break;
      case core::PathSegmentKind::QuadTo:
        path.quad_to(begin_at(place(s.points[0])), place(s.points[1]));
        break;
      case core::PathSegmentKind::CubicTo:
        path.cubic_to(begin_at(place(s.points[0])), place(s.points[1]), place(s.points[2]));
        break;
      case core::PathSegmentKind::Close:
        if (!open) break;
        path.line_to(start);
        path.close();
        open = false;
        break;
    }
  }
  return path;
}

core::Shape glyph_shape(const core::Color& fill, const core::Color& stroke, float stroke_width) {
  core::Shape s;
  s.fill_color = fill;
  s.stroke_color = stroke;
  s.stroke_width = stroke_width;
  s.stroke_line_cap = core::StrokeLineCap::Round;
  s.stroke_line_join = core::StrokeLineJoin::Round;
  s.trim_start = 0.0f;
  s.trim_end = 1.0f;
  return s;
}

GradientLine moved(GradientLine l, core::Vec2 by) {
  l.start_x += by.x;
  l.start_y += by.y;
  l.end_x += by.x;
  l.end_y += by.y;
  return l;
}

void append_painted(RenderData& data, const std::vector<Vertex>& vertices,
                    const std::vector<std::uint32_t>& indices, const core::ColorValue& paint,
                    const GradientLine& l, const Mat4& projection) {
  append_batch(data, vertices, indices,
               InstanceRaw::with_color_value(projection, paint, 1.0f, l.start_x, l.start_y,
                                             l.end_x, l.end_y));
}

}  // namespace

std::optional<RenderData> prepare_text(const core::TextContent& content, const PrepareContext& ctx,
                                       core::EntityId entity, const Mat4& projection) {
  if (ctx.hooks == nullptr || ctx.render_cache == nullptr || ctx.geometry == nullptr) {
    return std::nullopt;
  }
  const double t = ctx.time;
  const core::EvaluationContext& ectx = ctx.hooks->evaluation_context();
  RenderData data;

  // The bounds only spread the gradients over the text.
  const Bounds local = ctx.hooks->layer_local_bounds(entity, t);
  const EvaluatedInputs inputs = evaluate_layout_inputs(content, ectx, entity, t);
  const core::text::TextProps& props = inputs.props;

  const core::ColorValue layer_fill =
      core::evaluate_only(content.fill_color, ectx, entity, "fill_color", t);
  const core::ColorValue layer_stroke =
      core::evaluate_only(content.stroke_color, ectx, entity, "stroke_color", t);
  const float layer_stroke_width =
      core::evaluate_only(content.stroke_width, ectx, entity, "stroke_width", t);

  std::vector<TextAnimatorValues> animators =
      collect_text_animators(ctx.composition, ectx, entity, t);
  const bool animated = !animators.empty();
  if (!animated) {
    // A neutral animator keeps one road for both cases; it changes nothing.
    animators.push_back(core::text::evaluate_text_animator(core::TextAnimatorEffect{}, t).value());
  }

  auto& fonts = ctx.render_cache->fonts();
  auto layout = core::text::layout_text_with_character_offsets(props, fonts, {}, 0.0f);
  if (!layout) return std::nullopt;

  // Selectors, tracking shifts and word and line counts come from the first
  // layout even when character offsets change what is shown.
  const core::text::TextSelectorInputs selection =
      core::text::TextSelectorInputs::from_layout(*layout);
  const std::vector<float> shifts = core::text::text_tracking_shifts(*layout, selection, animators);
  const std::vector<std::int32_t> offsets =
      core::text::text_character_offsets(*layout, selection, animators);
  bool any_offset = false;
  for (std::int32_t o : offsets) any_offset = any_offset || o != 0;
  if (any_offset) {
    layout = core::text::layout_text_with_character_offsets(props, fonts, offsets, 0.0f);
    if (!layout) return std::nullopt;
  }

  const bool each_character =
      core::evaluate_only(content.gradient_scope, ectx, entity, "Content.gradient_scope", t) ==
      core::TextGradientScope::EachCharacter;
  const bool stroke_over_fill =
      core::evaluate_only(content.stroke_over_fill, ectx, entity, "stroke_over_fill", t);
  const std::uint64_t props_hash = animated ? 0 : core::text::hash_text_props(props);

  for (const CharLayout& ch : *layout) {
    const core::TextStyleOverride style = inputs.runs.style_at(ch.text_index);
    const core::ColorValue fill_paint = style.resolved_fill_value(layer_fill);
    const core::ColorValue stroke_paint = style.resolved_stroke_value(layer_stroke);
    const float stroke_width = style.stroke_width.value_or(layer_stroke_width);

    const float shift = ch.char_index < shifts.size() ? shifts[ch.char_index] : 0.0f;
    const core::text::CharAnimation anim = core::text::animate_character(
        ch, shift, props.layout_mode, fill_paint.solid, stroke_width, selection, animators);
    const core::text::AnimatedCharPaints paints =
        core::text::apply_char_animation(anim, fill_paint, stroke_paint);

    Placement place;
    if (ch.bounds) {
      place.pivot = {(ch.bounds->min_x + ch.bounds->max_x) / 2.0f,
                     (ch.bounds->min_y + ch.bounds->max_y) / 2.0f};
    }
    place.translation = {ch.position.x + place.pivot.x + anim.offset.x,
                         ch.position.y + place.pivot.y + anim.offset.y};
    place.scale = anim.scale;
    place.cos_r = std::cos(anim.rotation);
    place.sin_r = std::sin(anim.rotation);

    GradientLine fill_line = gradient_line(paints.fill_paint, local);
    GradientLine stroke_line = gradient_line(paints.stroke_paint, local);
    if (each_character) {
      fill_line = moved(fill_line, place.translation);
      stroke_line = moved(stroke_line, place.translation);
    }

    // NaN compares false: a NaN alpha or width draws nothing.
    const bool fill_visible = paints.fill_color.a > 0.0f;
    const bool stroke_visible = paints.stroke_width > 0.0f && paints.stroke_color.a > 0.0f;
    const core::Shape shape =
        glyph_shape(paints.fill_color, paints.stroke_color, paints.stroke_width);

    // Faux bold draws the glyph twice, half the spread to each side.
    const bool faux_bold = ch.bold_stroke > 0.0f;
    const std::uint64_t copies = faux_bold ? 2 : 1;
    for (std::uint64_t copy = 0; copy < copies; ++copy) {
      place.shift = faux_bold ? (copy == 0 ? -ch.bold_stroke / 2.0f : ch.bold_stroke / 2.0f) : 0.0f;
      const auto tessellate = [&] {
        const geometry::TessPath path = placed_outline(ch.outline, place);
        return ctx.geometry->tessellate(shape, &path);
      };

      CachedGeometry meshes;
      if (!animated) {
        const std::uint64_t key =
            glyph_mesh_key(props_hash, ch.char_index, copy, paints.stroke_width);
        if (auto hit = ctx.render_cache->get_geometry(key)) {
          meshes = std::move(*hit);
        } else {
          meshes = tessellate();
          ctx.render_cache->insert_geometry(key, meshes);
        }
      } else {
        meshes = tessellate();
      }

      const bool draw_fill = fill_visible && !meshes.fill_vertices.empty();
      const bool draw_stroke = stroke_visible && !meshes.stroke_vertices.empty();
      if (stroke_over_fill) {
        if (draw_fill) {
          append_painted(data, meshes.fill_vertices, meshes.fill_indices, paints.fill_paint,
                         fill_line, projection);
        }
        if (draw_stroke) {
          append_painted(data, meshes.stroke_vertices, meshes.stroke_indices, paints.stroke_paint,
                         stroke_line, projection);
        }
      } else {
        if (draw_stroke) {
          append_painted(data, meshes.stroke_vertices, meshes.stroke_indices, paints.stroke_paint,
                         stroke_line, projection);
        }
        if (draw_fill) {
          append_painted(data, meshes.fill_vertices, meshes.fill_indices, paints.fill_paint,
                         fill_line, projection);
        }
      }
    }
  }

  data.transform = ctx.hooks->global_transform_at(entity, t);
  data.aabb = vertex_bounds(data.vertices);
  return data;
}

}  // namespace quorble::render
