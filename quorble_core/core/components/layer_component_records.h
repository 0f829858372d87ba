#pragma once

// Typed accessors that Content and Effect do not carry themselves, reached
// through the held record's own generated table. Kept apart from
// layer_component.cpp because they need every content and effect record
// header; only the layer component uses them.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/base/function_ref.h"
#include "core/property/property.h"
#include "core/types/color.h"
#include "core/types/vec.h"

namespace quorble::core {

class Content;
class Effect;

namespace layer_component_detail {

bool access_u32(Content& c, std::string_view name, FunctionRef<void(Property<std::uint32_t>&)> fn);
bool access_bool(Content& c, std::string_view name, FunctionRef<void(Property<bool>&)> fn);
bool access_vec2(Content& c, std::string_view name, FunctionRef<void(Property<Vec2>&)> fn);
bool access_color(Content& c, std::string_view name, FunctionRef<void(Property<Color>&)> fn);
bool access_color_value(Content& c, std::string_view name,
                        FunctionRef<void(Property<ColorValue>&)> fn);
bool access_string(Content& c, std::string_view name, FunctionRef<void(Property<std::string>&)> fn);

// The effect's name is read as its own operations read it ("Transform(effect)."
// on a transform is "Transform.").
bool access_u32(Effect& e, std::string_view name, FunctionRef<void(Property<std::uint32_t>&)> fn);
bool access_bool(Effect& e, std::string_view name, FunctionRef<void(Property<bool>&)> fn);
bool access_vec2(Effect& e, std::string_view name, FunctionRef<void(Property<Vec2>&)> fn);
bool access_color(Effect& e, std::string_view name, FunctionRef<void(Property<Color>&)> fn);
bool access_color_value(Effect& e, std::string_view name,
                        FunctionRef<void(Property<ColorValue>&)> fn);
bool access_string(Effect& e, std::string_view name, FunctionRef<void(Property<std::string>&)> fn);

}  // namespace layer_component_detail
}  // namespace quorble::core
