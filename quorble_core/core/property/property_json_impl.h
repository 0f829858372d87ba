#pragma once

// Definitions of the property JSON readers and writers declared in
// property_json.h. Included only by the .cpp files that instantiate them for
// a value type family (see value_json.h for how a type joins); everyone else
// includes property_json.h and links against those instances.

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/json_write.h"
#include "core/property/property_json.h"
#include "core/property/property_json_support.h"
#include "core/property/value_json.h"
#include "core/types/animatable.h"

namespace quorble::core {

namespace property_json_detail {

inline bool is_bare(const auto& property) {
  return property.keyframes().empty() && !property.expression().has_value();
}

// Inserting into something that is not an object would throw inside the
// JSON library; callers get an error value instead.
inline JsonResult<void> put_member(Json& object, std::string_view key, Json&& value) {
  if (!object.is_object() && !object.is_null()) {
    return tl::unexpected(json_custom_error("a property can only be written as a member of an object"));
  }
  object[std::string(key)] = std::move(value);
  return {};
}

// The object form; nothing when it does not read (the caller then tries
// the other readings, so the reason is not kept).
template <class T>
std::optional<Property<T>> read_object_form(const Json& v) {
  std::optional<T> base;
  std::optional<std::string> expression;
  std::vector<PropertyKeyframe<T>> keyframes;
  for (const auto& [key, member] : v.get_ref<const Json::object_t&>()) {
    if (key == "base") {
      if (member.is_null()) continue;
      auto b = ValueJson<T>::read(member);
      if (!b || !Animatable<T>::is_finite(*b)) return std::nullopt;
      base = std::move(*b);
    } else if (key == "expression") {
      if (member.is_string()) {
        expression = member.template get<std::string>();
      } else if (!member.is_null()) {
        return std::nullopt;
      }
    } else if (key == "keyframes") {
      auto list = read_keyframe_list<T>(member);
      if (!list) return std::nullopt;
      keyframes = std::move(*list);
    }
  }
  Property<T> property(base ? std::move(*base) : T{});
  property.set_expression(std::move(expression));
  // Refused when a keyframe is not finite (a value type's reader let a
  // non-finite number through): such a list never enters the model.
  if (!property.set_keyframes(std::move(keyframes))) return std::nullopt;
  return property;
}

}  // namespace property_json_detail

// ---- Value tree ------------------------------------------------------------------

template <class T>
JsonResult<Json> write_property(const Property<T>& property) {
  using property_json_detail::interpolation_to_tree;
  if (property_json_detail::is_bare(property)) return ValueJson<T>::to_tree(property.base());

  Json object = Json::object();
  auto base = ValueJson<T>::to_tree(property.base());
  if (!base) return tl::unexpected(std::move(base.error()));
  object["base"] = std::move(*base);
  if (property.expression()) object["expression"] = *property.expression();

  const auto keyframes = property.keyframes();
  if (!keyframes.empty()) {
    Json list = Json::array();
    list.get_ref<Json::array_t&>().reserve(keyframes.size());
    for (const PropertyKeyframe<T>& k : keyframes) {
      auto value = ValueJson<T>::to_tree(k.value);
      if (!value) return tl::unexpected(std::move(value.error()));
      Json kf = Json::object();
      kf["time"] = f64_to_tree(k.time);
      kf["value"] = std::move(*value);
      kf["ease_in"] = vec2_to_tree(k.ease_in);
      kf["ease_out"] = vec2_to_tree(k.ease_out);
      kf["interpolation"] = interpolation_to_tree(k.interpolation);
      list.push_back(std::move(kf));
    }
    object["keyframes"] = std::move(list);
  }
  return object;
}

template <class T>
JsonResult<void> write_property_field(Json& object, std::string_view key, const Property<T>& property) {
  auto value = write_property(property);
  if (!value) return tl::unexpected(std::move(value.error()));
  return property_json_detail::put_member(object, key, std::move(*value));
}

template <class T>
JsonResult<void> write_optional_property_field(Json& object, std::string_view key,
                                               const std::optional<Property<T>>& property) {
  if (!property) return property_json_detail::put_member(object, key, Json(nullptr));
  return write_property_field(object, key, *property);
}

// ---- The value tree's text ------------------------------------------------------------

template <class T>
JsonResult<void> write_property_tree_text(JsonWriter& w, const Property<T>& property) {
  const auto value = [&w](const T& v) -> JsonResult<void> {
    if constexpr (std::is_same_v<T, float>) {
      w.number_f64(static_cast<double>(v));
    } else if constexpr (requires { ValueJson<T>::tree_text(w, v); }) {
      // A value type whose tree is large writes its text itself.
      ValueJson<T>::tree_text(w, v);
    } else {
      auto tree = ValueJson<T>::to_tree(v);
      if (!tree) return tl::unexpected(std::move(tree.error()));
      write_json_value(w, *tree);
    }
    return {};
  };
  const auto vec2 = [&w](Vec2 v) {
    w.begin_array();
    w.number_f64(static_cast<double>(v.x));
    w.number_f64(static_cast<double>(v.y));
    w.end_array();
  };
  if (property_json_detail::is_bare(property)) return value(property.base());

  // "base" < "expression" < "keyframes"; each keyframe's members likewise
  // in byte order.
  w.begin_object();
  w.key("base");
  if (auto r = value(property.base()); !r) return r;
  if (property.expression()) w.member("expression", std::string_view(*property.expression()));
  const auto keyframes = property.keyframes();
  if (!keyframes.empty()) {
    w.key("keyframes");
    w.begin_array();
    for (const PropertyKeyframe<T>& k : keyframes) {
      w.begin_object();
      w.key("ease_in");
      vec2(k.ease_in);
      w.key("ease_out");
      vec2(k.ease_out);
      w.key("interpolation");
      property_json_detail::write_interpolation(w, k.interpolation);
      w.member("time", k.time);
      w.key("value");
      if (auto r = value(k.value); !r) return r;
      w.end_object();
    }
    w.end_array();
  }
  w.end_object();
  return {};
}

// ---- Pretty text -------------------------------------------------------------------

template <class T>
void write_property(JsonWriter& w, const Property<T>& property) {
  if (property_json_detail::is_bare(property)) {
    ValueJson<T>::write(w, property.base());
    return;
  }
  w.begin_object();
  w.key("base");
  ValueJson<T>::write(w, property.base());
  if (property.expression()) w.member("expression", std::string_view(*property.expression()));
  const auto keyframes = property.keyframes();
  if (!keyframes.empty()) {
    w.key("keyframes");
    w.begin_array();
    for (const PropertyKeyframe<T>& k : keyframes) {
      w.begin_object();
      w.member("time", k.time);
      w.key("value");
      ValueJson<T>::write(w, k.value);
      w.key("ease_in");
      write_vec2(w, k.ease_in);
      w.key("ease_out");
      write_vec2(w, k.ease_out);
      w.key("interpolation");
      property_json_detail::write_interpolation(w, k.interpolation);
      w.end_object();
    }
    w.end_array();
  }
  w.end_object();
}

template <class T>
void write_property_field(JsonWriter& w, std::string_view key, const Property<T>& property) {
  w.key(key);
  write_property(w, property);
}

template <class T>
void write_optional_property_field(JsonWriter& w, std::string_view key,
                                   const std::optional<Property<T>>& property) {
  if (!property) {
    w.member_null(key);
    return;
  }
  write_property_field(w, key, *property);
}

// ---- Reading -----------------------------------------------------------------------

template <class T>
JsonResult<std::vector<PropertyKeyframe<T>>> read_keyframe_list(const Json& v) {
  if (!v.is_array()) return tl::unexpected(json_invalid_type(v, "a sequence"));
  const auto& elements = v.get_ref<const Json::array_t&>();
  std::vector<PropertyKeyframe<T>> out;
  out.reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    T value{};
    auto read_value = [&value](const Json& j) -> JsonResult<void> {
      auto r = ValueJson<T>::read(j);
      if (!r) return tl::unexpected(std::move(r.error()));
      value = std::move(*r);
      return {};
    };
    auto frame = property_json_detail::read_keyframe_frame(elements[i], read_value);
    if (!frame) return tl::unexpected(std::move(frame.error()).within(i));
    if (frame->time_missing_number) {
      property_json_detail::warn_time_null("keyframe");
      continue;
    }
    out.push_back(PropertyKeyframe<T>{frame->time, std::move(value), frame->ease_in, frame->ease_out,
                                      frame->interpolation});
  }
  return out;
}

