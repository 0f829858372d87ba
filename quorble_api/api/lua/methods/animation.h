#pragma once

// The animation group: keyframes and expressions of a layer's properties.

#include "api/lua/methods/method_types.h"

namespace quorble::api::lua::methods::animation {

MethodOutcome list_keyframes(session::Application& app, const Args& args);
MethodOutcome add_keyframe(session::Application& app, const Args& args);
MethodOutcome set_expression(session::Application& app, const Args& args);
MethodOutcome get_expression(session::Application& app, const Args& args);
MethodOutcome remove_expression(session::Application& app, const Args& args);
MethodOutcome set_keyframe_easing(session::Application& app, const Args& args);
MethodOutcome remove_keyframe(session::Application& app, const Args& args);

}  // namespace quorble::api::lua::methods::animation
