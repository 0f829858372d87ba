#pragma once

// The by-name operations every component kind carries: a table of plain
// function pointers over the record with its type erased, which the kind's
// own .cpp fills from its field table (field_table.h), and a typed face of
// it per kind. Callers include only this header and the kind's header; the
// operations themselves are compiled once for all kinds (field_ops.cpp).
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
#include <utility>
#include <vector>

#include "core/base/function_ref.h"
#include "core/base/hash.h"
#include "core/base/json_read.h"
#include "core/component/field_table.h"
#include "core/component/property_value.h"
#include "core/property/property.h"
#include "core/types/entity.h"
#include "core/types/keyframe.h"

namespace quorble::core {

class EvaluationContext;

// The operations of one kind with the record type erased: what every entry
// of ComponentOps<K> calls. The defaults are the loops over the kind's field
// table (field_ops.cpp); a kind replaces an entry where its rules differ
// (field_ops_impl.h has the typed adapter). Each entry receives the kind's
// field table and the record.
struct ComponentOpsTable {
  const FieldList* fields = nullptr;

  std::optional<float> (*get_property)(const FieldList&, const void*, std::string_view);
  void (*set_base_f32)(const FieldList&, void*, std::string_view, float);
  void (*set_base_u32)(const FieldList&, void*, std::string_view, std::uint32_t);
  void (*set_base_bool)(const FieldList&, void*, std::string_view, bool);
  void (*set_base_string)(const FieldList&, void*, std::string_view, std::string);
  std::optional<bool> (*get_property_bool)(const FieldList&, const void*, std::string_view);
  std::optional<std::string> (*get_property_string)(const FieldList&, const void*,
                                                    std::string_view);
  bool (*set_property_expression)(const FieldList&, void*, std::string_view,
                                  std::optional<std::string>);

  bool (*view_property_f32)(const FieldList&, const void*, std::string_view,
                            FunctionRef<void(const Property<float>&)>);
  bool (*access_property_f32)(const FieldList&, void*, std::string_view,
                              FunctionRef<void(Property<float>&)>);
  bool (*view_property_u32)(const FieldList&, const void*, std::string_view,
                            FunctionRef<void(const Property<std::uint32_t>&)>);
  bool (*access_property_u32)(const FieldList&, void*, std::string_view,
                              FunctionRef<void(Property<std::uint32_t>&)>);
  bool (*view_property_bool)(const FieldList&, const void*, std::string_view,
                             FunctionRef<void(const Property<bool>&)>);
  bool (*access_property_bool)(const FieldList&, void*, std::string_view,
                               FunctionRef<void(Property<bool>&)>);
  bool (*view_property_vec2)(const FieldList&, const void*, std::string_view,
                             FunctionRef<void(const Property<Vec2>&)>);
  bool (*access_property_vec2)(const FieldList&, void*, std::string_view,
                               FunctionRef<void(Property<Vec2>&)>);
  bool (*view_property_color)(const FieldList&, const void*, std::string_view,
                              FunctionRef<void(const Property<Color>&)>);
  bool (*access_property_color)(const FieldList&, void*, std::string_view,
                                FunctionRef<void(Property<Color>&)>);
  bool (*view_property_color_value)(const FieldList&, const void*, std::string_view,
                                    FunctionRef<void(const Property<ColorValue>&)>);
  bool (*access_property_color_value)(const FieldList&, void*, std::string_view,
                                      FunctionRef<void(Property<ColorValue>&)>);
  bool (*view_property_string)(const FieldList&, const void*, std::string_view,
                               FunctionRef<void(const Property<std::string>&)>);
  bool (*access_property_string)(const FieldList&, void*, std::string_view,
                                 FunctionRef<void(Property<std::string>&)>);

  std::optional<std::vector<Keyframe>> (*get_keyframes)(const FieldList&, const void*,
                                                        std::string_view);
  bool (*has_keyframes)(const FieldList&, const void*, std::string_view);
  void (*apply_keyframe)(const FieldList&, void*, std::string_view, const Keyframe&);
  void (*remove_keyframe)(const FieldList&, void*, std::string_view, double);
  void (*shift_keyframes)(const FieldList&, void*, std::string_view, double);
  std::optional<PropertyMetadata> (*get_property_metadata)(const FieldList&, const void*,
                                                           std::string_view);

