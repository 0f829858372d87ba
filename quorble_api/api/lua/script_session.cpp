#include "api/lua/script_session.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>
#include <utility>

#include <fmt/format.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "api/lua/handle_methods.h"
#include "api/lua/prelude.h"
#include "core/base/lua_value.h"

namespace quorble::api::lua {

// Everything the allocator and the budget hook read; reachable from every
// thread of the state through its extra space (new threads copy it).
struct ScriptRuntime {
  std::size_t memory_in_use = 0;
  std::size_t memory_limit = std::numeric_limits<std::size_t>::max();
  std::atomic<std::uint64_t> instructions{0};
  std::uint64_t max_instructions = 0;
  // Set once the budget is spent; from then on every thread's hook fires
  // after each instruction and ends it.
  bool exhausted = false;
  // The script's own coroutine, the only thread the hook may yield from.
  lua_State* coroutine = nullptr;
  bool finished = false;
};

namespace {

ScriptRuntime* runtime_of(lua_State* L) noexcept {
  ScriptRuntime* runtime = nullptr;
  std::memcpy(&runtime, lua_getextraspace(L), sizeof runtime);
  return runtime;
}

// The capped allocator. Shrinking and freeing always succeed (Lua relies on
// that); growing beyond the cap returns null, which Lua turns into its
// memory error.
void* capped_alloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) noexcept {
  auto* runtime = static_cast<ScriptRuntime*>(ud);
  const std::size_t old_size = ptr != nullptr ? osize : 0;
  if (nsize == 0) {
    std::free(ptr);
    runtime->memory_in_use -= old_size;
    return nullptr;
  }
  if (nsize > old_size) {
    const std::size_t growth = nsize - old_size;
    if (growth > runtime->memory_limit || runtime->memory_in_use > runtime->memory_limit - growth) return nullptr;
  }
  void* grown = std::realloc(ptr, nsize);
  if (grown == nullptr) return nullptr;
  runtime->memory_in_use = runtime->memory_in_use - old_size + nsize;
  return grown;
}

void budget_hook(lua_State* L, lua_Debug* /*ar*/) {
  ScriptRuntime* runtime = runtime_of(L);
  if (!runtime->exhausted) {
    const std::uint64_t before = runtime->instructions.load(std::memory_order_relaxed);
    const std::uint64_t total = before > std::numeric_limits<std::uint64_t>::max() - kInstructionHookCount
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : before + kInstructionHookCount;
    runtime->instructions.store(total, std::memory_order_relaxed);
    if (total <= runtime->max_instructions) return;
    runtime->exhausted = true;
  }
  // Spent: no pcall, error handler or coroutine of the script may carry
  // on. Fire again after every instruction; leave the run by yielding the
  // script's coroutine when possible (resume reports the limit), otherwise
  // raise, which the next hook call repeats until the coroutine yields.
  lua_sethook(L, budget_hook, LUA_MASKCOUNT, 1);
  if (L == runtime->coroutine && lua_isyieldable(L)) {
    lua_yield(L, 0);
    return;
  }
  char message[64];
  std::snprintf(message, sizeof message, "Lua instruction limit exceeded (%llu)",
                static_cast<unsigned long long>(runtime->max_instructions));
  lua_pushstring(L, message);
  lua_error(L);
}

std::string limit_message(const ScriptRuntime& runtime) {
  return fmt::format("Lua instruction limit exceeded ({})", runtime.max_instructions);
}

// --- Restricted loading -----------------------------------------------------

// load(chunk [, chunkname [, mode [, env]]]) with the mode forced to text.
int safe_load(lua_State* L) {
  const int top = lua_gettop(L);
  lua_pushvalue(L, lua_upvalueindex(1));  // the original load
  lua_pushvalue(L, 1);
  if (top >= 2) lua_pushvalue(L, 2); else lua_pushnil(L);
  lua_pushliteral(L, "t");
  int args = 3;
  if (top >= 4) {
    lua_pushvalue(L, 4);
    ++args;
  }
  lua_call(L, args, LUA_MULTRET);
  return lua_gettop(L) - top;
}

int load_text_file(lua_State* L, const char* name) { return luaL_loadfilex(L, name, "t"); }

int safe_loadfile(lua_State* L) {
  const char* name = luaL_optstring(L, 1, nullptr);
  const int env = !lua_isnone(L, 3) ? 3 : 0;
  if (load_text_file(L, name) == LUA_OK) {
    if (env != 0) {
      lua_pushvalue(L, env);
      if (lua_setupvalue(L, -2, 1) == nullptr) lua_pop(L, 1);
    }
    return 1;
  }
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

int dofile_continue(lua_State* L, int /*status*/, lua_KContext /*ctx*/) { return lua_gettop(L) - 1; }

int safe_dofile(lua_State* L) {
  const char* name = luaL_optstring(L, 1, nullptr);
  lua_settop(L, 1);
  if (load_text_file(L, name) != LUA_OK) return lua_error(L);
  lua_callk(L, 0, LUA_MULTRET, 0, dofile_continue);
  return dofile_continue(L, 0, 0);
}

// The Lua-module searcher of require, loading text only.
int safe_lua_searcher(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "searchpath");
  lua_pushstring(L, name);
  lua_getfield(L, -3, "path");
  if (lua_type(L, -1) != LUA_TSTRING) return luaL_error(L, "'package.path' must be a string");
  lua_call(L, 2, 2);
  if (lua_isnil(L, -2)) return 1;  // the search's error message
  lua_pop(L, 1);
  const char* file = lua_tostring(L, -1);
  if (load_text_file(L, file) != LUA_OK) {
    return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, file, lua_tostring(L, -1));
  }
  lua_pushstring(L, file);
  return 2;
}

