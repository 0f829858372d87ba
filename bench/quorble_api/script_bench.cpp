// The scripting host's overheads: the instruction budget hook on a tight
// loop and the capped allocator on a string-building loop (goal: each under
// 5 % against the same run without it), and one handle call.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "api/lua/handle_methods.h"
#include "api/lua/script_session.h"
#include "api/session/application.h"

namespace {

using namespace quorble;

constexpr const char* kTightLoop = "local x = 0 for i = 1, 5000000 do x = x + i % 7 end";
constexpr const char* kStringBuilding =
    "local parts = {} for i = 1, 200000 do parts[#parts + 1] = tostring(i) .. ',' end "
    "local text = table.concat(parts) assert(#text > 0)";

void run_session(benchmark::State& state, const char* source, std::optional<std::uint64_t> instructions,
                 std::optional<std::size_t> memory) {
  for (auto _ : state) {
    auto app = std::make_shared<api::lua::ApplicationCell>(api::session::Application::create());
    auto session = api::lua::ScriptSession::from_wrapper_internal(source, app, instructions, memory);
    if (!session || !session->resume()) {
      state.SkipWithError("script failed");
      return;
    }
  }
}

void BM_TightLoopWithoutBudget(benchmark::State& state) {
  run_session(state, kTightLoop, std::nullopt, std::nullopt);
}
void BM_TightLoopWithBudget(benchmark::State& state) {
  run_session(state, kTightLoop, std::uint64_t{1} << 40, std::nullopt);
}
BENCHMARK(BM_TightLoopWithoutBudget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TightLoopWithBudget)->Unit(benchmark::kMillisecond);

// Lua's own allocator, no sandbox: the baseline for the allocator's cost.
void BM_StringBuildingPlainState(benchmark::State& state) {
  for (auto _ : state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, kStringBuilding) != LUA_OK) state.SkipWithError("script failed");
    lua_close(L);
  }
}
void BM_StringBuildingUncapped(benchmark::State& state) {
  run_session(state, kStringBuilding, std::nullopt, std::nullopt);
}
void BM_StringBuildingCapped(benchmark::State& state) {
  run_session(state, kStringBuilding, std::nullopt, api::lua::kDefaultScriptMemoryLimit);
}
BENCHMARK(BM_StringBuildingPlainState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBuildingUncapped)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringBuildingCapped)->Unit(benchmark::kMillisecond);

void BM_HandleCallGetLayerName(benchmark::State& state) {
  api::session::Application app = api::session::Application::create();
  app.session.project.compositions.at(*app.session.active_composition).create_entity("Title");
  app.register_composition_entities();
  auto shared = std::make_shared<api::lua::ApplicationCell>(std::move(app));
  lua_State* L = luaL_newstate();
  api::lua::register_application_handle(L);
  api::lua::push_application_handle(L, shared);
  lua_getfield(L, -1, "get_layer_name");
  const int function = lua_gettop(L);
  for (auto _ : state) {
    lua_pushvalue(L, function);
    lua_pushvalue(L, function - 1);
    lua_pushinteger(L, 1);
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) state.SkipWithError("call failed");
    lua_pop(L, 1);
  }
  lua_close(L);
}
BENCHMARK(BM_HandleCallGetLayerName);

}  // namespace
