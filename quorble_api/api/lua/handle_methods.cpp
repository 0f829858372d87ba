#include "api/lua/handle_methods.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "api/component_descriptors/property_paths.h"
#include "api/lua/methods/animation.h"
#include "api/lua/methods/asset.h"
#include "api/lua/methods/content.h"
#include "api/lua/methods/effect.h"
#include "api/lua/methods/layer.h"
#include "api/lua/methods/method_types.h"
#include "api/lua/methods/project_methods.h"
#include "api/lua/methods/property_methods.h"
#include "api/lua/methods/shape.h"
#include "api/lua/methods/system_methods.h"
#include "api/lua/methods/transform.h"
#include "api/session/application.h"
#include "core/base/lua_value.h"

// Lua raises with longjmp, which skips C++ destructors. A call therefore
// runs in two phases: `run_method` converts the arguments, borrows the
// application and runs the body without any call that can raise, leaving
// the outcome in a scratch area that outlives it; only after its locals
// are gone does the trampoline push the results or raise the error.

namespace quorble::api::lua {

namespace {

// Argument codes: I u32, L u64, Z usize, f f32, d f64, s text, b bool,
// S optional text, U optional u32, F optional f32, l list of u64,
// k optional list of f32, T list of tables, t table, o optional table,
// a any value. The last four arrive read into JSON (ScriptValue), or as
// their stack position (StackIndex) for a method with a StackBody.
struct Method {
  const char* name;
  Access access;
  const char* args;
  Body body;
  StackBody stack_body = nullptr;
};

// --- Bodies of the handle's own methods -----------------------------------

tl::expected<MethodResult, MethodError> active_composition_id(session::Application& app, const Args&) {
  const std::optional<std::uint32_t> active = app.session.active_composition;
  return MethodResult{active ? std::optional<std::uint64_t>(*active) : std::nullopt};
}

tl::expected<MethodResult, MethodError> find_composition_id(session::Application& app, const Args& args) {
  const std::string& name = arg_text(args[0]);
  for (const auto& [id, composition] : app.session.project.compositions) {
    if (composition.name == name) return MethodResult{std::optional<std::uint64_t>(id)};
  }
  return MethodResult{std::optional<std::uint64_t>()};
}

tl::expected<MethodResult, MethodError> select_composition(session::Application& app, const Args& args) {
  auto selected = app.select_composition(static_cast<std::uint32_t>(arg_u64(args[0])));
  if (!selected) return tl::unexpected(runtime_error(selected.error().text()));
  return MethodResult{};
}

tl::expected<MethodResult, MethodError> create_composition(session::Application& app, const Args& args) {
  // The editor's new-composition settings are the record's defaults.
  auto summary = execute_project_mutation(app, session::mutation::CreateComposition{arg_text(args[0]), {}, {}});
  if (!summary) return tl::unexpected(std::move(summary.error()));
  if (!summary->created_composition) return tl::unexpected(runtime_error("composition was not created"));
  return MethodResult{std::uint64_t{*summary->created_composition}};
}

tl::expected<MethodResult, MethodError> list_compositions(session::Application& app, const Args&) {
  std::vector<std::uint64_t> ids;
  for (const auto& entry : app.session.project.compositions) ids.push_back(entry.first);
  std::sort(ids.begin(), ids.end());
  return MethodResult{std::move(ids)};
}

tl::expected<MethodResult, MethodError> get_composition_name(session::Application& app, const Args& args) {
  const auto it = app.session.project.compositions.find(static_cast<std::uint32_t>(arg_u64(args[0])));
  if (it == app.session.project.compositions.end()) return MethodResult{std::optional<std::string>()};
  return MethodResult{std::optional<std::string>(it->second.name)};
}

tl::expected<MethodResult, MethodError> get_layer_name(session::Application& app, const Args& args) {
  auto entity = resolve_entity_id(app, arg_u64(args[0]));
  if (!entity) return tl::unexpected(std::move(entity.error()));
  const core::Entity* record = app.composition().entity_manager.store.entities.get(*entity);
  if (record == nullptr) return MethodResult{std::optional<std::string>()};
  return MethodResult{std::optional<std::string>(record->name)};
}

// Families whose bodies are not written yet are registered with no body.
constexpr Method kMethods[] = {
    // The handle's own four, then the project family.
    {"active_composition_id", Access::Read, "", active_composition_id},
    {"find_composition_id", Access::Read, "s", find_composition_id},
    {"select_composition", Access::Write, "I", select_composition},
    {"create_composition", Access::Write, "s", create_composition},
    {"list_compositions", Access::Read, "", list_compositions},
    {"get_composition_name", Access::Read, "I", get_composition_name},
    {"get_composition_config", Access::Read, "I", get_composition_config},
    {"set_composition_name", Access::Write, "Is", set_composition_name},
    {"duplicate_composition", Access::Write, "I", duplicate_composition},
    {"remove_composition", Access::Write, "I", remove_composition},
    {"precompose_layers", Access::Write, "Ils", precompose_layers},
    // Assets.
    {"list_assets", Access::Read, "", methods::asset::list_assets},
    {"find_asset", Access::Read, "s", methods::asset::find_asset},
    {"get_asset", Access::Read, "L", methods::asset::get_asset},
    {"import_asset", Access::Write, "s", methods::asset::import_asset},
    {"rename_asset", Access::Write, "Ls", methods::asset::rename_asset},
    {"remove_asset", Access::Write, "L", methods::asset::remove_asset},
    {"replace_asset", Access::Write, "Ls", methods::asset::replace_asset},
    // Layers.
    {"list_layers", Access::Write, "", methods::layer::list_layers},
    {"find_layer", Access::Write, "s", methods::layer::find_layer},
    {"create_layer", Access::Write, "s", methods::layer::create_layer},
    {"delete_layer", Access::Write, "L", methods::layer::delete_layer},
    {"get_layer_name", Access::Read, "L", get_layer_name},
    {"set_layer_name", Access::Write, "Ls", methods::layer::set_layer_name},
    {"set_layer_visible", Access::Write, "Lb", methods::layer::set_layer_visible},
    {"set_layer_duration", Access::Write, "Ld", methods::layer::set_layer_duration},
    {"get_layer_info", Access::Read, "L", methods::layer::get_layer_info},
    {"set_layer_options", Access::Write, "Lt", methods::layer::set_layer_options},
    {"duplicate_layer", Access::Write, "L", methods::layer::duplicate_layer},
    {"reorder_layer", Access::Write, "LZ", methods::layer::reorder_layer},
    {"set_opacity", Access::Write, "Lf", methods::layer::set_opacity},
    {"set_parent", Access::Write, "LL", methods::layer::set_parent},
    {"get_parent", Access::Read, "L", methods::layer::get_parent},
    // Content.
    {"create_layer_with_content", Access::Write, "ssa", methods::content::create_layer_with_content},
    {"set_layer_content", Access::Write, "Lsa", methods::content::set_layer_content},
    {"get_content_type", Access::Read, "L", methods::content::get_content_type},
    // Properties.
    {"list_properties", Access::Read, "L", list_properties},
    {"get_property", Access::Read, "Ls", get_property},
    {"set_property", Access::Write, "Lsa", nullptr, set_property},
    // Transform.
    {"set_position", Access::Write, "Lff", methods::transform::set_position},
    {"set_rotation", Access::Write, "Lf", methods::transform::set_rotation},
    {"set_scale", Access::Write, "Lff", methods::transform::set_scale},
    // Shapes.
    {"set_shape_rect", Access::Write, "L", methods::shape::set_shape_rect},
    {"set_shape_circle", Access::Write, "L", methods::shape::set_shape_circle},
    {"set_shape_size", Access::Write, "Lff", methods::shape::set_shape_size},
    {"set_shape_star", Access::Write, "LIf", methods::shape::set_shape_star},
    {"set_shape_text", Access::Write, "LsfSUF", methods::shape::set_shape_text},
    {"set_shape_path", Access::Write, "LT", methods::shape::set_shape_path},
    {"set_stroke_width", Access::Write, "Lf", methods::shape::set_stroke_width},
    {"set_stroke_color", Access::Write, "Lffff", methods::shape::set_stroke_color},
    {"set_fill_color", Access::Write, "Lffff", methods::shape::set_fill_color},
    {"set_roundness", Access::Write, "Lf", methods::shape::set_roundness},
    {"set_trim_start", Access::Write, "Lf", methods::shape::set_trim_start},
    {"set_trim_end", Access::Write, "Lf", methods::shape::set_trim_end},
    {"set_line_cap", Access::Write, "LI", methods::shape::set_line_cap},
    {"set_line_join", Access::Write, "LI", methods::shape::set_line_join},
    {"set_text_align", Access::Write, "LI", methods::shape::set_text_align},
    // Animation.
    {"list_keyframes", Access::Read, "Ls", methods::animation::list_keyframes},
    {"add_keyframe", Access::Write, "Lsdf", methods::animation::add_keyframe},
    {"set_expression", Access::Write, "Lss", methods::animation::set_expression},
    {"get_expression", Access::Read, "Ls", methods::animation::get_expression},
    {"remove_expression", Access::Write, "Ls", methods::animation::remove_expression},
    {"set_keyframe_easing", Access::Write, "LsdkkS", methods::animation::set_keyframe_easing},
    {"remove_keyframe", Access::Write, "Lsd", methods::animation::remove_keyframe},
    // Effects.
    {"add_effect_blur", Access::Write, "Lf", methods::effect::add_effect_blur},
    {"add_effect_lens_distortion", Access::Write, "Lfff", methods::effect::add_effect_lens_distortion},
    {"add_effect_brightness_contrast", Access::Write, "Lff", methods::effect::add_effect_brightness_contrast},
    {"add_effect_hue_saturation", Access::Write, "Lfff", methods::effect::add_effect_hue_saturation},
    {"add_effect_glow", Access::Write, "Lfffffff", methods::effect::add_effect_glow},
    {"add_effect_drop_shadow", Access::Write, "Lffffffff", methods::effect::add_effect_drop_shadow},
    {"add_effect_invert", Access::Write, "Lf", methods::effect::add_effect_invert},
    {"add_effect_vignette", Access::Write, "Lff", methods::effect::add_effect_vignette},
    {"add_effect_fractal_noise", Access::Write, "LfIffffff", methods::effect::add_effect_fractal_noise},
    {"add_effect_fill", Access::Write, "Lffffff", methods::effect::add_effect_fill},
    {"add_effect_stroke", Access::Write, "Lffffff", methods::effect::add_effect_stroke},
    {"add_effect_threshold", Access::Write, "Lfffffffff", methods::effect::add_effect_threshold},
    {"add_effect_posterize", Access::Write, "LI", methods::effect::add_effect_posterize},
    {"add_effect_mosaic", Access::Write, "Lf", methods::effect::add_effect_mosaic},
    {"clear_effects", Access::Write, "L", methods::effect::clear_effects},
    {"add_effect", Access::Write, "Lsa", methods::effect::add_effect},
    {"add_effect_echo", Access::Write, "Lffff", methods::effect::add_effect_echo},
    {"get_available_effects", Access::Read, "", methods::effect::get_available_effects},
    {"list_effects", Access::Read, "L", methods::effect::list_effects},
    {"remove_effect", Access::Write, "LZ", methods::effect::remove_effect},
    {"set_effect_enabled", Access::Write, "LZb", methods::effect::set_effect_enabled},
    {"reorder_effect", Access::Write, "LZZ", methods::effect::reorder_effect},
    {"add_motion_blur", Access::Write, "L", methods::effect::add_motion_blur},
    {"add_direct_mask", Access::Write, "L", methods::effect::add_direct_mask},
    {"remove_component", Access::Write, "Ls", methods::effect::remove_component},
    // System.
    {"list_fonts", Access::Read, "o", nullptr, list_fonts},
    {"undo", Access::Write, "", undo},
    {"redo", Access::Write, "", redo},
    {"set_composition_size", Access::Write, "II", set_composition_size},
    {"set_composition_duration", Access::Write, "d", set_composition_duration},
    {"set_composition_fps", Access::Write, "I", set_composition_fps},
    {"set_composition_options", Access::Write, "t", nullptr, set_composition_options},
    {"get_time", Access::Read, "", get_time},
    {"set_playing", Access::Write, "b", set_playing},
    {"save_screenshot", Access::Write, "s", save_screenshot},
    {"save_screenshot_at", Access::Write, "ds", save_screenshot_at},
    {"export_composition", Access::Write, "t", nullptr, export_composition},
    {"set_time", Access::Write, "d", set_time},
    {"clear_cache", Access::Write, "", clear_cache},
};

// --- Argument conversion (never raises) --------------------------------------

struct ConversionFailure {
  const char* target;
  const char* detail;  // may be null
  // The Lua type of a failing list element; the argument's own otherwise.
  const char* given = nullptr;
};

const char* lua_type_name(lua_State* L, int index) { return lua_value_type_name(L, index); }

std::optional<ConversionFailure> convert_integer(lua_State* L, int index, std::uint64_t max, const char* target,
                                                 std::uint64_t& out) {
  const int type = lua_type(L, index);
  if (type != LUA_TNUMBER && type != LUA_TSTRING) {
    return ConversionFailure{target, "expected number or string coercible to number"};
  }
  int is_integer = 0;
  const lua_Integer integer = lua_tointegerx(L, index, &is_integer);
  if (is_integer != 0) {
    if (integer < 0 || static_cast<std::uint64_t>(integer) > max) return ConversionFailure{target, "out of range"};
    out = static_cast<std::uint64_t>(integer);
    return std::nullopt;
  }
  int is_number = 0;
  const double number = lua_tonumberx(L, index, &is_number);
  if (is_number == 0) return ConversionFailure{target, "expected number or string coercible to number"};
  const double truncated = std::trunc(number);
  // Accepted: -1 < x < 2^bits; NaN fails both comparisons. (double)max
  // rounds up to 2^64 for u64 and is exact for u32.
  const double end = max == std::numeric_limits<std::uint64_t>::max() ? 18446744073709551616.0
                                                                      : static_cast<double>(max) + 1.0;
  if (!(truncated >= 0.0 && truncated < end)) return ConversionFailure{target, "out of range"};
  out = static_cast<std::uint64_t>(truncated);
  return std::nullopt;
}

// Lua's own text for a number (integers plainly, floats as "%.14g" with
// ".0" added when they read as integers), built without the interpreter,
// whose conversion could raise.
std::string number_text(lua_State* L, int index) {
  if (lua_isinteger(L, index) != 0) return fmt::format("{}", lua_tointeger(L, index));
  return lua_float_text(lua_tonumber(L, index));
}

std::optional<ConversionFailure> convert_text(lua_State* L, int index, Arg& out) {
  if (lua_type(L, index) == LUA_TSTRING) {
    std::optional<std::string> text = core::lua_utf8_string(L, index);
    if (!text) return ConversionFailure{"String", "invalid utf-8 sequence"};
    out = std::move(*text);
    return std::nullopt;
  }
  if (lua_type(L, index) == LUA_TNUMBER) {
    out = number_text(L, index);
    return std::nullopt;
  }
  return ConversionFailure{"String", "expected string or number"};
}

std::optional<ConversionFailure> convert_number(lua_State* L, int index, const char* target, Arg& out) {
  const int type = lua_type(L, index);
  int is_number = 0;
  const double number = type == LUA_TNUMBER || type == LUA_TSTRING ? lua_tonumberx(L, index, &is_number) : 0.0;
  if (is_number == 0) return ConversionFailure{target, "expected number or string coercible to number"};
  out = number;
  return std::nullopt;
}

// Table and any-value arguments arrive as JSON, or as their stack position
// when the body reads the stack itself (`to_stack`).
std::optional<ConversionFailure> convert_argument(lua_State* L, int index, char code, bool to_stack, Arg& out) {
  const auto table_argument = [&] {
    if (to_stack) {
      out = StackIndex{index};
    } else {
      out = read_script_value(L, index);
    }
  };
  const bool absent = lua_isnoneornil(L, index);
  switch (code) {
    case 'I':
    case 'L':
    case 'Z': {
      const std::uint64_t max = code == 'I' ? std::numeric_limits<std::uint32_t>::max()
                                            : std::numeric_limits<std::uint64_t>::max();
      std::uint64_t value = 0;
      if (auto failure = convert_integer(L, index, max, code == 'I' ? "u32" : code == 'L' ? "u64" : "usize", value)) {
        return failure;
      }
      out = value;
      return std::nullopt;
    }
    case 'U': {
      if (absent) return std::nullopt;
      std::uint64_t value = 0;
      if (auto failure = convert_integer(L, index, std::numeric_limits<std::uint32_t>::max(), "u32", value)) {
        return failure;
      }
      out = value;
      return std::nullopt;
    }
    case 'f':
      return convert_number(L, index, "f32", out);
    case 'd':
      return convert_number(L, index, "f64", out);
    case 'F':
      if (absent) return std::nullopt;
      return convert_number(L, index, "f32", out);
    case 's':
      return convert_text(L, index, out);
    case 'S':
      if (absent) return std::nullopt;
      return convert_text(L, index, out);
    case 'b':
      out = lua_toboolean(L, index) != 0;
      return std::nullopt;
    case 'l': {
      if (lua_type(L, index) != LUA_TTABLE) return ConversionFailure{"Vec<u64>", "expected table"};
      std::vector<std::uint64_t> values;
      for (lua_Integer i = 1; lua_rawgeti(L, index, i) != LUA_TNIL; ++i) {
        std::uint64_t value = 0;
        auto failure = convert_integer(L, -1, std::numeric_limits<std::uint64_t>::max(), "u64", value);
        if (failure) failure->given = lua_type_name(L, -1);
        lua_pop(L, 1);
        if (failure) return failure;
        values.push_back(value);
      }
      lua_pop(L, 1);
      out = std::move(values);
      return std::nullopt;
    }
    case 'k': {
      if (absent) return std::nullopt;
      if (lua_type(L, index) != LUA_TTABLE) return ConversionFailure{"Vec<f32>", "expected table"};
      std::vector<double> values;
      for (lua_Integer i = 1; lua_rawgeti(L, index, i) != LUA_TNIL; ++i) {
        Arg element;
        auto failure = convert_number(L, -1, "f32", element);
        if (failure) failure->given = lua_type_name(L, -1);
        lua_pop(L, 1);
        if (failure) return failure;
        values.push_back(std::get<double>(element));
      }
      lua_pop(L, 1);
      out = std::move(values);
      return std::nullopt;
    }
    case 'T':
      if (lua_type(L, index) != LUA_TTABLE) return ConversionFailure{"Vec<Table>", "expected table"};
      table_argument();
      return std::nullopt;
    case 't':
      if (lua_type(L, index) != LUA_TTABLE) return ConversionFailure{"Table", nullptr};
      table_argument();
      return std::nullopt;
    case 'o':
      if (absent) return std::nullopt;
      if (lua_type(L, index) != LUA_TTABLE) return ConversionFailure{"Table", nullptr};
      table_argument();
      return std::nullopt;
    default:  // 'a'
      table_argument();
      return std::nullopt;
  }
}

// --- The call -----------------------------------------------------------------

// The outcome of the last call, outliving the call's own C++ objects.
// Single-threaded like the scripts themselves; a call never nests inside
// another's first phase, which runs no Lua code.
struct Scratch {
  MethodResult result;
  std::string error;
};
Scratch& scratch() {
  static Scratch instance;
  return instance;
}

std::string display_name(const Method& method) { return fmt::format("ApplicationHandle.{}", method.name); }

// Phase one. False when the call failed; the error text is in the scratch.
bool run_method(lua_State* L, const Method& method) {
  Scratch& out = scratch();
  out.result = std::monostate{};
  const int self_type = lua_type(L, 1);
  auto* box = self_type == LUA_TUSERDATA
                  ? static_cast<ApplicationHandleBox*>(luaL_testudata(L, 1, kApplicationHandleMetatable))
                  : nullptr;
  if (box == nullptr || box->app == nullptr) {
    out.error = fmt::format("bad argument `self` to `{}`: {}", display_name(method),
                            self_type == LUA_TNONE ? "error converting Lua missing argument to userdata"
                                                   : "userdata is not expected type");
    return false;
  }
  // The handle is taken before a converted argument's failure is raised;
  // a handle error wins.
  ApplicationCell& cell = *box->app;
  const bool borrowed = method.access == Access::Read ? cell.try_borrow() : cell.try_borrow_mut();
  if (!borrowed) {
    out.error = fmt::format("bad argument `self` to `{}`: {}", display_name(method),
                            method.access == Access::Read ? "error borrowing userdata"
                                                          : "error mutably borrowing userdata");
    return false;
  }
  struct Release {
    ApplicationCell& cell;
    ~Release() { cell.release(); }
  } release{cell};

  Args args;
  int position = 2;
  for (const char* code = method.args; *code != '\0'; ++code, ++position) {
    if (auto failure = convert_argument(L, position, *code, method.stack_body != nullptr, args[static_cast<std::size_t>(position - 2)])) {
      out.error = fmt::format("bad argument #{} to `{}`: error converting Lua {} to {}", position,
                              display_name(method),
                              failure->given != nullptr    ? failure->given
                              : lua_isnone(L, position) ? "nil"
                                                        : lua_type_name(L, position),
                              failure->target);
      if (failure->detail != nullptr) out.error += fmt::format(" ({})", failure->detail);
      return false;
    }
  }

  if (method.body == nullptr && method.stack_body == nullptr) {
    out.error = fmt::format("runtime error: {} is not implemented", method.name);
    return false;
  }
  auto result = method.body != nullptr ? method.body(cell.get(), args) : method.stack_body(L, cell.get(), args);
  if (!result) {
    out.error = result.error().message ? "runtime error: " + result.error().text : std::move(result.error().text);
    return false;
  }
  out.result = std::move(*result);
  return true;
}

void push_id(lua_State* L, std::uint64_t id) {
  lua_pushinteger(L, id > static_cast<std::uint64_t>(std::numeric_limits<lua_Integer>::max())
                         ? std::numeric_limits<lua_Integer>::max()
                         : static_cast<lua_Integer>(id));
}

// Phase two helper: the JSON value is owned by the scratch, which
// outlives a raise; the iterators here are plain pointers into it.
void push_json(lua_State* L, const nlohmann::json& value) {
  luaL_checkstack(L, 3, "result nested too deeply");
  switch (value.type()) {
    case nlohmann::json::value_t::boolean:
      lua_pushboolean(L, value.get<bool>() ? 1 : 0);
      return;
    case nlohmann::json::value_t::number_integer:
      lua_pushinteger(L, static_cast<lua_Integer>(value.get<std::int64_t>()));
      return;
    case nlohmann::json::value_t::number_unsigned:
      push_id(L, value.get<std::uint64_t>());
      return;
    case nlohmann::json::value_t::number_float:
      lua_pushnumber(L, value.get<double>());
      return;
    case nlohmann::json::value_t::string: {
      const auto& text = value.get_ref<const std::string&>();
      lua_pushlstring(L, text.data(), text.size());
      return;
    }
    case nlohmann::json::value_t::array: {
      lua_createtable(L, static_cast<int>(std::min<std::size_t>(value.size(), 1u << 24)), 0);
      lua_Integer i = 0;
      for (const auto& element : value) {
        push_json(L, element);
        lua_rawseti(L, -2, ++i);
      }
      return;
    }
    case nlohmann::json::value_t::object: {
      lua_createtable(L, 0, static_cast<int>(std::min<std::size_t>(value.size(), 1u << 24)));
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (it->is_null()) continue;
        const std::string& key = it.key();
        lua_pushlstring(L, key.data(), key.size());
        push_json(L, *it);
        lua_rawset(L, -3);
      }
      return;
    }
    default:
      lua_pushnil(L);
      return;
  }
}

// Phase two: may raise (memory), but holds no C++ object of its own.
int push_result(lua_State* L, const MethodResult& result) {
  switch (result.index()) {
    case 0:
      return 0;
    case 1:
      push_id(L, std::get<1>(result));
      return 1;
    case 2:
      if (const auto& id = std::get<2>(result)) push_id(L, *id); else lua_pushnil(L);
      return 1;
    case 3:
      lua_pushnumber(L, std::get<3>(result));
      return 1;
    case 4:
      if (const auto& text = std::get<4>(result)) lua_pushlstring(L, text->data(), text->size()); else lua_pushnil(L);
      return 1;
    case 5: {
      const auto& ids = std::get<5>(result);
      lua_createtable(L, static_cast<int>(std::min<std::size_t>(ids.size(), 1u << 24)), 0);
      for (std::size_t i = 0; i < ids.size(); ++i) {
        push_id(L, ids[i]);
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
      }
      return 1;
    }
    case 6: {
      const auto& texts = std::get<6>(result);
      lua_createtable(L, static_cast<int>(std::min<std::size_t>(texts.size(), 1u << 24)), 0);
      for (std::size_t i = 0; i < texts.size(); ++i) {
        lua_pushlstring(L, texts[i].data(), texts[i].size());
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
      }
      return 1;
    }
    default:
      push_json(L, std::get<7>(result));
      return 1;
  }
}

// No C++ exception may cross the interpreter's C frames.
bool run_method_guarded(lua_State* L, const Method& method) noexcept {
  try {
    return run_method(L, method);
  } catch (const std::exception& failure) {
    try {
      scratch().error = fmt::format("runtime error: {}", failure.what());
    } catch (...) {
      scratch().error.clear();
    }
    return false;
  }
}

int method_trampoline(lua_State* L) {
  const auto index = static_cast<std::size_t>(lua_tointeger(L, lua_upvalueindex(1)));
  if (!run_method_guarded(L, kMethods[index])) {
    const std::string& error = scratch().error;
    lua_pushlstring(L, error.data(), error.size());
    return lua_error(L);
  }
  return push_result(L, scratch().result);
}

int handle_gc(lua_State* L) {
  if (auto* box = static_cast<ApplicationHandleBox*>(luaL_testudata(L, 1, kApplicationHandleMetatable))) {
    box->app.reset();
  }
  return 0;
}

int handle_tostring(lua_State* L) {
  lua_pushliteral(L, "ApplicationHandle");
  return 1;
}

}  // namespace

