#pragma once

// The alternative spellings of one property name. Users, scripts,
// expressions and older project files write the same property in many
// ways: with or without a component scope ("LayerTransform.opacity",
// "Transform.opacity"), with an indexed or unindexed effect scope
// ("Blur[0].radius", "Blur.radius"), with a channel after a point or an
// underscore ("position.x", "position_x"), as "rotation" or "rotation_z".
// Expressions and version stamps may have been filed under any of them, so
// every lookup that must find "the same property" walks these lists.
//
// Pure text work: splits happen only at ASCII separators, so no multi-byte
// character is ever cut.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quorble::core {

// "LayerTransform." + field, "Transform." + field, "TransformEffect." + field.
std::array<std::string, 3> transform_scope_aliases_for_field(std::string_view field);

// The unindexed form of an indexed effect name: "Blur[2].radius" gives
// "Blur.radius", "Transform[0].position" gives "Transform(effect).position".
// Empty for anything else, including other Transform indices.
std::vector<std::string> effect_scope_version_aliases(std::string_view name);

// The name itself and, for "rotation" / "rotation_z" (also after a scope
// and a point), its twin: the 2-D rotation is the z rotation.
std::vector<std::string> rotation_field_version_aliases(std::string_view name);

// Every stack property name under which an expression or a version of the
// property written `name` may be filed, each once, the name itself first.
std::vector<std::string> expression_name_candidates(std::string_view name);

}  // namespace quorble::core
