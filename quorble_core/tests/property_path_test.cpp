#include "core/property/path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/base/hash.h"
#include "core/components/effect/effect.h"
#include "core/evaluation_context.h"
#include "core/property/id.h"

namespace quorble::core {
namespace {

using Plain = PropertyPath::Plain;
using Scoped = PropertyPath::Scoped;
using Indexed = PropertyPath::IndexedEffect;

TEST(PropertyIdTest, IsSipHash13OfTextAndTerminator) {
  EXPECT_EQ(PropertyId::from_str("opacity").value, 0x9380d306ad382dabull);

  Hasher terminator_only;
  const unsigned char ff = 0xFF;
  terminator_only.write_bytes(&ff, 1);
  EXPECT_EQ(PropertyId::from_str("").value, terminator_only.finish());

  EXPECT_NE(PropertyId::from_str("a"), PropertyId::from_str("a "));
  EXPECT_NE(PropertyId::from_str("Opacity"), PropertyId::from_str("opacity"));
}

TEST(PropertyPathTest, ParsesPlainScopedAndIndexedForms) {
  const struct {
    std::string_view text;
    PropertyPath::Form form;
  } cases[] = {
      {"Blur[0].radius", Indexed{0, "Blur", "radius"}},
      {"Blur[+2].radius", Indexed{2, "Blur", "radius"}},
      {"Blur[01].radius", Indexed{1, "Blur", "radius"}},
      {"Fill[1].color.r", Indexed{1, "Fill", "color.r"}},
      {"A[b[3].f", Indexed{3, "A[b", "f"}},
      {"Blur[18446744073709551615].r", Indexed{18446744073709551615ull, "Blur", "r"}},
      {"Blur[18446744073709551616].r", Scoped{"Blur[18446744073709551616]", "r"}},
      {"Blur[-1].radius", Scoped{"Blur[-1]", "radius"}},
      {"Blur[].radius", Scoped{"Blur[]", "radius"}},
      {"Blur[x].radius", Scoped{"Blur[x]", "radius"}},
      {"Blur[ 1].radius", Scoped{"Blur[ 1]", "radius"}},
      {"Blur[+].radius", Scoped{"Blur[+]", "radius"}},
      {"[0].radius", Scoped{"[0]", "radius"}},
      {"Blur[0].", Plain{"Blur[0]."}},
      {"position.x", Plain{"position.x"}},
      {"opacity", Plain{"opacity"}},
      {"position.q", Scoped{"position", "q"}},
      {"Position.x", Scoped{"Position", "x"}},
      {"Fill.x", Scoped{"Fill", "x"}},
      {"position.xy", Scoped{"position", "xy"}},
      {"position.X", Scoped{"position", "X"}},
      {"a.b.c", Scoped{"a", "b.c"}},
      {"é.x", Plain{"é.x"}},
      {".x", Plain{".x"}},
      {"position.", Plain{"position."}},
      {"", Plain{""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PropertyPath::parse(c.text).form(), c.form) << c.text;
  }
}

TEST(PropertyPathTest, ResolvesAgainstStackEntries) {
  struct Entry {
    std::string_view type_name;
    std::optional<std::uint64_t> effect_index;
    bool in_effect_list;
  };
  const Entry content{"Content", std::nullopt, false};
  const Entry transform{"LayerTransform", std::nullopt, false};
  const Entry motion_blur{"MotionBlur", std::nullopt, false};
  const Entry mask0{"DirectMask", 0, true};
  const Entry blur0{"Blur", 0, true};
  const Entry blur1{"Blur", 1, true};
  const Entry transform_fx0{"Transform", 0, true};
  const Entry transform_fx1{"Transform", 1, true};

  const struct {
    std::string_view path;
    Entry entry;
    std::optional<std::string_view> field;
  } cases[] = {
      {"opacity", content, "opacity"},
      {"opacity", transform, "opacity"},
      {"opacity", motion_blur, "opacity"},
      {"opacity", blur0, std::nullopt},
      {"opacity", mask0, std::nullopt},
      {"position.x", transform, "position.x"},
      {"Blur.radius", blur0, "radius"},
      {"Blur.radius", blur1, std::nullopt},
      {"Blur.radius", content, std::nullopt},
      {"Blur[1].radius", blur1, "radius"},
      {"Blur[1].radius", blur0, std::nullopt},
      {"Blur[0].radius", transform_fx0, std::nullopt},
      {"Transform(effect).position", transform_fx0, "position"},
      {"Transform(effect).position", transform_fx1, "position"},
      {"Transform(effect).position", transform, std::nullopt},
      {"Transform.position", transform, "position"},
      {"TransformEffect.position", transform, "position"},
      {"LayerTransform.position", transform, "position"},
      {"Transform.position", transform_fx0, "position"},
      {"Transform.position", transform_fx1, std::nullopt},
      {"Transform.position", content, std::nullopt},
      {"scale.is_split", transform, "scale.is_split"},
      {"scale.is_split", content, std::nullopt},
      {"Content.width", content, "width"},
      {"Content.width", transform, std::nullopt},
      {"Fill.color", transform, std::nullopt},
      {"DirectMask.feather", mask0, "feather"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PropertyPath::resolve_for_component(c.path, c.entry.type_name,
                                                  c.entry.effect_index, c.entry.in_effect_list),
              c.field)
        << c.path << " on " << c.entry.type_name;
  }
}

TEST(PropertyPathTest, ResolvesInAComponentStackWalkedInOrder) {
  const ComponentStackEntry stack[] = {
      {kContentTypeName, false},    {kLayerTransformTypeName, false}, {kDirectMaskTypeName, true},
      {"Blur", true},               {"Blur", true},                   {"Transform", true},
      {kMotionBlurTypeName, false},
  };
  // Which fields each entry has.
  const std::vector<std::vector<std::string_view>> fields = {
      {"width", "fill_color"}, {"opacity", "position", "position.is_split"}, {"feather"},
      {"radius"},              {"radius"},  {"position"}, {"samples"},
  };
  const auto has_field = [&](std::size_t entry, std::string_view field) {
    const auto& f = fields[entry];
    return std::find(f.begin(), f.end(), field) != f.end();
  };
  const struct {
    std::string_view path;
    std::optional<ResolvedStackField> resolved;
  } cases[] = {
      {"opacity", ResolvedStackField{1, "opacity"}},
      {"width", ResolvedStackField{0, "width"}},
      {"samples", ResolvedStackField{6, "samples"}},
      {"Blur.radius", ResolvedStackField{3, "radius"}},
      {"Blur[1].radius", ResolvedStackField{4, "radius"}},
      {"Blur[2].radius", std::nullopt},
      {"DirectMask[0].feather", ResolvedStackField{2, "feather"}},
      {"feather", std::nullopt},
      {"Transform(effect).position", ResolvedStackField{5, "position"}},
      {"Transform.position", ResolvedStackField{1, "position"}},
      {"position.is_split", ResolvedStackField{1, "position.is_split"}},
      {"Glow.radius", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_in_component_stack(c.path, stack, has_field), c.resolved) << c.path;
  }
}

std::vector<Effect> effects_of(std::initializer_list<std::string_view> type_names) {
  std::vector<Effect> effects;
  for (std::string_view name : type_names) {
    auto effect = Effect::create_default(name);
    EXPECT_TRUE(effect.has_value()) << name;
    if (effect) effects.push_back(std::move(*effect));
  }
  return effects;
}

std::vector<const Effect*> pointers(const std::vector<Effect>& effects) {
  std::vector<const Effect*> out;
  for (const Effect& e : effects) out.push_back(&e);
  return out;
}

class ParticleContext final : public EvaluationContext {
 public:
  explicit ParticleContext(bool particle_content) : particle_content_(particle_content) {}
  double frame_rate() const override { return 30.0; }
  bool layer_has_expressions(EntityId) const override { return false; }
  bool first_content_is_particle(EntityId) const override { return particle_content_; }
  const PropertyEvaluationSystem& property_evaluation() const override { std::abort(); }

 private:
  bool particle_content_;
};

TEST(EffectScopeTest, CountsEarlierEffectsOfTheSameType) {
  const std::vector<Effect> list = effects_of({"Blur", "Glow", "Blur"});
  const std::vector<const Effect*> effects = pointers(list);
  ASSERT_EQ(effects.size(), 3u);
  EXPECT_EQ(effect_property_scope(effects, 0), "Blur[0]");
  EXPECT_EQ(effect_property_scope(effects, 1), "Glow[0]");
  EXPECT_EQ(effect_property_scope(effects, 2), "Blur[1]");
  EXPECT_EQ(effect_property_scope(effects, 3), std::nullopt);
}

TEST(EffectScopeTest, LeadingParticleEffectAddressesParticleContent) {
  const std::vector<Effect> list = effects_of({"Particle", "Blur", "Particle"});
  const std::vector<const Effect*> effects = pointers(list);
  ASSERT_EQ(effects.size(), 3u);
  const EntityId layer(0, 1);
  const ParticleContext with_particles(true), without_particles(false);
  EXPECT_EQ(processing_effect_property_scope(with_particles, layer, effects, 0), "Content");
  EXPECT_EQ(processing_effect_property_scope(without_particles, layer, effects, 0), "Particle[0]");
  EXPECT_EQ(processing_effect_property_scope(with_particles, layer, effects, 2), "Particle[1]");
  EXPECT_EQ(processing_effect_property_scope(with_particles, layer, effects, 1), "Blur[0]");
  EXPECT_EQ(processing_effect_property_scope(with_particles, layer, effects, 3), std::nullopt);
}

TEST(TransformScopeTest, SplitsLayerTransformSpellingsToOneScope) {
  const struct {
    std::string_view text;
    std::optional<std::string_view> scope;
    std::string_view rest;
  } cases[] = {
      {"Transform(effect).position", "Transform(effect)", "position"},
      {"Transform[abc].x", "Transform[abc]", "x"},
      {"Transform[1]x", std::nullopt, "Transform[1]x"},
      {"Transform[1]", std::nullopt, "Transform[1]"},
      {"Transform.", "LayerTransform", ""},
      {"LayerTransform.", "LayerTransform", ""},
      {"Transform.scale_x", "LayerTransform", "scale_x"},
      {"TransformEffect.position", "LayerTransform", "position"},
      {"LayerTransform.position_y", "LayerTransform", "position_y"},
      {"position_y", std::nullopt, "position_y"},
      {"Blur[0].x", std::nullopt, "Blur[0].x"},
      {"Transform", std::nullopt, "Transform"},
  };
  for (const auto& c : cases) {
    const ScopeSplit split = split_transform_scope(c.text);
    EXPECT_EQ(split.scope, c.scope) << c.text;
    EXPECT_EQ(split.rest, c.rest) << c.text;
  }
}

TEST(TransformScopeTest, OwnedSplitKeepsSpellingAndNormalisesIndices) {
  const struct {
    std::string_view text;
    std::optional<std::string> scope;
    std::string_view rest;
  } cases[] = {
      {"Blur[+01].x", "Blur[1]", "x"},
      {"Transform[2].position.x", "Transform[2]", "position.x"},
      {"Transform(effect).scale", "Transform(effect)", "scale"},
      {"LayerTransform.scale", "LayerTransform", "scale"},
      {"TransformEffect.scale", "TransformEffect", "scale"},
      {"Transform.scale", "Transform", "scale"},
      {"Transform.", "Transform", ""},
      {"scale", std::nullopt, "scale"},
      {"Fill.color", std::nullopt, "Fill.color"},
  };
  for (const auto& c : cases) {
    const OwnedScopeSplit split = split_property_scope_owned(c.text);
    EXPECT_EQ(split.scope, c.scope) << c.text;
    EXPECT_EQ(split.rest, c.rest) << c.text;
  }
}

}  // namespace
}  // namespace quorble::core