void register_application_handle(lua_State* L) {
  luaL_newmetatable(L, kApplicationHandleMetatable);
  lua_pushcfunction(L, handle_gc);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, handle_tostring);
  lua_setfield(L, -2, "__tostring");
  // Hidden, so that a script can neither call __gc itself nor swap methods.
  lua_pushliteral(L, "ApplicationHandle");
  lua_setfield(L, -2, "__metatable");
  lua_createtable(L, 0, static_cast<int>(std::size(kMethods)));
  for (std::size_t i = 0; i < std::size(kMethods); ++i) {
    lua_pushinteger(L, static_cast<lua_Integer>(i));
    lua_pushcclosure(L, method_trampoline, 1);
    lua_setfield(L, -2, kMethods[i].name);
  }
  lua_setfield(L, -2, "__index");
  lua_pop(L, 1);
}

void push_application_handle(lua_State* L, const SharedApplication& app) {
  auto* box = static_cast<ApplicationHandleBox*>(lua_newuserdatauv(L, sizeof(ApplicationHandleBox), 0));
  // Nothing raises between the placement and setting the metatable, whose
  // finalizer releases the reference.
  new (box) ApplicationHandleBox{app};
  luaL_setmetatable(L, kApplicationHandleMetatable);
}

const char* lua_value_type_name(lua_State* L, int index) noexcept {
  if (lua_type(L, index) == LUA_TNUMBER && lua_isinteger(L, index) != 0) return "integer";
  return lua_typename(L, lua_type(L, index));
}

