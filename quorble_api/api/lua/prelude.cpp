#include "api/lua/prelude.h"

namespace quorble::api::lua {

namespace {

constexpr std::string_view kPrelude = R"LUA(
local app = __quorble_app
__quorble_app = nil

local coroutine_yield = coroutine.yield
local math_type = math.type

pk = { app = {}, timeline = {}, render = {}, fonts = {} }

function pk.wait(seconds)
  if math_type(seconds) == nil or not (seconds >= 0) and seconds == seconds then
    error("wait duration must be >= 0", 2)
  end
  return coroutine_yield({ kind = "wait", seconds = seconds })
end
)LUA";

}  // namespace

std::string_view script_prelude() noexcept { return kPrelude; }

}  // namespace quorble::api::lua
