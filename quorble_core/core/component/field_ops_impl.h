#pragma once

// What turns a kind's field list into its table (field_list<K>) and its
// ComponentOps (QUORBLE_DEFINE_COMPONENT_OPS), and the operations of each
// value type the table points at (field_value_ops<M>). Include only from the
// .cpp that defines a kind's table; callers include component_ops.h.
//
// The value types every kind shares are compiled once, in field_ops.cpp
// (the extern declarations below); any other type is compiled where a
// kind's table first names it.

#include <bit>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/base/numeric.h"
#include "core/component/component_ops.h"
#include "core/component/field_table.h"
#include "core/component/field_value_ops.h"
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
// For the few loops that need the member's own type; the by-name operations
// go through the table instead.
template <class K, class Fn>
bool any_field(Fn&& fn) {
  return std::apply([&](const auto&... d) { return (fn(d) || ...); }, kFields<K>);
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


// ---- operations of one value type ---------------------------------------------------

template <class M>
struct MemberOps {
  static const M& of(const void* m) { return *static_cast<const M*>(m); }
  static M& of(void* m) { return *static_cast<M*>(m); }

  static std::optional<float> get_scalar(const void* m, std::optional<char> ch) {
    return scalar_get(of(m), ch);
  }
  static void set_f32(void* m, std::optional<char> ch, float v) { scalar_set_f32(of(m), ch, v); }
  static void set_u32(void* m, std::uint32_t v) { scalar_set_u32(of(m), v); }
  static void set_bool(void* m, bool v) { scalar_set_bool(of(m), v); }
  static std::optional<bool> get_bool(const void* m) { return scalar_get_bool(of(m)); }
  static void assign(void* to, const void* from) { of(to) = of(from); }
};

template <class T>
struct PropertyOps : MemberOps<Property<T>> {
  using P = Property<T>;
  using MemberOps<P>::of;

  static bool view_f32(const void* m, std::string_view name,
                       FunctionRef<void(const Property<float>&)> fn) {
    if constexpr (ChannelViewable<T>) {
      return view_property_f32_channel(of(m), name, fn);
    } else {
      return false;
    }
  }
  static bool access_f32(void* m, std::string_view name, FunctionRef<void(Property<float>&)> fn) {
    if constexpr (ChannelWritable<T>) {
      return access_property_f32_channel(of(m), name, fn);
    } else {
      return false;
    }
  }
  // A flag, enum or f32 field as a temporary u32 property read with
  // u32_reading (keyframe times, eases, interpolation and the expression
  // copied).
  static void view_u32(const void* m, FunctionRef<void(const Property<std::uint32_t>&)> fn) {
    if constexpr (std::same_as<T, bool> || std::same_as<T, float> || ClosedEnum<T>) {
      const P& source = of(m);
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
    }
  }

  static void set_expression(void* m, std::optional<std::string> text) {
    of(m).set_expression(std::move(text));
  }
  static std::optional<std::vector<Keyframe>> get_keyframes(const void* m, std::string_view name) {
    return get_keyframes_named(of(m), name);
  }
  static bool has_keyframes(const void* m) { return of(m).has_keyframes(); }
  static void apply_keyframe(void* m, std::string_view name, const Keyframe& k) {
    apply_keyframe_named(of(m), name, k);
  }
  static void remove_keyframe(void* m, double time) { of(m).remove_keyframe(time); }
  static void shift_keyframes(void* m, double offset) { of(m).shift_keyframes(offset); }

  static T value_at(const P& p, const EvaluationContext& ctx, EntityId layer, std::string_view name,
                    double time, bool keyframes_only) {
    if (keyframes_only) return p.evaluate(time);
    return evaluate_in_context(p, ctx, layer, name, time);
  }
  static void evaluate(void* m, const EvaluationContext& ctx, EntityId layer, std::string_view name,
                       double time, bool keyframes_only) {
    P& p = of(m);
    T value = value_at(p, ctx, layer, name, time, keyframes_only);
    if (!keyframes_only) p.clear_keyframes();
    p.set_base(std::move(value));
  }
  static void hash_evaluated(const void* m, const EvaluationContext& ctx, EntityId layer,
                             std::string_view name, double time, bool keyframes_only, Hasher& h) {
    hash_value(value_at(of(m), ctx, layer, name, time, keyframes_only), h);
  }
};

template <class M>
constexpr FieldValueTag value_tag_of() {
  if constexpr (TextMember<M>) {
    return FieldValueTag::PlainText;
  } else {
    using T = typename PropertyTraits<M>::value_type;
    if constexpr (std::same_as<T, float>) return FieldValueTag::F32;
    else if constexpr (std::same_as<T, std::uint32_t>) return FieldValueTag::U32;
    else if constexpr (std::same_as<T, bool>) return FieldValueTag::Bool;
    else if constexpr (std::same_as<T, Vec2>) return FieldValueTag::Vec2;
    else if constexpr (std::same_as<T, Color>) return FieldValueTag::Color;
    else if constexpr (std::same_as<T, ColorValue>) return FieldValueTag::ColorValue;
    else if constexpr (TextValue<T>) return FieldValueTag::Text;
    else if constexpr (ClosedEnum<T>) return FieldValueTag::Enum;
    else return FieldValueTag::Other;
  }
}

template <class M>
constexpr FieldValueOps make_value_ops() {
  using O = MemberOps<M>;
  FieldValueOps ops{};
  ops.tag = value_tag_of<M>();
  ops.value_type = value_type_of<M>();
  ops.get_scalar = &O::get_scalar;
  ops.set_f32 = &O::set_f32;
  ops.set_u32 = &O::set_u32;
  ops.set_bool = &O::set_bool;
  ops.get_bool = &O::get_bool;
  ops.assign = &O::assign;
  if constexpr (PropertyMember<M>) {
    using T = typename PropertyTraits<M>::value_type;
    using PO = PropertyOps<T>;
    if constexpr (ClosedEnum<T>) ops.enum_names = std::span<const std::string_view>(EnumInfo<T>::kNames);
    if constexpr (ChannelViewable<T>) ops.view_f32 = &PO::view_f32;
    if constexpr (ChannelWritable<T>) ops.access_f32 = &PO::access_f32;
    if constexpr (std::same_as<T, bool> || std::same_as<T, float> || ClosedEnum<T>) {
      ops.view_u32 = &PO::view_u32;
    }
    ops.set_expression = &PO::set_expression;
    ops.get_keyframes = &PO::get_keyframes;
    ops.has_keyframes = &PO::has_keyframes;
    ops.apply_keyframe = &PO::apply_keyframe;
    ops.remove_keyframe = &PO::remove_keyframe;
    ops.shift_keyframes = &PO::shift_keyframes;
    ops.evaluate = &PO::evaluate;
    ops.hash_evaluated = &PO::hash_evaluated;
  }
  return ops;
}

// The operations of member type M (a Property<T> or a plain text).
template <class M>
const FieldValueOps& field_value_ops() {
  static constexpr FieldValueOps kOps = make_value_ops<M>();
  return kOps;
}

// Compiled once in field_ops.cpp.
extern template const FieldValueOps& field_value_ops<std::string>();
extern template const FieldValueOps& field_value_ops<Property<float>>();
extern template const FieldValueOps& field_value_ops<Property<std::uint32_t>>();
extern template const FieldValueOps& field_value_ops<Property<bool>>();
extern template const FieldValueOps& field_value_ops<Property<Vec2>>();
extern template const FieldValueOps& field_value_ops<Property<Color>>();
extern template const FieldValueOps& field_value_ops<Property<ColorValue>>();
extern template const FieldValueOps& field_value_ops<Property<std::string>>();
extern template const FieldValueOps& field_value_ops<Property<BlendMode>>();
extern template const FieldValueOps& field_value_ops<Property<MaskMode>>();
extern template const FieldValueOps& field_value_ops<Property<StrokeLineCap>>();
extern template const FieldValueOps& field_value_ops<Property<StrokeLineJoin>>();
extern template const FieldValueOps& field_value_ops<Property<GradientType>>();
extern template const FieldValueOps& field_value_ops<Property<TextAlign>>();
extern template const FieldValueOps& field_value_ops<Property<TextLayoutMode>>();
extern template const FieldValueOps& field_value_ops<Property<TextVerticalAlign>>();
extern template const FieldValueOps& field_value_ops<Property<TextGradientScope>>();
extern template const FieldValueOps& field_value_ops<Property<ImageFitMode>>();

// ---- a kind's table ------------------------------------------------------------------

// The byte offset of a data member. The Itanium C++ ABI (GCC and Clang on
// every platform this builds for) represents a pointer to data member as
// that offset; the field-table test checks every kind's offsets against the
// members themselves.
template <class K, class M>
std::size_t member_offset(M K::*member) {
  static_assert(sizeof(member) == sizeof(std::ptrdiff_t));
  return static_cast<std::size_t>(std::bit_cast<std::ptrdiff_t>(member));
}

template <class K>
std::vector<FieldInfo> make_field_infos() {
  static_assert(!field_detail::first_repeated_field<K>(),
                "a field is listed twice (same name or same member)");
  return std::apply(
      [](const auto&... d) {
        return std::vector<FieldInfo>{FieldInfo{
            d.name, member_offset(d.member),
            &field_value_ops<typename std::remove_cvref_t<decltype(d)>::member_type>(), d.meta}...};
      },
      kFields<K>);
}

// The table of kind K, built on first use.
template <class K>
const FieldList& field_list() {
  static const std::vector<FieldInfo> infos = make_field_infos<K>();
  static const FieldList list{K::kTypeName, infos};
  return list;
}

// ---- the operations over a table (field_ops.cpp) ------------------------------------

std::optional<float> get_property(const FieldList&, const void*, std::string_view name);
void set_base_f32(const FieldList&, void*, std::string_view name, float value);
void set_base_u32(const FieldList&, void*, std::string_view name, std::uint32_t value);
void set_base_bool(const FieldList&, void*, std::string_view name, bool value);
void set_base_string(const FieldList&, void*, std::string_view name, std::string value);
std::optional<bool> get_property_bool(const FieldList&, const void*, std::string_view name);
std::optional<std::string> get_property_string(const FieldList&, const void*,
                                               std::string_view name);
bool set_property_expression(const FieldList&, void*, std::string_view name,
                             std::optional<std::string> text);
bool view_property_f32(const FieldList&, const void*, std::string_view name,
                       FunctionRef<void(const Property<float>&)> fn);
bool access_property_f32(const FieldList&, void*, std::string_view name,
                         FunctionRef<void(Property<float>&)> fn);
bool view_property_u32(const FieldList&, const void*, std::string_view name,
                       FunctionRef<void(const Property<std::uint32_t>&)> fn);
// The typed view or accessor of the field whose value has `tag`: the first
// field that accepts the name decides; only a property of that type serves,
// handed to fn as the member itself.
bool visit_typed(const FieldList&, const void*, std::string_view name, FieldValueTag tag,
                 FunctionRef<void(const void* member)> fn);
std::optional<std::vector<Keyframe>> get_keyframes(const FieldList&, const void*,
                                                   std::string_view name);
bool has_keyframes(const FieldList&, const void*, std::string_view name);
void apply_keyframe(const FieldList&, void*, std::string_view name, const Keyframe& keyframe);
void remove_keyframe(const FieldList&, void*, std::string_view name, double time);
void shift_keyframes(const FieldList&, void*, std::string_view name, double offset);
std::optional<PropertyMetadata> get_property_metadata(const FieldList&, const void*,
                                                      std::string_view name);
void evaluate_fields_with_prefix(const FieldList&, void*, const EvaluationContext& ctx,
                                 EntityId layer, std::optional<std::string_view> prefix,
                                 double time);
void hash_evaluated_fields_with_prefix(const FieldList&, const void*, const EvaluationContext& ctx,
                                       EntityId layer, Hasher& hasher,
                                       std::optional<std::string_view> prefix, double time);

// The entries every kind starts from (no table yet).
extern const ComponentOpsTable kFieldTableOps;

// ---- typed entry points for kinds that replace an entry ---------------------------

// The generated operation of kind K, bypassing any replacement (a kind's own
// entry calls these for the names it does not handle itself).
template <class K>
std::optional<float> get_property(const K& k, std::string_view name) {
  return get_property(field_list<K>(), &k, name);
}
template <class K>
void set_base_f32(K& k, std::string_view name, float v) {
  set_base_f32(field_list<K>(), &k, name, v);
}
template <class K>
void set_base_u32(K& k, std::string_view name, std::uint32_t v) {
  set_base_u32(field_list<K>(), &k, name, v);
}
template <class K>
void set_base_bool(K& k, std::string_view name, bool v) {
  set_base_bool(field_list<K>(), &k, name, v);
}
template <class K>
void apply_keyframe(K& k, std::string_view name, const Keyframe& record) {
  apply_keyframe(field_list<K>(), &k, name, record);
}
template <class K>
std::optional<PropertyMetadata> get_property_metadata(const K& k, std::string_view name) {
  return get_property_metadata(field_list<K>(), &k, name);
}

// For kinds whose whole-number and flag setters fill a 2-D vector field (the
// generic rule leaves vectors alone there): sets both components; answers
// whether the name addressed such a field.
template <class K>
bool set_vec2_both(K& k, std::string_view name, float v) {
  return visit_typed(field_list<K>(), &k, name, FieldValueTag::Vec2, [&](const void* m) {
    static_cast<Property<Vec2>*>(const_cast<void*>(m))->set_base(Vec2{v, v});
  });
}

// A kind's own operation with a typed record, as a table entry:
// erased<&fn> for fn(const K&, args...) or fn(K&, args...).
template <auto F>
struct Erased;
template <class R, class K, class... A, R (*F)(const K&, A...)>
struct Erased<F> {
  static R call(const FieldList&, const void* k, A... a) {
    return F(*static_cast<const K*>(k), std::forward<A>(a)...);
  }
};
template <class R, class K, class... A, R (*F)(K&, A...)>
  requires(!std::is_const_v<K>)
struct Erased<F> {
  static R call(const FieldList&, void* k, A... a) {
    return F(*static_cast<K*>(k), std::forward<A>(a)...);
  }
};
template <auto F>
inline constexpr auto erased = &Erased<F>::call;

// The ComponentOps of kind K over its table; `customise` may replace entries.
template <class K>
ComponentOps<K> make_component_ops() {
  ComponentOps<K> ops{K::kTypeName, kFieldTableOps};
  ops.table.fields = &field_list<K>();
  return ops;
}

}  // namespace quorble::core::field_ops

#define QUORBLE_DEFINE_COMPONENT_OPS(K)                                           \
  template <>                                                                     \
  const ComponentOps<K>& component_ops<K>() {                                     \
    static const ComponentOps<K> kOps = field_ops::make_component_ops<K>();       \
    return kOps;                                                                  \
  }
