#include "core/types/enums.h"

#include <cmath>
#include <cstdio>

#include <lua.hpp>
#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"
#include "core/base/lua_value.h"
#include "core/base/text.h"

namespace quorble::core {

namespace {

// The accepted names as a plain list, the form the variant readers and the
// unknown-variant message take.
template <ClosedEnum E>
constexpr auto accepted_names() {
  constexpr auto& acc = EnumInfo<E>::kAccepted;
  std::array<std::string_view, acc.size()> out{};
  for (std::size_t i = 0; i < acc.size(); ++i) out[i] = acc[i].name;
  return out;
}

template <ClosedEnum E>
constexpr auto kAcceptedNames = accepted_names<E>();

template <ClosedEnum E>
E from_accepted(std::size_t i) {
  return static_cast<E>(EnumInfo<E>::kAccepted[i].index);
}

constexpr std::string_view kDeserializePrefix = "deserialize error: ";

std::string deserialize_error(const JsonError& e) {
  return std::string(kDeserializePrefix) + e.message;
}

// Creating a string may raise a memory error, so it runs protected.
tl::expected<void, std::string> push_name(lua_State* L, std::string_view name) {
  return lua_protected_call(
      L, [name](lua_State* l) { lua_pushlstring(l, name.data(), name.size()); }, 1);
}

// Lua's own text of a number key (integers in decimal, floats as "%.14g"
// with ".0" on whole values), built here so no Lua allocation can raise.
std::string lua_key_number_text(lua_State* L, int index) {
  if (lua_isinteger(L, index)) return std::to_string(lua_tointeger(L, index));
  const lua_Number v = lua_tonumber(L, index);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14g", static_cast<double>(v));
  std::string out(buf);
  if (out.find_first_not_of("-0123456789") == std::string::npos) out += ".0";
  return out;
}

template <ClosedEnum E>
tl::expected<E, std::string> enum_from_script(lua_State* L, int index) {
  index = lua_absindex(L, index);
  switch (lua_type(L, index)) {
    case LUA_TSTRING: {
      std::size_t len = 0;
      const char* s = lua_tolstring(L, index, &len);
      const std::string_view text(s, len);
      if (!is_valid_utf8(text))
        return tl::unexpected(std::string("error converting Lua string to String (invalid utf-8)"));
      const auto i = match_json_variant_name(text, kAcceptedNames<E>);
      if (!i) return tl::unexpected(deserialize_error(i.error()));
      return from_accepted<E>(*i);
    }
    case LUA_TTABLE: {
      if (!lua_checkstack(L, 4)) return tl::unexpected(std::string("stack overflow"));
      // Raw iteration: a map from variant name to content.
      int entries = 0;
      lua_pushnil(L);
      while (lua_next(L, index) != 0) {
        lua_pop(L, 1);
        if (++entries > 1) {
          lua_pop(L, 1);
          break;
        }
      }
      if (entries != 1)
        return tl::unexpected(
            deserialize_error(json_invalid_value_text("map", "map with a single key")));
      lua_pushnil(L);
      lua_next(L, index);  // key at -2, value at -1
      std::string key;
      const int key_type = lua_type(L, -2);
      if (key_type == LUA_TSTRING) {
        std::size_t len = 0;
        const char* s = lua_tolstring(L, -2, &len);
        key.assign(s, len);
      } else if (key_type == LUA_TNUMBER) {
        key = lua_key_number_text(L, -2);
      } else {
        const std::string type_name = lua_typename(L, key_type);
        lua_pop(L, 2);
        return tl::unexpected("error converting Lua " + type_name + " to String");
      }
      lua_pop(L, 2);
      if (!is_valid_utf8(key))
        return tl::unexpected(std::string("error converting Lua string to String (invalid utf-8)"));
      if (auto i = match_json_variant_name(key, kAcceptedNames<E>); !i)
        return tl::unexpected(deserialize_error(i.error()));
      // Every variant is without content, so an entry never reads.
      return tl::unexpected(
          deserialize_error(json_invalid_type_text("newtype variant", "unit variant")));
    }
    default:
      return tl::unexpected(deserialize_error(json_custom_error("bad enum value")));
  }
}

}  // namespace

template <ClosedEnum E>
tl::expected<E, JsonError> read_enum_json(const nlohmann::json& v) {
  auto tag = read_json_variant_tag(v);
  if (!tag) return tl::unexpected(std::move(tag.error()));
  // The name is checked before the member's value.
  auto i = match_json_variant_name(tag->name, kAcceptedNames<E>);
  if (!i) return tl::unexpected(std::move(i.error()));
  if (auto unit = expect_json_unit_variant(*tag); !unit) return tl::unexpected(std::move(unit.error()));
  return from_accepted<E>(*i);
}

template <ClosedEnum E>
tl::expected<E, JsonError> read_enum_json_text(std::string_view text) {
  return read_json_text(text, [](const nlohmann::json& v) { return read_enum_json<E>(v); });
}

template <ClosedEnum E>
nlohmann::json write_enum_json(E e) {
  return nlohmann::json(std::string(enum_json_name(e)));
}

template <ClosedEnum E>
std::optional<E> EnumAnimatable<E>::from_lua_value(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TSTRING) return std::nullopt;
  std::size_t len = 0;
  const char* s = lua_tolstring(L, index, &len);
  const std::string_view bytes(s, len);
  if (!is_valid_utf8(bytes)) return std::nullopt;
  // Read as the JSON text of a string, so escapes are decoded first:
  // "\u0041dd" is Add, a bare quote or a control character fails.
  std::string quoted;
  quoted.reserve(len + 2);
  quoted += '"';
  quoted += bytes;
  quoted += '"';
  auto e = read_enum_json_text<E>(quoted);
  if (!e) return std::nullopt;
  return *e;
}

