#pragma once

// The templates that derive a kind's ComponentOps from its field list.
// Include only from the one .cpp that defines a kind's table
// (QUORBLE_DEFINE_COMPONENT_OPS); callers include component_ops.h.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/base/numeric.h"
#include "core/component/component_ops.h"
#include "core/component/field_table.h"
#include "core/component_macros/channel_access.h"
#include "core/component_macros/channel_view.h"
#include "core/component_macros/property_name.h"
#include "core/evaluation_context.h"
#include "core/property/eval_at.h"
#include "core/property/keyframe_ops.h"
#include "core/types/enums.h"
#include "core/types/hashable.h"
#include "core/types/hashable_content.h"

namespace quorble::core::field_ops {

template <class M>
struct PropertyTraits : std::false_type {};
template <class T>
struct PropertyTraits<Property<T>> : std::true_type {
  using value_type = T;
};

template <class M>
concept PropertyMember = PropertyTraits<M>::value;
template <class M>
concept TextMember = std::same_as<M, std::string>;

template <class T>
concept TextValue = std::same_as<T, std::string>;
template <class T>
concept ScalarValue =
    std::same_as<T, float> || std::same_as<T, bool> || std::same_as<T, std::uint32_t> ||
    ClosedEnum<T>;

template <class K>
inline constexpr auto kFields = K::fields();

template <class K>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<std::remove_cvref_t<decltype(kFields<K>)>>;

// Calls fn(desc) for each field until it answers true; answers whether one did.
template <class K, class Fn>
bool any_field(Fn&& fn) {
  return std::apply([&](const auto&... d) { return (fn(d) || ...); }, kFields<K>);
}

template <class K, class D>
bool accepts(const D& d, std::string_view name) {
  return d.meta.by_name && check_property_match(name, d.name, K::kTypeName);
}

// The keyframe and metadata operations reach the switch only by its exact
// name.
template <class K, class D>
bool accepts_for_keyframes(const D& d, std::string_view name) {
  if (!d.meta.by_name) return false;
  if (d.name == "is_enabled") return name == d.name;
  return check_property_match(name, d.name, K::kTypeName);
}

// Calls fn(desc) on the first field that accepts the name.
template <class K, class Fn>
bool with_first(std::string_view name, Fn&& fn) {
  return any_field<K>([&](const auto& d) {
    if (!accepts<K>(d, name)) return false;
    fn(d);
    return true;
  });
}

template <class K, class Fn>
bool with_first_for_keyframes(std::string_view name, Fn&& fn) {
  return any_field<K>([&](const auto& d) {
    if (!accepts_for_keyframes<K>(d, name)) return false;
    fn(d);
    return true;
  });
}

// ---- scalar conversions of base values ------------------------------------------

template <class M>
std::optional<float> scalar_get(const M& m, std::optional<char> ch) {
  if constexpr (TextMember<M>) {
    return ch ? std::optional<float>(0.0f) : std::nullopt;
  } else if constexpr (PropertyMember<M>) {
    using T = typename PropertyTraits<M>::value_type;
    const T& v = m.base();
    if constexpr (ScalarValue<T>) {
      return Animatable<T>::to_f32_scalar(v);
    } else if constexpr (std::same_as<T, Vec2>) {
      if (!ch) return std::nullopt;
      return *ch == 'y' ? v.y : v.x;
    } else if constexpr (std::same_as<T, Color> || std::same_as<T, ColorValue>) {
      if (!ch) return std::nullopt;
      return Animatable<T>::get_channel(v, *ch);
    } else if constexpr (TextValue<T> || ChannelFreeValue<T>) {
      return ch ? std::optional<float>(0.0f) : std::nullopt;
    } else {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
}

template <class M>
void scalar_set_f32(M& m, std::optional<char> ch, float v) {
  if constexpr (PropertyMember<M>) {
    using T = typename PropertyTraits<M>::value_type;
    if constexpr (std::same_as<T, float>) {
      m.set_base(v);
    } else if constexpr (std::same_as<T, bool>) {
      if (!ch) m.set_base(v >= 0.5f);
    } else if constexpr (std::same_as<T, std::uint32_t>) {
      if (!ch) m.set_base(saturating_cast<std::uint32_t>(v));
    } else if constexpr (ClosedEnum<T>) {
      if (!ch) {
        if (auto e = enum_from_rounded<T>(v)) m.set_base(*e);
      }
    } else if constexpr (std::same_as<T, Vec2>) {
      if (!ch) {
        m.set_base(Vec2{v, v});
      } else if (*ch == 'x' || *ch == 'y') {
        Vec2 b = m.base();
        Animatable<Vec2>::set_channel(b, *ch, v);
        m.set_base(b);
      }
    } else if constexpr (std::same_as<T, Color> || std::same_as<T, ColorValue>) {
      if (ch) {
        T b = m.base();
        Animatable<T>::set_channel(b, *ch, v);
        m.set_base(std::move(b));
      }
    }
  }
}

template <class M>
void scalar_set_u32(M& m, std::uint32_t v) {
  if constexpr (PropertyMember<M>) {
    using T = typename PropertyTraits<M>::value_type;
    if constexpr (std::same_as<T, float>) {
      m.set_base(static_cast<float>(v));
    } else if constexpr (std::same_as<T, bool>) {
      m.set_base(v != 0);
    } else if constexpr (std::same_as<T, std::uint32_t>) {
      m.set_base(v);
    } else if constexpr (ClosedEnum<T>) {
      if (auto e = enum_from_index<T>(v)) m.set_base(*e);
    }
  }
}

template <class M>
void scalar_set_bool(M& m, bool v) {
  if constexpr (PropertyMember<M>) {
    using T = typename PropertyTraits<M>::value_type;
    if constexpr (std::same_as<T, float>) {
      m.set_base(v ? 1.0f : 0.0f);
    } else if constexpr (std::same_as<T, bool>) {
      m.set_base(v);
    } else if constexpr (std::same_as<T, std::uint32_t>) {
      m.set_base(v ? 1u : 0u);
    } else if constexpr (ClosedEnum<T>) {
      if (auto e = enum_from_index<T>(v ? 1 : 0)) m.set_base(*e);
    }
  }
}

template <class M>
std::optional<bool> scalar_get_bool(const M& m) {
  if constexpr (PropertyMember<M>) {
    using T = typename PropertyTraits<M>::value_type;
    if constexpr (std::same_as<T, float>) return m.base() >= 0.5f;
    if constexpr (std::same_as<T, bool>) return m.base();
    if constexpr (std::same_as<T, std::uint32_t>) return m.base() != 0;
    if constexpr (ClosedEnum<T>) return enum_index(m.base()) != 0;
  }
  return std::nullopt;
}

template <class M>
constexpr PropertyValueType value_type_of() {
  if constexpr (TextMember<M>) {
    return PropertyValueType::String;
  } else if constexpr (PropertyMember<M>) {
    using T = typename PropertyTraits<M>::value_type;
    if constexpr (std::same_as<T, float>) return PropertyValueType::Float;
    else if constexpr (TextValue<T>) return PropertyValueType::String;
    else if constexpr (std::same_as<T, bool>) return PropertyValueType::Bool;
    else if constexpr (std::same_as<T, Color>) return PropertyValueType::Color;
    else if constexpr (std::same_as<T, ColorValue>) return PropertyValueType::ColorValue;
    else if constexpr (std::same_as<T, Vec2>) return PropertyValueType::Vec2;
    else if constexpr (std::same_as<T, Vec3>) return PropertyValueType::Vec3;
    // A mask source is a choice among layers, listed like an enum.
    else if constexpr (std::same_as<T, std::uint32_t> || ClosedEnum<T> || std::same_as<T, MaskSource>)
      return PropertyValueType::Enum;
    else return PropertyValueType::Other;
  } else {
    return PropertyValueType::Other;
  }
}

// ---- property container ------------------------------------------------------------

template <class K>
std::optional<float> get_property(const K& k, std::string_view name) {
  std::optional<float> out;
  with_first<K>(name, [&](const auto& d) {
    out = scalar_get(k.*d.member, property_channel(name, d.name, K::kTypeName));
  });
  return out;
}

template <class K>
void set_base_f32(K& k, std::string_view name, float v) {
  with_first<K>(name, [&](const auto& d) {
    scalar_set_f32(k.*d.member, property_channel(name, d.name, K::kTypeName), v);
  });
}

template <class K>
void set_base_u32(K& k, std::string_view name, std::uint32_t v) {
  with_first<K>(name, [&](const auto& d) { scalar_set_u32(k.*d.member, v); });
}

template <class K>
void set_base_bool(K& k, std::string_view name, bool v) {
  with_first<K>(name, [&](const auto& d) { scalar_set_bool(k.*d.member, v); });
}

template <class K>
void set_base_string(K& k, std::string_view name, std::string v) {
  with_first<K>(name, [&](const auto& d) {
    using M = typename std::remove_cvref_t<decltype(d)>::member_type;
    if constexpr (TextMember<M>) {
      k.*d.member = std::move(v);
    } else if constexpr (PropertyMember<M>) {
      if constexpr (TextValue<typename PropertyTraits<M>::value_type>) (k.*d.member).set_base(std::move(v));
    }
  });
}

template <class K>
std::optional<bool> get_property_bool(const K& k, std::string_view name) {
  std::optional<bool> out;
  with_first<K>(name, [&](const auto& d) { out = scalar_get_bool(k.*d.member); });
  return out;
}

template <class K>
std::optional<std::string> get_property_string(const K& k, std::string_view name) {
  std::optional<std::string> out;
  any_field<K>([&](const auto& d) {
    using M = typename std::remove_cvref_t<decltype(d)>::member_type;
    if constexpr (TextMember<M>) {
      if (!accepts<K>(d, name)) return false;
      out = k.*d.member;
      return true;
    } else if constexpr (PropertyMember<M>) {
      if constexpr (TextValue<typename PropertyTraits<M>::value_type>) {
        if (!accepts<K>(d, name)) return false;
        out = (k.*d.member).base();
        return true;
      }
    }
    return false;
  });
  return out;
}

template <class K>
bool set_property_expression(K& k, std::string_view name, std::optional<std::string> text) {
  return with_first<K>(name, [&](const auto& d) {
    using M = typename std::remove_cvref_t<decltype(d)>::member_type;
    if constexpr (PropertyMember<M>) (k.*d.member).set_expression(std::move(text));
  });
}

// The typed view or accessor of value type T: the first field that accepts
// the name decides; only a Property<T> serves.
template <class K, class T, class Obj, class Fn>
bool typed_visit(Obj& k, std::string_view name, Fn fn) {
  bool served = false;
  with_first<K>(name, [&](const auto& d) {
    using M = typename std::remove_cvref_t<decltype(d)>::member_type;
    if constexpr (std::same_as<M, Property<T>>) {
      fn(k.*d.member);
      served = true;
    }
  });
  return served;
}

template <class K, class T>
bool view_typed(const K& k, std::string_view name, FunctionRef<void(const Property<T>&)> fn) {
  return typed_visit<K, T>(k, name, fn);
}
template <class K, class T>
bool access_typed(K& k, std::string_view name, FunctionRef<void(Property<T>&)> fn) {
  return typed_visit<K, T>(k, name, fn);
}

// For kinds whose whole-number and flag setters fill a 2-D vector field (the
// generic rule leaves vectors alone there): sets both components; answers
// whether the name addressed such a field.
template <class K>
bool set_vec2_both(K& k, std::string_view name, float v) {
  return access_typed<K, Vec2>(k, name, [&](Property<Vec2>& p) { p.set_base(Vec2{v, v}); });
}

// A whole-number reading of a scalar for the u32 view: flags 0 or 1, enums
// their position, f32 rounded half away from zero (negative and NaN 0,
// beyond the range its maximum).
template <class T>
std::uint32_t u32_reading(const T& v) {
  if constexpr (std::same_as<T, bool>) {
    return v ? 1u : 0u;
  } else if constexpr (ClosedEnum<T>) {
    return enum_index(v);
  } else {
    return saturating_cast<std::uint32_t>(round_half_away(v));
  }
}

// The u32 view: the first field that accepts the name decides. A u32 field
// is handed over as it is; a flag, enum or f32 field as a temporary u32
// property read with u32_reading (keyframe times, eases, interpolation and
// the expression copied); any other field type ends the search unserved.
template <class K>
bool view_property_u32(const K& k, std::string_view name,
                       FunctionRef<void(const Property<std::uint32_t>&)> fn) {
  bool served = false;
  with_first<K>(name, [&](const auto& d) {
    using M = typename std::remove_cvref_t<decltype(d)>::member_type;
    if constexpr (std::same_as<M, Property<std::uint32_t>>) {
      fn(k.*d.member);
      served = true;
    } else if constexpr (PropertyMember<M>) {
      using T = typename PropertyTraits<M>::value_type;
      if constexpr (std::same_as<T, bool> || std::same_as<T, float> || ClosedEnum<T>) {
        const Property<T>& source = k.*d.member;
        Property<std::uint32_t> track(u32_reading(source.base()));
        std::vector<PropertyKeyframe<std::uint32_t>> keyframes;
        keyframes.reserve(source.keyframes().size());
        for (const auto& kf : source.keyframes()) {
          keyframes.push_back(
              {kf.time, u32_reading(kf.value), kf.ease_in, kf.ease_out, kf.interpolation});
        }
        track.set_keyframes(std::move(keyframes));
        track.set_expression(source.expression());
        fn(track);
        served = true;
      }
    }
  });
  return served;
}

template <class K>
bool view_property_f32(const K& k, std::string_view name,
                       FunctionRef<void(const Property<float>&)> fn) {
  return any_field<K>([&](const auto& d) {
    using M = typename std::remove_cvref_t<decltype(d)>::member_type;
    if constexpr (PropertyMember<M>) {
      using T = typename PropertyTraits<M>::value_type;
      if constexpr (std::same_as<T, float>) {
        if (!accepts<K>(d, name)) return false;
        fn(k.*d.member);
        return true;
      } else if constexpr (ChannelViewable<T>) {
        if (!accepts<K>(d, name)) return false;
        return view_property_f32_channel(k.*d.member, name, fn);
      }
    }
    return false;
  });
}

template <class K>
bool access_property_f32(K& k, std::string_view name, FunctionRef<void(Property<float>&)> fn) {
  return any_field<K>([&](const auto& d) {
    using M = typename std::remove_cvref_t<decltype(d)>::member_type;
    if constexpr (PropertyMember<M>) {
      using T = typename PropertyTraits<M>::value_type;
      if constexpr (std::same_as<T, float>) {
        if (!accepts<K>(d, name)) return false;
        fn(k.*d.member);
        return true;
      } else if constexpr (ChannelWritable<T>) {
        if (!accepts<K>(d, name)) return false;
        return access_property_f32_channel(k.*d.member, name, fn);
      }
    }
    return false;
  });
}

// ---- keyframes and metadata ----------------------------------------------------------

template <class K>
std::optional<std::vector<Keyframe>> get_keyframes(const K& k, std::string_view name) {
  std::optional<std::vector<Keyframe>> out;
  with_first_for_keyframes<K>(name, [&](const auto& d) {
    using M = typename std::remove_cvref_t<decltype(d)>::member_type;
    if constexpr (PropertyMember<M>) out = get_keyframes_named(k.*d.member, name);
  });
  return out;
}

template <class K>
bool has_keyframes(const K& k, std::string_view name) {
  bool out = false;
  with_first_for_keyframes<K>(name, [&](const auto& d) {
    using M = typename std::remove_cvref_t<decltype(d)>::member_type;
    if constexpr (PropertyMember<M>) out = (k.*d.member).has_keyframes();
  });
  return out;
}

template <class K>
void apply_keyframe(K& k, std::string_view name, const Keyframe& record) {
  with_first_for_keyframes<K>(name, [&](const auto& d) {
    using M = typename std::remove_cvref_t<decltype(d)>::member_type;
    if constexpr (PropertyMember<M>) apply_keyframe_named(k.*d.member, name, record);
  });
}

template <class K>
void remove_keyframe(K& k, std::string_view name, double time) {
  with_first_for_keyframes<K>(name, [&](const auto& d) {
    using M = typename std::remove_cvref_t<decltype(d)>::member_type;
    if constexpr (PropertyMember<M>) (k.*d.member).remove_keyframe(time);
  });
}

template <class K>
void shift_keyframes(K& k, std::string_view name, double offset) {
  with_first_for_keyframes<K>(name, [&](const auto& d) {
    using M = typename std::remove_cvref_t<decltype(d)>::member_type;
    if constexpr (PropertyMember<M>) (k.*d.member).shift_keyframes(offset);
  });
}

template <class K>
std::optional<PropertyMetadata> get_property_metadata(const K&, std::string_view name) {
  std::optional<PropertyMetadata> out;
  with_first_for_keyframes<K>(name, [&](const auto& d) {
    using M = typename std::remove_cvref_t<decltype(d)>::member_type;
    PropertyMetadata meta;
    meta.name = d.name;
    meta.default_value = d.meta.default_value;
    if (name == d.name) {
      meta.value_type = value_type_of<M>();
      if constexpr (PropertyMember<M>) {
        using T = typename PropertyTraits<M>::value_type;
        if constexpr (ClosedEnum<T>) {
          meta.enum_options = std::span<const std::string_view>(EnumInfo<T>::kNames);
        }
      }
    }
    out = std::move(meta);
  });
  return out;
}

// ---- evaluation ----------------------------------------------------------------------

template <class T>
T evaluate_in_context(const Property<T>& p, const EvaluationContext& ctx, EntityId layer,
                      std::string_view name, double time) {
  if constexpr (EvaluableInContext<T>) {
    return evaluate_only(p, ctx, layer, name, time);
  } else {
    // Types the expression engine cannot produce take their keyframed value.
    return p.evaluate(snap_to_frame(time, ctx.frame_rate()));
  }
}

template <class T>
void hash_value(const T& v, Hasher& h) {
  if constexpr (std::same_as<T, bool>) {
    h.write_bool(v);
  } else if constexpr (std::same_as<T, float>) {
    h.write_f32(v);
  } else if constexpr (ClosedEnum<T>) {
    h.write_u64(enum_index(v));
  } else if constexpr (std::same_as<T, Color>) {
    h.write_f32(v.r);
    h.write_f32(v.g);
    h.write_f32(v.b);
    h.write_f32(v.a);
  } else if constexpr (HashableFieldAny<T>) {
    hash_into(v, h);
  } else {
    static_assert(HashableContentField<T>, "field value type has no hash");
    hash_content(v, h);
  }
}

template <class K, class Fn>
void for_each_property_named(std::optional<std::string_view> prefix, Fn&& fn) {
  const std::string_view p = prefix ? *prefix : short_type_name(K::kTypeName);
  std::string name;
  any_field<K>([&](const auto& d) {
    using M = typename std::remove_cvref_t<decltype(d)>::member_type;
    if constexpr (PropertyMember<M>) {
      if (d.meta.by_name) {
        name.assign(p);
        name += '.';
        name += d.name;
        fn(d, std::string_view(name));
      }
    }
    return false;
  });
}

template <class D, class T>
T evaluate_field(const D& d, const Property<T>& p, const EvaluationContext& ctx, EntityId layer,
                 std::string_view name, double time) {
  if (d.meta.keyframes_only) return p.evaluate(time);
  return evaluate_in_context(p, ctx, layer, name, time);
}

template <class K>
void evaluate_fields_with_prefix(K& k, const EvaluationContext& ctx, EntityId layer,
                                 std::optional<std::string_view> prefix, double time) {
  for_each_property_named<K>(prefix, [&](const auto& d, std::string_view name) {
    auto& p = k.*d.member;
    auto value = evaluate_field(d, p, ctx, layer, name, time);
    if (!d.meta.keyframes_only) p.clear_keyframes();
    p.set_base(std::move(value));
  });
}

template <class K>
void hash_evaluated_fields_with_prefix(const K& k, const EvaluationContext& ctx, EntityId layer,
                                       Hasher& hasher, std::optional<std::string_view> prefix,
                                       double time) {
  for_each_property_named<K>(prefix, [&](const auto& d, std::string_view name) {
    hash_value(evaluate_field(d, k.*d.member, ctx, layer, name, time), hasher);
  });
}

template <class K>
constexpr ComponentOps<K> make_component_ops() {
  return ComponentOps<K>{
      K::kTypeName,
      &get_property<K>,
      &set_base_f32<K>,
      &set_base_u32<K>,
      &set_base_bool<K>,
      &set_base_string<K>,
      &get_property_bool<K>,
      &get_property_string<K>,
      &set_property_expression<K>,
      &view_property_f32<K>,
      &access_property_f32<K>,
      &view_property_u32<K>,
      &access_typed<K, std::uint32_t>,
      &view_typed<K, bool>,
      &access_typed<K, bool>,
      &view_typed<K, Vec2>,
      &access_typed<K, Vec2>,
      &view_typed<K, Color>,
      &access_typed<K, Color>,
      &view_typed<K, ColorValue>,
      &access_typed<K, ColorValue>,
      &view_typed<K, std::string>,
      &access_typed<K, std::string>,
      &get_keyframes<K>,
      &has_keyframes<K>,
      &apply_keyframe<K>,
      &remove_keyframe<K>,
      &shift_keyframes<K>,
      &get_property_metadata<K>,
      &evaluate_fields_with_prefix<K>,
      &hash_evaluated_fields_with_prefix<K>,
  };
}

}  // namespace quorble::core::field_ops

#define QUORBLE_DEFINE_COMPONENT_OPS(K)                                           \
  template <>                                                                     \
  const ComponentOps<K>& component_ops<K>() {                                     \
    static constexpr ComponentOps<K> kOps = field_ops::make_component_ops<K>();   \
    return kOps;                                                                  \
  }
