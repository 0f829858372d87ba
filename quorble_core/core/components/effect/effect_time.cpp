// Baking, hashing and the time behaviour of effects: what the renderer and
// the render caches ask of an effect at one frame.

#include <algorithm>
#include <cmath>
#include <set>

#include "core/components/effect/effect_visit.h"
#include "core/components/effect/expression_control.h"
#include "core/base/numeric.h"
#include "core/evaluation_context.h"
#include "core/property/eval_at.h"

namespace quorble::core {

namespace {

constexpr float kNoopEpsilon = 1e-6f;
constexpr std::string_view kTransformScope = "Transform(effect)";

// The echo effect draws at most this many echoes.
constexpr std::uint32_t kMaxEchoes = 50;
// The repeater draws at most this many copies along each axis; the
// dependency list follows, so a stored count of 2^31 costs nothing.
constexpr std::int64_t kMaxRepeaterCopies = 100;

bool small(float v) { return v <= kNoopEpsilon; }
bool near_zero(float v) { return std::fabs(v) <= kNoopEpsilon; }
bool near_one(float v) { return std::fabs(v - 1.0f) <= kNoopEpsilon; }

// A component of a transform vector: its own axis track when split, else the
// combined base.
float vec3_component(const Vec3Property& p, Axis axis) {
  if (p.is_split()) {
    if (const auto& track = p.split_track(axis)) return track->base();
  }
  const Vec3 v = p.combined().base();
  switch (axis) {
    case Axis::X: return v.x;
    case Axis::Y: return v.y;
    case Axis::Z: return v.z;
  }
  return v.x;
}

bool path_stack_draws(const PathStack& stack) {
  return std::any_of(stack.items.begin(), stack.items.end(), [](const PathItem& item) {
    return item.enabled && !item.path.segments.empty();
  });
}

std::optional<std::string_view> default_prefix(EffectKind kind,
                                               std::optional<std::string_view> prefix) {
  if (prefix) return prefix;
  if (kind == EffectKind::Transform) return kTransformScope;
  return std::nullopt;  // the record's own short type name, the catalogue's type name
}

float frame_value(const Property<float>& p, const EvaluationContext& ctx, EntityId layer,
                  std::string_view name, double time) {
  return evaluate_only(p, ctx, layer, name, time);
}

}  // namespace

void Effect::evaluate_all(const EvaluationContext& ctx, EntityId layer,
                          std::optional<std::string_view> prefix, double time) {
  const auto p = default_prefix(kind_, prefix);
  visit_effect(*this, [&](auto& r) {
    component_ops<std::remove_cvref_t<decltype(r)>>().evaluate_fields_with_prefix(r, ctx, layer,
                                                                                  p, time);
  });
}

void Effect::update(double time) {
  const float t = static_cast<float>(time);
  if (auto* w = get_if<WaveWarpEffect>()) {
    w->_calculated_phase.set_base(w->phase.base() / 360.0f + w->speed.base() * t);
  } else if (auto* s = get_if<ScanlineEffect>()) {
    s->_calculated_phase.set_base(s->phase.base() + s->speed.base() * t);
  } else if (auto* f = get_if<FractalNoiseEffect>()) {
    f->_calculated_evolution.set_base(f->use_manual_evolution.base()
                                          ? f->evolution.base()
                                          : f->evolution.base() + f->evolution_speed.base() * t);
  } else if (auto* d = get_if<TurbulentDisplaceEffect>()) {
    d->_calculated_evolution.set_base(d->use_manual_evolution.base()
                                          ? d->evolution.base()
                                          : d->evolution.base() + d->evolution_speed.base() * t);
  }
}

void Effect::compute_evaluated_hash(const EvaluationContext& ctx, EntityId layer, Hasher& hasher,
                                    std::optional<std::string_view> prefix, double time) const {
  hasher.write_u64(static_cast<std::uint64_t>(kind_));
  if (const auto* m = get_if<DirectMaskEffect>()) {
    hash_into(m->paths.evaluate(time), hasher);
    hasher.write_f32(std::fmax(m->soft_edge.evaluate(time), 0.0f));
  }
  if (kind_ == EffectKind::TimeRemap || kind_ == EffectKind::PosterizeTime ||
      kind_ == EffectKind::FreezeFrame) {
    hasher.write_f32(static_cast<float>(apply_time_remap(ctx, layer, time, ctx.frame_rate())));
  } else if (is_time_hash_dependent()) {
    hasher.write_f32(static_cast<float>(time));
  }
  const auto p = default_prefix(kind_, prefix);
  // The derived phase and evolution fields are recomputed from the others
  // after baking; a neutral copy keeps them out of the hash.
  auto neutral = [](Property<float>& f) { f = Property<float>(0.0f); };
  if (const auto* w = get_if<WaveWarpEffect>()) {
    WaveWarpEffect c = *w;
    neutral(c._calculated_phase);
    component_ops<WaveWarpEffect>().hash_evaluated_fields_with_prefix(c, ctx, layer, hasher, p,
                                                                      time);
  } else if (const auto* s = get_if<ScanlineEffect>()) {
    ScanlineEffect c = *s;
    neutral(c._calculated_phase);
    component_ops<ScanlineEffect>().hash_evaluated_fields_with_prefix(c, ctx, layer, hasher, p,
                                                                      time);
  } else if (const auto* f = get_if<FractalNoiseEffect>()) {
    FractalNoiseEffect c = *f;
    neutral(c._calculated_evolution);
    component_ops<FractalNoiseEffect>().hash_evaluated_fields_with_prefix(c, ctx, layer, hasher,
                                                                          p, time);
  } else if (const auto* d = get_if<TurbulentDisplaceEffect>()) {
    TurbulentDisplaceEffect c = *d;
    neutral(c._calculated_evolution);
    component_ops<TurbulentDisplaceEffect>().hash_evaluated_fields_with_prefix(c, ctx, layer,
                                                                               hasher, p, time);
  } else {
    visit_effect(*this, [&](const auto& r) {
      component_ops<std::remove_cvref_t<decltype(r)>>().hash_evaluated_fields_with_prefix(
          r, ctx, layer, hasher, p, time);
    });
  }
}

double Effect::apply_time_remap(const EvaluationContext& ctx, EntityId layer, double time,
                                double fps) const {
  if (const auto* f = get_if<FreezeFrameEffect>()) {
    return frame_value(f->freeze_time, ctx, layer, "FreezeFrame.freeze_time", time);
  }
  if (const auto* p = get_if<PosterizeTimeEffect>()) {
    const double r = frame_value(p->frame_rate, ctx, layer, "PosterizeTime.frame_rate", time);
    if (!(r > 0.0) || !(fps > r)) return time;
    const double frames = time * r;
    // A time just short of a frame boundary by rounding error lands on it.
    return std::floor(frames + std::max(std::fabs(frames), 1.0) * 1e-9) / r;
  }
  if (const auto* t = get_if<TimeRemapEffect>()) {
    if (!t->current_time.has_keyframes() && !t->current_time.expression()) {
      return time * frame_value(t->speed, ctx, layer, "TimeRemap.speed", time);
    }
    return frame_value(t->current_time, ctx, layer, "TimeRemap.current_time", time);
  }
  return time;
}

std::vector<double> Effect::get_time_dependencies(const EvaluationContext& ctx, EntityId layer,
                                                  double time) const {
  std::vector<double> out;
  if (const auto* e = get_if<EchoEffect>()) {
    const float count = std::fmax(
        frame_value(e->number_of_echoes, ctx, layer, "Echo.number_of_echoes", time), 0.0f);
    const auto n = std::min(saturating_cast<std::uint32_t>(count), kMaxEchoes);
    const double fps = ctx.frame_rate();
    const double step = static_cast<double>(frame_value(e->echo_frames, ctx, layer,
                                                        "Echo.echo_frames", time)) *
                        (1.0 / std::fmax(std::isnan(fps) ? 1.0 : fps, 1.0));
    for (std::uint32_t k = 1; k <= n; ++k) out.push_back(time + step * k);
    return out;
  }
  if (const auto* rp = get_if<RepeaterEffect>()) {
    auto copies = [&](const Property<float>& p, std::string_view name) {
      const float v = std::fmax(frame_value(p, ctx, layer, name, time), 1.0f);
      return std::min<std::int64_t>(saturating_cast<std::int32_t>(v), kMaxRepeaterCopies);
    };
    const std::int64_t cx = copies(rp->rep_copies_x, "Repeater.rep_copies_x");
    const std::int64_t cy = copies(rp->rep_copies_y, "Repeater.rep_copies_y");
    const double ox = frame_value(rp->rep_time_offset_x, ctx, layer, "Repeater.rep_time_offset_x", time);
    const double oy = frame_value(rp->rep_time_offset_y, ctx, layer, "Repeater.rep_time_offset_y", time);
    std::set<std::int64_t> keys;
    for (std::int64_t i = 0; i < cx; ++i) {
      for (std::int64_t j = 0; j < cy; ++j) {
        if (i == 0 && j == 0) continue;
        const double ms = std::round((ox * static_cast<double>(i) + oy * static_cast<double>(j)) * 1000.0);
        const auto key = saturating_cast<std::int64_t>(ms);
        if (key != 0 && std::isfinite(ms)) keys.insert(key);
      }
    }
    for (std::int64_t key : keys) out.push_back(time + static_cast<double>(key) / 1000.0);
    return out;
  }
  if (kind_ == EffectKind::TimeRemap || kind_ == EffectKind::PosterizeTime ||
      kind_ == EffectKind::FreezeFrame) {
    out.push_back(apply_time_remap(ctx, layer, time, ctx.frame_rate()));
  }
  return out;
}

bool Effect::is_visual_noop() const {
  if (is_expression_control(kind_)) return true;
  switch (kind_) {
    case EffectKind::Blur: return small(get_if<BlurEffect>()->radius.base());
    case EffectKind::Invert: return small(get_if<InvertEffect>()->strength.base());
    case EffectKind::Sepia: return small(get_if<SepiaEffect>()->intensity.base());
    case EffectKind::Grayscale: return small(get_if<GrayscaleEffect>()->amount.base());
    case EffectKind::Sharpen: return small(get_if<SharpenEffect>()->amount.base());
    case EffectKind::RadialBlur: return small(get_if<RadialBlurEffect>()->amount.base());
    case EffectKind::Echo: return small(get_if<EchoEffect>()->number_of_echoes.base());
    case EffectKind::Tint: return small(get_if<TintEffect>()->amount.base());
    case EffectKind::Tritone: return small(get_if<TritoneEffect>()->blend_amount.base());
    case EffectKind::DropShadow: return small(get_if<DropShadowEffect>()->shadow_opacity.base());
    case EffectKind::WaveWarp: return near_zero(get_if<WaveWarpEffect>()->height.base());
    case EffectKind::Bulge: return near_zero(get_if<BulgeEffect>()->height.base());
    case EffectKind::Twirl: return near_zero(get_if<TwirlEffect>()->angle.base());
    case EffectKind::LensDistortion:
      return near_zero(get_if<LensDistortionEffect>()->strength.base());
    case EffectKind::ChromaticAberration:
      return near_zero(get_if<ChromaticAberrationEffect>()->offset.base());
    case EffectKind::Mosaic: {
      const Vec2 b = get_if<MosaicEffect>()->block_size.base();
      return b.x <= 1.000001f && b.y <= 1.000001f;
    }
    case EffectKind::Crop: {
      const auto& c = *get_if<CropEffect>();
      return near_zero(c.left.base()) && near_zero(c.right.base()) && near_zero(c.top.base()) &&
             near_zero(c.bottom.base()) && near_zero(c.feather.base());
    }
    case EffectKind::ColorBalance: {
      const auto& c = *get_if<ColorBalanceEffect>();
      return near_one(c.red.base()) && near_one(c.green.base()) && near_one(c.blue.base());
    }
    case EffectKind::HueSaturation: {
      const auto& h = *get_if<HueSaturationEffect>();
      return near_zero(h.hue.base()) && near_one(h.saturation.base()) &&
             near_zero(h.lightness.base());
    }
    case EffectKind::BrightnessContrast: {
      const auto& b = *get_if<BrightnessContrastEffect>();
      return near_zero(b.brightness.base()) && near_one(b.contrast.base());
    }
    case EffectKind::DisplacementMap: {
      const auto& d = *get_if<DisplacementMapEffect>();
      return near_zero(d.horizontal_displacement.base()) &&
             near_zero(d.vertical_displacement.base());
    }
    case EffectKind::NineSlice: {
      const auto& n = *get_if<NineSliceEffect>();
      return std::fabs(n.output_width.base() - 100.0f) <= kNoopEpsilon &&
             std::fabs(n.output_height.base() - 100.0f) <= kNoopEpsilon;
    }
    case EffectKind::Glow: {
      const auto& g = *get_if<GlowEffect>();
      const ColorValue& c = g.color.base();
      const float alpha = c.style == ColorStyle::Solid ? c.solid.a : c.gradient_start.a;
      return small(g.intensity.base()) || small(g.radius.base()) || small(alpha);
    }
    case EffectKind::Transform: {
      const auto& t = *get_if<TransformEffect>();
      for (Axis a : {Axis::X, Axis::Y, Axis::Z}) {
        if (!near_zero(vec3_component(t.position, a))) return false;
        if (!near_zero(vec3_component(t.rotation, a))) return false;
        if (!near_one(vec3_component(t.scale, a))) return false;
      }
      return near_zero(vec3_component(t.anchor_point, Axis::X)) &&
             near_zero(vec3_component(t.anchor_point, Axis::Y)) && near_one(t.opacity.base());
    }
    case EffectKind::DirectMask: {
      const auto& m = *get_if<DirectMaskEffect>();
      if (m.paths.expression()) return false;
      if (path_stack_draws(m.paths.base())) return false;
      for (const auto& k : m.paths.keyframes()) {
        if (path_stack_draws(k.value)) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace quorble::core
