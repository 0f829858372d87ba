#pragma once

// Choice labels of the effect rows that pick from a list, in index order.
// They are display texts: the stored values keep their own names (a blend
// mode is stored as "SoftLight" and shown as "Soft Light").

#include <array>
#include <string_view>

namespace quorble::core::effect_choices {

inline constexpr std::array<std::string_view, 3> kTextUnitChoices{
    "Characters", "Words", "Lines",
};
inline constexpr std::array<std::string_view, 2> kTextRangeUnitChoices{
    "Percentage", "Index",
};
inline constexpr std::array<std::string_view, 3> kTextModeChoices{
    "Add", "Subtract", "Intersect",
};
inline constexpr std::array<std::string_view, 8> kTextShapeChoices{
    "Linear", "Square", "Ramp Up", "Ramp Down", "Triangle", "Round", "Smooth", "Random",
};
inline constexpr std::array<std::string_view, 4> kTextOrderChoices{
    "Forward", "Reverse", "From Center", "Random",
};
inline constexpr std::array<std::string_view, 7> kChannelSourceChoices{
    "Red", "Green", "Blue", "Alpha", "Luminance", "Full On", "Full Off",
};
inline constexpr std::array<std::string_view, 4> kWaveTypeChoices{
    "Sine", "Square", "Triangle", "Sawtooth",
};
inline constexpr std::array<std::string_view, 2> kRadialBlurTypeChoices{
    "Zoom", "Spin",
};
inline constexpr std::array<std::string_view, 2> kPolarConversionChoices{
    "Rect to Polar", "Polar to Rect",
};
inline constexpr std::array<std::string_view, 5> kDisplacementChannelChoices{
    "Red", "Green", "Blue", "Alpha", "Luminance",
};
inline constexpr std::array<std::string_view, 2> kDisplacementEdgeChoices{
    "Wrap", "Clamp",
};
inline constexpr std::array<std::string_view, 3> kDisplacementMapChoices{
    "Stretch to Fit", "Center", "Composition Space",
};
inline constexpr std::array<std::string_view, 2> kSlantAxisChoices{
    "Horizontal", "Vertical",
};
inline constexpr std::array<std::string_view, 18> kBlendModeChoices{
    "Normal", "Add", "Multiply", "Screen", "Overlay", "Soft Light", "Hard Light", "Difference",
    "Exclusion", "Color Dodge", "Color Burn", "Darken", "Lighten", "Subtract", "Hue",
    "Saturation", "Color", "Luminosity",
};
inline constexpr std::array<std::string_view, 3> kEdgeTypeChoices{
    "Roughen", "Roughen Color", "Cut",
};
inline constexpr std::array<std::string_view, 3> kWipeDirectionChoices{
    "Clockwise", "Counterclockwise", "Both",
};
inline constexpr std::array<std::string_view, 2> kParticleSourceChoices{
    "Emitter", "Layer Alpha",
};
inline constexpr std::array<std::string_view, 4> kParticleShapeChoices{
    "Circle", "Square", "Triangle", "Star",
};
inline constexpr std::array<std::string_view, 2> kSizeFromChoices{
    "Corner Point", "Width & Height",
};

}  // namespace quorble::core::effect_choices
