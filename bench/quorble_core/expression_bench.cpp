#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "core/components/content/content.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/systems/property/expression/engine.h"
#include "core/systems/property/expression/scalar_eval.h"
#include "core/types/color.h"
#include "core/types/vec.h"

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

// The frame path: the program the evaluation system keeps with the
// property, run through the engine's entry point (no text lookup), against
// the same arithmetic as a Lua 5.4 function, alternating in blocks of 1000
// calls in the same run. "lua_over_ours" is Lua's time per call over ours
// (goal: at least 3).
void BM_ExpressionFramePathAgainstLua(benchmark::State& state) {
  Fixture f;
  const CompositionContext ctx(f.comp, 0.0);
  const ExpressionEngine engine;
  const auto program = engine.compile(kArithmetic);
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_dostring(L, "local sin = math.sin; return function(time, value) return sin(time*2)*100 + value*0.5 + 50 end");
  const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  constexpr int kBlock = 1000;
  double ours = 0.0, lua = 0.0;
  double t = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; ++i) {
      benchmark::DoNotOptimize(engine.evaluate_compiled(program.get(), kArithmetic, ctx, f.b, "opacity", t, 0.5f));
      t = t >= 60.0 ? 0.0 : t + 1.0 / 60.0;
    }
    auto mid = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; ++i) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
      lua_pushnumber(L, t);
      lua_pushnumber(L, 0.5);
      lua_call(L, 2, 1);
      benchmark::DoNotOptimize(lua_tonumber(L, -1));
      lua_pop(L, 1);
      t = t >= 60.0 ? 0.0 : t + 1.0 / 60.0;
    }
    auto end = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double, std::nano>(mid - start).count();
    lua += std::chrono::duration<double, std::nano>(end - mid).count();
  }
  lua_close(L);
  const double calls = double(state.iterations()) * kBlock;
  if (calls > 0 && ours > 0) {
    state.counters["ours_ns"] = ours / calls;
    state.counters["lua_ns"] = lua / calls;
    state.counters["lua_over_ours"] = lua / ours;
  }
}
BENCHMARK(BM_ExpressionFramePathAgainstLua);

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

namespace quorble::core::expression {
namespace {

// A 2-D property driven by wiggle: both channels evaluated on their own.
void BM_ExpressionVec2Wiggle(benchmark::State& state) {
  Fixture f;
  const CompositionContext ctx(f.comp, 0.0);
  const ExpressionEngine engine;
  double t = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        engine.evaluate_vec2_with_base_value("wiggle(2, 10)", ctx, f.b, t, "position", Vec2{960.0f, 540.0f}));
    t = t >= 60.0 ? 0.0 : t + 1.0 / 60.0;
  }
}
BENCHMARK(BM_ExpressionVec2Wiggle);

// A colour computed per frame: a script array through the paint conversion.
void BM_ExpressionColour(benchmark::State& state) {
  Fixture f;
  const CompositionContext ctx(f.comp, 0.0);
  const ExpressionEngine engine;
  const ColorValue base = ColorValue::make_solid(Color{0.2f, 0.4f, 0.6f, 1.0f});
  double t = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.evaluate_color_value_with_base_value(
        "[0.5 + sin(time) * 0.5, value.solid.g, 0.8, 1]", ctx, f.b, t, "fill_color", base));
    t = t >= 60.0 ? 0.0 : t + 1.0 / 60.0;
  }
}
BENCHMARK(BM_ExpressionColour);

// A 3-D property driven by a small script: every value the script builds is
// checked against the value limits and counted against the evaluation's
// budget.
void BM_ExpressionVec3Script(benchmark::State& state) {
  Fixture f;
  const CompositionContext ctx(f.comp, 0.0);
  const ExpressionEngine engine;
  const Vec3 base{960.0f, 540.0f, 0.0f};
  double t = 0.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine.evaluate_vec3_with_base_value(
        "p = value; p.x = p.x + sin(time) * 10; [p.x, p.y, p.z]", ctx, f.b, t, "position", base));
    t = t >= 60.0 ? 0.0 : t + 1.0 / 60.0;
  }
}
BENCHMARK(BM_ExpressionVec3Script);

// What the dependency system asks of each expression when links are
// rebuilt: an expression reading 20 properties of five other layers, on a
// shape layer (whose fields are all candidates).
void BM_ExpressionDependencies20(benchmark::State& state) {
  Composition comp;
  const EntityId own = comp.create_entity("Own");
  comp.set_content(own, Content::create_default(ContentKind::Shape));
  std::string text;
  for (int i = 0; i < 5; ++i) {
    const std::string name = "L" + std::to_string(i);
    comp.create_entity(name);
    for (const char* path : {"LayerTransform.opacity", "LayerTransform.position.x", "LayerTransform.rotation",
                             "LayerTransform.scale.y"}) {
      if (!text.empty()) text += " + ";
      text += "Layer(\"" + name + "\")." + path;
    }
  }
  const CompositionContext ctx(comp, 0.0);
  const ExpressionEngine engine;
  for (auto _ : state) benchmark::DoNotOptimize(engine.detect_dependencies(text, own, "opacity", ctx));
}
BENCHMARK(BM_ExpressionDependencies20);

}  // namespace
}  // namespace quorble::core::expression
