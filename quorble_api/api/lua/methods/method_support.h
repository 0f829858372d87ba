#pragma once

// What every method family of the application handle shares: the converted
// arguments, the results, and the shape of a method body. The trampoline in
// handle_methods.cpp converts the arguments and borrows the application
// before a body runs, and pushes the result or raises the error after the
// body's C++ objects are gone.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "api/lua/handle_methods.h"
#include "api/session/application.h"

struct lua_State;

namespace quorble::api::lua {

enum class Access : std::uint8_t { Read, Write };

// One converted argument.
using Arg = std::variant<std::monostate, std::uint64_t, double, std::string, bool, std::vector<std::uint64_t>,
                         std::vector<double>, int /* stack index of a table or any value */>;

// A value built in C++ and turned into a Lua value only after the body
// returned: tables keep their keys in the order they were added.
struct ScriptValue {
  enum class Kind : std::uint8_t { Nil, Boolean, Integer, Number, Text, Array, Object };
  using Array = std::vector<ScriptValue>;
  using Object = std::vector<std::pair<std::string, ScriptValue>>;

  ScriptValue() = default;
  explicit ScriptValue(bool value) : kind(Kind::Boolean), boolean(value) {}
  explicit ScriptValue(std::int64_t value) : kind(Kind::Integer), integer(value) {}
  explicit ScriptValue(double value) : kind(Kind::Number), number(value) {}
  explicit ScriptValue(std::string value) : kind(Kind::Text), text(std::move(value)) {}
  explicit ScriptValue(Array value) : kind(Kind::Array), items(std::move(value)) {}
  explicit ScriptValue(Object value) : kind(Kind::Object), fields(std::move(value)) {}

  Kind kind = Kind::Nil;
  bool boolean = false;
  std::int64_t integer = 0;
  double number = 0.0;
  std::string text;
  Array items;
  Object fields;
};

// One result.
using MethodResult = std::variant<std::monostate, std::uint64_t, std::optional<std::uint64_t>, double,
                                  std::optional<std::string>, std::vector<std::uint64_t>, std::vector<std::string>,
                                  ScriptValue>;

using Args = std::array<Arg, 12>;
using MethodOutcome = tl::expected<MethodResult, MethodError>;
using Body = MethodOutcome (*)(session::Application&, const Args&);
// A body that reads tables or any value from the stack itself. It runs with
// the application borrowed and must not raise: stack reads that could run
// metamethods go through the protected readers.
using StackBody = MethodOutcome (*)(lua_State*, session::Application&, const Args&);

inline std::uint64_t to_u64(const Arg& arg) { return std::get<std::uint64_t>(arg); }
inline const std::string& to_text(const Arg& arg) { return std::get<std::string>(arg); }
inline double to_number(const Arg& arg) { return std::get<double>(arg); }
inline int to_stack_index(const Arg& arg) { return std::get<int>(arg); }
inline bool is_absent(const Arg& arg) { return std::holds_alternative<std::monostate>(arg); }

inline MethodError message_error(std::string text) { return MethodError{std::move(text), true}; }
// Raised as its own text, with no "runtime error: " in front.
inline MethodError plain_error(std::string text) { return MethodError{std::move(text), false}; }

// The binding's conversion error: "error converting Lua {from} to {to}",
// with " ({detail})" when a detail is given.
std::string conversion_error_text(std::string_view from, std::string_view to, std::string_view detail);
// The Lua type name a conversion error gives for the value at `index`
// ("integer" and "number" told apart).
const char* lua_value_type_name(lua_State* L, int index) noexcept;
// Lua's own text for the number at `index`, made without the interpreter.
std::string lua_number_text(lua_State* L, int index);

}  // namespace quorble::api::lua
