// The layer transform's JSON body: the value of the layer component
// "LayerTransform" and of an effect entry "transform".

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "core/base/json_write.h"
#include "core/components/effect/impls/transform.h"
#include "core/property/property_json.h"
#include "core/property/vec3_property_json.h"

namespace quorble::core {

namespace {

using T = TransformEffect;

constexpr std::size_t kFieldCount = std::tuple_size_v<decltype(T::fields())>;

// The keys are exactly the field names: stored files never used aliases.
constexpr std::array<JsonFieldSpec, kFieldCount> field_specs() {
  std::array<JsonFieldSpec, kFieldCount> specs{};
  std::size_t i = 0;
  std::apply([&](const auto&... d) { ((specs[i++] = JsonFieldSpec{d.name, false}), ...); },
             T::fields());
  return specs;
}
constexpr auto kSpecs = field_specs();

template <class M>
JsonResult<void> read_member(M& member, const Json& v) {
  if constexpr (std::is_same_v<M, std::string>) {
    auto r = read_json_string(v);
    if (!r) return tl::unexpected(std::move(r.error()));
    member = std::move(*r);
  } else if constexpr (std::is_same_v<M, Vec3Property>) {
    auto r = read_vec3_property(v);
    if (!r) return tl::unexpected(std::move(r.error()));
    member = std::move(*r);
  } else {
    auto r = read_property<typename M::value_type>(v);
    if (!r) return tl::unexpected(std::move(r.error()));
    member = std::move(*r);
  }
  return {};
}

// Calls fn(name, member) for every field in declaration order while it
// answers true.
constexpr auto kTransformJsonFields = T::fields();

template <class Obj, class Fn>
void each_field(Obj& t, Fn&& fn) {
  std::apply([&](const auto&... d) { (fn(d.name, t.*d.member) && ...); }, kTransformJsonFields);
}

}  // namespace

JsonResult<TransformEffect> read_transform_effect_json(const Json& value) {
  TransformEffect out;
  auto r = read_json_record(value, T::kTypeName, kSpecs, [&](std::size_t field, const Json& v) {
    JsonResult<void> result;
    std::size_t i = 0;
    each_field(out, [&](std::string_view, auto& member) {
      if (i++ != field) return true;
      result = read_member(member, v);
      return false;
    });
    return result;
  });
  if (!r) return tl::unexpected(std::move(r.error()));
  return out;
}

JsonResult<Json> write_transform_effect_json(const TransformEffect& t) {
  Json object = Json::object();
  JsonResult<void> status;
  each_field(t, [&](std::string_view name, const auto& member) {
    using M = std::remove_cvref_t<decltype(member)>;
    if constexpr (std::is_same_v<M, std::string>) {
      // An empty label is left out.
      if (!member.empty()) object[std::string(name)] = member;
    } else if constexpr (std::is_same_v<M, Vec3Property>) {
      status = write_vec3_property_field(object, name, member);
    } else {
      status = write_property_field(object, name, member);
    }
    return status.has_value();
  });
  if (!status) return tl::unexpected(std::move(status.error()));
  return object;
}

JsonResult<void> write_transform_effect_tree_text(JsonWriter& writer, const TransformEffect& t) {
  // The tree's member order: field positions sorted by name, once.
  static const std::array<std::size_t, kFieldCount> order = [] {
    std::array<std::size_t, kFieldCount> o{};
    for (std::size_t i = 0; i < kFieldCount; ++i) o[i] = i;
    std::stable_sort(o.begin(), o.end(), [](std::size_t a, std::size_t b) { return kSpecs[a].key < kSpecs[b].key; });
    return o;
  }();
  JsonResult<void> status;
  writer.begin_object();
  for (const std::size_t field : order) {
    std::size_t i = 0;
    each_field(t, [&](std::string_view name, const auto& member) {
      if (i++ != field) return true;
      using M = std::remove_cvref_t<decltype(member)>;
      if constexpr (std::is_same_v<M, std::string>) {
        if (!member.empty()) writer.member(name, std::string_view(member));
      } else if constexpr (std::is_same_v<M, Vec3Property>) {
        writer.key(name);
        status = write_vec3_property_tree_text(writer, member);
      } else {
        writer.key(name);
        status = write_property_tree_text(writer, member);
      }
      return false;
    });
    if (!status) return status;
  }
  writer.end_object();
  return {};
}

void write_transform_effect_json(JsonWriter& writer, const TransformEffect& t) {
  writer.begin_object();
  each_field(t, [&](std::string_view name, const auto& member) {
    using M = std::remove_cvref_t<decltype(member)>;
    if constexpr (std::is_same_v<M, std::string>) {
      if (!member.empty()) {
        writer.key(name);
        writer.string(member);
      }
    } else if constexpr (std::is_same_v<M, Vec3Property>) {
      write_vec3_property_field(writer, name, member);
    } else {
      write_property_field(writer, name, member);
    }
    return true;
  });
  writer.end_object();
}

}  // namespace quorble::core
