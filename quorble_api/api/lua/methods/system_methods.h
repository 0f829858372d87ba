#pragma once

// The system family of the application handle: fonts, undo and redo, the
// active composition's settings, the playhead, and the requests the shell
// carries out after the script's step (playback, screenshots, exports,
// cache clearing), which these methods only queue.

#include "api/lua/methods/method_types.h"

namespace quorble::api::lua {

MethodOutcome list_fonts(lua_State* L, session::Application& app, const Args& args);
MethodOutcome undo(session::Application& app, const Args& args);
MethodOutcome redo(session::Application& app, const Args& args);
MethodOutcome set_composition_size(session::Application& app, const Args& args);
MethodOutcome set_composition_duration(session::Application& app, const Args& args);
MethodOutcome set_composition_fps(session::Application& app, const Args& args);
MethodOutcome set_composition_options(lua_State* L, session::Application& app, const Args& args);
MethodOutcome get_time(session::Application& app, const Args& args);
MethodOutcome set_playing(session::Application& app, const Args& args);
MethodOutcome save_screenshot(session::Application& app, const Args& args);
MethodOutcome save_screenshot_at(session::Application& app, const Args& args);
MethodOutcome export_composition(lua_State* L, session::Application& app, const Args& args);
MethodOutcome set_time(session::Application& app, const Args& args);
MethodOutcome clear_cache(session::Application& app, const Args& args);

// The settings every settings method stores: MSAA runs with 1 or 4 samples.
std::uint32_t normalized_msaa_samples(std::uint32_t samples) noexcept;

}  // namespace quorble::api::lua
