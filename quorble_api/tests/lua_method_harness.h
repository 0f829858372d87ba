#pragma once

// Lua states with the application handle in the global `app`, for the
// handle's tests and the method families' tests.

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

namespace quorble::api::test {

// A bare state with the base, math, table and string libraries.
class HandleHarness {
 public:
  explicit HandleHarness(session::Application app) : app_(std::make_shared<lua::ApplicationCell>(std::move(app))) {
    L_ = luaL_newstate();
    luaL_requiref(L_, LUA_GNAME, luaopen_base, 1);
    luaL_requiref(L_, LUA_MATHLIBNAME, luaopen_math, 1);
    luaL_requiref(L_, LUA_TABLIBNAME, luaopen_table, 1);
    luaL_requiref(L_, LUA_STRLIBNAME, luaopen_string, 1);
    lua_pop(L_, 4);
    lua::register_application_handle(L_);
    lua::push_application_handle(L_, app_);
    lua_setglobal(L_, "app");
  }
  ~HandleHarness() { lua_close(L_); }
  HandleHarness(const HandleHarness&) = delete;
  HandleHarness& operator=(const HandleHarness&) = delete;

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

  lua::ApplicationCell& cell() { return *app_; }
  session::Application& app() { return app_->get(); }
  lua_State* state() { return L_; }

 private:
  lua::SharedApplication app_;
  lua_State* L_;
};

// For the method families: the application may edit (unless told not to)
// and every layer of the active composition has its handle.
class MethodHarness : public HandleHarness {
 public:
  explicit MethodHarness(session::Application app, bool may_edit = true)
      : HandleHarness(prepared(std::move(app), may_edit)) {}

  const core::Composition& composition() { return app().composition(); }
  std::size_t undo_count() { return app().session.active_history.undo_count(); }
  void undo() {
    auto [composition, history] = app().composition_and_history_mut();
    (void)history.undo(composition);
  }

 private:
  static session::Application prepared(session::Application app, bool may_edit) {
    if (may_edit) app.capabilities.insert(automation::AutomationCapability::ProjectEdit);
    app.register_composition_entities();
    return app;
  }
};

}  // namespace quorble::api::test
