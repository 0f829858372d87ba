#pragma once

// A Lua state with the base, math and string libraries and the
// application handle in the global `app`, for the method groups' tests.

#include <memory>
#include <string>
#include <utility>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "api/lua/handle_methods.h"
#include "api/session/application.h"

namespace quorble::api::lua::test {

class MethodHarness {
 public:
  explicit MethodHarness(session::Application app, bool may_edit = true)
      : app_(std::make_shared<ApplicationCell>(std::move(app))) {
    if (may_edit) app_->get().capabilities.insert(automation::AutomationCapability::ProjectEdit);
    app_->get().register_composition_entities();
    L_ = luaL_newstate();
    luaL_requiref(L_, LUA_GNAME, luaopen_base, 1);
    luaL_requiref(L_, LUA_MATHLIBNAME, luaopen_math, 1);
    luaL_requiref(L_, LUA_STRLIBNAME, luaopen_string, 1);
    lua_pop(L_, 3);
    register_application_handle(L_);
    push_application_handle(L_, app_);
    lua_setglobal(L_, "app");
  }
  ~MethodHarness() { lua_close(L_); }
  MethodHarness(const MethodHarness&) = delete;
  MethodHarness& operator=(const MethodHarness&) = delete;

  // "ok" and the chunk's result as text, or the error's first line.
  std::string run(const std::string& chunk) {
    if (luaL_loadstring(L_, chunk.c_str()) != LUA_OK || lua_pcall(L_, 0, 1, 0) != LUA_OK) {
      std::string error = lua_tostring(L_, -1);
      lua_pop(L_, 1);
      return error.substr(0, error.find('\n'));
    }
    std::string result = "ok";
    if (!lua_isnil(L_, -1)) result += std::string(" ") + luaL_tolstring(L_, -1, nullptr), lua_pop(L_, 1);
    lua_pop(L_, 1);
    return result;
  }

  session::Application& app() { return app_->get(); }
  const core::Composition& composition() { return app().composition(); }
  std::size_t undo_count() { return app().session.active_history.undo_count(); }
  void undo() {
    auto [composition, history] = app().composition_and_history_mut();
    (void)history.undo(composition);
  }

 private:
  SharedApplication app_;
  lua_State* L_;
};

}  // namespace quorble::api::lua::test