int c_searcher_disabled(lua_State* L) {
  lua_pushliteral(L, "\n\tcan't load C modules in safe mode");
  return 1;
}

int loadlib_disabled(lua_State* L) { return luaL_error(L, "package.loadlib is disabled in safe mode"); }

// Finalizers run with hooks switched off, so a script's __gc could loop
// past its budget; scripts get setmetatable without __gc.
int safe_setmetatable(lua_State* L) {
  if (lua_type(L, 2) == LUA_TTABLE) {
    if (lua_getfield(L, 2, "__gc") != LUA_TNIL) return luaL_error(L, "__gc metamethods are not available to scripts");
    lua_pop(L, 1);
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, 1);
  return 1;
}

void keep_only(lua_State* L, int table, std::initializer_list<const char*> names) {
  table = lua_absindex(L, table);
  lua_newtable(L);
  for (const char* name : names) {
    lua_getfield(L, table, name);
    lua_setfield(L, -2, name);
  }
  // Replace the contents in place so that package.loaded sees the same.
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    lua_pushnil(L);
    lua_rawset(L, table);
  }
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    lua_pushvalue(L, -2);
    lua_insert(L, -2);
    lua_rawset(L, table);
  }
  lua_pop(L, 1);
}

// --- Building the state -----------------------------------------------------

struct BuildArgs {
  const char* source;
  std::size_t source_size;
  const SharedApplication* app;
};

