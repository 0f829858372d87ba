#pragma once

// The project family of the application handle: compositions listed,
// inspected, renamed, duplicated and removed, and layers moved into a new
// precomposition. Every change is one project mutation of the facade.

#include "api/lua/methods/method_types.h"

namespace quorble::api::lua {

MethodOutcome get_composition_config(session::Application& app, const Args& args);
MethodOutcome set_composition_name(session::Application& app, const Args& args);
MethodOutcome duplicate_composition(session::Application& app, const Args& args);
MethodOutcome remove_composition(session::Application& app, const Args& args);
MethodOutcome precompose_layers(session::Application& app, const Args& args);

// The settings table scripts see, keys in a fixed order.
nlohmann::json composition_config_value(const core::CompositionConfig& config);

}  // namespace quorble::api::lua
