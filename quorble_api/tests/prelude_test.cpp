#include "api/lua/prelude.h"

#include <string>

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace quorble::api::lua {
namespace {

// Stands in for the handle: every method call is logged with its
// arguments (tables with sorted keys) and answers from `responses`.
constexpr const char* kRecordingHandle = R"LUA(
local function show(v)
  if type(v) ~= "table" then return tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. "=" .. show(v[k]) end
  return "{" .. table.concat(parts, ",") .. "}"
end
calls, responses = {}, {}
__quorble_app = setmetatable({}, { __index = function(_, name)
  return function(self, ...)
    local args = table.pack(...)
    local parts = {}
    for i = 1, args.n do parts[i] = show(args[i]) end
    if name ~= "select_composition" then calls[#calls + 1] = name .. "(" .. table.concat(parts, ",") .. ")" end
    return responses[name]
  end
end })
)LUA";

// A layer 4 of composition 1 in the global `layer`, the log then cleared.
constexpr const char* kLayerSetup =
    "responses.active_composition_id = 1 responses.find_layer = 4 "
    "layer = pk.app:active_composition():layer('a') calls = {}";

// "<result>|<calls>" or the error's first line.
std::string run_with_prelude(const std::string& chunk) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  const std::string_view prelude = script_prelude();
  std::string outcome;
  const bool ready = luaL_dostring(L, kRecordingHandle) == LUA_OK &&
                     luaL_loadbufferx(L, prelude.data(), prelude.size(), "=quorble_api", "t") == LUA_OK &&
                     lua_pcall(L, 0, 0, 0) == LUA_OK && luaL_dostring(L, kLayerSetup) == LUA_OK;
  if (!ready) {
    outcome = std::string("setup: ") + lua_tostring(L, -1);
  } else if (luaL_loadbufferx(L, chunk.data(), chunk.size(), "=case", "t") != LUA_OK ||
             lua_pcall(L, 0, 1, 0) != LUA_OK) {
    outcome = lua_tostring(L, -1);
    outcome = outcome.substr(0, outcome.find('\n'));
  } else {
    outcome = lua_isnil(L, -1) ? "" : luaL_tolstring(L, -1, nullptr);
    lua_settop(L, 0);
    luaL_dostring(L, "return table.concat(calls, '; ')");
    outcome += std::string("|") + lua_tostring(L, -1);
  }
  lua_close(L);
  return outcome;
}

struct PreludeCase {
  const char* chunk;
  const char* outcome;
};

class PreludeWrapper : public ::testing::TestWithParam<PreludeCase> {};

TEST_P(PreludeWrapper, SendsTheseHandleCalls) { EXPECT_EQ(run_with_prelude(GetParam().chunk), GetParam().outcome); }

INSTANTIATE_TEST_SUITE_P(
    Prelude, PreludeWrapper,
    ::testing::Values(
        PreludeCase{"assert(__quorble_app == nil) local n = 0 for k in pairs(pk) do n = n + 1 end return n", "5|"},
        PreludeCase{"layer:set('transform.position', {100, 200})", "|set_position(4,100,200)"},
        PreludeCase{"layer:set('transform.position', {100, 200, 5})",
                    "|set_position(4,100,200); set_property(4,LayerTransform.position_z,5)"},
        PreludeCase{"layer:get('transform.rotation.z')", "|get_property(4,LayerTransform.rotation)"},
        PreludeCase{"layer:set('transform.anchor.x', 3)", "|set_property(4,LayerTransform.anchor_x,3)"},
        PreludeCase{"responses.get_layer_info = {solo = true} return layer:get('solo')", "true|get_layer_info(4)"},
        PreludeCase{"layer:add_effect('blur', {blurriness = 10})", "|add_effect(4,Blur,{radius=10})"},
        PreludeCase{"layer:add_effect('FractalNoise', {fractal_scale = 2})",
                    "|add_effect(4,FractalNoise,{fractal_scale={1=2,2=2}})"},
        PreludeCase{"layer:set_content({type = 'shape', strokeColor = '#ff000080', Fill = '#00FF00', fill_opacity = 1})",
                    "|set_layer_content(4,shape,{Fill={a=1,b=0.0,g=1.0,r=0.0},fill_opacity=1,"
                    "strokeColor={a=0.50196078431373,b=0.0,g=0.0,r=1.0}})"},
        PreludeCase{"layer:set_shape_style({fill = '#abc'})", "case:1: invalid hex color #abc"},
        PreludeCase{"layer:set_shape_style({stroke = 5})", "case:1: color must be {r,g,b,a} or #RRGGBB[AA]"},
        PreludeCase{"layer:set_shape_style({line_cap = 'round', line_join = 'bevel', stroke_width = 2})",
                    "|set_stroke_width(4,2); set_line_cap(4,1); set_line_join(4,2)"},
        PreludeCase{"layer:set_parent(nil)", "|set_parent(4,0)"},
        PreludeCase{"return pk.app:project():asset(7):id()", "7|"},
        PreludeCase{"pk.app:active_composition():precompose({})",
                    "|active_composition_id(); precompose_layers(1,{},Precomposition)"},
        PreludeCase{"layer:set_easing('transform.opacity', 1)",
                    "|set_keyframe_easing(4,LayerTransform.opacity,1,{1=0,2=0},{1=1,2=1},bezier)"},
        PreludeCase{"responses.create_layer = 9 pk.app:active_composition():create_layer({name = 'S', "
                    "shape = {type = 'star', fill = '#ff0000'}, transform = {opacity = 50}, visible = false})",
                    "|active_composition_id(); create_layer(S); set_shape_star(9,5,0.5); "
                    "set_fill_color(9,1.0,0.0,0.0,1); set_opacity(9,50); set_layer_visible(9,false)"},
        PreludeCase{"pk.app:active_composition():create_layer({shape = {type = 'blob'}})",
                    "case:1: unknown shape type: blob"},
        PreludeCase{"pk.wait(-1)", "case:1: wait duration must be >= 0"},
        PreludeCase{"pk.wait('1')", "case:1: wait duration must be >= 0"},
        PreludeCase{"pk.render.export(1)", "case:1: pk.render.export expects a table"}));

}  // namespace
}  // namespace quorble::api::lua
