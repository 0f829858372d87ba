// A script's per-call cost of editing one layer of a 200-layer composition:
// set_position and add_keyframe from Lua beside the same edit run straight
// on the facade (goal: the binding adds under 10 us per call).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "api/lua/handle_methods.h"
#include "api/session/application.h"
#include "command/actions/keyframe.h"
#include "command/actions/layer_value.h"

namespace {

using namespace quorble;

constexpr std::uint64_t kLayer = 100;

std::shared_ptr<api::lua::ApplicationCell> layered_application() {
  api::session::Application app = api::session::Application::create();
  core::Composition& composition = app.session.project.compositions.at(1);
  for (int i = 0; i < 200; ++i) composition.create_entity("Layer " + std::to_string(i));
  app.capabilities.insert(api::automation::AutomationCapability::ProjectEdit);
  app.register_composition_entities();
  return std::make_shared<api::lua::ApplicationCell>(std::move(app));
}

core::EntityId layer_entity(api::session::Application& app) {
  const auto [composition, index, version] = app.entity_keys.at(kLayer);
  return core::EntityId(index, version);
}

// Calls the global `edit` with one number per iteration.
void run_lua(benchmark::State& state, const char* edit) {
  auto app = layered_application();
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  api::lua::register_application_handle(L);
  api::lua::push_application_handle(L, app);
  lua_setglobal(L, "app");
  if (luaL_dostring(L, edit) != LUA_OK) {
    state.SkipWithError("setup failed");
    lua_close(L);
    return;
  }
  double x = 0.0;
  for (auto _ : state) {
    lua_getglobal(L, "edit");
    lua_pushnumber(L, x += 1.0);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
  }
  lua_close(L);
}

void BM_LuaSetPosition(benchmark::State& state) {
  run_lua(state, "function edit(x) app:set_position(100, x, x) end");
}
BENCHMARK(BM_LuaSetPosition)->Unit(benchmark::kMicrosecond);

void BM_FacadeSetPosition(benchmark::State& state) {
  auto cell = layered_application();
  api::session::Application& app = cell->get();
  const core::EntityId layer = layer_entity(app);
  float x = 0.0f;
  for (auto _ : state) {
    core::Transform transform = app.composition().get_transform_raw(layer).value_or(core::Transform{});
    transform.position_x = transform.position_y = (x += 1.0f);
    if (!app.execute(std::make_unique<command::SetTransformCommand>(layer, transform))) {
      state.SkipWithError("edit failed");
      break;
    }
  }
}
BENCHMARK(BM_FacadeSetPosition)->Unit(benchmark::kMicrosecond);

void BM_LuaAddKeyframe(benchmark::State& state) {
  run_lua(state, "function edit(v) app:add_keyframe(100, 'LayerTransform.opacity', 1.0, v) end");
}
BENCHMARK(BM_LuaAddKeyframe)->Unit(benchmark::kMicrosecond);

void BM_FacadeAddKeyframe(benchmark::State& state) {
  auto cell = layered_application();
  api::session::Application& app = cell->get();
  const core::EntityId layer = layer_entity(app);
  float value = 0.0f;
  for (auto _ : state) {
    core::Keyframe keyframe;
    keyframe.time = 1.0;
    keyframe.value = (value += 1.0f);
    keyframe.ease_in = core::Vec2{1.0f, 1.0f};
    keyframe.ease_out = core::Vec2{0.0f, 0.0f};
    if (!app.execute(std::make_unique<command::AddKeyframeCommand>(layer, "LayerTransform.opacity", keyframe))) {
      state.SkipWithError("edit failed");
      break;
    }
  }
}
BENCHMARK(BM_FacadeAddKeyframe)->Unit(benchmark::kMicrosecond);

}  // namespace
