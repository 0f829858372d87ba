#pragma once

// The Lua text run once in every script state before the user's script: it
// hides the raw application handle in a local and builds the `pk` API on
// top of it.

#include <string_view>

namespace quorble::api::lua {

std::string_view script_prelude() noexcept;

}  // namespace quorble::api::lua