std::string lua_number_text(lua_State* L, int index) { return number_text(L, index); }

std::string lua_float_text(double number) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14g", number);
  std::string text(buffer);
  if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
  return text;
}

std::string conversion_error_text(std::string_view from, std::string_view to, std::string_view detail) {
  std::string text = fmt::format("error converting Lua {} to {}", from, to);
  if (!detail.empty()) text += fmt::format(" ({})", detail);
  return text;
}

std::size_t handle_method_count() noexcept { return std::size(kMethods); }
std::string_view handle_method_name(std::size_t index) noexcept {
  return index < std::size(kMethods) ? kMethods[index].name : std::string_view();
}

tl::expected<void, MethodError> require_capability(const session::Application& app,
                                                   automation::AutomationCapability capability) {
  if (app.capabilities.contains(capability)) return {};
  return tl::unexpected(MethodError{
      automation::AutomationError::permission_denied(capability, "Lua operation requires an unavailable capability")
          .display_text(),
      false});
}

tl::expected<core::EntityId, MethodError> resolve_entity_id_with_label(const session::Application& app,
                                                                       std::uint64_t id, std::string_view label) {
  const auto fail = [&] {
    return tl::unexpected(runtime_error(label.empty() ? fmt::format("Entity {} not found", id)
                                                      : fmt::format("{} entity {} not found", label, id)));
  };
  const auto it = app.entity_keys.find(id);
  if (it == app.entity_keys.end() || !app.session.active_composition) return fail();
  const auto [composition_id, index, version] = it->second;
  if (composition_id != *app.session.active_composition) return fail();
  const core::EntityId entity(index, version);
  if (!app.composition().entity_manager.store.entities.contains(entity)) return fail();
  return entity;
}

