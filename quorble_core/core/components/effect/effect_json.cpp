// The effect entry {"<id>": body} and the effect stack (an array of entries).

#include <tuple>

#include <nlohmann/json.hpp>

#include "core/base/json_write.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/effect_body_impl.h"
#include "core/components/effect/effect_visit.h"
#include "core/property/property_json.h"

namespace quorble::core {

// The transform's body is its own stored form, shared with the layer's
// "LayerTransform" component.
template <>
JsonResult<TransformEffect> read_effect_body<TransformEffect>(const Json& value) {
  return read_transform_effect_json(value);
}
template <>
JsonResult<Json> write_effect_body<TransformEffect>(const TransformEffect& record) {
  return write_transform_effect_json(record);
}
template <>
JsonResult<void> stream_effect_body<TransformEffect>(JsonWriter& writer,
                                                     const TransformEffect& record) {
  write_transform_effect_json(writer, record);
  return {};
}

namespace effect_body_detail {

namespace {

// `f64` marks a number that is an f64 in the model (a keyframe or tangent
// time): it keeps its own shortest form even where it equals an f32, or
// 0.10000000149011612 would come back as 0.1.
void emit(JsonWriter& w, const Json& v, bool f64) {
  switch (v.type()) {
    case Json::value_t::object:
      w.begin_object();
      for (const auto& [k, item] : v.items()) {
        w.key(k);
        emit(w, item, k == "time");
      }
      w.end_object();
      break;
    case Json::value_t::array:
      w.begin_array();
      for (const auto& item : v) emit(w, item, false);
      w.end_array();
      break;
    case Json::value_t::string:
      w.string(v.get_ref<const std::string&>());
      break;
    case Json::value_t::boolean:
      w.boolean(v.get<bool>());
      break;
    case Json::value_t::number_unsigned:
      w.number_u64(v.get<std::uint64_t>());
      break;
    case Json::value_t::number_integer:
      w.number_i64(v.get<std::int64_t>());
      break;
    case Json::value_t::number_float: {
      const double d = v.get<double>();
      const float f = static_cast<float>(d);
      if (!f64 && static_cast<double>(f) == d) {
        w.number_f32(f);
      } else {
        w.number_f64(d);
      }
      break;
    }
    default:
      w.null();
      break;
  }
}

}  // namespace

void emit_tree(JsonWriter& w, const Json& v) { emit(w, v, false); }

JsonResult<void> stream_body(JsonWriter& w, const JsonFieldTable& table, const void* record) {
  w.begin_object();
  const auto& fields = table.fields->fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldInfo& f = fields[i];
    const void* member = static_cast<const char*>(record) + f.offset;
    if (f.ops->tag == FieldValueTag::PlainText) {
      const auto& text = *static_cast<const std::string*>(member);
      if (!text.empty()) w.member(f.name, std::string_view(text));
      continue;
    }
    auto tree = table.ops[i].to_tree(member);
    if (!tree) {
      w.end_object();
      return tl::unexpected(std::move(tree.error()));
    }
    w.key(f.name);
    emit_tree(w, *tree);
  }
  w.end_object();
  return {};
}

}  // namespace effect_body_detail

namespace {

JsonResult<void> write_entry(JsonWriter& w, const Effect& effect) {
  // Checked first so that a failing member leaves nothing half-written.
  if (auto tree = effect.to_json(); !tree) return tl::unexpected(std::move(tree.error()));
  w.begin_object();
  w.key(effect.static_data().id);
  JsonResult<void> status = visit_effect(effect, [&](const auto& r) -> JsonResult<void> {
    using K = std::remove_cvref_t<decltype(r)>;
    return stream_effect_body<K>(w, r);
  });
  w.end_object();
  return status;
}

}  // namespace

JsonResult<Json> Effect::to_json() const {
  auto body = visit_effect(*this, [](const auto& r) { return write_effect_body(r); });
  if (!body) return tl::unexpected(std::move(body.error()));
  Json out = Json::object();
  out[std::string(static_data().id)] = std::move(*body);
  return out;
}

JsonResult<Effect> Effect::from_json(const Json& value) {
  if (!value.is_object()) {
    return tl::unexpected(json_custom_error("Effect must be an externally tagged object"));
  }
  if (value.size() != 1) {
    return tl::unexpected(json_custom_error("Effect must contain exactly one variant"));
  }
  // Read key and value through a named iterator: a structured binding of
  // `*value.items().begin()` refers into a temporary iteration proxy.
  const auto entry = value.cbegin();
  const std::string& tag = entry.key();
  const Json& body = entry.value();
  const auto kind = find_effect_kind(tag);
  if (!kind) {
    return tl::unexpected(json_custom_error("unknown Effect variant '" + tag + "'"));
  }
  return visit_effect_kind(*kind, [&](auto type) -> JsonResult<Effect> {
    using K = typename decltype(type)::type;
    auto record = read_effect_body<K>(body);
    if (!record) return tl::unexpected(std::move(record.error()));
    return Effect(std::move(*record));
  });
}

JsonResult<Json> write_effect_stack(std::span<const Effect> effects) {
  Json out = Json::array();
  for (const Effect& e : effects) {
    auto entry = e.to_json();
    if (!entry) return tl::unexpected(std::move(entry.error()));
    out.push_back(std::move(*entry));
  }
  return out;
}

JsonResult<void> write_effect_stack(JsonWriter& writer, std::span<const Effect> effects) {
  for (const Effect& e : effects) {
    if (auto r = write_entry(writer, e); !r) return r;
  }
  return {};
}

JsonResult<std::vector<Effect>> read_effect_stack(const Json& value) {
  if (!value.is_array()) return tl::unexpected(json_invalid_type(value, "a sequence"));
  std::vector<Effect> out;
  out.reserve(value.size());
  for (const Json& entry : value) {
    auto e = Effect::from_json(entry);
    if (!e) return tl::unexpected(std::move(e.error()));
    out.push_back(std::move(*e));
  }
  return out;
}

}  // namespace quorble::core
