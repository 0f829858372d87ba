#pragma once

// The row of a three-component float vector (position, scale, anchor
// point, rotation...): one drag field per visible axis with the aspect-
// ratio lock, or, when the dimensions are separated, one row per axis and
// the options row. Every frame's change is one command over the per-axis
// properties ("SetLinkedVec3" combined, "SetSplitVec3" split); a drag is
// one undo step. One template for every component kind: it reads the
// kind's flags and axis base values and hands plain numbers to one drawer.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/types/entity.h"
#include "ui/inspector/widgets/property_editor/channel_base.h"
#include "ui/toolkit/widgets.h"

namespace quorble::core {
class Composition;
}
namespace quorble::command {
class CommandHistory;
}
namespace quorble::editor_state {
struct EditorState;
}

namespace quorble::ui::inspector {

// The names of a vector row as the caller gives them (unscoped).
struct Vec3RowNames {
  std::string_view x, y, z;
  std::optional<std::string_view> split;
  std::optional<std::string_view> lock;
};

// The 3-D rule: none shows every axis; false shows Z only on 3-D layers;
// true shows X and Y only on 3-D layers. A layer without metadata shows all.
std::array<bool, 3> vec3_visible_axes(const core::Composition& composition, core::EntityId layer,
                                      std::optional<bool> three_d_rule);

// The vector's own name: the X name without its trailing "_x" (or ".x")
// suffixes, else the untranslated label lower-cased with spaces as "_",
// behind the scope.
std::string vec3_base_name(std::string_view scoped_x, std::string_view label, std::optional<std::string_view> scope);

// What the drawer needs, read from the component by the template.
struct Vec3RowInput {
  std::string_view label;  // untranslated
  float speed = 1.0f;
  Vec3RowNames names;
  std::optional<std::string_view> scope;
  std::optional<bool> three_d_rule;
  std::array<float, 3> base{};
  bool split = false;
  bool locked = false;
};

// Axis names scoped with the component, as written through the composition.
std::string vec3_scoped_name(std::optional<std::string_view> scope, std::string_view name);

void draw_vec3_row(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                   command::CommandHistory& history, core::EntityId layer, const Vec3RowInput& input);

template <class C>
void draw_vec3f32_property_row(toolkit::Context& ui, core::Composition& composition, editor_state::EditorState& state,
                               command::CommandHistory& history, core::EntityId layer, std::string_view label,
                               float speed, const Vec3RowNames& names, std::optional<std::string_view> scope,
                               const C& component, std::optional<bool> three_d_rule) {
  Vec3RowInput input{label, speed, names, scope, three_d_rule};
  const std::array<std::string_view, 3> axes{names.x, names.y, names.z};
  for (std::size_t i = 0; i < 3; ++i) {
    input.base[i] = inspector_channel_base_f32<C>(composition, layer, vec3_scoped_name(scope, axes[i]), component,
                                                  axes[i]);
  }
  // The component knows its own field names: flags are read unscoped.
  input.split = names.split && inspector_component_flag<C>(component, *names.split);
  input.locked = names.lock && inspector_component_flag<C>(component, *names.lock);
  draw_vec3_row(ui, composition, state, history, layer, input);
}

// The base-name form: axes "<base>_x", "_y", "_z" and the split switch
// "<base>.is_split", with the descriptor's lock and 3-D rule.
template <class C>
void draw_vec3f32_property_row_for(toolkit::Context& ui, core::Composition& composition,
                                   editor_state::EditorState& state, command::CommandHistory& history,
                                   core::EntityId layer, std::string_view label, float speed,
                                   std::string_view base_name, std::optional<std::string_view> lock,
                                   std::optional<std::string_view> scope, const C& component,
                                   std::optional<bool> three_d_rule) {
  const std::string x = std::string(base_name) + "_x";
  const std::string y = std::string(base_name) + "_y";
  const std::string z = std::string(base_name) + "_z";
  const std::string split = std::string(base_name) + ".is_split";
  draw_vec3f32_property_row<C>(ui, composition, state, history, layer, label, speed, Vec3RowNames{x, y, z, split, lock},
                               scope, component, three_d_rule);
}

}  // namespace quorble::ui::inspector
