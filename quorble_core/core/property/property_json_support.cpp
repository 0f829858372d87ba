#include "core/property/property_json_support.h"

#include <cstdint>
#include <limits>

#include <lua.hpp>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "core/base/json_write.h"
#include "core/base/lua_value.h"
#include "core/property/value_json.h"
#include "core/types/enums.h"

namespace quorble::core::property_json_detail {

namespace {

constexpr std::string_view kFailurePrefix = "failed to deserialize Property from JSON: ";
constexpr std::string_view kKeyframeStruct = "struct PropertyKeyframe";
constexpr std::string_view kKeyframeStructLen = "struct PropertyKeyframe with 5 elements";


bool render(std::string& out, const Json& v, std::size_t depth) {
  switch (v.type()) {
    case Json::value_t::null:
      out += "Null";
      return true;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "Bool(true)" : "Bool(false)";
      return true;
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer:
    case Json::value_t::number_float:
      out += "Number(";
      out += json_to_text(v);
      out += ')';
      return true;
    case Json::value_t::string:
      out += "String(";
      append_quoted_debug_string(out, v.get_ref<const std::string&>());
      out += ')';
      return true;
    case Json::value_t::array: {
      if (depth >= kJsonMaxDepth) return false;
      out += "Array [";
      bool first = true;
      for (const Json& e : v.get_ref<const Json::array_t&>()) {
        if (!first) out += ", ";
        first = false;
        if (!render(out, e, depth + 1)) return false;
      }
      out += ']';
      return true;
    }
    case Json::value_t::object: {
      if (depth >= kJsonMaxDepth) return false;
      out += "Object {";
      bool first = true;
      for (const auto& [k, e] : v.get_ref<const Json::object_t&>()) {
        if (!first) out += ", ";
        first = false;
        append_quoted_debug_string(out, k);
        out += ": ";
        if (!render(out, e, depth + 1)) return false;
      }
      out += '}';
      return true;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
      out += "Null";
      return true;
  }
  return true;
}

// Pushes `v` as a Lua value. Runs inside lua_pcall: a raised error (memory)
// unwinds through these frames, which hold only references and tree
// iterators (trivially destructible). `too_deep` stops the walk instead of
// raising, leaving whatever is pushed to the protected call's clean-up.
void push_json(lua_State* L, const Json& v, std::size_t depth, bool& too_deep) {
  luaL_checkstack(L, 3, "JSON value too deep");
  switch (v.type()) {
    case Json::value_t::null:
      // Null stays distinct from a missing member: the null marker.
      lua_pushlightuserdata(L, nullptr);
      return;
    case Json::value_t::boolean:
      lua_pushboolean(L, v.get<bool>() ? 1 : 0);
      return;
    case Json::value_t::number_unsigned: {
      const auto u = v.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        lua_pushinteger(L, static_cast<lua_Integer>(u));
      } else {
        lua_pushnumber(L, static_cast<lua_Number>(u));
      }
      return;
    }
    case Json::value_t::number_integer:
      lua_pushinteger(L, static_cast<lua_Integer>(v.get<std::int64_t>()));
      return;
    case Json::value_t::number_float:
      lua_pushnumber(L, v.get<double>());
      return;
    case Json::value_t::string: {
      const std::string& s = v.get_ref<const std::string&>();
      lua_pushlstring(L, s.data(), s.size());
      return;
    }
    case Json::value_t::array: {
      if (depth >= kJsonMaxDepth) {
        too_deep = true;
        lua_pushnil(L);
        return;
      }
      const auto& a = v.get_ref<const Json::array_t&>();
      lua_createtable(L, static_cast<int>(std::min<std::size_t>(a.size(), 1u << 20)), 0);
      lua_Integer i = 1;
      for (const Json& e : a) {
        push_json(L, e, depth + 1, too_deep);
        if (too_deep) return;
        lua_rawseti(L, -2, i++);
      }
      return;
    }
    case Json::value_t::object: {
      if (depth >= kJsonMaxDepth) {
        too_deep = true;
        lua_pushnil(L);
        return;
      }
      const auto& o = v.get_ref<const Json::object_t&>();
      lua_createtable(L, 0, static_cast<int>(std::min<std::size_t>(o.size(), 1u << 20)));
      for (auto it = o.begin(); it != o.end(); ++it) {
        lua_pushlstring(L, it->first.data(), it->first.size());
        push_json(L, it->second, depth + 1, too_deep);
        if (too_deep) return;
        lua_rawset(L, -3);
      }
      return;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
      lua_pushnil(L);
      return;
  }
}

JsonResult<double> read_time(const Json& v, bool& was_null) {
  if (v.is_null()) {
    was_null = true;
    return 0.0;
  }
  return read_json_f64(v);
}

JsonResult<InterpolationType> read_interpolation(const Json& v) {
  return read_enum_json<InterpolationType>(v);
}

JsonResult<KeyframeFrame> read_keyed(const Json& v,
                                     FunctionRef<JsonResult<void>(const Json&)> read_value) {
  KeyframeFrame f;
  bool has_time = false;
  bool has_value = false;
  // The tree keeps keys sorted, so the fields come as ease_in, ease_out,
  // interpolation, time, value; the first bad one ends the keyframe.
  for (const auto& [key, member] : v.get_ref<const Json::object_t&>()) {
    if (key == "ease_in") {
      auto e = read_vec2_array(member, f.ease_in);
      if (!e) return tl::unexpected(std::move(e.error()).within(key));
      f.ease_in = *e;
    } else if (key == "ease_out") {
      auto e = read_vec2_array(member, f.ease_out);
      if (!e) return tl::unexpected(std::move(e.error()).within(key));
      f.ease_out = *e;
    } else if (key == "interpolation") {
      auto i = read_interpolation(member);
      if (!i) return tl::unexpected(std::move(i.error()).within(key));
      f.interpolation = *i;
    } else if (key == "time") {
      auto t = read_time(member, f.time_missing_number);
      if (!t) return tl::unexpected(std::move(t.error()).within(key));
      f.time = *t;
      has_time = true;
    } else if (key == "value") {
      auto r = read_value(member);
      if (!r) return tl::unexpected(std::move(r.error()).within(key));
      has_value = true;
    }
  }
  if (!has_time) return tl::unexpected(json_missing_field("time"));
  if (!has_value) return tl::unexpected(json_missing_field("value"));
  return f;
}

JsonResult<KeyframeFrame> read_positional(const Json& v,
                                          FunctionRef<JsonResult<void>(const Json&)> read_value) {
  const auto& a = v.get_ref<const Json::array_t&>();
  KeyframeFrame f;
  if (a.empty()) return tl::unexpected(json_invalid_length(0, kKeyframeStructLen));
  auto t = read_time(a[0], f.time_missing_number);
  if (!t) return tl::unexpected(std::move(t.error()).within(std::size_t{0}));
  f.time = *t;
  if (a.size() < 2) return tl::unexpected(json_invalid_length(1, kKeyframeStructLen));
  if (auto r = read_value(a[1]); !r) return tl::unexpected(std::move(r.error()).within(std::size_t{1}));
  if (a.size() > 2) {
    auto e = read_vec2_array(a[2], f.ease_in);
    if (!e) return tl::unexpected(std::move(e.error()).within(std::size_t{2}));
    f.ease_in = *e;
  }
  if (a.size() > 3) {
    auto e = read_vec2_array(a[3], f.ease_out);
    if (!e) return tl::unexpected(std::move(e.error()).within(std::size_t{3}));
    f.ease_out = *e;
  }
  if (a.size() > 4) {
    auto i = read_interpolation(a[4]);
    if (!i) return tl::unexpected(std::move(i.error()).within(std::size_t{4}));
    f.interpolation = *i;
  }
  if (a.size() > 5) return tl::unexpected(json_invalid_length(a.size(), "fewer elements in array"));
  return f;
}

}  // namespace

std::optional<std::string> debug_rendering(const Json& v) {
  std::string out;
  if (!render(out, v, 0)) return std::nullopt;
  return out;
}

JsonError property_failure(const Json& v) {
  std::string message(kFailurePrefix);
  if (auto r = debug_rendering(v)) {
    message += *r;
  } else {
    message += "value nested deeper than 128 levels";
  }
  return json_custom_error(std::move(message));
}

bool with_lua_value(const Json& v, FunctionRef<void(lua_State* L, int index)> use) {
  auto state = LuaState::create();
  if (!state) return false;
  lua_State* L = state->get();
  bool too_deep = false;
  auto pushed = lua_protected_call(
      L, [&v, &too_deep](lua_State* s) { push_json(s, v, 0, too_deep); }, 1);
  bool ok = pushed.has_value() && !too_deep;
  if (ok) use(L, lua_gettop(L));
  lua_settop(L, 0);
  lua_gc(L, LUA_GCCOLLECT);
  return ok;
}

JsonResult<KeyframeFrame> read_keyframe_frame(const Json& v,
                                              FunctionRef<JsonResult<void>(const Json&)> read_value) {
  if (v.is_object()) return read_keyed(v, read_value);
  if (v.is_array()) return read_positional(v, read_value);
  return tl::unexpected(json_invalid_type(v, kKeyframeStruct));
}

void warn_time_null(std::string_view what) {
  spdlog::warn("{} with a null time (a NaN written by an older file) left out", what);
}

Json interpolation_to_tree(InterpolationType t) { return Json(std::string(enum_json_name(t))); }

void write_interpolation(JsonWriter& w, InterpolationType t) { w.string(enum_json_name(t)); }

}  // namespace quorble::core::property_json_detail
