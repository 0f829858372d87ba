#include "core/components/effect/impls/transform.h"

#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/numeric.h"
#include "core/component_macros/channel_view.h"
#include "core/component_macros/property_name.h"
#include "core/component/field_ops_impl.h"
#include "core/evaluation_context.h"
#include "core/property/eval_at.h"
#include "core/property/keyframe_ops.h"
#include "core/property/vec3_compound.h"

namespace quorble::core {

namespace {

using T = TransformEffect;
constexpr std::string_view kSplitSuffix = ".is_split";

bool matches(std::string_view name, std::string_view field) noexcept {
  return check_property_match(name, field, T::kTypeName);
}

// Calls fn(field name, member) for the four vectors in declaration order
// until it answers true; answers whether one did. The order is the one every
// by-name lookup tries.
template <class Obj, class Fn>
bool any_vector(Obj& t, Fn&& fn) {
  return std::apply(
      [&](const auto&... d) {
        auto one = [&](const auto& desc) {
          using M = typename std::remove_cvref_t<decltype(desc)>::member_type;
          if constexpr (std::is_same_v<M, Vec3Property>) {
            return fn(desc.name, t.*desc.member);
          } else {
            return false;
          }
        };
        return (one(d) || ...);
      },
      T::fields());
}

// The vector whose split flag the name addresses ("scale.is_split",
// "Transform.scale.is_split", "scale.x.is_split").
template <class Obj, class Fn>
bool with_split_flag(Obj& t, std::string_view name, Fn&& fn) {
  if (!name.ends_with(kSplitSuffix)) return false;
  const std::string_view rest = name.substr(0, name.size() - kSplitSuffix.size());
  return any_vector(t, [&](std::string_view field, auto& v) {
    if (!matches(rest, field)) return false;
    fn(field, v);
    return true;
  });
}

// The vector a name reaches, with the channel suffix that follows the field
// ("_z" for a bare rotation).
template <class Obj, class Fn>
bool with_vector(Obj& t, std::string_view name, Fn&& fn) {
  return any_vector(t, [&](std::string_view field, auto& v) {
    if (!matches(name, field)) return false;
    fn(field, v, extract_compound_suffix(name, field, T::kTypeName));
    return true;
  });
}

// The bare vector name or one prefix followed by it.
bool is_whole_vector_name(std::string_view name, std::string_view field) noexcept {
  if (!matches(name, field)) return false;
  return name == field ||
         (name.size() > field.size() && name.ends_with(field) &&
          name[name.size() - field.size() - 1] == '.');
}

template <class Obj, class Fn>
bool with_whole_vector(Obj& t, std::string_view name, Fn&& fn) {
  return any_vector(t, [&](std::string_view field, auto& v) {
    if (!is_whole_vector_name(name, field)) return false;
    fn(v);
    return true;
  });
}

bool has_channel_suffix(std::string_view name, std::string_view field) noexcept {
  return property_channel(name, field, T::kTypeName).has_value();
}

// The value of one vector channel: the axis track's base when split and
// present, else the combined base's component.
float vector_x_base(const Vec3Property& v) {
  return cp_get_base_f32(v, "_x").value_or(v.combined().base().x);
}

// ---- property container ---------------------------------------------------------

std::optional<float> transform_get_property(const T& t, std::string_view name) {
  if (matches(name, "is_enabled")) return t.is_enabled.base() ? 1.0f : 0.0f;
  if (matches(name, "opacity")) return t.opacity.base();
  if (matches(name, "lock_scale")) return t.lock_scale.base() ? 1.0f : 0.0f;
  std::optional<float> out;
  if (with_split_flag(t, name, [&](std::string_view, const Vec3Property& v) {
        out = v.is_split() ? 1.0f : 0.0f;
      })) {
    return out;
  }
  with_vector(t, name, [&](std::string_view, const Vec3Property& v, std::string_view suffix) {
    out = cp_get_base_f32(v, suffix);
  });
  return out;
}

std::optional<bool> get_property_bool(const T& t, std::string_view name) {
  if (matches(name, "is_enabled")) return t.is_enabled.base();
  if (matches(name, "opacity")) return t.opacity.base() >= 0.5f;
  if (matches(name, "lock_scale")) return t.lock_scale.base();
  std::optional<bool> out;
  with_split_flag(t, name, [&](std::string_view, const Vec3Property& v) { out = v.is_split(); });
  return out;
}

std::optional<std::string> get_property_string(const T&, std::string_view) { return std::nullopt; }

void transform_set_base_f32(T& t, std::string_view name, float value) {
  // A flag would otherwise read NaN as false and infinity as true.
  if (!std::isfinite(value)) return;
  if (matches(name, "is_enabled")) {
    if (!has_channel_suffix(name, "is_enabled")) t.is_enabled.set_base(value >= 0.5f);
    return;
  }
  if (matches(name, "opacity")) {
    t.opacity.set_base(value);
    return;
  }
  if (matches(name, "lock_scale")) {
    if (!has_channel_suffix(name, "lock_scale")) t.lock_scale.set_base(value >= 0.5f);
    return;
  }
  if (with_split_flag(t, name, [](std::string_view, Vec3Property&) {})) return;
  with_vector(t, name, [&](std::string_view, Vec3Property& v, std::string_view suffix) {
    cp_set_base_f32(v, suffix, value);
  });
}

void transform_set_base_u32(T& t, std::string_view name, std::uint32_t value) {
  if (matches(name, "is_enabled")) {
    t.is_enabled.set_base(value != 0);
  } else if (matches(name, "opacity")) {
    t.opacity.set_base(static_cast<float>(value));
  } else if (matches(name, "lock_scale")) {
    t.lock_scale.set_base(value != 0);
  }
}

void transform_set_base_bool(T& t, std::string_view name, bool value) {
  if (matches(name, "is_enabled")) {
    t.is_enabled.set_base(value);
  } else if (matches(name, "opacity")) {
    t.opacity.set_base(value ? 1.0f : 0.0f);
  } else if (matches(name, "lock_scale")) {
    t.lock_scale.set_base(value);
  } else {
    with_split_flag(t, name, [&](std::string_view, Vec3Property& v) {
      if (v.is_split() == value) return;
      if (value) {
        v.split_from_combined();
      } else {
        v.merge_to_combined();
      }
    });
  }
}

void set_base_string(T&, std::string_view, std::string) {}

// Vector expressions are set through the vector and channel accessors.
bool set_property_expression(T& t, std::string_view name, std::optional<std::string> text) {
  Property<bool>* flag = nullptr;
  if (matches(name, "is_enabled")) {
    flag = &t.is_enabled;
  } else if (matches(name, "opacity")) {
    t.opacity.set_expression(std::move(text));
    return true;
  } else if (matches(name, "lock_scale")) {
    flag = &t.lock_scale;
  }
  if (flag == nullptr) return false;
  flag->set_expression(std::move(text));
  return true;
}

// ---- typed views and accessors ---------------------------------------------------

// The typed views leave the enable switch out: it is reached by the plain
// getters, the expression setter and the keyframe operations only.
bool view_property_f32(const T& t, std::string_view name,
                       FunctionRef<void(const Property<float>&)> fn) {
  if (matches(name, "is_enabled")) return false;
  if (matches(name, "opacity")) {
    fn(t.opacity);
    return true;
  }
  if (matches(name, "lock_scale")) return view_property_f32_channel(t.lock_scale, name, fn);
  if (with_split_flag(t, name, [](std::string_view, const Vec3Property&) {})) return false;
  bool served = false;
  // A split vector without that axis track serves nothing.
  with_vector(t, name, [&](std::string_view, const Vec3Property& v, std::string_view suffix) {
    cp_view_f32(v, suffix, [&](const Property<float>& p) {
      served = true;
      fn(p);
    });
  });
  return served;
}

bool access_property_f32(T& t, std::string_view name, FunctionRef<void(Property<float>&)> fn) {
  if (matches(name, "is_enabled")) return false;
  if (matches(name, "opacity")) {
    fn(t.opacity);
    return true;
  }
  if (matches(name, "lock_scale")) return false;
  if (with_split_flag(t, name, [](std::string_view, Vec3Property&) {})) return false;
  bool served = false;
  with_vector(t, name, [&](std::string_view, Vec3Property& v, std::string_view suffix) {
    served = cp_access_f32(v, suffix, fn);
  });
  return served;
}

// The integer reading of a flag or of the opacity: halves away from zero,
// negatives and NaN 0, saturating at the u32 maximum.
Property<std::uint32_t> u32_track(const Property<float>& p) {
  const auto read = [](float v) { return saturating_cast<std::uint32_t>(round_half_away(v)); };
  Property<std::uint32_t> track(read(p.base()));
  std::vector<PropertyKeyframe<std::uint32_t>> keyframes;
  keyframes.reserve(p.keyframes().size());
  for (const auto& k : p.keyframes()) {
    keyframes.push_back({k.time, read(k.value), k.ease_in, k.ease_out, k.interpolation});
  }
  track.set_keyframes(std::move(keyframes));
  track.set_expression(p.expression());
  return track;
}

Property<std::uint32_t> u32_track(const Property<bool>& p) {
  return u32_track(make_float_track(p, [](bool v) { return v ? 1.0f : 0.0f; }));
}

bool view_property_u32(const T& t, std::string_view name,
                       FunctionRef<void(const Property<std::uint32_t>&)> fn) {
  if (matches(name, "opacity")) {
    fn(u32_track(t.opacity));
  } else if (matches(name, "lock_scale")) {
    fn(u32_track(t.lock_scale));
  } else {
    return false;
  }
  return true;
}

template <class Obj, class Fn>
bool visit_flag(Obj& t, std::string_view name, Fn fn) {
  if (matches(name, "is_enabled")) {
    fn(t.is_enabled);
    return true;
  }
  if (matches(name, "opacity")) return false;
  if (matches(name, "lock_scale")) {
    fn(t.lock_scale);
    return true;
  }
  return false;
}

bool view_property_bool(const T& t, std::string_view name,
                        FunctionRef<void(const Property<bool>&)> fn) {
  if (matches(name, "is_enabled")) return false;
  return visit_flag(t, name, fn);
}
bool access_property_bool(T& t, std::string_view name, FunctionRef<void(Property<bool>&)> fn) {
  return visit_flag(t, name, fn);
}

// The transform has no field of these value types.
template <class Obj, class Fn>
bool no_field(Obj&, std::string_view, Fn) {
  return false;
}

// ---- keyframes and metadata ------------------------------------------------------

// The single property the keyframe operations reach, or null; the enable
// switch answers only to its exact name.
template <class Obj, class Fn>
bool with_keyframed(Obj& t, std::string_view name, Fn&& single, auto&& vector) {
  if (name == "is_enabled") {
    single(t.is_enabled);
    return true;
  }
  if (matches(name, "opacity")) {
    single(t.opacity);
    return true;
  }
  if (matches(name, "lock_scale")) {
    single(t.lock_scale);
    return true;
  }
  return with_vector(t, name, [&](std::string_view, auto& v, std::string_view suffix) {
    vector(v, suffix);
  });
}

std::optional<std::vector<Keyframe>> get_keyframes(const T& t, std::string_view name) {
  std::optional<std::vector<Keyframe>> out;
  with_keyframed(
      t, name, [&](const auto& p) { out = get_keyframes_named(p, name); },
      [&](const Vec3Property& v, std::string_view suffix) { out = cp_get_keyframes(v, suffix); });
  return out;
}

bool has_keyframes(const T& t, std::string_view name) {
  bool out = false;
  with_keyframed(
      t, name, [&](const auto& p) { out = p.has_keyframes(); },
      [&](const Vec3Property& v, std::string_view suffix) { out = cp_has_keyframes(v, suffix); });
  return out;
}

void transform_apply_keyframe(T& t, std::string_view name, const Keyframe& record) {
  with_keyframed(
      t, name, [&](auto& p) { apply_keyframe_named(p, name, record); },
      [&](Vec3Property& v, std::string_view suffix) { cp_apply_keyframe(v, suffix, record); });
}

void remove_keyframe(T& t, std::string_view name, double time) {
  with_keyframed(
      t, name, [&](auto& p) { p.remove_keyframe(time); },
      [&](Vec3Property& v, std::string_view suffix) { cp_remove_keyframe(v, suffix, time); });
}

void shift_keyframes(T& t, std::string_view name, double delta) {
  with_keyframed(
      t, name, [&](auto& p) { p.shift_keyframes(delta); },
      [&](Vec3Property& v, std::string_view suffix) { cp_shift_keyframes(v, suffix, delta); });
}

PropertyMetadata metadata(std::string_view field, PropertyValueType type, float default_value) {
  PropertyMetadata m;
  m.name = field;
  m.value_type = type;
  m.default_value = default_value;
  return m;
}

std::optional<PropertyMetadata> transform_get_property_metadata(const T& t, std::string_view name) {
  using V = PropertyValueType;
  if (name == "is_enabled") return metadata("is_enabled", V::Bool, 1.0f);
  if (matches(name, "opacity")) return metadata("opacity", V::Float, 1.0f);
  if (name == "lock_scale") return metadata("lock_scale", V::Bool, 1.0f);
  if (matches(name, "lock_scale")) return metadata("lock_scale", V::Float, 1.0f);
  std::optional<PropertyMetadata> out;
  if (with_split_flag(t, name, [&](std::string_view field, const Vec3Property&) {
        out = metadata(field, V::Bool, 0.0f);
      })) {
    return out;
  }
  // The whole vector reports its x, rotation included.
  with_vector(t, name, [&](std::string_view field, const Vec3Property& v, std::string_view suffix) {
    if (is_whole_vector_name(name, field)) {
      out = metadata(field, V::Vec3, vector_x_base(v));
    } else {
      out = metadata(field, V::Float, cp_get_base_f32(v, suffix).value_or(0.0f));
    }
  });
  return out;
}

// ---- evaluation ------------------------------------------------------------------

// Calls fn(field name, evaluation name, member) for every property in
// declaration order.
template <class Obj, class Fn>
void for_each_evaluated(Obj& t, std::optional<std::string_view> prefix, Fn&& fn) {
  std::string name;
  std::apply(
      [&](const auto&... d) {
        auto one = [&](const auto& desc) {
          if (!desc.meta.by_name) return;
          name.clear();
          if (prefix) {
            name.assign(*prefix);
            name += '.';
          }
          name += desc.name;
          fn(std::string_view(name), t.*desc.member);
        };
        (one(d), ...);
      },
      T::fields());
}

template <class P>
void freeze(P& p, const EvaluationContext& ctx, EntityId layer, std::string_view name,
            double time) {
  if constexpr (std::is_same_v<P, Vec3Property>) {
    cp_evaluate_and_update(p, ctx, layer, name, time);
  } else if constexpr (std::is_same_v<P, std::string>) {
  } else {
    // An expression result that is not finite leaves the keyframed value.
    if (!p.set_base(evaluate_only(p, ctx, layer, name, time))) {
      p.set_base(p.evaluate(snap_to_frame(time, ctx.frame_rate())));
    }
    p.clear_keyframes();
  }
}

void evaluate_fields_with_prefix(T& t, const EvaluationContext& ctx, EntityId layer,
                                 std::optional<std::string_view> prefix, double time) {
  for_each_evaluated(t, prefix, [&](std::string_view name, auto& member) {
    freeze(member, ctx, layer, name, time);
  });
}

void hash_evaluated_fields_with_prefix(const T& t, const EvaluationContext& ctx, EntityId layer,
                                       Hasher& hasher, std::optional<std::string_view> prefix,
                                       double time) {
  for_each_evaluated(t, prefix, [&](std::string_view name, const auto& member) {
    using M = std::remove_cvref_t<decltype(member)>;
    if constexpr (std::is_same_v<M, Vec3Property>) {
      cp_hash_evaluated(member, ctx, layer, name, hasher, time);
    } else if constexpr (std::is_same_v<M, Property<bool>>) {
      hasher.write_bool(evaluate_only(member, ctx, layer, name, time));
    } else if constexpr (std::is_same_v<M, Property<float>>) {
      hasher.write_f32(evaluate_only(member, ctx, layer, name, time));
    }
  });
}

// The transform's own operations: its vectors are not field-table values.
ComponentOps<T> make_ops() {
  using field_ops::erased;
  static const FieldList kNoTable{T::kTypeName, {}};
  return ComponentOps<T>{
      T::kTypeName,
      ComponentOpsTable{
          &kNoTable,
          erased<&transform_get_property>,
          erased<&transform_set_base_f32>,
          erased<&transform_set_base_u32>,
          erased<&transform_set_base_bool>,
          erased<&set_base_string>,
          erased<&get_property_bool>,
          erased<&get_property_string>,
          erased<&set_property_expression>,
          erased<&view_property_f32>,
          erased<&access_property_f32>,
          erased<&view_property_u32>,
          erased<&no_field<T, FunctionRef<void(Property<std::uint32_t>&)>>>,
          erased<&view_property_bool>,
          erased<&access_property_bool>,
          erased<&no_field<const T, FunctionRef<void(const Property<Vec2>&)>>>,
          erased<&no_field<T, FunctionRef<void(Property<Vec2>&)>>>,
          erased<&no_field<const T, FunctionRef<void(const Property<Color>&)>>>,
          erased<&no_field<T, FunctionRef<void(Property<Color>&)>>>,
          erased<&no_field<const T, FunctionRef<void(const Property<ColorValue>&)>>>,
          erased<&no_field<T, FunctionRef<void(Property<ColorValue>&)>>>,
          erased<&no_field<const T, FunctionRef<void(const Property<std::string>&)>>>,
          erased<&no_field<T, FunctionRef<void(Property<std::string>&)>>>,
          erased<&get_keyframes>,
          erased<&has_keyframes>,
          erased<&transform_apply_keyframe>,
          erased<&remove_keyframe>,
          erased<&shift_keyframes>,
          erased<&transform_get_property_metadata>,
          erased<&evaluate_fields_with_prefix>,
          erased<&hash_evaluated_fields_with_prefix>,
      }};
}

}  // namespace

template <>
const ComponentOps<TransformEffect>& component_ops<TransformEffect>() {
  static const ComponentOps<TransformEffect> kOps = make_ops();
  return kOps;
}

bool view_property_vec3(const TransformEffect& t, std::string_view name,
                        FunctionRef<void(const Vec3Property&)> fn) {
  return with_whole_vector(t, name, [&](const Vec3Property& v) { fn(v); });
}

bool access_property_vec3(TransformEffect& t, std::string_view name,
                          FunctionRef<void(Vec3Property&)> fn) {
  return with_whole_vector(t, name, [&](Vec3Property& v) { fn(v); });
}

// ---- legacy two-dimensional transform ------------------------------------------

namespace {

void place_vector(Vec3Property& v, bool split, Vec3 value) {
  if (split) v.split_from_combined();
  v.combined().set_base(value);
  if (!split) return;
  for (Axis a : {Axis::X, Axis::Y, Axis::Z}) {
    v.ensure_axis_track(a).set_base(Vec3Property::component(value, a));
  }
}

}  // namespace

TransformEffect migrate_from_legacy(const LegacyTransformValues& values) {
  TransformEffect t;
  t.opacity.set_base(values.opacity);
  t.lock_scale.set_base(values.lock_scale);
  place_vector(t.position, values.split_position, values.position);
  place_vector(t.rotation, values.split_rotation, values.rotation);
  place_vector(t.scale, values.split_scale, values.scale);
  place_vector(t.anchor_point, values.split_anchor_point, values.anchor_point);
  return t;
}

TransformEffect transform_from_legacy_record(float position_x, float position_y,
                                             float rotation_radians, float scale_x,
                                             float scale_y, float opacity) {
  // The f32 nearest to 180/pi.
  constexpr float kDegreesPerRadian = 57.29578f;
  LegacyTransformValues v;
  v.position = {position_x, position_y, 0.0f};
  v.rotation = {0.0f, 0.0f, rotation_radians * kDegreesPerRadian};
  v.scale = {scale_x, scale_y, 1.0f};
  v.opacity = opacity;
  return migrate_from_legacy(v);
}

}  // namespace quorble::core
