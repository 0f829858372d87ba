// The JSON reading and writing loops over a kind's field table, and the
// property forms of the value types every kind shares.

#include "core/component/field_json_impl.h"

#include <algorithm>

namespace quorble::core::field_json_detail {

template FieldJsonOps field_json_ops<Property<float>>();
template FieldJsonOps field_json_ops<Property<std::uint32_t>>();
template FieldJsonOps field_json_ops<Property<bool>>();
template FieldJsonOps field_json_ops<Property<Vec2>>();
template FieldJsonOps field_json_ops<Property<Color>>();
template FieldJsonOps field_json_ops<Property<ColorValue>>();
template FieldJsonOps field_json_ops<Property<std::string>>();
template FieldJsonOps field_json_ops<Property<BlendMode>>();
template FieldJsonOps field_json_ops<Property<MaskMode>>();
template FieldJsonOps field_json_ops<Property<StrokeLineCap>>();
template FieldJsonOps field_json_ops<Property<StrokeLineJoin>>();
template FieldJsonOps field_json_ops<Property<GradientType>>();
template FieldJsonOps field_json_ops<Property<TextAlign>>();
template FieldJsonOps field_json_ops<Property<TextLayoutMode>>();
template FieldJsonOps field_json_ops<Property<TextVerticalAlign>>();
template FieldJsonOps field_json_ops<Property<TextGradientScope>>();
template FieldJsonOps field_json_ops<Property<ImageFitMode>>();

void fill_json_specs(JsonFieldTable& table) {
  const auto& fields = table.fields->fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!fields[i].meta.json) continue;
    table.specs.push_back(JsonFieldSpec{fields[i].name, false});
    table.spec_fields.push_back(i);
  }
  table.tree_order = table.spec_fields;
  std::stable_sort(table.tree_order.begin(), table.tree_order.end(),
                   [&](std::size_t a, std::size_t b) { return fields[a].name < fields[b].name; });
  // A tree keeps one member per name, the last written.
  const auto same_name = [&](std::size_t a, std::size_t b) { return fields[a].name == fields[b].name; };
  for (std::size_t i = 0; i + 1 < table.tree_order.size();) {
    if (same_name(table.tree_order[i], table.tree_order[i + 1])) {
      table.tree_order.erase(table.tree_order.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

JsonResult<void> read_field(const JsonFieldTable& table, void* out, std::size_t field,
                            const Json& value) {
  const FieldInfo& f = table.fields->fields[field];
  void* member = static_cast<char*>(out) + f.offset;
  if (f.ops->tag == FieldValueTag::PlainText) {
    auto r = read_json_string(value);
    if (!r) return tl::unexpected(std::move(r.error()));
    *static_cast<std::string*>(member) = std::move(*r);
    return {};
  }
  return table.ops[field].read(member, value);
}

JsonResult<void> read_fields(const JsonFieldTable& table, void* out, const Json& value) {
  return read_json_record(value, table.fields->type_name, table.specs,
                          [&](std::size_t j, const Json& v) {
                            return read_field(table, out, table.spec_fields[j], v);
                          });
}

JsonResult<Json> write_fields(const JsonFieldTable& table, const void* record) {
  Json object = Json::object();
  const auto& fields = table.fields->fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldInfo& f = fields[i];
    if (!f.meta.json) continue;
    const void* member = static_cast<const char*>(record) + f.offset;
    if (f.ops->tag == FieldValueTag::PlainText) {
      object[std::string(f.name)] = *static_cast<const std::string*>(member);
      continue;
    }
    auto status = table.ops[i].write_field(object, f.name, member);
    if (!status) return tl::unexpected(std::move(status.error()));
  }
  return object;
}

JsonResult<void> write_fields_tree_text(JsonWriter& writer, const JsonFieldTable& table, const void* record) {
  const auto& fields = table.fields->fields;
  writer.begin_object();
  for (const std::size_t i : table.tree_order) {
    const FieldInfo& f = fields[i];
    const void* member = static_cast<const char*>(record) + f.offset;
    writer.key(f.name);
    if (f.ops->tag == FieldValueTag::PlainText) {
      writer.string(*static_cast<const std::string*>(member));
      continue;
    }
    if (auto status = table.ops[i].tree_text(writer, member); !status) return status;
  }
  writer.end_object();
  return {};
}

}  // namespace quorble::core::field_json_detail
