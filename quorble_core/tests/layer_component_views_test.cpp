// The seven typed views of a layer component (vector, colour, colour value,
// text, switch, u32, f32): what each reaches on every kind of component,
// held against the field tables, and the dispatch rules that a field list
// alone does not give.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/component/component_ops.h"
#include "core/component/field_table.h"
#include "core/component_macros/property_name.h"
#include "core/components/content/content.h"
#include "core/components/content/path.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "core/components/motion_blur.h"
#include "core/property/vec3_property.h"

namespace quorble::core {
namespace {

// Which views read a name: one flag per view.
struct Reads {
  bool vec2 = false, color = false, color_value = false, text = false, flag = false;
};

Reads reads_of(const LayerComponent& c, std::string_view name) {
  Reads r;
  r.vec2 = c.view_property_vec2(name, [](const Property<Vec2>&) {});
  r.color = c.view_property_color(name, [](const Property<Color>&) {});
  r.color_value = c.view_property_color_value(name, [](const Property<ColorValue>&) {});
  r.text = c.view_property_string(name, [](const Property<std::string>&) {});
  r.flag = c.view_property_bool(name, [](const Property<bool>&) {});
  return r;
}

std::vector<std::string_view> field_names(const FieldList& list) {
  std::vector<std::string_view> out;
  for (const FieldInfo& f : list.fields) {
    if (f.meta.by_name) out.push_back(f.name);
  }
  return out;
}

std::vector<std::string_view> effect_field_names(const Effect& e) {
  std::vector<std::string_view> out{"is_enabled"};
  for (const ComponentPropertyInfo& p : e.properties()) out.push_back(p.name);
  return out;
}

std::vector<std::string_view> content_field_names(ContentKind kind) {
  std::vector<std::string_view> out;
  for (const PropertyInfo& p : content_property_infos(kind)) out.push_back(p.name);
  return out;
}

// Reach counts by bare field name over every component kind.
TEST(LayerComponentViews, ReachFollowsTheFieldTables) {
  int content_vec2 = 0, content_color = 0, content_color_value = 0, content_text = 0,
      content_flags = 0;
  for (std::size_t k = 0; k < kContentKindCount; ++k) {
    const auto kind = static_cast<ContentKind>(k);
    const LayerComponent c(Content::create_default(kind));
    for (std::string_view n : content_field_names(kind)) {
      const Reads r = reads_of(c, n);
      content_vec2 += r.vec2;
      content_color += r.color;
      content_color_value += r.color_value;
      content_text += r.text;
      content_flags += r.flag;
      // One view at most reads a field.
      EXPECT_LE(r.vec2 + r.color + r.color_value + r.text + r.flag, 1) << n;
    }
  }
  EXPECT_EQ(content_vec2, 8);
  EXPECT_EQ(content_color, 12);
  EXPECT_EQ(content_color_value, 9);
  EXPECT_EQ(content_text, 8);
  EXPECT_EQ(content_flags, 23);

  int effect_vec2 = 0, effect_color = 0, effect_color_value = 0, effect_text = 0;
  for (std::size_t k = 0; k < kEffectKindCount; ++k) {
    const LayerComponent c(Effect::create_default(static_cast<EffectKind>(k)));
    Reads any;
    for (std::string_view n : effect_field_names(*c.effect())) {
      const Reads r = reads_of(c, n);
      any.vec2 |= r.vec2;
      any.color |= r.color;
      any.color_value |= r.color_value;
      any.text |= r.text;
    }
    effect_vec2 += any.vec2;
    effect_color += any.color;
    effect_color_value += any.color_value;
    effect_text += any.text;
  }
  EXPECT_EQ(effect_vec2, 19);
  EXPECT_EQ(effect_color, 0);
  EXPECT_EQ(effect_color_value, 25);
  EXPECT_EQ(effect_text, 4);

  // The layer transform: only lock_scale, and only in the switch view.
  const LayerComponent transform{TransformEffect{}};
  for (std::string_view n : field_names(*component_ops<TransformEffect>().table.fields)) {
    const Reads r = reads_of(transform, n);
    EXPECT_FALSE(r.vec2 || r.color || r.color_value || r.text) << n;
    EXPECT_EQ(r.flag, n == "lock_scale") << n;
  }
  // Motion blur: is_enabled in the switch view; display_name never.
  const LayerComponent blur{MotionBlurComponent{}};
  for (std::string_view n : {"is_enabled", "samples", "shutter_angle", "display_name"}) {
    const Reads r = reads_of(blur, n);
    EXPECT_FALSE(r.vec2 || r.color || r.color_value || r.text) << n;
    EXPECT_EQ(r.flag, n == std::string_view("is_enabled")) << n;
  }
  EXPECT_FALSE(blur.view_property_u32("display_name", [](const Property<std::uint32_t>&) {}));
  EXPECT_FALSE(blur.view_property_f32("display_name", [](const Property<float>&) {}));
}

// No field name plus a channel suffix is another field name of the same
// component, so a view that stops at a field of another type and one that
// goes on past it can never give different answers.
TEST(LayerComponentViews, NoFieldNameWithASuffixIsAnotherField) {
  std::vector<std::vector<std::string_view>> lists;
  for (std::size_t k = 0; k < kContentKindCount; ++k) {
    lists.push_back(content_field_names(static_cast<ContentKind>(k)));
  }
  lists.push_back(field_names(*component_ops<TransformEffect>().table.fields));
  lists.push_back(field_names(*component_ops<MotionBlurComponent>().table.fields));
  lists.push_back(field_names(*component_ops<DirectMaskEffect>().table.fields));
  for (std::size_t k = 0; k < kEffectKindCount; ++k) {
    lists.push_back(effect_field_names(Effect::create_default(static_cast<EffectKind>(k))));
  }
  EXPECT_EQ(lists.size(), kContentKindCount + 3 + 86);
  for (const auto& list : lists) {
    const std::set<std::string_view> names(list.begin(), list.end());
    EXPECT_EQ(names.size(), list.size());
    for (std::string_view field : list) {
      for (char sep : {'.', '_'}) {
        for (char letter : std::string_view("xyzrgba")) {
          const std::string suffixed = std::string(field) + sep + letter;
          EXPECT_EQ(names.count(suffixed), 0u) << suffixed;
        }
      }
    }
  }
}

TEST(LayerComponentViews, ContentNamesFollowTheMatchingRule) {
  const LayerComponent shape(Content(ShapeContent{}));
  struct Case {
    std::string_view name;
    bool read;
  };
  for (const Case& c : {Case{"fill_gradient_center", true}, Case{"ShapeContent.fill_gradient_center", true},
                        Case{"fill_gradient_center.x", true},
                        Case{"shapecontent.fill_gradient_center", false},
                        Case{"Shape.fill_gradient_center", false}, Case{"fill_color", false},
                        Case{"", false}}) {
    EXPECT_EQ(shape.view_property_vec2(c.name, [](const Property<Vec2>&) {}), c.read) << c.name;
  }
  // emitter_size is a vector; emitter_x is a number that ends the search.
  const LayerComponent particle(Content::create_default(ContentKind::Particle));
  EXPECT_TRUE(particle.view_property_vec2("emitter_size", [](const Property<Vec2>&) {}));
  EXPECT_FALSE(particle.view_property_vec2("emitter_x", [](const Property<Vec2>&) {}));
  // font_size is a number: no text read.
  const LayerComponent text(Content(TextContent{}));
  EXPECT_FALSE(text.view_property_string("font_size", [](const Property<std::string>&) {}));
  EXPECT_TRUE(text.view_property_string("font_family", [](const Property<std::string>&) {}));
  // Switches of a shape and a path.
  EXPECT_TRUE(shape.view_property_bool("lock_size", [](const Property<bool>&) {}));
  const LayerComponent path(Content(PathContent{}));
  EXPECT_TRUE(path.view_property_bool("closed", [](const Property<bool>&) {}));
  // A null content reads nothing in any view.
  const LayerComponent null(Content::create_default(ContentKind::Null));
  EXPECT_FALSE(null.view_property_u32("width", [](const Property<std::uint32_t>&) {}));
  EXPECT_FALSE(null.view_property_f32("width.x", [](const Property<float>&) {}));
}

TEST(LayerComponentViews, LayerTransformReadsOnlyLockScaleAsASwitch) {
  const LayerComponent transform{TransformEffect{}};
  struct Case {
    std::string_view name;
    bool read;
  };
  for (const Case& c : {Case{"lock_scale", true}, Case{"TransformEffect.lock_scale", true},
                        Case{"LayerTransform.lock_scale", true}, Case{"Transform.lock_scale", true},
                        Case{"Transform(effect).lock_scale", false}, Case{"opacity", false},
                        Case{"is_enabled", false}, Case{"position", false}}) {
    EXPECT_EQ(transform.view_property_bool(c.name, [](const Property<bool>&) {}), c.read)
        << c.name;
  }
  // The number views still reach opacity under every scope spelling.
  for (std::string_view n :
       {"opacity", "TransformEffect.opacity", "LayerTransform.opacity", "Transform.opacity"}) {
    EXPECT_TRUE(transform.view_property_f32(n, [](const Property<float>&) {})) << n;
  }
  EXPECT_FALSE(
      transform.view_property_f32("Transform(effect).opacity", [](const Property<float>&) {}));
}

TEST(LayerComponentViews, TransformEffectNamesAreRewrittenOnlyOnTheTransformKind) {
  const LayerComponent fx(Effect::create_default(EffectKind::Transform));
  EXPECT_TRUE(fx.view_property_bool("Transform(effect).lock_scale", [](const Property<bool>&) {}));
  EXPECT_FALSE(fx.view_property_bool("Transform(effect)lock_scale", [](const Property<bool>&) {}));
  EXPECT_FALSE(fx.view_property_bool("Transform(effect)", [](const Property<bool>&) {}));
  // position is a three-component field, not a 2-D vector.
  EXPECT_FALSE(fx.view_property_vec2("Transform(effect).position", [](const Property<Vec2>&) {}));
  EXPECT_TRUE(fx.view_property_f32("Transform(effect).opacity", [](const Property<float>&) {}));
  // Another kind keeps the name as it is.
  const LayerComponent blur(Effect::create_default(EffectKind::Blur));
  EXPECT_FALSE(blur.view_property_f32("Transform(effect).radius", [](const Property<float>&) {}));
  EXPECT_TRUE(blur.view_property_f32("Blur.radius", [](const Property<float>&) {}));
}

TEST(LayerComponentViews, MotionBlurNumbersConvertBetweenViews) {
  MotionBlurComponent mb;
  mb.samples = Property<std::uint32_t>(8u);
  mb.shutter_angle = Property<float>(180.5f);
  mb.shutter_angle.set_expression("time * 10");
  const LayerComponent blur(mb);
  std::optional<float> samples;
  blur.view_property_f32("samples", [&](const Property<float>& p) { samples = p.base(); });
  EXPECT_EQ(samples, 8.0f);
  std::optional<std::uint32_t> angle;
  std::optional<std::string> angle_expression;
  blur.view_property_u32("shutter_angle", [&](const Property<std::uint32_t>& p) {
    angle = p.base();
    angle_expression = p.expression();
  });
  EXPECT_EQ(angle, 181u);
  EXPECT_EQ(angle_expression, std::optional<std::string>("time * 10"));
  const Property<std::uint32_t>* in_place = nullptr;
  blur.view_property_u32("samples", [&](const Property<std::uint32_t>& p) { in_place = &p; });
  EXPECT_EQ(in_place, &blur.motion_blur()->samples);
}

// The layer transform's number views: a bare rotation is its z angle, the
// other bare vectors their x; opacity reaches the u32 view rounded.
TEST(LayerComponentViews, LayerTransformNumberViews) {
  TransformEffect t;
  t.position = Vec3Property(Vec3{1.0f, 2.0f, 3.0f});
  t.rotation = Vec3Property(Vec3{4.0f, 5.0f, 6.0f});
  t.scale = Vec3Property(Vec3{7.0f, 8.0f, 9.0f});
  t.opacity = Property<float>(0.5f);
  const LayerComponent transform(t);
  struct Case {
    std::string_view name;
    float value;
  };
  for (const Case& c : {Case{"rotation", 6.0f}, Case{"position", 1.0f}, Case{"scale", 7.0f},
                        Case{"position.y", 2.0f}, Case{"rotation_x", 4.0f},
                        Case{"opacity", 0.5f}}) {
    std::optional<float> seen;
    transform.view_property_f32(c.name, [&](const Property<float>& p) { seen = p.base(); });
    EXPECT_EQ(seen, c.value) << c.name;
  }
  std::optional<std::uint32_t> opacity;
  transform.view_property_u32("opacity",
                              [&](const Property<std::uint32_t>& p) { opacity = p.base(); });
  EXPECT_EQ(opacity, 1u);
}

}  // namespace
}  // namespace quorble::core
