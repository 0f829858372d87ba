#pragma once

// What the expression language reads of a composition through its
// evaluation context: layers by name and position, the float-readable view
// of a property by name (the probe behind every name decision of the
// language), the presence of typed properties, and evaluated values. The
// language never changes the composition; everything here only reads.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/function_ref.h"
#include "core/types/color.h"
#include "core/types/entity.h"

namespace quorble::core {
class EvaluationContext;
class Composition;
}  // namespace quorble::core

namespace quorble::core::expression {

// The composition behind the context; null for a context of another kind,
// which then holds no layers.
const Composition* composition_of(const EvaluationContext& ctx);

std::optional<EntityId> find_entity_by_name_at(const EvaluationContext& ctx, std::string_view name,
                                               double time);
std::size_t layer_count(const EvaluationContext& ctx);
std::optional<EntityId> layer_at_order_index(const EvaluationContext& ctx, std::size_t index);
std::optional<std::size_t> entity_layer_order_index(const EvaluationContext& ctx, EntityId layer);
// The layer `offset` places from `layer` in the layer order, when both lie
// inside it.
std::optional<EntityId> find_entity_by_relative_index(const EvaluationContext& ctx, EntityId layer,
                                                      std::int64_t offset);

// A property's value at a time read as one number: keyframes (or base)
// only, the expression not run.
using FloatTrackReader = FunctionRef<float(double time)>;

struct FloatProbe {
  bool claimed = false;  // some component of the layer knows the name
  bool found = false;    // a float-readable property was handed over
};

// Walks the layer's component stack in order: the first component that
// knows the name ends the walk and hands its float view (numbers, flags and
// enumerations as numbers, one channel of a vector or colour) to `fn`. When
// no component knows the name, a colour or 2-D channel of that name is
// handed over instead. Answers whether a component knew the name.
bool view_float_property(const EvaluationContext& ctx, EntityId layer, std::string_view name,
                         FunctionRef<void(FloatTrackReader)> fn);
// The keyframe times of that float view, in stored (ascending) order;
// empty when there is none.
std::vector<double> keyframe_times(const EvaluationContext& ctx, EntityId layer, std::string_view name);
FloatProbe probe_float_property(const EvaluationContext& ctx, EntityId layer, std::string_view name);

// Whether a component of the layer holds a property of that type under the
// name (tried as resolved for each component, then as written).
bool has_color_property(const EvaluationContext& ctx, EntityId layer, std::string_view name);
bool has_color_value_property(const EvaluationContext& ctx, EntityId layer, std::string_view name);
bool has_vec2_property(const EvaluationContext& ctx, EntityId layer, std::string_view name);
bool has_vec3_property(const EvaluationContext& ctx, EntityId layer, std::string_view name);
// A text property: a component whose metadata reports text for the name and
// that can read it (no second pass with the name as written).
bool has_string_property(const EvaluationContext& ctx, EntityId layer, std::string_view name);

// Keyframed values at a time (no expression), for values at other times.
std::optional<std::array<float, 3>> keyframed_vec3_at(const EvaluationContext& ctx, EntityId layer,
                                                      std::string_view name, double time);
std::optional<std::array<float, 2>> keyframed_vec2_at(const EvaluationContext& ctx, EntityId layer,
                                                      std::string_view name, double time);
std::optional<std::array<float, 4>> keyframed_color_at(const EvaluationContext& ctx, EntityId layer,
                                                       std::string_view name, double time);
std::optional<ColorValue> keyframed_color_value_at(const EvaluationContext& ctx, EntityId layer,
                                                   std::string_view name, double time);

// Evaluated values through the property evaluation system (expressions of
// the read property applied): the address is read from the name, else the
// trimmed name as a layer-transform field.
float evaluate_f32_at_name(const EvaluationContext& ctx, EntityId layer, std::string_view name,
                           double time);
std::string evaluate_text_at_name(const EvaluationContext& ctx, EntityId layer, std::string_view name,
                                  double time);
ColorValue evaluate_color_value_at_name(const EvaluationContext& ctx, EntityId layer,
                                        std::string_view name, double time);

}  // namespace quorble::core::expression