  void (*evaluate_fields_with_prefix)(const FieldList&, void*, const EvaluationContext&, EntityId,
                                      std::optional<std::string_view>, double);
  void (*hash_evaluated_fields_with_prefix)(const FieldList&, const void*,
                                            const EvaluationContext&, EntityId, Hasher&,
                                            std::optional<std::string_view>, double);
};

// The by-name operations of kind K: the typed face of its ComponentOpsTable.
template <class K>
struct ComponentOps {
  std::string_view type_name;
  ComponentOpsTable table;

  // ---- property container (base values) -------------------------------------
  // The base value as one number: flags 1/0, integers and enum positions as
  // numbers, a compound value's channel (none without a channel suffix),
  // 0.0 for a text named with a channel suffix.
  std::optional<float> get_property(const K& k, std::string_view name) const {
    return table.get_property(*table.fields, &k, name);
  }
  // Flags take >= 0.5, integers truncate toward zero and saturate (NaN 0),
  // enums take the nearest position; a channel suffix on a flag, integer or
  // enum changes nothing; a 2-D vector without a suffix takes it in both.
  void set_base_f32(K& k, std::string_view name, float value) const {
    table.set_base_f32(*table.fields, &k, name, value);
  }
  void set_base_u32(K& k, std::string_view name, std::uint32_t value) const {
    table.set_base_u32(*table.fields, &k, name, value);
  }
  void set_base_bool(K& k, std::string_view name, bool value) const {
    table.set_base_bool(*table.fields, &k, name, value);
  }
  void set_base_string(K& k, std::string_view name, std::string value) const {
    table.set_base_string(*table.fields, &k, name, std::move(value));
  }
  std::optional<bool> get_property_bool(const K& k, std::string_view name) const {
    return table.get_property_bool(*table.fields, &k, name);
  }
  std::optional<std::string> get_property_string(const K& k, std::string_view name) const {
    return table.get_property_string(*table.fields, &k, name);
  }
  // Replaces (nullopt removes) the expression of the field of any type;
  // false when no field takes the name.
  bool set_property_expression(K& k, std::string_view name,
                               std::optional<std::string> text) const {
    return table.set_property_expression(*table.fields, &k, name, std::move(text));
  }

  // ---- typed views and accessors --------------------------------------------
  // True when a field served the name and the function ran (once).
  bool view_property_f32(const K& k, std::string_view name,
                         FunctionRef<void(const Property<float>&)> fn) const {
    return table.view_property_f32(*table.fields, &k, name, fn);
  }
  bool access_property_f32(K& k, std::string_view name,
                           FunctionRef<void(Property<float>&)> fn) const {
    return table.access_property_f32(*table.fields, &k, name, fn);
  }
  // The u32 view also serves a flag (0 or 1), an enum (its position) and an
  // f32 (rounded half away from zero, negative and NaN 0, saturating) as a
  // temporary property; a field of any other type ends the search.
  bool view_property_u32(const K& k, std::string_view name,
                         FunctionRef<void(const Property<std::uint32_t>&)> fn) const {
    return table.view_property_u32(*table.fields, &k, name, fn);
  }
  bool access_property_u32(K& k, std::string_view name,
                           FunctionRef<void(Property<std::uint32_t>&)> fn) const {
    return table.access_property_u32(*table.fields, &k, name, fn);
  }
  bool view_property_bool(const K& k, std::string_view name,
                          FunctionRef<void(const Property<bool>&)> fn) const {
    return table.view_property_bool(*table.fields, &k, name, fn);
  }
  bool access_property_bool(K& k, std::string_view name,
                            FunctionRef<void(Property<bool>&)> fn) const {
    return table.access_property_bool(*table.fields, &k, name, fn);
  }
  bool view_property_vec2(const K& k, std::string_view name,
                          FunctionRef<void(const Property<Vec2>&)> fn) const {
    return table.view_property_vec2(*table.fields, &k, name, fn);
  }
  bool access_property_vec2(K& k, std::string_view name,
                            FunctionRef<void(Property<Vec2>&)> fn) const {
    return table.access_property_vec2(*table.fields, &k, name, fn);
  }
  bool view_property_color(const K& k, std::string_view name,
                           FunctionRef<void(const Property<Color>&)> fn) const {
    return table.view_property_color(*table.fields, &k, name, fn);
  }
  bool access_property_color(K& k, std::string_view name,
                             FunctionRef<void(Property<Color>&)> fn) const {
    return table.access_property_color(*table.fields, &k, name, fn);
  }
  bool view_property_color_value(const K& k, std::string_view name,
                                 FunctionRef<void(const Property<ColorValue>&)> fn) const {
    return table.view_property_color_value(*table.fields, &k, name, fn);
  }
  bool access_property_color_value(K& k, std::string_view name,
                                   FunctionRef<void(Property<ColorValue>&)> fn) const {
    return table.access_property_color_value(*table.fields, &k, name, fn);
  }
  bool view_property_string(const K& k, std::string_view name,
                            FunctionRef<void(const Property<std::string>&)> fn) const {
    return table.view_property_string(*table.fields, &k, name, fn);
  }
  bool access_property_string(K& k, std::string_view name,
                              FunctionRef<void(Property<std::string>&)> fn) const {
    return table.access_property_string(*table.fields, &k, name, fn);
  }

