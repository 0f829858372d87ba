#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/systems/property/property_name_aliases.h"

namespace quorble::core {
namespace {

using Names = std::vector<std::string>;

TEST(PropertyNameAliasesTest, ExpressionNameCandidatesInOrder) {
  const struct {
    std::string_view name;
    Names expected;
  } cases[] = {
      {"Blur[0].radius", {"Blur[0].radius", "radius", "Blur[0]_radius", "Blur.radius"}},
      {"Transform[0].rotation",
       {"Transform[0].rotation", "Transform(effect).rotation", "Transform[0].rotation_z",
        "Transform(effect).rotation_z"}},
      // No unindexed form for a second Transform effect; the index is
      // written back in plain decimal.
      {"Transform[1].scale.x", {"Transform[1].scale.x", "Transform[1].scale_x"}},
      {"Transform[+01].scale_x", {"Transform[1].scale_x", "Transform[1].scale.x"}},
      {"Transform(effect).position_x",
       {"Transform(effect).position_x", "Transform[0].position_x", "Transform(effect).position.x",
        "Transform[0].position.x"}},
      {"opacity",
       {"opacity", "LayerTransform.opacity", "Transform.opacity", "TransformEffect.opacity",
        "LayerTransform_opacity", "Transform_opacity", "TransformEffect_opacity",
        "layertransform.opacity", "LAYERTRANSFORM.opacity", "transform.opacity",
        "TRANSFORM.opacity", "transformeffect.opacity", "TRANSFORMEFFECT.opacity"}},
      // A single channel letter is not offered as a field of its own.
      {"fill_color.r", {"fill_color.r", "fill_color_r", "fill.color.r", "FILL.color.r"}},
      {"effect.foo_bar",
       {"effect.foo_bar", "foo_bar", "effect_foo_bar", "effect.foo.bar", "foo.bar",
        "EFFECT.foo_bar", "EFFECT.foo.bar", "FOO.bar"}},
      {"Glow(1).radius", {"Glow(1).radius", "radius", "Glow(1)_radius"}},
      {"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(expression_name_candidates(c.name), c.expected) << c.name;
}

TEST(PropertyNameAliasesTest, ScopedRotationOffersTheScopedTwinBeforeSeparatorSwaps) {
  const Names names = expression_name_candidates("LayerTransform.rotation");
  const Names head(names.begin(), names.begin() + 6);
  EXPECT_EQ(head, (Names{"LayerTransform.rotation", "rotation", "Transform.rotation",
                         "TransformEffect.rotation", "rotation_z",
                         "LayerTransform.rotation_z"}));
  // Each name appears once even when several steps offer it.
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i], names[j]);
  }
}

TEST(PropertyNameAliasesTest, OddTextsGiveTheTextItselfFirst) {
  for (std::string_view name : {".", "[", "]", "[0].x", "Blur[", "Blur[0]", "a.", ".x",
                                "\xC3\xA9t\xC3\xA9.x", "Transform[0]", "Transform[].x"}) {
    const Names names = expression_name_candidates(name);
    ASSERT_FALSE(names.empty()) << name;
    EXPECT_EQ(names.front(), name);
  }
}

TEST(PropertyNameAliasesTest, EffectScopeVersionAliases) {
  const struct {
    std::string_view name;
    Names expected;
  } cases[] = {
      {"Blur[2].radius", {"Blur.radius"}},
      {"DropShadow[0].color.r", {"DropShadow.color.r"}},
      {"Transform[0].position", {"Transform(effect).position"}},
      {"Transform[1].position", {}},
      {"Blur[0]", {}},
      {"[0].x", {}},
      {"Blur[0]_radius", {}},
      {"Blur[0.radius", {}},
      {"radius", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(effect_scope_version_aliases(c.name), c.expected) << c.name;
}

TEST(PropertyNameAliasesTest, RotationFieldVersionAliases) {
  const struct {
    std::string_view name;
    Names expected;
  } cases[] = {
      {"rotation", {"rotation", "rotation_z"}},
      {"rotation_z", {"rotation_z", "rotation"}},
      {"LayerTransform.rotation", {"LayerTransform.rotation", "LayerTransform.rotation_z"}},
      {"Transform(effect).rotation_z",
       {"Transform(effect).rotation_z", "Transform(effect).rotation"}},
      // The field after the scope is the one renamed, even when the scope
      // spells "rotation" too.
      {"rotation_fx.rotation", {"rotation_fx.rotation", "rotation_fx.rotation_z"}},
      {"rotation_x", {"rotation_x"}},
      {"myrotation", {"myrotation"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rotation_field_version_aliases(c.name), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quorble::core