int build_state(lua_State* L) {
  const auto* args = static_cast<const BuildArgs*>(lua_touserdata(L, 1));
  lua_settop(L, 0);

  static const luaL_Reg kLibraries[] = {
      {LUA_GNAME, luaopen_base},          {LUA_COLIBNAME, luaopen_coroutine}, {LUA_TABLIBNAME, luaopen_table},
      {LUA_IOLIBNAME, luaopen_io},        {LUA_OSLIBNAME, luaopen_os},        {LUA_STRLIBNAME, luaopen_string},
      {LUA_UTF8LIBNAME, luaopen_utf8},    {LUA_MATHLIBNAME, luaopen_math},    {LUA_LOADLIBNAME, luaopen_package},
  };
  for (const luaL_Reg& library : kLibraries) {
    luaL_requiref(L, library.name, library.func, 1);
    lua_pop(L, 1);
  }

  // Process control is never available; file access is trimmed further at
  // the first resume when the run may not touch files.
  lua_getglobal(L, LUA_IOLIBNAME);
  keep_only(L, -1, {"open", "lines", "read", "write", "close", "type"});
  lua_pop(L, 1);
  lua_getglobal(L, LUA_OSLIBNAME);
  keep_only(L, -1, {"remove", "rename", "tmpname", "clock", "date", "difftime", "time"});
  lua_pop(L, 1);

  lua_getglobal(L, "load");
  lua_pushcclosure(L, safe_load, 1);
  lua_setglobal(L, "load");
  lua_pushcfunction(L, safe_loadfile);
  lua_setglobal(L, "loadfile");
  lua_pushcfunction(L, safe_dofile);
  lua_setglobal(L, "dofile");
  lua_getglobal(L, "setmetatable");
  lua_pushcclosure(L, safe_setmetatable, 1);
  lua_setglobal(L, "setmetatable");

  lua_getglobal(L, LUA_LOADLIBNAME);
  lua_pushcfunction(L, loadlib_disabled);
  lua_setfield(L, -2, "loadlib");
  lua_pushstring(L, "");
  lua_setfield(L, -2, "cpath");
  lua_getfield(L, -1, "searchers");
  lua_pushcfunction(L, safe_lua_searcher);
  lua_rawseti(L, -2, 2);
  lua_pushcfunction(L, c_searcher_disabled);
  lua_rawseti(L, -2, 3);
  lua_pushcfunction(L, c_searcher_disabled);
  lua_rawseti(L, -2, 4);
  lua_pop(L, 2);

  register_application_handle(L);
  push_application_handle(L, *args->app);
  lua_setglobal(L, "__quorble_app");

  const std::string_view prelude = script_prelude();
  if (luaL_loadbufferx(L, prelude.data(), prelude.size(), "=quorble_api", "t") != LUA_OK) return lua_error(L);
  lua_call(L, 0, 0);

  lua_State* co = lua_newthread(L);
  if (luaL_loadbufferx(co, args->source, args->source_size, "=script", "t") != LUA_OK) {
    lua_xmove(co, L, 1);
    return lua_error(L);
  }
  return 1;  // the coroutine
}

std::string error_text(lua_State* L, int index) {
  size_t size = 0;
  const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &size) : nullptr;
  if (text == nullptr) return "error object is not a string";
  return std::string(text, size);
}

const char* type_name(lua_State* L, int index) { return lua_typename(L, lua_type(L, index)); }

}  // namespace

ScriptSession::ScriptSession(ScriptSession&& other) noexcept
    : runtime_(std::move(other.runtime_)),
      L_(std::exchange(other.L_, nullptr)),
      coroutine_ref_(other.coroutine_ref_),
      app_(std::move(other.app_)),
      file_access_fitted_(other.file_access_fitted_) {}

ScriptSession& ScriptSession::operator=(ScriptSession&& other) noexcept {
  if (this != &other) {
    close_state();
    runtime_ = std::move(other.runtime_);
    L_ = std::exchange(other.L_, nullptr);
    coroutine_ref_ = other.coroutine_ref_;
    app_ = std::move(other.app_);
    file_access_fitted_ = other.file_access_fitted_;
  }
  return *this;
}

ScriptSession::~ScriptSession() { close_state(); }

void ScriptSession::close_state() noexcept {
  if (L_ != nullptr) {
    lua_close(L_);
    L_ = nullptr;
  }
}

std::uint64_t ScriptSession::instructions_executed() const noexcept {
  return runtime_ != nullptr ? runtime_->instructions.load(std::memory_order_relaxed) : 0;
}

std::size_t ScriptSession::memory_in_use() const noexcept {
  return runtime_ != nullptr ? runtime_->memory_in_use : 0;
}

tl::expected<ScriptSession, std::string> ScriptSession::new_with_instruction_limit(std::string_view source,
                                                                                   session::Application app,
                                                                                   std::uint64_t max_instructions,
                                                                                   std::size_t max_memory_bytes) {
  if (max_instructions == 0) return tl::unexpected(std::string("max_instructions must be greater than zero"));
  app.register_composition_entities();
  auto shared = std::make_shared<ApplicationCell>(std::move(app));
  return from_wrapper_internal(source, std::move(shared), max_instructions, max_memory_bytes);
}

