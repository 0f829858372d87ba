#pragma once

// The stored (base) number of one channel of a named property, as the
// vector rows show each axis: first the layer-wide lookup, then the
// component's own generated f32 view. Keyframes and expressions are never
// read. One template for every component kind with inspector rows: kinds
// with their own by-name face (LayerComponent, Effect, Content) use it,
// field-table kinds go through component_ops.

#include <optional>
#include <string_view>

#include "core/base/function_ref.h"
#include "core/component/component_ops.h"
#include "core/property/property.h"
#include "core/types/entity.h"

namespace quorble::core {
class Composition;
}

namespace quorble::ui::inspector {

// What the composition answers for the layer, when it is a number (Float,
// Bool as 1/0, U32); nothing for every other answer.
std::optional<float> layer_wide_base_f32(const core::Composition& composition, core::EntityId layer,
                                         std::string_view name);

// The by-name face a row needs of a component: its f32 view and its flags.
template <class C>
struct InspectorComponentAccess {
  static bool view_f32(const C& component, std::string_view name,
                       core::FunctionRef<void(const core::Property<float>&)> fn) {
    if constexpr (requires { component.view_property_f32(name, fn); }) {
      return component.view_property_f32(name, fn);
    } else {
      return core::component_ops<C>().view_property_f32(component, name, fn);
    }
  }
  static std::optional<bool> get_bool(const C& component, std::string_view name) {
    if constexpr (requires { component.get_property_bool(name); }) {
      return component.get_property_bool(name);
    } else {
      return core::component_ops<C>().get_property_bool(component, name);
    }
  }
};

// 0.0 when nothing answers: a missing property reads as zero.
template <class C>
float inspector_channel_base_f32(const core::Composition& composition, core::EntityId layer,
                                 std::string_view property_name, const C& component, std::string_view field_name) {
  if (const std::optional<float> v = layer_wide_base_f32(composition, layer, property_name)) return *v;
  float result = 0.0f;
  InspectorComponentAccess<C>::view_f32(component, field_name,
                                        [&](const core::Property<float>& p) { result = p.base(); });
  return result;
}

// A component flag (split, lock): false when the component does not know it.
template <class C>
bool inspector_component_flag(const C& component, std::string_view name) {
  return InspectorComponentAccess<C>::get_bool(component, name).value_or(false);
}

}  // namespace quorble::ui::inspector
