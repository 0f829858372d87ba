// The property methods from Lua on a 200-layer composition, per call:
// get_property, set_property (goal: a set well under 50 us including the
// facade's edit) and list_properties of a layer with ten effects.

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
#include "core/components/content/content.h"
#include "core/components/content/shape.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"

namespace {

using namespace quorble;

constexpr int kLayers = 200;
constexpr int kCallsPerChunk = 100;

// 200 shape layers with a transform each; the first carries ten effects.
std::shared_ptr<api::lua::ApplicationCell> make_application() {
  api::session::Application app = api::session::Application::create();
  core::Composition& composition = app.session.project.compositions.at(*app.session.active_composition);
  for (int i = 0; i < kLayers; ++i) {
    const core::EntityId layer = composition.create_entity("Layer " + std::to_string(i));
    core::ComponentStack stack;
    stack.emplace_back(core::Content(core::ShapeContent{}));
    stack.emplace_back(core::TransformEffect{});
    composition.set_component_stack(layer, std::move(stack));
    if (i == 0) {
      const core::EffectKind kinds[] = {core::EffectKind::Blur, core::EffectKind::Glow};
      for (int e = 0; e < 10; ++e) composition.add_effect(layer, core::Effect::create_default(kinds[e % 2]));
    }
  }
  app.register_composition_entities();
  app.capabilities.insert(api::automation::AutomationCapability::ProjectEdit);
  return std::make_shared<api::lua::ApplicationCell>(std::move(app));
}

class Harness {
 public:
  Harness() : app_(make_application()) {
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    api::lua::register_application_handle(L_);
    api::lua::push_application_handle(L_, app_);
    lua_setglobal(L_, "app");
  }
  ~Harness() { lua_close(L_); }
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Compiles the chunk once, as a function run per iteration.
  bool load(const char* source) {
    if (luaL_loadstring(L_, source) != LUA_OK) return false;
    ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    return true;
  }
  bool call() {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, ref_);
    if (lua_pcall(L_, 0, 0, 0) == LUA_OK) return true;
    lua_pop(L_, 1);
    return false;
  }

 private:
  std::shared_ptr<api::lua::ApplicationCell> app_;
  lua_State* L_;
  int ref_ = LUA_NOREF;
};

void run_chunk(benchmark::State& state, const char* source, int calls) {
  Harness harness;
  if (!harness.load(source)) {
    state.SkipWithError("chunk does not compile");
    return;
  }
  for (auto _ : state) {
    if (!harness.call()) {
      state.SkipWithError("chunk failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * calls);
}

// Per call: divide the time per iteration by the items (or read items/s).
void BM_LuaGetProperty(benchmark::State& state) {
  run_chunk(state,
            "for i = 1, 100 do local v = app:get_property(1 + (i * 37) % 200, 'LayerTransform.position') end",
            kCallsPerChunk);
}
BENCHMARK(BM_LuaGetProperty)->Unit(benchmark::kMicrosecond);

// Alternating layers, so no two consecutive edits merge into one step.
void BM_LuaSetProperty(benchmark::State& state) {
  run_chunk(state,
            "for i = 1, 100 do app:set_property(1 + (i * 37) % 200, 'LayerTransform.position', {i, i, 0}) end",
            kCallsPerChunk);
}
BENCHMARK(BM_LuaSetProperty)->Unit(benchmark::kMicrosecond);

void BM_LuaListPropertiesTenEffects(benchmark::State& state) {
  run_chunk(state, "local entries = app:list_properties(1)", 1);
}
BENCHMARK(BM_LuaListPropertiesTenEffects)->Unit(benchmark::kMicrosecond);

}  // namespace
