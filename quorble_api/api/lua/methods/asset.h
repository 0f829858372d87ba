#pragma once

// The asset group: the project's media assets listed, found, inspected,
// imported, renamed, removed and replaced.

#include "api/lua/methods/method_types.h"

namespace quorble::api::lua::methods::asset {

MethodOutcome list_assets(session::Application& app, const Args& args);
MethodOutcome find_asset(session::Application& app, const Args& args);
MethodOutcome get_asset(session::Application& app, const Args& args);
MethodOutcome import_asset(session::Application& app, const Args& args);
MethodOutcome rename_asset(session::Application& app, const Args& args);
MethodOutcome remove_asset(session::Application& app, const Args& args);
MethodOutcome replace_asset(session::Application& app, const Args& args);

}  // namespace quorble::api::lua::methods::asset
