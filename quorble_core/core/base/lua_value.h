#pragma once

// Reading script (Lua 5.4) values for the model's conversions.
//
// Lua raises errors with longjmp (the library is C), which skips C++
// destructors. Therefore every call that can raise (metamethods, allocation)
// runs inside lua_pcall through lua_protected_call below, and the readers
// here never leave a C++ object with a destructor alive across such a call.
// Readers that cannot raise (type checks, lua_tonumberx, raw reads) are
// plain functions.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <tl/expected.hpp>

#include "core/base/function_ref.h"

struct lua_State;

namespace quorble::core {

// Owns a Lua state that opens no libraries: value conversion needs none.
class LuaState {
 public:
  // Nothing when the state cannot be allocated.
  static std::optional<LuaState> create();

  LuaState(LuaState&& other) noexcept : L_(other.L_) { other.L_ = nullptr; }
  LuaState& operator=(LuaState&& other) noexcept;
  LuaState(const LuaState&) = delete;
  LuaState& operator=(const LuaState&) = delete;
  ~LuaState();

  lua_State* get() const noexcept { return L_; }

 private:
  explicit LuaState(lua_State* L) noexcept : L_(L) {}
  lua_State* L_;
};

// Runs `body(L)` inside lua_pcall. A raised Lua error becomes the error
// value (its message when it is a string, else "error object is not a
// string"). The stack is restored to its height before the call either way,
// except for `results` values left on top by `body` on success.
//
// `body` must not create C++ objects with destructors that are alive while
// it calls a raising Lua function; write results into trivially
// destructible variables captured by reference, or create the objects after
// the last raising call.
tl::expected<void, std::string> lua_protected_call(lua_State* L, FunctionRef<void(lua_State*)> body,
                                                   int results = 0);

// The kinds of script values the conversions distinguish.
enum class LuaKind : std::uint8_t { Nil, Boolean, Integer, Float, String, Table, Other };
LuaKind lua_kind(lua_State* L, int index) noexcept;

// Exactly a Lua integer (no float, no string).
std::optional<std::int64_t> lua_integer_value(lua_State* L, int index) noexcept;
// Exactly a Lua float.
std::optional<double> lua_float_value(lua_State* L, int index) noexcept;
// A Lua integer or float, as f64 (no string coercion).
std::optional<double> lua_number_value(lua_State* L, int index) noexcept;
// The interpreter's number coercion (lua_tonumberx): integers, floats and
// strings that read as numbers.
std::optional<double> lua_coerce_number(lua_State* L, int index) noexcept;
// Exactly a boolean.
std::optional<bool> lua_boolean_value(lua_State* L, int index) noexcept;
// A Lua string (numbers are not converted) whose bytes are valid UTF-8.
std::optional<std::string> lua_utf8_string(lua_State* L, int index);
// The bytes of a Lua string, without UTF-8 check; nothing for non-strings.
// The view is valid while the string stays on the stack.
std::optional<std::string_view> lua_string_bytes(lua_State* L, int index) noexcept;

// t[key] with metamethods honoured, under protection: on success the value
// is pushed and true returned; a raised error (e.g. an __index that errors)
// pushes nothing and gives false. Also false when `index` is no table or
// userdata value that can be indexed without error.
bool lua_get_field_protected(lua_State* L, int index, const char* key) noexcept;
bool lua_get_index_protected(lua_State* L, int index, std::int64_t n) noexcept;

// t[key] / t[n] (metamethods honoured) converted with the number coercion;
// nothing when absent, not numeric, or when reading raised.
std::optional<double> lua_field_number(lua_State* L, int index, const char* key) noexcept;
std::optional<double> lua_index_number(lua_State* L, int index, std::int64_t n) noexcept;

// Raw reads that never raise: the border of a table's sequence (#t without
// __len) and t[n] without metamethods (pushed; nil when absent).
std::size_t lua_raw_length(lua_State* L, int index) noexcept;
void lua_raw_get_index(lua_State* L, int index, std::int64_t n) noexcept;

}  // namespace quorble::core
