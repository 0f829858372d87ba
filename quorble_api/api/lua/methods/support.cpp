#include "api/lua/methods/support.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

namespace quorble::api::lua::methods {

tl::expected<const core::Composition*, MethodError> active_composition(const session::Application& app) {
  auto composition = app.active_composition();
  if (!composition) return tl::unexpected(external_error(composition.error().text()));
  return *composition;
}

std::optional<std::uint64_t> registered_handle(const session::Application& app, core::EntityId entity) {
  if (!app.session.active_composition) return std::nullopt;
  const auto it = app.entity_handles.find({*app.session.active_composition, entity.index(), entity.version()});
  if (it == app.entity_handles.end()) return std::nullopt;
  return it->second;
}

std::uint64_t register_layer(session::Application& app, core::EntityId entity) {
  return app.register_entity_id(entity.index(), entity.version());
}

nlohmann::json without_non_finite(nlohmann::json value) {
  if (value.is_number_float()) {
    if (!std::isfinite(value.get<double>())) return nullptr;
  } else if (value.is_structured()) {
    for (auto& element : value) element = without_non_finite(std::move(element));
  }
  return value;
}

namespace {

// Lua's type name of a value that came from a table.
const char* lua_type_of(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "nil";
    case nlohmann::json::value_t::boolean: return "boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "integer";
    case nlohmann::json::value_t::number_float: return "number";
    case nlohmann::json::value_t::string: return "string";
    default: return "table";
  }
}

std::string conversion_failure(const nlohmann::json& value, const char* target, const char* detail) {
  return conversion_error_text(lua_type_of(value), target, detail);
}

// Lua reads "0x10", " 12 " and "1e3" as numbers; strtod covers those forms.
std::optional<double> number_from_text(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double number = std::strtod(begin, &end);
  if (end == begin) return std::nullopt;
  while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
  if (*end != '\0') return std::nullopt;
  return number;
}

}  // namespace

tl::expected<std::string, std::string> value_as_text(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return fmt::format("{}", value.get<std::int64_t>());
  if (value.is_number_float()) return lua_float_text(value.get<double>());
  return tl::unexpected(conversion_failure(value, "String", "expected string or number"));
}

tl::expected<double, std::string> value_as_number(const nlohmann::json& value, const char* target) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    if (auto number = number_from_text(value.get<std::string>())) return *number;
  }
  return tl::unexpected(conversion_failure(value, target, "expected number or string coercible to number"));
}

tl::expected<std::uint64_t, std::string> value_as_unsigned(const nlohmann::json& value, std::uint64_t max,
                                                           const char* target) {
  if (value.is_number_integer()) {
    const std::int64_t integer = value.get<std::int64_t>();
    if (integer < 0 || static_cast<std::uint64_t>(integer) > max) {
      return tl::unexpected(conversion_failure(value, target, "out of range"));
    }
    return static_cast<std::uint64_t>(integer);
  }
  auto number = value_as_number(value, target);
  if (!number) return tl::unexpected(std::move(number.error()));
  const double truncated = std::trunc(*number);
  if (!(truncated >= 0.0 && truncated <= static_cast<double>(max))) {
    return tl::unexpected(conversion_failure(value, target, "out of range"));
  }
  return static_cast<std::uint64_t>(truncated);
}

bool value_truth(const nlohmann::json& value) {
  return !(value.is_null() || (value.is_boolean() && !value.get<bool>()));
}

}  // namespace quorble::api::lua::methods
