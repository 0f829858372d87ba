#pragma once

// The transform group: position, rotation and scale of a layer, each one
// undoable edit of the layer's stored transform.

#include "api/lua/methods/method_types.h"

namespace quorble::api::lua::methods::transform {

MethodOutcome set_position(session::Application& app, const Args& args);
MethodOutcome set_rotation(session::Application& app, const Args& args);
MethodOutcome set_scale(session::Application& app, const Args& args);

}  // namespace quorble::api::lua::methods::transform