  // ---- keyframes and metadata -----------------------------------------------
  std::optional<std::vector<Keyframe>> get_keyframes(const K& k, std::string_view name) const {
    return table.get_keyframes(*table.fields, &k, name);
  }
  bool has_keyframes(const K& k, std::string_view name) const {
    return table.has_keyframes(*table.fields, &k, name);
  }
  void apply_keyframe(K& k, std::string_view name, const Keyframe& keyframe) const {
    table.apply_keyframe(*table.fields, &k, name, keyframe);
  }
  void remove_keyframe(K& k, std::string_view name, double time) const {
    table.remove_keyframe(*table.fields, &k, name, time);
  }
  void shift_keyframes(K& k, std::string_view name, double offset) const {
    table.shift_keyframes(*table.fields, &k, name, offset);
  }
  std::optional<PropertyMetadata> get_property_metadata(const K& k, std::string_view name) const {
    return table.get_property_metadata(*table.fields, &k, name);
  }

  // ---- evaluation -------------------------------------------------------------
  // Every property becomes its value at `time` as the layer sees it, named
  // prefix + "." + field (prefix: the short type name when none is given);
  // keyframes are dropped, expressions stay.
  void evaluate_fields_with_prefix(K& k, const EvaluationContext& ctx, EntityId layer,
                                   std::optional<std::string_view> prefix, double time) const {
    table.evaluate_fields_with_prefix(*table.fields, &k, ctx, layer, prefix, time);
  }
  // The same values fed into `hasher` in field order: flags one byte, f32
  // four, enums their position as u64, other values as their hash_into.
  void hash_evaluated_fields_with_prefix(const K& k, const EvaluationContext& ctx, EntityId layer,
                                         Hasher& hasher, std::optional<std::string_view> prefix,
                                         double time) const {
    table.hash_evaluated_fields_with_prefix(*table.fields, &k, ctx, layer, hasher, prefix, time);
  }
};

// The same operations for a record whose kind is known only at run time
// (the content and effect dispatchers): one table per kind, no code per
// kind and operation.
struct AnyComponentOps {
  const ComponentOpsTable& table;

  std::optional<float> get_property(const void* k, std::string_view name) const {
    return table.get_property(*table.fields, k, name);
  }
  void set_base_f32(void* k, std::string_view name, float value) const {
    table.set_base_f32(*table.fields, k, name, value);
  }
  void set_base_u32(void* k, std::string_view name, std::uint32_t value) const {
    table.set_base_u32(*table.fields, k, name, value);
  }
  void set_base_bool(void* k, std::string_view name, bool value) const {
    table.set_base_bool(*table.fields, k, name, value);
  }
  void set_base_string(void* k, std::string_view name, std::string value) const {
    table.set_base_string(*table.fields, k, name, std::move(value));
  }
  std::optional<bool> get_property_bool(const void* k, std::string_view name) const {
    return table.get_property_bool(*table.fields, k, name);
  }
  std::optional<std::string> get_property_string(const void* k, std::string_view name) const {
    return table.get_property_string(*table.fields, k, name);
  }
  bool set_property_expression(void* k, std::string_view name,
                               std::optional<std::string> text) const {
    return table.set_property_expression(*table.fields, k, name, std::move(text));
  }

