#pragma once

// The asset group: the project's media assets listed, found, imported,
// renamed, removed and replaced.

#include "api/lua/methods/method_types.h"

namespace quorble::api::lua::methods::asset {

}  // namespace quorble::api::lua::methods::asset
