#include "ui/icons/component_icon.h"

#include <gtest/gtest.h>

#include <set>

#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "core/components/motion_blur.h"
#include "api/component_descriptors/catalogue.h"

namespace quorble::ui::icons {
namespace {

TEST(ComponentIcon, ContentKindsShowTheirGlyphs) {
  struct Case {
    const char* kind;
    char32_t glyph;
  };
  const Case cases[] = {
      {"shape", 0xED37},      {"solid", 0xED37},      {"path", 0xEF1D},        {"text", 0xEE6D},
      {"image", 0xEB0A},      {"video", 0xEB0A},      {"audio", 0xEB51},       {"particle", 0xEB79},
      {"adjustment", 0xEC38}, {"precomposition", 0xEAFF}, {"null", 0xEE0C},
  };
  for (const Case& c : cases) {
    const std::optional<core::Content> content = core::Content::create_default(c.kind);
    ASSERT_TRUE(content) << c.kind;
    EXPECT_EQ(ComponentIcon::for_content(*content).glyph(), c.glyph) << c.kind;
    EXPECT_EQ(ComponentIcon::for_layer_component(core::LayerComponent(*content)).glyph(), c.glyph) << c.kind;
  }
}

TEST(ComponentIcon, EffectsShowTheirKindOrCategoryGlyph) {
  struct Case {
    const char* type_name;
    ComponentIcon icon;
  };
  const Case cases[] = {
      // Own icons whatever the category.
      {"Keying", ComponentIcon::Transform},
      {"Transform", ComponentIcon::Transform},
      {"Blend", ComponentIcon::Transform},
      {"Particle", ComponentIcon::Particle},
      // The masks and the other composite and matte effects.
      {"Unmult", ComponentIcon::Mask},
      {"DirectMask", ComponentIcon::Mask},
      {"Stroke", ComponentIcon::Mask},
      // By category.
      {"Blur", ComponentIcon::Stylize},
      {"Glow", ComponentIcon::Stylize},
      {"BrightnessContrast", ComponentIcon::Color},
      {"WaveWarp", ComponentIcon::Distort},
      {"LinearWipe", ComponentIcon::Distort},
      {"FractalNoise", ComponentIcon::Generate},
      {"Echo", ComponentIcon::Time},
      {"TextAnimator", ComponentIcon::Text},
      {"TextSelector", ComponentIcon::Text},
      {"ScalarControl", ComponentIcon::Control},
      // Unknown to the catalogue.
      {"NoSuchEffect", ComponentIcon::Generic},
      {"", ComponentIcon::Generic},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComponentIcon::for_effect_type(c.type_name), c.icon) << c.type_name;
    if (std::optional<core::Effect> effect = core::Effect::create_default(c.type_name)) {
      EXPECT_EQ(ComponentIcon::for_layer_component(core::LayerComponent(std::move(*effect))), c.icon)
          << c.type_name;
    }
  }
  EXPECT_EQ(ComponentIcon::for_effect_type("Keying").glyph(), 0xF22Fu);
  EXPECT_EQ(ComponentIcon::for_effect_type("Glow").glyph(), 0xF6D7u);
  EXPECT_EQ(ComponentIcon::for_effect_type("Unmult").glyph(), 0xEEB0u);
  EXPECT_EQ(ComponentIcon::for_effect_type("NoSuchEffect").glyph(), 0xEB20u);
}

TEST(ComponentIcon, LayerTransformMaskAndMotionBlurHaveIconsOfTheirOwn) {
  EXPECT_EQ(ComponentIcon::for_layer_component(core::LayerComponent(core::TransformEffect{})).glyph(), 0xF22Fu);
  EXPECT_EQ(ComponentIcon::for_layer_component(core::LayerComponent(core::DirectMaskEffect{})).glyph(), 0xEEB0u);
  EXPECT_EQ(ComponentIcon::for_layer_component(core::LayerComponent(core::MotionBlurComponent{})).glyph(), 0xEF8Cu);
}

TEST(ComponentIcon, EveryCatalogueEntryHasAnIconAndOnlyShapeAndGenerateShareAGlyph) {
  // Every descriptor's kind maps to a variant other than Generic: the
  // catalogue gives no built-in effect or content the "other" kind.
  for (const auto& d : api::component_descriptors::all_effect_descriptors()) {
    EXPECT_NE(ComponentIcon::for_effect_type(d.type_name), ComponentIcon::Generic) << d.type_name;
  }
  std::set<char32_t> glyphs;
  for (std::size_t i = 0; i < ComponentIcon::kCount; ++i) glyphs.insert(kComponentIconGlyphs[i]);
  EXPECT_EQ(glyphs.size(), ComponentIcon::kCount - 1);
  EXPECT_EQ(ComponentIcon(ComponentIcon::Shape).glyph(), ComponentIcon(ComponentIcon::Generate).glyph());
  EXPECT_EQ(ComponentIcon(ComponentIcon::MotionBlur).name(), "MotionBlur");
}

}  // namespace
}  // namespace quorble::ui::icons