tl::expected<core::EntityId, MethodError> resolve_entity_id(const session::Application& app, std::uint64_t id) {
  return resolve_entity_id_with_label(app, id, {});
}

tl::expected<ResolvedPropertyTarget, MethodError> resolve_property_path(session::Application& app,
                                                                        core::EntityId entity, std::string_view path) {
  if (!app.session.active_composition) return tl::unexpected(MethodError{"no active composition", false});
  auto composition = app.active_composition();
  if (!composition) return tl::unexpected(MethodError{composition.error().text(), false});
  auto resolved = component_descriptors::resolve_automation_property_path(**composition, entity, path);
  if (!resolved) return tl::unexpected(MethodError{resolved.error().display_text(), false});
  return ResolvedPropertyTarget{entity, std::move(resolved->canonical_path), std::move(resolved->type_path)};
}

tl::expected<void, MethodError> execute_command(session::Application& app, command::CommandPtr command) {
  if (auto allowed = require_capability(app, automation::AutomationCapability::ProjectEdit); !allowed) {
    return tl::unexpected(std::move(allowed.error()));
  }
  auto executed = app.execute(std::move(command));
  if (!executed) return tl::unexpected(runtime_error(executed.error().text()));
  return {};
}

tl::expected<session::ProjectMutationSummary, MethodError> execute_project_mutation(
    session::Application& app, session::ProjectMutationRequest request) {
  if (auto allowed = require_capability(app, automation::AutomationCapability::ProjectEdit); !allowed) {
    return tl::unexpected(std::move(allowed.error()));
  }
  auto outcome = app.execute_project_mutation(std::move(request));
  if (!outcome) return tl::unexpected(runtime_error(outcome.error().display_text()));
  if (const auto* pending = std::get_if<session::outcome::ConfirmationRequired>(&*outcome)) {
    return tl::unexpected(runtime_error(
        fmt::format("project mutation requires explicit confirmation: {}", pending->preview.message_key)));
  }
  return std::get<session::outcome::Applied>(*outcome).summary;
}

}  // namespace quorble::api::lua