  bool view_property_f32(const void* k, std::string_view name,
                         FunctionRef<void(const Property<float>&)> fn) const {
    return table.view_property_f32(*table.fields, k, name, fn);
  }
  bool access_property_f32(void* k, std::string_view name,
                           FunctionRef<void(Property<float>&)> fn) const {
    return table.access_property_f32(*table.fields, k, name, fn);
  }
  bool view_property_u32(const void* k, std::string_view name,
                         FunctionRef<void(const Property<std::uint32_t>&)> fn) const {
    return table.view_property_u32(*table.fields, k, name, fn);
  }
  bool access_property_u32(void* k, std::string_view name,
                           FunctionRef<void(Property<std::uint32_t>&)> fn) const {
    return table.access_property_u32(*table.fields, k, name, fn);
  }
  bool view_property_bool(const void* k, std::string_view name,
                          FunctionRef<void(const Property<bool>&)> fn) const {
    return table.view_property_bool(*table.fields, k, name, fn);
  }
  bool access_property_bool(void* k, std::string_view name,
                            FunctionRef<void(Property<bool>&)> fn) const {
    return table.access_property_bool(*table.fields, k, name, fn);
  }
  bool view_property_vec2(const void* k, std::string_view name,
                          FunctionRef<void(const Property<Vec2>&)> fn) const {
    return table.view_property_vec2(*table.fields, k, name, fn);
  }
  bool access_property_vec2(void* k, std::string_view name,
                            FunctionRef<void(Property<Vec2>&)> fn) const {
    return table.access_property_vec2(*table.fields, k, name, fn);
  }
  bool view_property_color(const void* k, std::string_view name,
                           FunctionRef<void(const Property<Color>&)> fn) const {
    return table.view_property_color(*table.fields, k, name, fn);
  }
  bool access_property_color(void* k, std::string_view name,
                             FunctionRef<void(Property<Color>&)> fn) const {
    return table.access_property_color(*table.fields, k, name, fn);
  }
  bool view_property_color_value(const void* k, std::string_view name,
                                 FunctionRef<void(const Property<ColorValue>&)> fn) const {
    return table.view_property_color_value(*table.fields, k, name, fn);
  }
  bool access_property_color_value(void* k, std::string_view name,
                                   FunctionRef<void(Property<ColorValue>&)> fn) const {
    return table.access_property_color_value(*table.fields, k, name, fn);
  }
  bool view_property_string(const void* k, std::string_view name,
                            FunctionRef<void(const Property<std::string>&)> fn) const {
    return table.view_property_string(*table.fields, k, name, fn);
  }
  bool access_property_string(void* k, std::string_view name,
                              FunctionRef<void(Property<std::string>&)> fn) const {
    return table.access_property_string(*table.fields, k, name, fn);
  }

  std::optional<std::vector<Keyframe>> get_keyframes(const void* k, std::string_view name) const {
    return table.get_keyframes(*table.fields, k, name);
  }
  bool has_keyframes(const void* k, std::string_view name) const {
    return table.has_keyframes(*table.fields, k, name);
  }
  void apply_keyframe(void* k, std::string_view name, const Keyframe& keyframe) const {
    table.apply_keyframe(*table.fields, k, name, keyframe);
  }
  void remove_keyframe(void* k, std::string_view name, double time) const {
    table.remove_keyframe(*table.fields, k, name, time);
  }
  void shift_keyframes(void* k, std::string_view name, double offset) const {
    table.shift_keyframes(*table.fields, k, name, offset);
  }
  std::optional<PropertyMetadata> get_property_metadata(const void* k, std::string_view name) const {
    return table.get_property_metadata(*table.fields, k, name);
  }

  void evaluate_fields_with_prefix(void* k, const EvaluationContext& ctx, EntityId layer,
                                   std::optional<std::string_view> prefix, double time) const {
    table.evaluate_fields_with_prefix(*table.fields, k, ctx, layer, prefix, time);
  }
  void hash_evaluated_fields_with_prefix(const void* k, const EvaluationContext& ctx, EntityId layer,
                                         Hasher& hasher, std::optional<std::string_view> prefix,
                                         double time) const {
    table.hash_evaluated_fields_with_prefix(*table.fields, k, ctx, layer, hasher, prefix, time);
  }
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
