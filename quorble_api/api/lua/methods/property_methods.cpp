#include "api/lua/methods/property_methods.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include <fmt/format.h>

extern "C" {
#include <lua.h>
}

#include "api/component_descriptors/property_paths.h"
#include "command/actions/property.h"
#include "core/base/lua_value.h"
#include "core/base/numeric.h"
#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"

namespace quorble::api::lua {

namespace {

constexpr const char* kTypeNames[] = {"float", "string", "bool", "color", "color", "vec2", "vec3", "enum", "other"};
constexpr const char* kKindNames[] = {"Float", "String", "Bool", "Color", "ColorValue", "Vec2", "Vec3", "Enum", "Other"};

const char* type_name(core::PropertyValueType type) { return kTypeNames[static_cast<std::size_t>(type)]; }

// One stack entry as scripts address it: its scope ("Content",
// "LayerTransform", "DirectMask", "MotionBlur", or an effect's per-type
// scope such as "Glow[1]") and its property names in list order.
struct ComponentScope {
  std::string scope;
  const core::LayerComponent* component = nullptr;
  std::vector<std::string_view> names;
};

// Effects are numbered per type, as the composition's effect scope, the
// path resolver and the expression language number them: "Glow[1]" is
// always the second Glow of the stack, whatever stands between.
std::vector<ComponentScope> component_scopes(const core::Composition& composition, core::EntityId layer,
                                             const core::ComponentStack& stack) {
  std::vector<ComponentScope> scopes;
  std::size_t effect_position = 0;
  for (const core::LayerComponent& component : stack) {
    ComponentScope entry;
    entry.component = &component;
    const auto take = [&](std::span<const core::ComponentPropertyInfo> infos) {
      for (const auto& info : infos) entry.names.push_back(info.name);
    };
    switch (component.kind()) {
      case core::LayerComponentKind::Content:
        entry.scope = "Content";
        for (const core::PropertyInfo& info : component.content()->animatable_properties()) {
          entry.names.push_back(info.name);
        }
        break;
      case core::LayerComponentKind::LayerTransform:
        entry.scope = "LayerTransform";
        take(core::layer_transform_property_infos());
        break;
      case core::LayerComponentKind::DirectMask:
        // The direct mask takes a place in the effect numbering.
        ++effect_position;
        entry.scope = "DirectMask";
        take(core::direct_mask_property_infos());
        break;
      case core::LayerComponentKind::Effect: {
        const core::Effect& effect = *component.effect();
        auto scope = composition.effect_property_scope(layer, effect_position++);
        entry.scope = scope ? std::move(*scope) : std::string(effect.static_data().type_name);
        take(effect.properties());
        break;
      }
      case core::LayerComponentKind::MotionBlur:
        entry.scope = "MotionBlur";
        take(core::motion_blur_property_infos());
        break;
    }
    scopes.push_back(std::move(entry));
  }
  return scopes;
}

// The layer's id resolved with its composition.
struct Target {
  core::EntityId entity;
  const core::Composition* composition = nullptr;
};

tl::expected<Target, MethodError> target(session::Application& app, std::uint64_t id) {
  auto entity = resolve_entity_id(app, id);
  if (!entity) return tl::unexpected(std::move(entity.error()));
  auto composition = app.active_composition();
  if (!composition) return tl::unexpected(runtime_error(composition.error().text()));
  return Target{*entity, *composition};
}

// The names an enum property accepts as text: the editor's choice labels
// where its descriptor has them, else the component's stored variant names.
std::optional<std::span<const std::string_view>> enum_variants(const core::Composition& composition,
                                                               core::EntityId layer, std::string_view address) {
  const auto* descriptor = component_descriptors::component_property_descriptor(composition, layer, address);
  if (descriptor != nullptr && descriptor->editor.kind == component_descriptors::PropertyEditorKind::Choice &&
      !descriptor->editor.choices.empty()) {
    return descriptor->editor.choices;
  }
  const core::ComponentStack* stack = composition.entity_manager.store.stack(layer);
  if (stack == nullptr) return std::nullopt;
  for (const ComponentScope& scope : component_scopes(composition, layer, *stack)) {
    for (const std::string_view name : scope.names) {
      if (address.size() != scope.scope.size() + 1 + name.size() || !address.starts_with(scope.scope) ||
          address[scope.scope.size()] != '.' || !address.ends_with(name)) {
        continue;
      }
      const auto metadata = scope.component->get_property_metadata(name);
      if (metadata && metadata->enum_options) return *metadata->enum_options;
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// --- Lua to property value ---------------------------------------------------

MethodError mismatch(lua_State* L, int index, core::PropertyValueType type) {
  return external_error(conversion_error_text(
      lua_value_type_name(L, index), "quorble property value",
      fmt::format("value does not match property type {}", kKindNames[static_cast<std::size_t>(type)])));
}

// table[n] with ordinary indexing, as f32.
tl::expected<float, MethodError> element_number(lua_State* L, int table, std::int64_t n) {
  const char* given = "nil";
  std::optional<double> number;
  if (core::lua_get_index_protected(L, table, n)) {
    given = lua_value_type_name(L, -1);
    number = core::lua_coerce_number(L, -1);
    lua_pop(L, 1);
  }
  if (!number) {
    return tl::unexpected(external_error(conversion_error_text(given, "f32", "expected number or string coercible to number")));
  }
  return static_cast<float>(*number);
}

tl::expected<core::Color, MethodError> table_color(lua_State* L, int table) {
  core::Color color{0.0f, 0.0f, 0.0f, 1.0f};
  float* channels[] = {&color.r, &color.g, &color.b};
  for (std::int64_t i = 0; i < 3; ++i) {
    auto value = element_number(L, table, i + 1);
    if (!value) return tl::unexpected(std::move(value.error()));
    *channels[i] = *value;
  }
  bool has_alpha = false;
  if (core::lua_get_index_protected(L, table, 4)) {
    has_alpha = !lua_isnil(L, -1);
    lua_pop(L, 1);
  }
  if (has_alpha) {
    auto alpha = element_number(L, table, 4);
    if (!alpha) return tl::unexpected(std::move(alpha.error()));
    color.a = *alpha;
  }
  return color;
}

// A colour given as a table (the paint keys), else a conversion error.
tl::expected<core::Color, MethodError> color_table_value(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TTABLE) {
    return tl::unexpected(external_error(conversion_error_text(lua_value_type_name(L, index), "table", {})));
  }
  return table_color(L, index);
}

// Reads t[key] into `read` when it is not nil; the value is popped again.
template <class Read>
tl::expected<void, MethodError> with_field(lua_State* L, int table, const char* key, Read read) {
  if (!core::lua_get_field_protected(L, table, key)) return {};
  tl::expected<void, MethodError> outcome;
  if (!lua_isnil(L, -1)) outcome = read(lua_gettop(L));
  lua_pop(L, 1);
  return outcome;
}

tl::expected<core::ColorValue, MethodError> paint_object(lua_State* L, int table) {
  core::ColorValue paint;  // solid, transparent black, default geometry, no stops
  auto read = with_field(L, table, "style", [&](int value) -> tl::expected<void, MethodError> {
    std::string style;
    if (lua_type(L, value) == LUA_TNUMBER) {
      style = lua_number_text(L, value);
    } else if (lua_type(L, value) == LUA_TSTRING) {
      style = core::lua_string_bytes(L, value).value_or(std::string_view());
    } else {
      return tl::unexpected(external_error(conversion_error_text(lua_value_type_name(L, value), "String",
                                                              "expected string or number")));
    }
    paint.style = style == "linear"   ? core::ColorStyle::Linear
                  : style == "radial" ? core::ColorStyle::Radial
                                      : core::ColorStyle::Solid;
    return {};
  });
  if (!read) return tl::unexpected(std::move(read.error()));
  const std::pair<const char*, core::Color*> colors[] = {
      {"solid", &paint.solid}, {"start", &paint.gradient_start}, {"end", &paint.gradient_end}};
  for (const auto& [key, slot] : colors) {
    read = with_field(L, table, key, [&, slot = slot](int value) -> tl::expected<void, MethodError> {
      auto color = color_table_value(L, value);
      if (!color) return tl::unexpected(std::move(color.error()));
      *slot = *color;
      return {};
    });
    if (!read) return tl::unexpected(std::move(read.error()));
  }
  read = with_field(L, table, "center", [&](int value) -> tl::expected<void, MethodError> {
    if (lua_type(L, value) != LUA_TTABLE) {
      return tl::unexpected(external_error(conversion_error_text(lua_value_type_name(L, value), "table", {})));
    }
    auto x = element_number(L, value, 1);
    if (!x) return tl::unexpected(std::move(x.error()));
    auto y = element_number(L, value, 2);
    if (!y) return tl::unexpected(std::move(y.error()));
    paint.gradient_center = core::Vec2{*x, *y};
    return {};
  });
  if (!read) return tl::unexpected(std::move(read.error()));
  const std::pair<const char*, float*> numbers[] = {
      {"angle", &paint.gradient_angle}, {"length", &paint.gradient_length}, {"radius", &paint.gradient_radius}};
  for (const auto& [key, slot] : numbers) {
    read = with_field(L, table, key, [&, slot = slot](int value) -> tl::expected<void, MethodError> {
      const auto number = core::lua_coerce_number(L, value);
      if (!number) {
        return tl::unexpected(external_error(conversion_error_text(lua_value_type_name(L, value), "f32",
                                                                "expected number or string coercible to number")));
      }
      *slot = static_cast<float>(*number);
      return {};
    });
    if (!read) return tl::unexpected(std::move(read.error()));
  }
  return paint;
}

bool first_element_present(lua_State* L, int table) {
  if (!core::lua_get_index_protected(L, table, 1)) return false;
  const bool present = !lua_isnil(L, -1);
  lua_pop(L, 1);
  return present;
}

tl::expected<core::PropertyValue, MethodError> enum_value(lua_State* L, int index,
                                                          std::optional<std::span<const std::string_view>> names) {
  if (lua_type(L, index) == LUA_TNUMBER) {
    if (lua_isinteger(L, index) != 0) {
      return core::u32_value(static_cast<std::uint32_t>(static_cast<std::uint64_t>(lua_tointeger(L, index))));
    }
    return core::u32_value(core::saturating_cast<std::uint32_t>(lua_tonumber(L, index)));
  }
  if (lua_type(L, index) != LUA_TSTRING) return tl::unexpected(mismatch(L, index, core::PropertyValueType::Enum));
  const std::string_view text = core::lua_string_bytes(L, index).value_or(std::string_view());
  if (!names) {
    return tl::unexpected(runtime_error(fmt::format("enum property does not expose named variants for '{}'", text)));
  }
  for (std::size_t i = 0; i < names->size(); ++i) {
    if ((*names)[i] == text) return core::u32_value(static_cast<std::uint32_t>(i));
  }
  return tl::unexpected(runtime_error(
      fmt::format("invalid enum value '{}'; expected one of: {}", text, fmt::join(*names, ", "))));
}

// --- Property value to Lua ----------------------------------------------------

nlohmann::json number(float value) { return nlohmann::json(static_cast<double>(value)); }

nlohmann::json color_table(const core::Color& c) {
  return nlohmann::json::array({number(c.r), number(c.g), number(c.b), number(c.a)});
}

// The composition's by-name read answers a flag or an enum index as a
// number; a script gets it in the property's own type, so that what it
// reads it can write back.
core::PropertyValue typed_value(core::PropertyValue value, std::optional<core::PropertyValueType> type) {
  const float* number = std::get_if<float>(&value);
  if (number == nullptr || !type) return value;
  if (*type == core::PropertyValueType::Bool) return core::bool_value(*number != 0.0f);
  if (*type == core::PropertyValueType::Enum) return core::u32_value(core::saturating_cast<std::uint32_t>(*number));
  return value;
}

}  // namespace

tl::expected<core::Color, MethodError> parse_hex_color(std::string_view text) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  float channels[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  bool valid = (text.size() == 7 || text.size() == 9) && text[0] == '#';
  for (std::size_t i = 0; valid && i + 1 < text.size(); i += 2) {
    const int high = digit(text[i + 1]);
    const int low = digit(text[i + 2]);
    if (high < 0 || low < 0) {
      valid = false;
      break;
    }
    channels[i / 2] = static_cast<float>(high * 16 + low) / 255.0f;
  }
  if (!valid) {
    return tl::unexpected(
        runtime_error(fmt::format("invalid hex color '{}'; expected #RRGGBB or #RRGGBBAA", text)));
  }
  return core::Color{channels[0], channels[1], channels[2], channels[3]};
}

tl::expected<core::PropertyValue, MethodError> property_value_from_lua(
    lua_State* L, int index, core::PropertyValueType type, std::optional<std::span<const std::string_view>> names) {
  using core::PropertyValueType;
  const int lua_kind = lua_type(L, index);
  switch (type) {
    case PropertyValueType::Float:
      if (lua_kind != LUA_TNUMBER) break;
      if (lua_isinteger(L, index) != 0) return core::float_value(static_cast<float>(lua_tointeger(L, index)));
      return core::float_value(static_cast<float>(lua_tonumber(L, index)));
    case PropertyValueType::String: {
      if (lua_kind != LUA_TSTRING) break;
      auto text = core::lua_utf8_string(L, index);
      if (!text) {
        return tl::unexpected(external_error(conversion_error_text("string", "quorble property value",
                                                                "invalid utf-8 sequence")));
      }
      return core::string_value(std::move(*text));
    }
    case PropertyValueType::Bool:
      if (lua_kind != LUA_TBOOLEAN) break;
      return core::bool_value(lua_toboolean(L, index) != 0);
    case PropertyValueType::Color: {
      tl::expected<core::Color, MethodError> color;
      if (lua_kind == LUA_TSTRING) {
        color = parse_hex_color(core::lua_string_bytes(L, index).value_or(std::string_view()));
      } else if (lua_kind == LUA_TTABLE) {
        color = table_color(L, index);
      } else {
        break;
      }
      if (!color) return tl::unexpected(std::move(color.error()));
      return core::PropertyValue(std::in_place_index<3>, *color);
    }
    case PropertyValueType::ColorValue: {
      if (lua_kind == LUA_TSTRING) {
        auto color = parse_hex_color(core::lua_string_bytes(L, index).value_or(std::string_view()));
        if (!color) return tl::unexpected(std::move(color.error()));
        return core::PropertyValue(std::in_place_index<4>, core::ColorValue::make_solid(*color));
      }
      if (lua_kind != LUA_TTABLE) break;
      if (first_element_present(L, index)) {
        auto color = table_color(L, index);
        if (!color) return tl::unexpected(std::move(color.error()));
        return core::PropertyValue(std::in_place_index<4>, core::ColorValue::make_solid(*color));
      }
      auto paint = paint_object(L, index);
      if (!paint) return tl::unexpected(std::move(paint.error()));
      return core::PropertyValue(std::in_place_index<4>, *paint);
    }
    case PropertyValueType::Vec2:
    case PropertyValueType::Vec3: {
      if (lua_kind != LUA_TTABLE) break;
      float values[3] = {};
      const std::int64_t count = type == PropertyValueType::Vec2 ? 2 : 3;
      for (std::int64_t i = 0; i < count; ++i) {
        auto value = element_number(L, index, i + 1);
        if (!value) return tl::unexpected(std::move(value.error()));
        values[i] = *value;
      }
      if (type == PropertyValueType::Vec2) {
        return core::PropertyValue(std::in_place_index<5>, core::Vec2{values[0], values[1]});
      }
      return core::PropertyValue(std::in_place_index<6>, core::Vec3{values[0], values[1], values[2]});
    }
    case PropertyValueType::Enum:
      return enum_value(L, index, names);
    case PropertyValueType::Other:
      break;
  }
  return tl::unexpected(mismatch(L, index, type));
}

nlohmann::json property_value_to_script(const core::PropertyValue& value) {
  struct Visitor {
    nlohmann::json operator()(float v) const { return number(v); }
    nlohmann::json operator()(const std::string& v) const { return v; }
    nlohmann::json operator()(bool v) const { return v; }
    nlohmann::json operator()(const core::Color& c) const { return color_table(c); }
    nlohmann::json operator()(const core::ColorValue& paint) const {
      const char* style = paint.style == core::ColorStyle::Linear   ? "linear"
                          : paint.style == core::ColorStyle::Radial ? "radial"
                                                                     : "solid";
      nlohmann::json fields = nlohmann::json::object();
      fields.emplace("style", style);
      fields.emplace("solid", color_table(paint.solid));
      fields.emplace("start", color_table(paint.gradient_start));
      fields.emplace("end", color_table(paint.gradient_end));
      fields.emplace("center", nlohmann::json::array({number(paint.gradient_center.x), number(paint.gradient_center.y)}));
      fields.emplace("angle", number(paint.gradient_angle));
      fields.emplace("length", number(paint.gradient_length));
      fields.emplace("radius", number(paint.gradient_radius));
      return fields;
    }
    nlohmann::json operator()(const core::Vec2& v) const { return nlohmann::json::array({number(v.x), number(v.y)}); }
    nlohmann::json operator()(const core::Vec3& v) const {
      return nlohmann::json::array({number(v.x), number(v.y), number(v.z)});
    }
    nlohmann::json operator()(std::uint32_t v) const { return static_cast<std::int64_t>(v); }
  };
  return std::visit(Visitor{}, value);
}

MethodOutcome list_properties(session::Application& app, const Args& args) {
  const std::uint64_t id = arg_u64(args[0]);
  auto layer = target(app, id);
  if (!layer) return tl::unexpected(std::move(layer.error()));
  const core::Composition& composition = *layer->composition;
  const core::ComponentStack* stack = composition.entity_manager.store.stack(layer->entity);
  if (stack == nullptr) return tl::unexpected(runtime_error(fmt::format("Layer {} has no component stack", id)));
  nlohmann::json entries = nlohmann::json::array();
  std::string listed;
  for (const ComponentScope& scope : component_scopes(composition, layer->entity, *stack)) {
    for (const std::string_view name : scope.names) {
      listed.assign(scope.scope).append(".").append(name);
      auto resolved = component_descriptors::resolve_automation_property_path(composition, layer->entity, listed);
      nlohmann::json entry = nlohmann::json::object();
      entry.emplace("path", resolved ? resolved->canonical_path : listed);
      const auto type = composition.get_property_value_type(layer->entity, listed);
      if (type) entry.emplace("type", std::string(type_name(*type)));
      if (auto value = composition.get_property_unified(layer->entity, listed)) {
        entry.emplace("value", property_value_to_script(typed_value(std::move(*value), type)));
      }
      entries.push_back(std::move(entry));
    }
  }
  return MethodResult{std::move(entries)};
}

MethodOutcome get_property(session::Application& app, const Args& args) {
  auto layer = target(app, arg_u64(args[0]));
  if (!layer) return tl::unexpected(std::move(layer.error()));
  auto resolved = resolve_property_path(app, layer->entity, arg_text(args[1]));
  if (!resolved) return tl::unexpected(std::move(resolved.error()));
  const core::Composition& composition = *layer->composition;
  auto value = composition.get_property_unified(layer->entity, resolved->type_path);
  if (!value) return tl::unexpected(runtime_error(fmt::format("Unknown property '{}'", resolved->type_path)));
  const auto type = composition.get_property_value_type(layer->entity, resolved->type_path);
  return MethodResult{property_value_to_script(typed_value(std::move(*value), type))};
}

MethodOutcome set_property(lua_State* L, session::Application& app, const Args& args) {
  auto layer = target(app, arg_u64(args[0]));
  if (!layer) return tl::unexpected(std::move(layer.error()));
  auto resolved = resolve_property_path(app, layer->entity, arg_text(args[1]));
  if (!resolved) return tl::unexpected(std::move(resolved.error()));
  const core::Composition& composition = *layer->composition;
  const std::string& address = resolved->type_path;
  const auto type = composition.get_property_value_type(layer->entity, address);
  if (!type) return tl::unexpected(runtime_error(fmt::format("Unknown property '{}'", address)));
  std::optional<std::span<const std::string_view>> names;
  if (*type == core::PropertyValueType::Enum) names = enum_variants(composition, layer->entity, address);
  auto value = property_value_from_lua(L, arg_stack_index(args[2]), *type, names);
  if (!value) return tl::unexpected(std::move(value.error()));
  // Non-finite numbers (in any component of a vector, colour or paint too)
  // are refused here, before the descriptor's limits.
  if (auto valid = component_descriptors::validate_component_property_value(composition, layer->entity, address,
                                                                            *value);
      !valid) {
    return tl::unexpected(runtime_error(valid.error().display_text()));
  }
  auto executed =
      execute_command(app, std::make_unique<command::SetPropertyCommand>(layer->entity, address, std::move(*value)));
  if (!executed) return tl::unexpected(std::move(executed.error()));
  return MethodResult{};
}

}  // namespace quorble::api::lua
