// A script's per-call cost of editing one layer of a 200-layer composition:
// set_position and add_keyframe from Lua beside the same edit run straight
// on the facade (goal: the binding adds under 10 us per call); add_effect by
// name with a parameter table (Lua to JSON and the effect reader) and
// set_shape_rect over a shape with keyframed properties.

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
#include "core/components/content/content.h"
#include "core/components/content/shape.h"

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

// Calls the global `edit` with one number per iteration; with `undo_after`
// each edit is undone outside the measured time, so the layer stays as set up.
void run_lua(benchmark::State& state, const char* edit, bool undo_after = false) {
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
    if (undo_after) {
      state.PauseTiming();
      auto [composition, history] = app->get().composition_and_history_mut();
      (void)history.undo(composition);
      state.ResumeTiming();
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

// Each call adds one Glow, undone before the next call.
void BM_LuaAddEffectByName(benchmark::State& state) {
  run_lua(state,
          "function edit(v) app:add_effect(100, 'Glow', {intensity = v % 4, radius = 12.5, threshold = 0.25,"
          " color = {solid = {r = 1, g = 0.5, b = 0, a = 1}}}) end",
          true);
}
BENCHMARK(BM_LuaAddEffectByName)->Unit(benchmark::kMicrosecond);

// The layer holds a shape whose size, fill and stroke carry keyframes; each
// call replaces it with the default rectangle (and alternates with a
// keyframed copy so that no call is a no-op).
void BM_LuaSetShapeRect(benchmark::State& state) {
  auto app = layered_application();
  {
    api::session::Application& application = app->get();
    core::Composition& composition = application.session.project.compositions.at(1);
    core::ShapeContent shape;
    for (int i = 0; i < 20; ++i) {
      shape.width.add_keyframe(100.0f + static_cast<float>(i), i * 0.1);
      shape.height.add_keyframe(50.0f + static_cast<float>(i), i * 0.1);
      shape.stroke_width.add_keyframe(static_cast<float>(i), i * 0.1);
    }
    composition.set_content(layer_entity(application), core::Content(std::move(shape)));
  }
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  api::lua::register_application_handle(L);
  api::lua::push_application_handle(L, app);
  lua_setglobal(L, "app");
  if (luaL_dostring(L, "function edit() app:set_shape_rect(100) end") != LUA_OK) {
    state.SkipWithError("setup failed");
    lua_close(L);
    return;
  }
  for (auto _ : state) {
    lua_getglobal(L, "edit");
    if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    state.PauseTiming();
    {
      // Back to the keyframed shape, outside the measured call.
      auto [composition, history] = app->get().composition_and_history_mut();
      (void)history.undo(composition);
    }
    state.ResumeTiming();
  }
  lua_close(L);
}
BENCHMARK(BM_LuaSetShapeRect)->Unit(benchmark::kMicrosecond);

}  // namespace
