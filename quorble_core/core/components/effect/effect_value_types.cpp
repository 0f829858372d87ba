#include "core/components/effect/effect_value_types.h"

#include <array>
#include <string_view>

#include <lua.hpp>

#include "core/property/property_json_impl.h"

namespace quorble::core {

namespace {

// A Lua string holding one of the variant names, taken verbatim.
template <class E>
std::optional<E> enum_from_lua(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TSTRING) return std::nullopt;
  std::size_t len = 0;
  const char* s = lua_tolstring(L, index, &len);
  return enum_from_name<E>(std::string_view(s, len));
}

}  // namespace

// Named, not file-local: the ValueJson specialisations below derive from it
// and have external linkage.
namespace effect_value_types_detail {

template <class E>
struct EffectEnumJson {
  static JsonResult<E> read(const Json& v) {
    auto i = read_json_unit_enum(v, EnumInfo<E>::kNames);
    if (!i) return tl::unexpected(std::move(i.error()));
    return static_cast<E>(*i);
  }
  static JsonResult<Json> to_tree(E e) { return Json(std::string(enum_name(e))); }
};

}  // namespace effect_value_types_detail

#define QUORBLE_EFFECT_ENUM_VALUE(E)                                            \
  std::optional<E> Animatable<E>::from_lua_value(lua_State* L, int index) {     \
    return enum_from_lua<E>(L, index);                                          \
  }                                                                             \
  template <>                                                                   \
  struct ValueJson<E> : effect_value_types_detail::EffectEnumJson<E> {};       \
  QUORBLE_PROPERTY_JSON_TREE(E)

QUORBLE_EFFECT_ENUM_VALUE(RadialBlurType)
QUORBLE_EFFECT_ENUM_VALUE(ParticleShape)
QUORBLE_EFFECT_ENUM_VALUE(TextAnimatorUnit)
QUORBLE_EFFECT_ENUM_VALUE(TextSelectorRangeUnits)
QUORBLE_EFFECT_ENUM_VALUE(TextSelectorMode)
QUORBLE_EFFECT_ENUM_VALUE(TextAnimatorShape)
QUORBLE_EFFECT_ENUM_VALUE(TextAnimatorOrder)

#undef QUORBLE_EFFECT_ENUM_VALUE

}  // namespace quorble::core
