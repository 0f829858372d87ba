#include <benchmark/benchmark.h>

#include <cmath>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/systems/property/expression/engine.h"
#include "core/systems/property/expression/scalar_eval.h"

namespace quorble::core::expression {
namespace {

constexpr const char* kArithmetic = "sin(time*2)*100 + value*0.5 + 50";

struct Fixture {
  Fixture() {
    comp.config.frame_rate = 30;
    comp.access_float_property_by_name(a, "opacity", [](Property<float>& p) {
      p.add_keyframe(0.0f, 0.0);
      p.add_keyframe(1.0f, 2.0);
    });
  }
  Composition comp;
  EntityId a = comp.create_entity("A");
  EntityId b = comp.create_entity("B");
};

// The compiled tree alone, as the frame loop runs it once the program is
// taken from the cache.
void BM_ExpressionCompiledArithmetic(benchmark::State& state) {
  Fixture f;
  const CompositionContext ctx(f.comp, 0.0);
  const EvaluationStack stack;
  const auto program = compiled_scalar_expression(kArithmetic);
  double t = 0.0;
  for (auto _ : state) {
    const Frame frame{ctx, f.b, "opacity", stack, t, 0.5f};
    benchmark::DoNotOptimize(eval_compiled_program(*program, frame));
    t = t >= 60.0 ? 0.0 : t + 1.0 / 60.0;
  }
}
BENCHMARK(BM_ExpressionCompiledArithmetic);

// The engine's entry point: cache lookup of the text plus the tree.
void BM_ExpressionEngineArithmetic(benchmark::State& state) {
  Fixture f;
  const CompositionContext ctx(f.comp, 0.0);
  const ExpressionEngine engine;
  double t = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.evaluate_with_base_value(kArithmetic, ctx, f.b, "opacity", t, 0.5f));
    t = t >= 60.0 ? 0.0 : t + 1.0 / 60.0;
  }
}
BENCHMARK(BM_ExpressionEngineArithmetic);

// The same arithmetic as a compiled Lua function called from C++.
void BM_LuaArithmetic(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_dostring(L, "local sin = math.sin; return function(time, value) return sin(time*2)*100 + value*0.5 + 50 end");
  const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  double t = 0.0;
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    lua_pushnumber(L, t);
    lua_pushnumber(L, 0.5);
    lua_call(L, 2, 1);
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
    t = t >= 60.0 ? 0.0 : t + 1.0 / 60.0;
  }
  lua_close(L);
}
BENCHMARK(BM_LuaArithmetic);

void BM_ExpressionWiggle(benchmark::State& state) {
  Fixture f;
  const CompositionContext ctx(f.comp, 0.0);
  const ExpressionEngine engine;
  double t = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.evaluate_with_base_value("wiggle(2, 30)", ctx, f.b, "opacity", t, 0.5f));
    t = t >= 60.0 ? 0.0 : t + 1.0 / 60.0;
  }
}
BENCHMARK(BM_ExpressionWiggle);

void BM_ExpressionCrossLayerReference(benchmark::State& state) {
  Fixture f;
  const CompositionContext ctx(f.comp, 0.5);
  const ExpressionEngine engine;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        engine.evaluate_with_base_value("Layer(\"A\").LayerTransform.opacity", ctx, f.b, "opacity", 0.5, 0.0f));
  }
}
BENCHMARK(BM_ExpressionCrossLayerReference);

}  // namespace
}  // namespace quorble::core::expression
