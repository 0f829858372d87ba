#pragma once

// The property family of the application handle: every property of a
// layer's component stack listed, read and written by its address, with the
// conversions between Lua values and property values. Every write is one
// undoable property command.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "api/lua/methods/method_types.h"
#include "core/component/property_value.h"

namespace quorble::api::lua {

MethodOutcome list_properties(session::Application& app, const Args& args);
MethodOutcome get_property(session::Application& app, const Args& args);
MethodOutcome set_property(lua_State* L, session::Application& app, const Args& args);

// The Lua value at `index` as a value of the property type; `names` are the
// variant names an enum property accepts as text. Never raises: table reads
// run their metamethods under protection.
tl::expected<core::PropertyValue, MethodError> property_value_from_lua(
    lua_State* L, int index, core::PropertyValueType type, std::optional<std::span<const std::string_view>> names);

nlohmann::json property_value_to_script(const core::PropertyValue& value);

// "#RRGGBB" or "#RRGGBBAA".
tl::expected<core::Color, MethodError> parse_hex_color(std::string_view text);

}  // namespace quorble::api::lua
