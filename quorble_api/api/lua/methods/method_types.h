#pragma once

// What a method body receives and returns. Included by the handle's
// binding and the method groups only: it carries nlohmann/json.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "api/lua/handle_methods.h"

namespace quorble::api::lua {

// A table or any-value argument, turned into JSON while the arguments are
// converted (a body cannot touch the interpreter). Integers stay integers;
// `failure` holds the refusal (a function, a cycle, ...) for the body to
// report where its order of checks puts it.
struct ScriptValue {
  nlohmann::json value;
  std::optional<std::string> failure;
  bool absent = false;  // nil or a missing argument
};

// One converted argument.
using Arg = std::variant<std::monostate, std::uint64_t, double, std::string, bool, std::vector<std::uint64_t>,
                         std::vector<double>, ScriptValue>;

// A result the binding turns into Lua values: a JSON value becomes a table
// (arrays from 1), integers Lua integers, floats Lua floats, null nil.
using MethodResult = std::variant<std::monostate, std::uint64_t, std::optional<std::uint64_t>, double,
                                  std::optional<std::string>, std::vector<std::uint64_t>, std::vector<std::string>,
                                  nlohmann::json>;

using Args = std::array<Arg, 12>;
using MethodOutcome = tl::expected<MethodResult, MethodError>;
using Body = MethodOutcome (*)(session::Application&, const Args&);

inline std::uint64_t arg_u64(const Arg& arg) { return std::get<std::uint64_t>(arg); }
inline double arg_number(const Arg& arg) { return std::get<double>(arg); }
inline const std::string& arg_text(const Arg& arg) { return std::get<std::string>(arg); }
inline bool arg_flag(const Arg& arg) { return std::get<bool>(arg); }
inline const ScriptValue& arg_value(const Arg& arg) { return std::get<ScriptValue>(arg); }
inline bool arg_given(const Arg& arg) { return !std::holds_alternative<std::monostate>(arg); }

inline MethodError runtime_error(std::string text) { return MethodError{std::move(text), true}; }
inline MethodError external_error(std::string text) { return MethodError{std::move(text), false}; }

}  // namespace quorble::api::lua

struct lua_State;

namespace quorble::api::lua {

// Lua to JSON, raising nothing: nil becomes null, non-finite numbers stay
// floats (see without_non_finite),
// integers stay integers, a table with a border above 0 becomes the array
// of its elements 1..border (other keys dropped), any other table an
// object; functions, userdata, threads, invalid UTF-8 and tables that
// contain themselves are refused.
ScriptValue read_script_value(lua_State* L, int index);

}  // namespace quorble::api::lua
