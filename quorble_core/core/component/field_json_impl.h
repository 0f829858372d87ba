#pragma once

// JSON reading and writing of a kind, derived from its field table. Include
// only from the kind's own .cpp: it pulls in nlohmann-json.
//
// Form: an object keyed by field name, each property in the property form
// (property_json.h) and each text as a string; keys absent from a stored
// object keep the value of K::json_defaults() (or K{}); unknown keys are
// ignored; an array holds the fields by position. Any other JSON value is
// "invalid type: ..., expected struct <TypeName>".
//
// As with the other operations, the reading and writing loops are compiled
// once (field_json.cpp) and each value type's property form once per type
// (field_json_ops<M>); a kind adds only its table.

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/json_read.h"
// Complete, so nlohmann::json does not probe its conversion to the
// pretty-text writer overloads of property_json.h.
#include "core/base/json_write.h"
#include "core/component/field_ops_impl.h"
#include "core/property/property_json.h"

namespace quorble::core {

// The JSON form of one member type (null entries for a plain text, which
// the loops handle themselves).
struct FieldJsonOps {
  JsonResult<void> (*read)(void* member, const Json& value);
  JsonResult<void> (*write_field)(Json& object, std::string_view key, const void* member);
  JsonResult<Json> (*to_tree)(const void* member);
  // The text of to_tree's value written through a JsonWriter, made without
  // the tree.
  JsonResult<void> (*tree_text)(JsonWriter& writer, const void* member);
};

// A kind's field table with the JSON form of each field.
struct JsonFieldTable {
  const FieldList* fields = nullptr;
  // One per field, in field order.
  std::vector<FieldJsonOps> ops;
  // The fields of the stored form (meta.json), in order, and their positions
  // in `fields`.
  std::vector<JsonFieldSpec> specs;
  std::vector<std::size_t> spec_fields;
  // The same positions with the names in ascending byte order: the order
  // in which a value tree of the record writes its members.
  std::vector<std::size_t> tree_order;
};

namespace field_json_detail {

template <class M>
struct MemberJson {
  static JsonResult<void> read(void* m, const Json& v) {
    using T = typename M::value_type;
    auto r = read_property<T>(v);
    if (!r) return tl::unexpected(std::move(r.error()));
    *static_cast<M*>(m) = std::move(*r);
    return {};
  }
  static JsonResult<void> write_field(Json& object, std::string_view key, const void* m) {
    return write_property_field(object, key, *static_cast<const M*>(m));
  }
  static JsonResult<Json> to_tree(const void* m) { return write_property(*static_cast<const M*>(m)); }
  static JsonResult<void> tree_text(JsonWriter& w, const void* m) {
    return write_property_tree_text(w, *static_cast<const M*>(m));
  }
};

template <class M>
FieldJsonOps field_json_ops() {
  if constexpr (field_ops::TextMember<M>) {
    return {};
  } else {
    return {&MemberJson<M>::read, &MemberJson<M>::write_field, &MemberJson<M>::to_tree,
            &MemberJson<M>::tree_text};
  }
}

extern template FieldJsonOps field_json_ops<Property<float>>();
extern template FieldJsonOps field_json_ops<Property<std::uint32_t>>();
extern template FieldJsonOps field_json_ops<Property<bool>>();
extern template FieldJsonOps field_json_ops<Property<Vec2>>();
extern template FieldJsonOps field_json_ops<Property<Color>>();
extern template FieldJsonOps field_json_ops<Property<ColorValue>>();
extern template FieldJsonOps field_json_ops<Property<std::string>>();
extern template FieldJsonOps field_json_ops<Property<BlendMode>>();
extern template FieldJsonOps field_json_ops<Property<MaskMode>>();
extern template FieldJsonOps field_json_ops<Property<StrokeLineCap>>();
extern template FieldJsonOps field_json_ops<Property<StrokeLineJoin>>();
extern template FieldJsonOps field_json_ops<Property<GradientType>>();
extern template FieldJsonOps field_json_ops<Property<TextAlign>>();
extern template FieldJsonOps field_json_ops<Property<TextLayoutMode>>();
extern template FieldJsonOps field_json_ops<Property<TextVerticalAlign>>();
extern template FieldJsonOps field_json_ops<Property<TextGradientScope>>();
extern template FieldJsonOps field_json_ops<Property<ImageFitMode>>();

template <class K>
K json_start() {
  if constexpr (requires { K::json_defaults(); }) {
    return K::json_defaults();
  } else {
    return K{};
  }
}

// Fills the stored-form part of a table (field_json.cpp).
void fill_json_specs(JsonFieldTable& table);

// The loops over a table (field_json.cpp).
JsonResult<void> read_fields(const JsonFieldTable& table, void* out, const Json& value);
JsonResult<void> read_field(const JsonFieldTable& table, void* out, std::size_t field,
                            const Json& value);
JsonResult<Json> write_fields(const JsonFieldTable& table, const void* record);
JsonResult<void> write_fields_tree_text(JsonWriter& writer, const JsonFieldTable& table, const void* record);

}  // namespace field_json_detail

// The JSON table of kind K, built on first use.
template <class K>
const JsonFieldTable& json_field_table() {
  static const JsonFieldTable table = [] {
    JsonFieldTable t;
    t.fields = &field_ops::field_list<K>();
    t.ops = std::apply(
        [](const auto&... d) {
          return std::vector<FieldJsonOps>{field_json_detail::field_json_ops<
              typename std::remove_cvref_t<decltype(d)>::member_type>()...};
        },
        field_ops::kFields<K>);
    field_json_detail::fill_json_specs(t);
    return t;
  }();
  return table;
}

template <class K>
JsonResult<K> read_component_json(const Json& v) {
  K out = field_json_detail::json_start<K>();
  auto r = field_json_detail::read_fields(json_field_table<K>(), &out, v);
  if (!r) return tl::unexpected(std::move(r.error()));
  return out;
}

// Reads field `field` (its position in the list) of `k` from `v`.
template <class K>
JsonResult<void> read_component_field_json(K& k, std::size_t field, const Json& v) {
  return field_json_detail::read_field(json_field_table<K>(), &k, field, v);
}

template <class K>
JsonResult<Json> write_component_json(const K& k) {
  return field_json_detail::write_fields(json_field_table<K>(), &k);
}

// Appends the text of write_component_json's tree, without the tree.
template <class K>
JsonResult<void> write_component_json(JsonWriter& writer, const K& k) {
  return field_json_detail::write_fields_tree_text(writer, json_field_table<K>(), &k);
}

}  // namespace quorble::core
