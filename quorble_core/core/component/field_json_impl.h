#pragma once

// JSON reading and writing of a kind, derived from its field list. Include
// only from the kind's own .cpp: it pulls in nlohmann-json.
//
// Form: an object keyed by field name, each property in the property form
// (property_json.h) and each text as a string; keys absent from a stored
// object keep the value of K::json_defaults() (or K{}); unknown keys are
// ignored; an array holds the fields by position. Any other JSON value is
// "invalid type: ..., expected struct <TypeName>".

#include <array>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/base/json_read.h"
// Complete, so nlohmann::json does not probe its conversion to the
// pretty-text writer overloads of property_json.h.
#include "core/base/json_write.h"
#include "core/component/field_ops_impl.h"
#include "core/property/property_json.h"

namespace quorble::core {

namespace field_json_detail {

template <class K>
K json_start() {
  if constexpr (requires { K::json_defaults(); }) {
    return K::json_defaults();
  } else {
    return K{};
  }
}

template <class K, std::size_t... I>
constexpr auto json_field_indices(std::index_sequence<I...>) {
  constexpr std::size_t n = ((std::get<I>(field_ops::kFields<K>).meta.json ? 1 : 0) + ... + 0);
  std::array<std::size_t, n> out{};
  std::size_t j = 0;
  ((std::get<I>(field_ops::kFields<K>).meta.json ? (out[j++] = I, 0) : 0), ...);
  return out;
}

template <class K>
inline constexpr auto kJsonFields =
    json_field_indices<K>(std::make_index_sequence<field_ops::kFieldCount<K>>{});

template <class M>
JsonResult<void> read_member(M& member, const Json& v) {
  if constexpr (field_ops::TextMember<M>) {
    auto r = read_json_string(v);
    if (!r) return tl::unexpected(std::move(r.error()));
    member = std::move(*r);
  } else {
    using T = typename field_ops::PropertyTraits<M>::value_type;
    auto r = read_property<T>(v);
    if (!r) return tl::unexpected(std::move(r.error()));
    member = std::move(*r);
  }
  return {};
}

template <class K, std::size_t... I>
JsonResult<void> read_field_at(K& k, std::size_t field, const Json& v, std::index_sequence<I...>) {
  JsonResult<void> result;
  ((field == I ? (result = read_member(k.*std::get<I>(field_ops::kFields<K>).member, v), true)
               : false) ||
   ...);
  return result;
}

}  // namespace field_json_detail

template <class K>
JsonResult<K> read_component_json(const Json& v) {
  using namespace field_json_detail;
  constexpr auto& indices = kJsonFields<K>;
  std::array<JsonFieldSpec, indices.size()> specs{};
  for (std::size_t j = 0; j < indices.size(); ++j) {
    std::apply(
        [&](const auto&... d) {
          std::size_t i = 0;
          ((i++ == indices[j] ? (specs[j] = JsonFieldSpec{d.name, false}, 0) : 0), ...);
        },
        field_ops::kFields<K>);
  }
  K out = json_start<K>();
  auto r = read_json_record(v, K::kTypeName, specs, [&](std::size_t j, const Json& fv) {
    return read_field_at(out, indices[j], fv,
                         std::make_index_sequence<field_ops::kFieldCount<K>>{});
  });
  if (!r) return tl::unexpected(std::move(r.error()));
  return out;
}

template <class K>
JsonResult<Json> write_component_json(const K& k) {
  Json object = Json::object();
  JsonResult<void> status;
  field_ops::any_field<K>([&](const auto& d) {
    if (!d.meta.json) return false;
    using M = typename std::remove_cvref_t<decltype(d)>::member_type;
    if constexpr (field_ops::TextMember<M>) {
      object[std::string(d.name)] = k.*d.member;
    } else {
      status = write_property_field(object, d.name, k.*d.member);
    }
    return !status.has_value();
  });
  if (!status) return tl::unexpected(std::move(status.error()));
  return object;
}

}  // namespace quorble::core
