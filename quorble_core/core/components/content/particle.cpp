#include "core/components/content/particle.h"

#include <cmath>
#include <concepts>
#include <limits>
#include <type_traits>

#include "core/component/field_json_impl.h"
#include "core/component/field_ops_impl.h"
#include "core/components/content/media_evaluation_impl.h"
#include "core/components/effect/impls/generate.h"

namespace quorble::core {

namespace {

using K = ParticleContent;

// A whole number or flag written into emitter_size sets both components.
void set_base_u32(K& c, std::string_view name, std::uint32_t v) {
  if (field_ops::set_vec2_both(c, name, static_cast<float>(v))) return;
  field_ops::set_base_u32<K>(c, name, v);
}

void set_base_bool(K& c, std::string_view name, bool v) {
  if (field_ops::set_vec2_both(c, name, v ? 1.0f : 0.0f)) return;
  field_ops::set_base_bool<K>(c, name, v);
}

ComponentOps<K> make_particle_ops() {
  ComponentOps<K> ops = field_ops::make_component_ops<K>();
  ops.table.set_base_u32 = field_ops::erased<&set_base_u32>;
  ops.table.set_base_bool = field_ops::erased<&set_base_bool>;
  return ops;
}

}  // namespace

template <>
const ComponentOps<ParticleContent>& component_ops<ParticleContent>() {
  static const ComponentOps<ParticleContent> kOps = make_particle_ops();
  return kOps;
}

JsonResult<ParticleContent> ParticleContent::deserialize(const Json& value) {
  return read_component_json<ParticleContent>(value);
}

JsonResult<Json> ParticleContent::serialize() const { return write_component_json(*this); }

ParticleEffect ParticleContent::to_effect() const {
  // The effect declares the same 22 fields under the same names and types;
  // matching them by name keeps the two lists from drifting apart silently.
  ParticleEffect effect;
  const auto& to_fields = field_ops::field_list<ParticleEffect>().fields;
  for (const FieldInfo& from : field_ops::field_list<ParticleContent>().fields) {
    for (const FieldInfo& to : to_fields) {
      // Same name and same member type.
      if (from.name != to.name || from.ops != to.ops) continue;
      from.ops->assign(reinterpret_cast<char*>(&effect) + to.offset,
                       reinterpret_cast<const char*>(this) + from.offset);
      break;
    }
  }
  return effect;
}

void ParticleContent::apply_cached_values(EntityId layer, const EvaluationContext& ctx,
                                          double time) {
  media_detail::apply_cached_values(*this, layer, ctx, time);
}

void ParticleContent::compute_evaluated_hash_with_ctx(const EvaluationContext& ctx,
                                                      EntityId layer, Hasher& hasher,
                                                      double time) const {
  media_detail::hash_evaluated(*this, ctx, layer, hasher, time);
}

std::array<float, 4> ParticleContent::compute_local_aabb(float velocity, float longevity,
                                                         float gravity, float size_start,
                                                         float size_end, float emitter_x,
                                                         float emitter_y, float emitter_width,
                                                         float emitter_height) {
  const auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
  // Beyond this a particle leaves any sensible layer texture; the cap keeps
  // the layer's texture size bounded.
  constexpr float kMaxTravel = 2048.0f;

  const float life = std::fmax(finite(longevity), 0.0f);
  const float speed = std::fabs(finite(velocity));
  const float accel = std::fabs(finite(gravity));
  float travel = speed * life + (accel * 0.5f * life) * life;
  if (!(travel <= kMaxTravel)) travel = kMaxTravel;
  const float size = std::fmax(std::fmax(finite(size_start), finite(size_end)), 0.0f);
  const float margin = travel + size;

  const float hx = std::fabs(finite(emitter_width)) * 0.5f;
  const float hy = std::fabs(finite(emitter_height)) * 0.5f;
  const float ex = finite(emitter_x);
  const float ey = finite(emitter_y);
  float min_x = std::fmin((ex - hx) - margin, 0.0f);
  float max_x = std::fmax((ex + hx) + margin, 0.0f);
  float min_y = std::fmin((ey - hy) - margin, 0.0f);
  float max_y = std::fmax(margin + (ey + hy), 0.0f);
  // Extreme (finite) centres, sizes and margins can still add up past the
  // f32 range; an infinite bound must never size a layer texture.
  constexpr float kLargest = std::numeric_limits<float>::max();
  min_x = std::fmax(min_x, -kLargest);
  min_y = std::fmax(min_y, -kLargest);
  max_x = std::fmin(max_x, kLargest);
  max_y = std::fmin(max_y, kLargest);

  if (std::fabs(max_x - min_x) < 1.0f) {
    const float c = (min_x + max_x) * 0.5f;
    min_x = c - 0.5f;
    max_x = c + 0.5f;
  } else if (std::fabs(max_y - min_y) < 1.0f) {
    const float c = (min_y + max_y) * 0.5f;
    min_y = c - 0.5f;
    max_y = c + 0.5f;
  }
  return {min_x, min_y, max_x, max_y};
}

}  // namespace quorble::core