tl::expected<ScriptSession, std::string> ScriptSession::from_wrapper_internal(
    std::string_view source, SharedApplication app, std::optional<std::uint64_t> max_instructions,
    std::optional<std::size_t> max_memory_bytes) {
  ScriptSession session;
  session.runtime_ = std::make_unique<ScriptRuntime>();
  ScriptRuntime& runtime = *session.runtime_;
  if (max_memory_bytes) runtime.memory_limit = *max_memory_bytes;
  session.app_ = std::move(app);

  lua_State* L = lua_newstate(capped_alloc, &runtime);
  if (L == nullptr) return tl::unexpected(std::string("not enough memory"));
  session.L_ = L;
  ScriptRuntime* runtime_ptr = &runtime;
  std::memcpy(lua_getextraspace(L), &runtime_ptr, sizeof runtime_ptr);

  BuildArgs args{source.data(), source.size(), &session.app_};
  lua_pushcfunction(L, build_state);
  lua_pushlightuserdata(L, &args);
  if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
    std::string message = error_text(L, -1);
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT);
    session.close_state();
    return tl::unexpected(std::move(message));
  }
  lua_State* co = lua_tothread(L, -1);
  runtime.coroutine = co;
  if (max_instructions) {
    runtime.max_instructions = *max_instructions;
    lua_sethook(co, budget_hook, LUA_MASKCOUNT, kInstructionHookCount);
  }
  session.coroutine_ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
  if (session.coroutine_ref_ == LUA_REFNIL) {
    lua_gc(L, LUA_GCCOLLECT);
    session.close_state();
    return tl::unexpected(std::string("not enough memory"));
  }
  return session;
}

namespace {

// Without both file capabilities the script keeps no file access: no io,
// dofile or loadfile, only os's time functions, and require finds only
// modules already loaded or preloaded.
int restrict_file_access(lua_State* L) {
  lua_pushnil(L);
  lua_setglobal(L, LUA_IOLIBNAME);
  lua_pushnil(L);
  lua_setglobal(L, "dofile");
  lua_pushnil(L);
  lua_setglobal(L, "loadfile");

  lua_newtable(L);
  lua_getglobal(L, LUA_OSLIBNAME);
  for (const char* name : {"clock", "date", "difftime", "time"}) {
    lua_getfield(L, -1, name);
    lua_setfield(L, -3, name);
  }
  lua_pop(L, 1);
  lua_pushvalue(L, -1);
  lua_setglobal(L, LUA_OSLIBNAME);

  lua_getfield(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
  lua_insert(L, -2);
  lua_setfield(L, -2, LUA_OSLIBNAME);
  lua_pushnil(L);
  lua_setfield(L, -2, LUA_IOLIBNAME);
  lua_pop(L, 1);

  lua_getglobal(L, LUA_LOADLIBNAME);
  if (lua_type(L, -1) == LUA_TTABLE) {
    lua_getfield(L, -1, "searchers");
    if (lua_type(L, -1) == LUA_TTABLE) {
      lua_newtable(L);
      lua_rawgeti(L, -2, 1);
      lua_rawseti(L, -2, 1);
      lua_setfield(L, -3, "searchers");
    }
  }
  return 0;
}

}  // namespace

tl::expected<ScriptStatus, std::string> ScriptSession::resume() {
  if (L_ == nullptr || runtime_ == nullptr) return tl::unexpected(std::string("cannot resume inactive coroutine"));
  lua_State* L = L_;
  if (!file_access_fitted_) {
    file_access_fitted_ = true;
    const automation::CapabilitySet& granted = app_->get().capabilities;
    if (!granted.contains(automation::AutomationCapability::FileRead) ||
        !granted.contains(automation::AutomationCapability::FileWrite)) {
      lua_pushcfunction(L, restrict_file_access);
      if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
        std::string message = error_text(L, -1);
        lua_pop(L, 1);
        runtime_->finished = true;
        return tl::unexpected(std::move(message));
      }
    }
  }

  lua_rawgeti(L, LUA_REGISTRYINDEX, coroutine_ref_);
  lua_State* co = lua_tothread(L, -1);
  lua_pop(L, 1);
  if (co == nullptr || runtime_->finished || lua_status(co) > LUA_YIELD ||
      (lua_status(co) == LUA_OK && lua_gettop(co) == 0)) {
    return tl::unexpected(std::string("cannot resume inactive coroutine"));
  }

