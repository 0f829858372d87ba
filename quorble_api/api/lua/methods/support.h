#pragma once

// Helpers the layer, animation, content, transform and asset groups share.

#include <cstdint>
#include <optional>
#include <string>

#include "api/lua/methods/method_types.h"
#include "api/session/application.h"
#include "core/composition/composition.h"

namespace quorble::api::lua::methods {

// The active composition, or the facade's failure in the external form.
tl::expected<const core::Composition*, MethodError> active_composition(const session::Application& app);

// The handle already registered for a layer of the active composition;
// registers nothing.
std::optional<std::uint64_t> registered_handle(const session::Application& app, core::EntityId entity);
std::uint64_t register_layer(session::Application& app, core::EntityId entity);

// A script value for a model reader: non-finite numbers become null.
nlohmann::json without_non_finite(nlohmann::json value);

// The binding's conversions applied to a value read from a table.
// Failures read "error converting Lua {type} to {target} (...)".
tl::expected<std::string, std::string> value_as_text(const nlohmann::json& value);
tl::expected<double, std::string> value_as_number(const nlohmann::json& value, const char* target);
tl::expected<std::uint64_t, std::string> value_as_unsigned(const nlohmann::json& value, std::uint64_t max,
                                                           const char* target);
bool value_truth(const nlohmann::json& value);

}  // namespace quorble::api::lua::methods
