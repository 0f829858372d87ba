#pragma once

// What the field-table operations need of one value type, as plain function
// pointers over the member with its type erased. One instance exists per
// member type (Property<T> or a plain text), made by field_value_ops<M>()
// (field_ops_impl.h); a kind's table points each field at the instance of
// its member's type.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/function_ref.h"
#include "core/base/hash.h"
#include "core/component/property_value.h"
#include "core/property/property.h"
#include "core/types/entity.h"
#include "core/types/keyframe.h"

namespace quorble::core {

class EvaluationContext;


// The member types that operations tell apart.
enum class FieldValueTag : std::uint8_t {
  F32,         // Property<float>
  U32,         // Property<std::uint32_t>
  Bool,        // Property<bool>
  Vec2,        // Property<Vec2>
  Color,       // Property<Color>
  ColorValue,  // Property<ColorValue>
  Text,        // Property<std::string>
  PlainText,   // std::string (not animatable)
  Enum,        // Property<E> of a closed enum
  Other,       // any other Property<T>
};

struct FieldValueOps {
  FieldValueTag tag;
  // What metadata reports when the field is queried by its exact name.
  PropertyValueType value_type;
  // Variant names of an enum (empty otherwise).
  std::span<const std::string_view> enum_names;

  // ---- base values -----------------------------------------------------------
  std::optional<float> (*get_scalar)(const void* member, std::optional<char> channel);
  void (*set_f32)(void* member, std::optional<char> channel, float value);
  void (*set_u32)(void* member, std::uint32_t value);
  void (*set_bool)(void* member, bool value);
  std::optional<bool> (*get_bool)(const void* member);

  // ---- f32 and u32 views (null when the type has none) -------------------------
  // A channel of a compound, flag, integer or enum value as a float property
  // (not used for f32 fields, which are handed over as they are).
  bool (*view_f32)(const void* member, std::string_view name,
                   FunctionRef<void(const Property<float>&)> fn);
  bool (*access_f32)(void* member, std::string_view name, FunctionRef<void(Property<float>&)> fn);
  // A flag, enum or f32 read as a whole number, keyframes and expression
  // copied.
  void (*view_u32)(const void* member, FunctionRef<void(const Property<std::uint32_t>&)> fn);

  // ---- animation (null for plain texts) ----------------------------------------
  void (*set_expression)(void* member, std::optional<std::string> text);
  std::optional<std::vector<Keyframe>> (*get_keyframes)(const void* member, std::string_view name);
  bool (*has_keyframes)(const void* member);
  void (*apply_keyframe)(void* member, std::string_view name, const Keyframe& keyframe);
  void (*remove_keyframe)(void* member, double time);
  void (*shift_keyframes)(void* member, double offset);
  // The value at `time` as the layer sees it (`keyframes_only`: from the
  // keyframes alone at the exact time, keyframes kept), written as the base.
  void (*evaluate)(void* member, const EvaluationContext& ctx, EntityId layer,
                   std::string_view name, double time, bool keyframes_only);
  // The same value fed into `hasher`.
  void (*hash_evaluated)(const void* member, const EvaluationContext& ctx, EntityId layer,
                         std::string_view name, double time, bool keyframes_only,
                         Hasher& hasher);

  // Copies the whole member (same type on both sides).
  void (*assign)(void* to, const void* from);
};

}  // namespace quorble::core
