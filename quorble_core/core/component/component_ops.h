#pragma once

// The by-name operations every component kind carries, as a table of plain
// function pointers that the kind's own .cpp fills from its field list
// (field_table.h). Callers include only this header and the kind's header;
// the templates that produce the table are instantiated once per kind.
//
// Rules common to all entries: fields are tried in declaration order with
// check_property_match and the kind's type name; the first field that
// accepts the name decides (the f32 view and accessor go on to later fields
// when a compound field cannot serve the name, and get_property_string looks
// only at text fields). A name no field accepts gives nothing, false or no
// change. Numbers that are not finite never enter the model.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/function_ref.h"
#include "core/base/hash.h"
#include "core/base/json_read.h"
#include "core/component/property_value.h"
#include "core/property/property.h"
#include "core/types/entity.h"
#include "core/types/keyframe.h"

namespace quorble::core {

class EvaluationContext;

template <class K>
struct ComponentOps {
  std::string_view type_name;

  // ---- property container (base values) -------------------------------------
  // The base value as one number: flags 1/0, integers and enum positions as
  // numbers, a compound value's channel (none without a channel suffix),
  // 0.0 for a text named with a channel suffix.
  std::optional<float> (*get_property)(const K&, std::string_view name);
  // Flags take >= 0.5, integers truncate toward zero and saturate (NaN 0),
  // enums take the nearest position; a channel suffix on a flag, integer or
  // enum changes nothing; a 2-D vector without a suffix takes it in both.
  void (*set_base_f32)(K&, std::string_view name, float value);
  void (*set_base_u32)(K&, std::string_view name, std::uint32_t value);
  void (*set_base_bool)(K&, std::string_view name, bool value);
  void (*set_base_string)(K&, std::string_view name, std::string value);
  std::optional<bool> (*get_property_bool)(const K&, std::string_view name);
  std::optional<std::string> (*get_property_string)(const K&, std::string_view name);
  // Replaces (nullopt removes) the expression of the field of any type;
  // false when no field takes the name.
  bool (*set_property_expression)(K&, std::string_view name, std::optional<std::string> text);

  // ---- typed views and accessors --------------------------------------------
  // True when a field served the name and the function ran (once).
  bool (*view_property_f32)(const K&, std::string_view name,
                            FunctionRef<void(const Property<float>&)> fn);
  bool (*access_property_f32)(K&, std::string_view name, FunctionRef<void(Property<float>&)> fn);
  // The u32 view also serves a flag (0 or 1), an enum (its position) and an
  // f32 (rounded half away from zero, negative and NaN 0, saturating) as a
  // temporary property; a field of any other type ends the search.
  bool (*view_property_u32)(const K&, std::string_view,
                            FunctionRef<void(const Property<std::uint32_t>&)>);
  bool (*access_property_u32)(K&, std::string_view, FunctionRef<void(Property<std::uint32_t>&)>);
  bool (*view_property_bool)(const K&, std::string_view, FunctionRef<void(const Property<bool>&)>);
  bool (*access_property_bool)(K&, std::string_view, FunctionRef<void(Property<bool>&)>);
  bool (*view_property_vec2)(const K&, std::string_view, FunctionRef<void(const Property<Vec2>&)>);
  bool (*access_property_vec2)(K&, std::string_view, FunctionRef<void(Property<Vec2>&)>);
  bool (*view_property_color)(const K&, std::string_view,
                              FunctionRef<void(const Property<Color>&)>);
  bool (*access_property_color)(K&, std::string_view, FunctionRef<void(Property<Color>&)>);
  bool (*view_property_color_value)(const K&, std::string_view,
                                    FunctionRef<void(const Property<ColorValue>&)>);
  bool (*access_property_color_value)(K&, std::string_view,
                                      FunctionRef<void(Property<ColorValue>&)>);
  bool (*view_property_string)(const K&, std::string_view,
                               FunctionRef<void(const Property<std::string>&)>);
  bool (*access_property_string)(K&, std::string_view, FunctionRef<void(Property<std::string>&)>);

  // ---- keyframes and metadata -----------------------------------------------
  std::optional<std::vector<Keyframe>> (*get_keyframes)(const K&, std::string_view name);
  bool (*has_keyframes)(const K&, std::string_view name);
  void (*apply_keyframe)(K&, std::string_view name, const Keyframe& keyframe);
  void (*remove_keyframe)(K&, std::string_view name, double time);
  void (*shift_keyframes)(K&, std::string_view name, double offset);
  std::optional<PropertyMetadata> (*get_property_metadata)(const K&, std::string_view name);

  // ---- evaluation -------------------------------------------------------------
  // Every property becomes its value at `time` as the layer sees it, named
  // prefix + "." + field (prefix: the short type name when none is given);
  // keyframes are dropped, expressions stay.
  void (*evaluate_fields_with_prefix)(K&, const EvaluationContext&, EntityId layer,
                                      std::optional<std::string_view> prefix, double time);
  // The same values fed into `hasher` in field order: flags one byte, f32
  // four, enums their position as u64, other values as their hash_into.
  void (*hash_evaluated_fields_with_prefix)(const K&, const EvaluationContext&, EntityId layer,
                                            Hasher& hasher,
                                            std::optional<std::string_view> prefix, double time);
};

// The table of one kind; each kind's header declares its specialisation
// with QUORBLE_DECLARE_COMPONENT_OPS and its .cpp defines it with
// QUORBLE_DEFINE_COMPONENT_OPS (field_ops_impl.h); both are used inside
// namespace quorble::core.
template <class K>
const ComponentOps<K>& component_ops();

#define QUORBLE_DECLARE_COMPONENT_OPS(K) \
  template <>                            \
  const ComponentOps<K>& component_ops<K>()

}  // namespace quorble::core