tl::expected<void, std::string> push_enum_lua(lua_State* L, BlendMode e) {
  return push_name(L, enum_json_name(e));
}
tl::expected<void, std::string> push_enum_lua(lua_State* L, MaskMode e) {
  return push_name(L, enum_json_name(e));
}

tl::expected<BlendMode, std::string> blend_mode_from_script(lua_State* L, int index) {
  return enum_from_script<BlendMode>(L, index);
}
tl::expected<MaskMode, std::string> mask_mode_from_script(lua_State* L, int index) {
  return enum_from_script<MaskMode>(L, index);
}

#define QUORBLE_ENUM_INSTANTIATE(E)                                                    \
  template tl::expected<E, JsonError> read_enum_json<E>(const nlohmann::json&);        \
  template tl::expected<E, JsonError> read_enum_json_text<E>(std::string_view);        \
  template nlohmann::json write_enum_json<E>(E);

QUORBLE_ENUM_INSTANTIATE(BlendMode)
QUORBLE_ENUM_INSTANTIATE(MaskMode)
QUORBLE_ENUM_INSTANTIATE(StrokeLineCap)
QUORBLE_ENUM_INSTANTIATE(StrokeLineJoin)
QUORBLE_ENUM_INSTANTIATE(GradientType)
QUORBLE_ENUM_INSTANTIATE(TextAlign)
QUORBLE_ENUM_INSTANTIATE(TextLayoutMode)
QUORBLE_ENUM_INSTANTIATE(TextVerticalAlign)
QUORBLE_ENUM_INSTANTIATE(TextGradientScope)
QUORBLE_ENUM_INSTANTIATE(InterpolationType)
QUORBLE_ENUM_INSTANTIATE(ColorStyle)
QUORBLE_ENUM_INSTANTIATE(PathOperation)
QUORBLE_ENUM_INSTANTIATE(ImageFitMode)

#undef QUORBLE_ENUM_INSTANTIATE

template struct EnumAnimatable<BlendMode>;
template struct EnumAnimatable<MaskMode>;
template struct EnumAnimatable<StrokeLineCap>;
template struct EnumAnimatable<StrokeLineJoin>;
template struct EnumAnimatable<GradientType>;
template struct EnumAnimatable<TextAlign>;
template struct EnumAnimatable<TextLayoutMode>;
template struct EnumAnimatable<TextVerticalAlign>;
template struct EnumAnimatable<TextGradientScope>;
template struct EnumAnimatable<ImageFitMode>;

}  // namespace quorble::core
