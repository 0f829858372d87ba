#pragma once

// What every method family of the application handle shares: the converted
// arguments, the results, and the shape of a method body. The trampoline in
// handle_methods.cpp converts the arguments and borrows the application
// before a body runs, and pushes the result or raises the error after the
// body's C++ objects are gone. Included by the handle's binding and the
// method families only: it carries nlohmann/json.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "api/lua/handle_methods.h"
#include "api/session/application.h"

struct lua_State;

namespace quorble::api::lua {

enum class Access : std::uint8_t { Read, Write };

// A table or any-value argument, turned into JSON while the arguments are
// converted (a body cannot touch the interpreter). Integers stay integers;
// `failure` holds the refusal (a function, a cycle, ...) for the body to
// report where its order of checks puts it.
struct ScriptValue {
  nlohmann::json value;
  std::optional<std::string> failure;
  bool absent = false;  // nil or a missing argument
};

// The stack position of a table or any-value argument, given instead of a
// ScriptValue to a method whose body reads the stack itself (StackBody).
struct StackIndex {
  int index = 0;
};

// One converted argument.
using Arg = std::variant<std::monostate, std::uint64_t, double, std::string, bool, std::vector<std::uint64_t>,
                         std::vector<double>, ScriptValue, StackIndex>;

// A result the binding turns into Lua values: a JSON value becomes a table
// (arrays from 1), integers Lua integers, floats Lua floats, null nil.
using MethodResult = std::variant<std::monostate, std::uint64_t, std::optional<std::uint64_t>, double,
                                  std::optional<std::string>, std::vector<std::uint64_t>, std::vector<std::string>,
                                  nlohmann::json>;

using Args = std::array<Arg, 12>;
using MethodOutcome = tl::expected<MethodResult, MethodError>;
using Body = MethodOutcome (*)(session::Application&, const Args&);
// Most bodies take their table arguments as JSON (Body). A StackBody reads
// them from the stack instead, for the property and option readers whose
// conversions follow Lua's own rules: numeric strings coerced, metamethods
// honoured, "integer" and "number" told apart in errors. It runs with the
// application borrowed and must not raise: stack reads that could run
// metamethods go through the protected readers.
using StackBody = MethodOutcome (*)(lua_State*, session::Application&, const Args&);

inline std::uint64_t arg_u64(const Arg& arg) { return std::get<std::uint64_t>(arg); }
inline double arg_number(const Arg& arg) { return std::get<double>(arg); }
inline const std::string& arg_text(const Arg& arg) { return std::get<std::string>(arg); }
inline bool arg_flag(const Arg& arg) { return std::get<bool>(arg); }
inline const ScriptValue& arg_value(const Arg& arg) { return std::get<ScriptValue>(arg); }
inline int arg_stack_index(const Arg& arg) { return std::get<StackIndex>(arg).index; }
inline bool arg_given(const Arg& arg) { return !std::holds_alternative<std::monostate>(arg); }

// Raised as "runtime error: {text}".
inline MethodError runtime_error(std::string text) { return MethodError{std::move(text), true}; }
// Raised as its own text, with no "runtime error: " in front.
inline MethodError external_error(std::string text) { return MethodError{std::move(text), false}; }

// Lua to JSON, raising nothing: nil becomes null, non-finite numbers stay
// floats (see without_non_finite),
// integers stay integers, a table with a border above 0 becomes the array
// of its elements 1..border (other keys dropped), any other table an
// object; functions, userdata, threads, invalid UTF-8 and tables that
// contain themselves are refused.
ScriptValue read_script_value(lua_State* L, int index);

// The binding's conversion error: "error converting Lua {from} to {to}",
// with " ({detail})" when a detail is given.
std::string conversion_error_text(std::string_view from, std::string_view to, std::string_view detail);
// The Lua type name a conversion error gives for the value at `index`
// ("integer" and "number" told apart).
const char* lua_value_type_name(lua_State* L, int index) noexcept;
// Lua's own text for the number at `index`, made without the interpreter.
std::string lua_number_text(lua_State* L, int index);
// Lua's own text for a float: "%.14g", with ".0" added when it reads as an
// integer.
std::string lua_float_text(double number);

}  // namespace quorble::api::lua
