#include "api/lua/prelude.h"

namespace quorble::api::lua {

namespace {

// The scripting API users see. The handle lives only in the local `app`;
// without the debug library no script can reach it.
constexpr std::string_view kPrelude = R"LUA(
local app = __quorble_app
__quorble_app = nil

local coroutine_yield = coroutine.yield
local error, ipairs, pairs, setmetatable, tonumber, tostring, type =
  error, ipairs, pairs, setmetatable, tonumber, tostring, type
local math_type = math.type
local string_lower, string_find, string_sub = string.lower, string.find, string.sub

local property_aliases = {
  ["transform.anchor"] = "LayerTransform.anchor",
  ["transform.anchor.x"] = "LayerTransform.anchor_x",
  ["transform.anchor.y"] = "LayerTransform.anchor_y",
  ["transform.anchor.z"] = "LayerTransform.anchor_z",
  ["transform.position"] = "LayerTransform.position",
  ["transform.position.x"] = "LayerTransform.position_x",
  ["transform.position.y"] = "LayerTransform.position_y",
  ["transform.position.z"] = "LayerTransform.position_z",
  ["transform.rotation"] = "LayerTransform.rotation",
  ["transform.rotation.x"] = "LayerTransform.rotation_x",
  ["transform.rotation.y"] = "LayerTransform.rotation_y",
  ["transform.rotation.z"] = "LayerTransform.rotation",
  ["transform.scale"] = "LayerTransform.scale",
  ["transform.scale.x"] = "LayerTransform.scale_x",
  ["transform.scale.y"] = "LayerTransform.scale_y",
  ["transform.scale.z"] = "LayerTransform.scale_z",
  ["transform.opacity"] = "LayerTransform.opacity",
}

local function property_path(path)
  return property_aliases[path] or path
end

local effect_names = {
  blur = "Blur",
  glow = "Glow",
  drop_shadow = "DropShadow",
  brightness_contrast = "BrightnessContrast",
  hue_saturation = "HueSaturation",
  lens_distortion = "LensDistortion",
  fractal_noise = "FractalNoise",
}

local function activate(composition_id)
  app:select_composition(composition_id)
end

local function rgba(value)
  if type(value) == "table" then
    return value
  end
  if type(value) == "string" and string_sub(value, 1, 1) == "#" then
    local digits = string_sub(value, 2)
    if #digits ~= 6 and #digits ~= 8 then
      error("invalid hex color " .. value, 3)
    end
    local function pair(i)
      return tonumber(string_sub(digits, i, i + 1), 16) / 255
    end
    local a = 1
    if #digits == 8 then
      a = pair(7)
    end
    return { pair(1), pair(3), pair(5), a }
  end
  error("color must be {r,g,b,a} or #RRGGBB[AA]", 3)
end

local function keyed_color(value)
  local c = rgba(value)
  return { r = c[1], g = c[2], b = c[3], a = c[4] }
end

local function normalize_parameters(params)
  local out = {}
  for key, value in pairs(params or {}) do
    local lower = type(key) == "string" and string_lower(key) or nil
    if lower and (string_find(lower, "color", 1, true) or lower == "fill" or lower == "stroke") then
      out[key] = keyed_color(value)
    else
      out[key] = value
    end
  end
  return out
end

local Project = {}
Project.__index = Project
local Composition = {}
Composition.__index = Composition
local Layer = {}
Layer.__index = Layer
local Asset = {}
Asset.__index = Asset

local project = setmetatable({}, Project)

local function composition_handle(id)
  return setmetatable({ __id = id }, Composition)
end

local function layer_handle(composition_id, id)
  return setmetatable({ __composition_id = composition_id, __id = id }, Layer)
end

local function asset_handle(id)
  return setmetatable({ __id = id }, Asset)
end

pk = { app = {}, timeline = {}, render = {}, fonts = {} }

function pk.app:project()
  return project
end

function pk.app:active_composition()
  local id = app:active_composition_id()
  if id == nil then
    error("no active composition", 2)
  end
  return composition_handle(id)
end

function pk.app:select_composition(name)
  local id = app:find_composition_id(name)
  if id == nil then
    error("composition not found: " .. tostring(name), 2)
  end
  app:select_composition(id)
  return composition_handle(id)
end

function pk.app:undo()
  app:undo()
end

function pk.app:redo()
  app:redo()
end

function pk.timeline.seek(time)
  app:set_time(time)
end

function pk.timeline.play()
  app:set_playing(true)
end

function pk.timeline.pause()
  app:set_playing(false)
end

function pk.timeline.time()
  return app:get_time()
end

function pk.render.frame(path)
  app:save_screenshot(path)
end

function pk.render.export(options)
  if type(options) ~= "table" then
    error("pk.render.export expects a table", 2)
  end
  app:export_composition(options)
end

function pk.fonts.list(options)
  return app:list_fonts(options)
end

function pk.wait(seconds)
  if math_type(seconds) == nil or (not (seconds >= 0) and seconds == seconds) then
    error("wait duration must be >= 0", 2)
  end
  return coroutine_yield({ kind = "wait", seconds = seconds })
end

-- Project

function Project:composition(name)
  local id = app:find_composition_id(name)
  if id == nil then
    return nil
  end
  return composition_handle(id)
end

function Project:compositions()
  local out = {}
  for _, id in ipairs(app:list_compositions()) do
    out[#out + 1] = composition_handle(id)
  end
  return out
end

function Project:create_composition(options)
  if type(options) ~= "table" then
    error("Project:create_composition expects a table", 2)
  end
  local id = app:create_composition(options.name or "Composition")
  local composition = composition_handle(id)
  composition:set(options)
  return composition
end

function Project:import(path)
  return asset_handle(app:import_asset(path))
end

function Project:asset(query)
  if type(query) == "number" then
    return asset_handle(query)
  end
  local id = app:find_asset(query)
  if id == nil then
    return nil
  end
  return asset_handle(id)
end

function Project:assets()
  local out = {}
  for _, id in ipairs(app:list_assets()) do
    out[#out + 1] = asset_handle(id)
  end
  return out
end

-- Asset

function Asset:id()
  return self.__id
end

function Asset:info()
  return app:get_asset(self.__id)
end

function Asset:name()
  return self:info().name
end

function Asset:type()
  return self:info().type
end

function Asset:path()
  return self:info().path
end

function Asset:rename(name)
  app:rename_asset(self.__id, name)
  return self
end

function Asset:replace(path)
  app:replace_asset(self.__id, path)
  return self
end

function Asset:delete()
  app:remove_asset(self.__id)
end

-- Composition

function Composition:id()
  return self.__id
end

function Composition:name()
  return app:get_composition_name(self.__id)
end

function Composition:config()
  return app:get_composition_config(self.__id)
end

function Composition:create_layer(options)
  if type(options) ~= "table" then
    error("Composition:create_layer expects a table", 2)
  end
  activate(self.__id)
  local name = options.name or "Layer"
  local id
  if options.content ~= nil then
    local content = options.content
    if type(content) ~= "table" or type(content.type) ~= "string" then
      error("content must be { type = ..., ... }", 2)
    end
    local params = normalize_parameters(content)
    local kind = params.type
    params.type = nil
    id = app:create_layer_with_content(name, kind, params)
  else
    id = app:create_layer(name)
  end
  local layer = layer_handle(self.__id, id)
  local shape = options.shape
  if shape ~= nil then
    if shape.type == "rectangle" then
      app:set_shape_rect(id)
    elseif shape.type == "circle" then
      app:set_shape_circle(id)
    elseif shape.type == "star" then
      app:set_shape_star(id, shape.points or 5, shape.inner_radius or 0.5)
    else
      error("unknown shape type: " .. tostring(shape.type), 2)
    end
    if shape.size ~= nil then
      app:set_shape_size(id, shape.size[1], shape.size[2])
    end
    if shape.fill ~= nil then
      local c = rgba(shape.fill)
      app:set_fill_color(id, c[1], c[2], c[3], c[4])
    end
    if shape.stroke ~= nil then
      local c = rgba(shape.stroke)
      app:set_stroke_color(id, c[1], c[2], c[3], c[4])
    end
    if shape.stroke_width ~= nil then
      app:set_stroke_width(id, shape.stroke_width)
    end
  end
  local transform = options.transform
  if transform ~= nil then
    if transform.position ~= nil then
      layer:set("transform.position", transform.position)
    end
    if transform.rotation ~= nil then
      layer:set("transform.rotation", transform.rotation)
    end
    if transform.scale ~= nil then
      layer:set("transform.scale", transform.scale)
    end
    if transform.opacity ~= nil then
      layer:set("transform.opacity", transform.opacity)
    end
  end
  if options.visible ~= nil then
    layer:set("visible", options.visible)
  end
  if options.start_time ~= nil or options.duration ~= nil or options.solo ~= nil or options.is_3d ~= nil
      or options.is_camera ~= nil then
    layer:set_options({
      start_time = options.start_time,
      duration = options.duration,
      solo = options.solo,
      is_3d = options.is_3d,
      is_camera = options.is_camera,
    })
  end
  return layer
end

function Composition:create_layer_from_asset(asset, options)
  options = options or {}
  local kind = asset:type()
  if kind ~= "image" and kind ~= "video" and kind ~= "audio" then
    error("asset type '" .. tostring(kind) .. "' cannot be used as media content", 2)
  end
  local content = {}
  for key, value in pairs(options.content or {}) do
    content[key] = value
  end
  content.type = kind
  content.asset_id = tostring(asset:id())
  local layer_options = {}
  for key, value in pairs(options) do
    layer_options[key] = value
  end
  if layer_options.name == nil then
    layer_options.name = asset:name()
  end
  layer_options.content = content
  return self:create_layer(layer_options)
end

function Composition:layers()
  activate(self.__id)
  local out = {}
  for _, id in ipairs(app:list_layers()) do
    out[#out + 1] = layer_handle(self.__id, id)
  end
  return out
end

function Composition:layer(name)
  activate(self.__id)
  local id = app:find_layer(name)
  if id == nil then
    return nil
  end
  return layer_handle(self.__id, id)
end

function Composition:set(options)
  activate(self.__id)
  app:set_composition_options(options)
  return self
end

function Composition:set_name(name)
  app:set_composition_name(self.__id, name)
  return self
end

function Composition:duplicate()
  return composition_handle(app:duplicate_composition(self.__id))
end

function Composition:delete()
  app:remove_composition(self.__id)
end

function Composition:precompose(layers, name)
  local ids = {}
  for _, layer in ipairs(layers) do
    if layer.__composition_id ~= self.__id then
      error("all layers must belong to the composition", 2)
    end
    ids[#ids + 1] = layer.__id
  end
  activate(self.__id)
  return layer_handle(self.__id, app:precompose_layers(self.__id, ids, name or "Precomposition"))
end

-- Layer

local info_fields = {
  name = true, visible = true, solo = true, start_time = true, duration = true,
  is_3d = true, is_camera = true, camera_fov = true, viewport_hit_test = true,
}

function Layer:id()
  return self.__id
end

function Layer:name()
  activate(self.__composition_id)
  return app:get_layer_name(self.__id)
end

function Layer:info()
  activate(self.__composition_id)
  return app:get_layer_info(self.__id)
end

function Layer:get(path)
  activate(self.__composition_id)
  if info_fields[path] then
    return app:get_layer_info(self.__id)[path]
  end
  return app:get_property(self.__id, property_path(path))
end

function Layer:properties()
  activate(self.__composition_id)
  return app:list_properties(self.__id)
end

function Layer:set(path, value)
  activate(self.__composition_id)
  local id = self.__id
  if path == "name" then
    app:set_layer_name(id, value)
  elseif path == "visible" then
    app:set_layer_visible(id, value)
  elseif path == "transform.position" then
    app:set_position(id, value[1], value[2])
    if value[3] ~= nil then
      app:set_property(id, "LayerTransform.position_z", value[3])
    end
  elseif path == "transform.rotation" then
    app:set_rotation(id, value)
  elseif path == "transform.scale" then
    app:set_scale(id, value[1], value[2])
    if value[3] ~= nil then
      app:set_property(id, "LayerTransform.scale_z", value[3])
    end
  elseif path == "transform.opacity" then
    app:set_opacity(id, value)
  else
    app:set_property(id, property_path(path), value)
  end
  return self
end

function Layer:keyframe(path, time, value)
  activate(self.__composition_id)
  app:add_keyframe(self.__id, property_path(path), time, value)
  return self
end

function Layer:keyframes(path)
  activate(self.__composition_id)
  return app:list_keyframes(self.__id, property_path(path))
end

function Layer:remove_keyframe(path, time)
  activate(self.__composition_id)
  app:remove_keyframe(self.__id, property_path(path), time)
  return self
end

function Layer:set_easing(path, time, options)
  activate(self.__composition_id)
  options = options or {}
  local ease_in, ease_out, interpolation = options.ease_in, options.ease_out, options.interpolation
  if ease_in == nil and ease_out == nil and interpolation == nil then
    ease_in, ease_out, interpolation = { 0, 0 }, { 1, 1 }, "bezier"
  end
  app:set_keyframe_easing(self.__id, property_path(path), time, ease_in, ease_out, interpolation)
  return self
end

function Layer:expression(path, text)
  activate(self.__composition_id)
  app:set_expression(self.__id, property_path(path), text)
  return self
end

function Layer:get_expression(path)
  activate(self.__composition_id)
  return app:get_expression(self.__id, property_path(path))
end

function Layer:remove_expression(path)
  activate(self.__composition_id)
  app:remove_expression(self.__id, property_path(path))
  return self
end

function Layer:add_effect(name, params)
  activate(self.__composition_id)
  local type_name = effect_names[name] or name
  local normalized = normalize_parameters(params)
  if type_name == "Blur" and normalized.blurriness ~= nil and normalized.radius == nil then
    normalized.radius = normalized.blurriness
    normalized.blurriness = nil
  end
  if type_name == "FractalNoise" and type(normalized.fractal_scale) == "number" then
    normalized.fractal_scale = { normalized.fractal_scale, normalized.fractal_scale }
  end
  app:add_effect(self.__id, type_name, normalized)
  return self
end

function Layer:effects()
  activate(self.__composition_id)
  return app:list_effects(self.__id)
end

function Layer:remove_effect(index)
  activate(self.__composition_id)
  app:remove_effect(self.__id, index)
  return self
end

function Layer:set_effect_enabled(index, enabled)
  activate(self.__composition_id)
  app:set_effect_enabled(self.__id, index, enabled)
  return self
end

function Layer:move_effect(from, to)
  activate(self.__composition_id)
  app:reorder_effect(self.__id, from, to)
  return self
end

function Layer:add_motion_blur()
  activate(self.__composition_id)
  app:add_motion_blur(self.__id)
  return self
end

function Layer:add_direct_mask()
  activate(self.__composition_id)
  app:add_direct_mask(self.__id)
  return self
end

function Layer:remove_component(kind)
  activate(self.__composition_id)
  app:remove_component(self.__id, kind)
  return self
end

function Layer:set_content(options)
  if type(options) ~= "table" or type(options.type) ~= "string" then
    error("Layer:set_content expects { type = ..., ... }", 2)
  end
  activate(self.__composition_id)
  local params = normalize_parameters(options)
  local kind = params.type
  params.type = nil
  app:set_layer_content(self.__id, kind, params)
  return self
end

function Layer:set_path(segments)
  activate(self.__composition_id)
  app:set_shape_path(self.__id, segments)
  return self
end

local line_joins = { miter = 0, round = 1, bevel = 2 }

function Layer:set_shape_style(options)
  activate(self.__composition_id)
  options = options or {}
  local id = self.__id
  if options.size then
    app:set_shape_size(id, options.size[1], options.size[2])
  end
  if options.fill then
    local c = rgba(options.fill)
    app:set_fill_color(id, c[1], c[2], c[3], c[4])
  end
  if options.stroke then
    local c = rgba(options.stroke)
    app:set_stroke_color(id, c[1], c[2], c[3], c[4])
  end
  if options.stroke_width then
    app:set_stroke_width(id, options.stroke_width)
  end
  if options.roundness then
    app:set_roundness(id, options.roundness)
  end
  if options.trim_start then
    app:set_trim_start(id, options.trim_start)
  end
  if options.trim_end then
    app:set_trim_end(id, options.trim_end)
  end
  if options.line_cap then
    app:set_line_cap(id, options.line_cap == "round" and 1 or 0)
  end
  if options.line_join then
    app:set_line_join(id, line_joins[options.line_join] or 1)
  end
  return self
end

function Layer:content_type()
  activate(self.__composition_id)
  return app:get_content_type(self.__id)
end

function Layer:set_options(options)
  activate(self.__composition_id)
  app:set_layer_options(self.__id, options)
  return self
end

function Layer:parent()
  activate(self.__composition_id)
  local id = app:get_parent(self.__id)
  if id == nil then
    return nil
  end
  return layer_handle(self.__composition_id, id)
end

function Layer:set_parent(parent)
  activate(self.__composition_id)
  if parent == nil then
    app:set_parent(self.__id, 0)
  elseif parent.__composition_id ~= self.__composition_id then
    error("parent must belong to the same composition", 2)
  else
    app:set_parent(self.__id, parent.__id)
  end
  return self
end

function Layer:move_to(index)
  activate(self.__composition_id)
  app:reorder_layer(self.__id, index)
  return self
end

function Layer:duplicate()
  activate(self.__composition_id)
  return layer_handle(self.__composition_id, app:duplicate_layer(self.__id))
end

function Layer:delete()
  activate(self.__composition_id)
  app:delete_layer(self.__id)
end
)LUA";

}  // namespace

std::string_view script_prelude() noexcept { return kPrelude; }

}  // namespace quorble::api::lua