  int results = 0;
  const int status = lua_resume(co, L, 0, &results);
  if (runtime_->exhausted && status == LUA_YIELD) {
    lua_pop(co, results);
    runtime_->finished = true;
    return tl::unexpected("runtime error: " + limit_message(*runtime_));
  }
  if (status != LUA_OK && status != LUA_YIELD) {
    runtime_->finished = true;
    std::string message = error_text(co, -1);
    // The traceback walks the dead coroutine's frames; building it can run
    // out of memory, in which case the message stands alone.
    lua_pushcfunction(L, [](lua_State* S) -> int {
      auto* thread = static_cast<lua_State*>(lua_touserdata(S, 1));
      luaL_traceback(S, thread, nullptr, 0);
      return 1;
    });
    lua_pushlightuserdata(L, co);
    std::string traceback;
    if (lua_pcall(L, 1, 1, 0) == LUA_OK) traceback = error_text(L, -1);
    lua_pop(L, 1);
    const char* prefix = status == LUA_ERRMEM                         ? "memory error: "
                         : message.starts_with("runtime error: ") ? ""
                                                                   : "runtime error: ";
    return tl::unexpected(prefix + message + (traceback.empty() ? "" : "\n" + traceback));
  }
  if (status == LUA_OK) {
    lua_pop(co, results);
    runtime_->finished = true;
    return ScriptFinished{};
  }

  // A yield: only a wait request is understood, and only its first value.
  if (results > 1) lua_pop(co, results - 1);
  results = results > 0 ? 1 : 0;
  if (!lua_checkstack(L, 2)) {
    lua_pop(co, results);
    runtime_->finished = true;
    return tl::unexpected(std::string("not enough memory"));
  }
  lua_xmove(co, L, results);
  const int base = lua_gettop(L) - results + 1;
  const auto fail = [&](std::string message) -> tl::expected<ScriptStatus, std::string> {
    lua_settop(L, base - 1);
    runtime_->finished = true;
    return tl::unexpected(std::move(message));
  };
  if (results == 0 || lua_type(L, base) != LUA_TTABLE) return fail("script yielded an unsupported value");
  if (!core::lua_get_field_protected(L, base, "kind")) return fail("error converting Lua table field 'kind'");
  if (lua_type(L, -1) != LUA_TSTRING && lua_type(L, -1) != LUA_TNUMBER) {
    return fail(fmt::format("error converting Lua {} to String", type_name(L, -1)));
  }
  std::size_t kind_size = 0;
  const char* kind_text = lua_tolstring(L, -1, &kind_size);
  const std::string kind(kind_text, kind_size);
  lua_pop(L, 1);
  if (kind != "wait") return fail(fmt::format("unsupported script yield kind '{}'", kind));
  if (!core::lua_get_field_protected(L, base, "seconds")) return fail("error converting Lua table field 'seconds'");
  const std::optional<double> seconds = core::lua_coerce_number(L, -1);
  if (!seconds) return fail(fmt::format("error converting Lua {} to number", type_name(L, -1)));
  // A wait the shell could not schedule ends the run instead of stalling
  // or overflowing its clock.
  if (!std::isfinite(*seconds) || *seconds < 0.0 || *seconds > kMaxWaitSeconds) {
    const std::string shown = std::isnan(*seconds) ? std::string("NaN") : fmt::format("{}", *seconds);
    return fail(fmt::format("script wait of {} seconds is out of range (0 to {})", shown, kMaxWaitSeconds));
  }
  lua_settop(L, base - 1);
  return ScriptWaiting{*seconds};
}

tl::expected<session::Application, std::string> ScriptSession::into_context() && {
  if (L_ != nullptr) {
    lua_gc(L_, LUA_GCCOLLECT);
    close_state();
  }
  runtime_.reset();
  if (app_ == nullptr || app_.use_count() != 1) return tl::unexpected(std::string("script context is still referenced"));
  session::Application app = std::move(*app_).take();
  app_.reset();
  return app;
}

}  // namespace quorble::api::lua
