#pragma once

// The rules of inspector numbers in one place: a drag value set up for a
// pair of bounds (range, decimals, typed-text parser), a shown number
// carried back to the stored unit with the limits applied on both sides,
// and a value clamped to what the property's descriptor allows.

#include <optional>
#include <string>
#include <string_view>

#include "core/component/property_value.h"
#include "core/types/entity.h"
#include "ui/inspector/widgets/property_editor/config.h"

namespace quorble::core {
class Composition;
}
namespace quorble::ui::toolkit {
struct DragValue;
}

namespace quorble::ui::inspector {

// The nearest f32 not below / not above an f64 bound.
float f32_at_or_above(double bound);
float f32_at_or_below(double bound);

// Typed text: trimmed, U+2212 read as minus, one optional leading "+",
// locale-free; nothing for text that does not parse or is not finite.
std::optional<double> parse_typed_number(std::string_view text);

// Decimal places needed to show `min` (0 for min <= 0 or >= 0.999999, at
// most 9).
int minimum_decimals_for(double min);

// "1.000e-7" for 0 < |x| < 1e-6; nothing (the plain formatting) otherwise.
std::optional<std::string> tiny_value_text(double x);

void configure_drag(toolkit::DragValue& drag, const InputBounds& bounds);

float storage_value_from_display(const DisplayMapping& mapping, const std::optional<InputBounds>& bounds,
                                 float shown);

// The value limited to the property's descriptor: Float, Vec2 and Vec3
// rounded (whole-number rules) and clamped per component; others unchanged.
core::PropertyValue edited_value(const core::Composition& composition, core::EntityId layer, std::string_view path,
                                 const core::PropertyValue& value);

}  // namespace quorble::ui::inspector
