#pragma once

// The value of a layer's own property at a time, inside an evaluation
// context: straight from its keyframes at the frame-snapped time when no
// expression can apply, otherwise through the property evaluation system,
// which runs expressions. Component code uses it whenever a context is at
// hand.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/property/property.h"
#include "core/types/entity.h"
#include "core/types/enums.h"

namespace quorble::core {

struct Color;
struct ColorValue;
class EvaluationContext;

template <class T>
concept EvaluableInContext =
    std::same_as<T, float> || std::same_as<T, std::uint32_t> || std::same_as<T, bool> ||
    std::same_as<T, Vec2> || std::same_as<T, std::string> || std::same_as<T, Color> ||
    std::same_as<T, ColorValue> || std::same_as<T, TextGradientScope> ||
    std::same_as<T, TextVerticalAlign>;

// Never fails. An expression can apply when the property has one or when the
// composition holds any expression for this layer; the property is then
// addressed by `name` (require_property_address, no composition id) and
// evaluated at the unsnapped time.
template <EvaluableInContext T>
T evaluate_only(const Property<T>& property, const EvaluationContext& context, EntityId layer,
                std::string_view name, double time);

// round(time * fps) / fps, halves away from zero; a frame rate below 1 or
// NaN counts as 1, and a rate too large to count frames in leaves the time
// as it is.
double snap_to_frame(double time, double frame_rate);

}  // namespace quorble::core
