#pragma once

// The content group: a layer made with a content, a layer's content
// replaced, and the kind of content a layer carries.

#include <string_view>

#include "api/lua/methods/method_types.h"
#include "core/components/content/content.h"

namespace quorble::api::lua::methods::content {

// The content of the kind a script names (loosely: "Pre-Composition" is
// "precomposition") read from the description's JSON form.
tl::expected<core::Content, MethodError> decode_content(std::string_view kind, const ScriptValue& description);

MethodOutcome create_layer_with_content(session::Application& app, const Args& args);
MethodOutcome set_layer_content(session::Application& app, const Args& args);
MethodOutcome get_content_type(session::Application& app, const Args& args);

}  // namespace quorble::api::lua::methods::content