template <class T>
JsonResult<Property<T>> read_property(const Json& v) {
  // 1. The object form, when the object names one of its members.
  if (v.is_object() && (v.contains("base") || v.contains("keyframes") || v.contains("expression"))) {
    if (auto p = property_json_detail::read_object_form<T>(v)) return std::move(*p);
  }
  // 2. The bare value.
  if (auto b = ValueJson<T>::read(v); b && Animatable<T>::is_finite(*b)) {
    return Property<T>(std::move(*b));
  }
  // 3. The value type's conversion of the value as a Lua value.
  std::optional<T> converted;
  property_json_detail::with_lua_value(
      v, [&converted](lua_State* L, int index) { converted = Animatable<T>::from_lua_value(L, index); });
  if (converted && Animatable<T>::is_finite(*converted)) return Property<T>(std::move(*converted));
  // 4. Only this message leaves; the reasons of the attempts are dropped.
  return tl::unexpected(property_json_detail::property_failure(v));
}

}  // namespace quorble::core

// Instantiates the value-tree writers and the readers for T; used inside
// namespace quorble::core.
#define QUORBLE_PROPERTY_JSON_TREE(T)                                                               \
  template JsonResult<Json> write_property<T>(const Property<T>&);                                  \
  template JsonResult<void> write_property_field<T>(Json&, std::string_view, const Property<T>&);   \
  template JsonResult<void> write_optional_property_field<T>(Json&, std::string_view,               \
                                                             const std::optional<Property<T>>&);    \
  template JsonResult<Property<T>> read_property<T>(const Json&);                                   \
  template JsonResult<std::vector<PropertyKeyframe<T>>> read_keyframe_list<T>(const Json&);        \
  template JsonResult<void> write_property_tree_text<T>(JsonWriter&, const Property<T>&);

// Instantiates the pretty-text writers for T (needs ValueJson<T>::write).
#define QUORBLE_PROPERTY_JSON_TEXT(T)                                                              \
  template void write_property<T>(JsonWriter&, const Property<T>&);                                \
  template void write_property_field<T>(JsonWriter&, std::string_view, const Property<T>&);        \
  template void write_optional_property_field<T>(JsonWriter&, std::string_view,                    \
                                                 const std::optional<Property<T>>&);
