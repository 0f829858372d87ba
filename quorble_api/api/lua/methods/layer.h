#pragma once

// The layer group: list, find, create, delete, duplicate, reorder, rename,
// parent and configure the layers of the active composition.

#include "api/lua/methods/method_types.h"

namespace quorble::api::lua::methods::layer {

MethodOutcome list_layers(session::Application& app, const Args& args);
MethodOutcome find_layer(session::Application& app, const Args& args);
MethodOutcome create_layer(session::Application& app, const Args& args);
MethodOutcome delete_layer(session::Application& app, const Args& args);
MethodOutcome set_layer_name(session::Application& app, const Args& args);
MethodOutcome set_layer_visible(session::Application& app, const Args& args);
MethodOutcome set_layer_duration(session::Application& app, const Args& args);
MethodOutcome get_layer_info(session::Application& app, const Args& args);
MethodOutcome set_layer_options(session::Application& app, const Args& args);
MethodOutcome duplicate_layer(session::Application& app, const Args& args);
MethodOutcome reorder_layer(session::Application& app, const Args& args);
MethodOutcome set_opacity(session::Application& app, const Args& args);
MethodOutcome set_parent(session::Application& app, const Args& args);
MethodOutcome get_parent(session::Application& app, const Args& args);

}  // namespace quorble::api::lua::methods::layer
