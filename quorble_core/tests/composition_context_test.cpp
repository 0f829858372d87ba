#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "core/base/log_target.h"
#include "core/components/content/content.h"
#include "core/components/content/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/vec3_property.h"
#include "core/systems/property/evaluate_at.h"
#include "core/systems/property/expression_engine.h"
#include "core/types/color.h"
#include "core/types/vec.h"

namespace quorble::core {
namespace {

// Ten frames a second, so 0.34 s snaps to frame 3 (0.3 s); every track
// runs linearly from its first value at 0 s to its second at 1 s.
class CompositionContextTest : public ::testing::Test {
 protected:
  CompositionContextTest() {
    comp.config.frame_rate = 10;
    comp.config.width = 640;
    comp.config.height = 360;
    comp.access_float_property_by_name(layer, "opacity", [](Property<float>& p) {
      p.add_keyframe(0.0f, 0.0);
      p.add_keyframe(1.0f, 1.0);
    });
    comp.access_vec3_property_by_name(layer, "position", [](Vec3Property& p) {
      p.combined().add_keyframe(Vec3{0.0f, 0.0f, 0.0f}, 0.0);
      p.combined().add_keyframe(Vec3{100.0f, -50.0f, 10.0f}, 1.0);
    });
    comp.access_vec2_property_by_name(layer, "fill_gradient_center", [](Property<Vec2>& p) {
      p.add_keyframe(Vec2{0.0f, 0.0f}, 0.0);
      p.add_keyframe(Vec2{10.0f, 20.0f}, 1.0);
    });
    comp.access_color_property_by_name(layer, "fill_gradient_start", [](Property<Color>& p) {
      p.add_keyframe(Color{0.0f, 0.0f, 0.0f, 1.0f}, 0.0);
      p.add_keyframe(Color{1.0f, 0.5f, 0.0f, 1.0f}, 1.0);
    });
  }

  PropertyTarget target(std::string_view name, EntityId entity) const {
    return PropertyTarget{entity, comp.require_property_address(entity, name)};
  }
  PropertyTarget target(std::string_view name) const { return target(name, layer); }

  Composition comp;
  EntityId layer = comp.create_entity("L");
};

TEST_F(CompositionContextTest, TakesRateAndSizeFromTheSettingsAndStartsSnapped) {
  const CompositionContext ctx(comp, 2.5);
  EXPECT_EQ(ctx.time(), 2.5);
  EXPECT_EQ(ctx.frame_rate(), 10.0);
  EXPECT_EQ(ctx.width(), 640u);
  EXPECT_EQ(ctx.height(), 360u);
  EXPECT_FALSE(ctx.continuous_time());

  const CompositionContext other = ctx.with_frame_size(8, 4).with_continuous_time();
  EXPECT_EQ(other.width(), 8u);
  EXPECT_EQ(other.height(), 4u);
  EXPECT_TRUE(other.continuous_time());
  EXPECT_EQ(&other.composition(), &comp);
}

TEST_F(CompositionContextTest, NumbersComeFromKeyframesAtTheFrameOrAtTheExactTime) {
  struct Case {
    const char* name;
    float snapped;     // at 0.3 s
    float continuous;  // at 0.34 s
  };
  const Case cases[] = {
      {"opacity", 0.3f, 0.34f},
      {"LayerTransform.opacity", 0.3f, 0.34f},
      {"position_x", 30.0f, 34.0f},  // a channel of the unsplit vector
      {"position.y", -15.0f, -17.0f},
      {"LayerTransform.position_z", 3.0f, 3.4f},
      {"fill_gradient_start.r", 0.3f, 0.34f},
      {"fill_gradient_center_y", 6.0f, 6.8f},
  };
  const CompositionContext snapped(comp, 0.34);
  const CompositionContext continuous = snapped.with_continuous_time();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(Evaluable<float>::evaluate(snapped, target(c.name), 0.34), c.snapped, 1e-5f);
    EXPECT_NEAR(Evaluable<float>::evaluate(continuous, target(c.name), 0.34), c.continuous,
                1e-5f);
  }
}

TEST_F(CompositionContextTest, SplitVectorChannelsReadTheirOwnTracks) {
  comp.access_vec3_property_by_name(layer, "position", [](Vec3Property& p) {
    p.split_from_combined();
    p.split_track(Axis::Y).reset();  // stands for the combined base, 0
  });
  const CompositionContext ctx(comp, 0.5);
  EXPECT_NEAR(Evaluable<float>::evaluate(ctx, target("position_x"), 0.5), 50.0f, 1e-4f);
  EXPECT_EQ(Evaluable<float>::evaluate(ctx, target("position_y"), 0.5), 0.0f);
}

TEST_F(CompositionContextTest, TransformEffectFieldsByTheirEffectName) {
  Effect effect = Effect::create_default(EffectKind::Transform);
  TransformEffect* t = effect.get_if<TransformEffect>();
  ASSERT_NE(t, nullptr);
  t->position.combined().add_keyframe(Vec3{0.0f, 0.0f, 0.0f}, 0.0);
  t->position.combined().add_keyframe(Vec3{-10.0f, 0.0f, 0.0f}, 1.0);
  t->opacity.set_base(0.75f);
  comp.add_effect(layer, std::move(effect));

  const CompositionContext ctx(comp, 0.5);
  EXPECT_NEAR(Evaluable<float>::evaluate(ctx, target("Transform(effect).position_x"), 0.5), -5.0f,
              1e-5f);
  EXPECT_EQ(Evaluable<float>::evaluate(ctx, target("Transform(effect).opacity"), 0.5), 0.75f);
  // The layer's own transform is not the effect.
  EXPECT_NEAR(Evaluable<float>::evaluate(ctx, target("position_x"), 0.5), 50.0f, 1e-4f);
}

TEST_F(CompositionContextTest, VectorsAndColoursAreSnappedUnlessContinuous) {
  const CompositionContext snapped(comp, 0.34);
  const CompositionContext continuous = snapped.with_continuous_time();

  const Vec2 v_snapped = Evaluable<Vec2>::evaluate(snapped, target("fill_gradient_center"), 0.34);
  const Vec2 v_exact = Evaluable<Vec2>::evaluate(continuous, target("fill_gradient_center"), 0.34);
  EXPECT_NEAR(v_snapped.x, 3.0f, 1e-5f);
  EXPECT_NEAR(v_snapped.y, 6.0f, 1e-5f);
  EXPECT_NEAR(v_exact.x, 3.4f, 1e-5f);
  EXPECT_NEAR(v_exact.y, 6.8f, 1e-5f);

  // A 3-D vector read as two components.
  const Vec2 position = Evaluable<Vec2>::evaluate(snapped, target("position"), 0.34);
  EXPECT_NEAR(position.x, 30.0f, 1e-4f);
  EXPECT_NEAR(position.y, -15.0f, 1e-4f);

  const Color c = Evaluable<Color>::evaluate(continuous, target("fill_gradient_start"), 0.34);
  EXPECT_NEAR(c.r, 0.34f, 1e-5f);
  EXPECT_NEAR(c.g, 0.17f, 1e-5f);
  EXPECT_EQ(c.a, 1.0f);

  // A paint read as a colour answers with its solid colour.
  comp.access_color_value_property_by_name(layer, "fill_color", [](Property<ColorValue>& p) {
    p.set_base(ColorValue::make_solid(Color{0.25f, 0.5f, 0.75f, 1.0f}));
  });
  const Color fill = Evaluable<Color>::evaluate(snapped, target("fill_color"), 0.0);
  EXPECT_EQ(fill, (Color{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(Evaluable<ColorValue>::evaluate(snapped, target("fill_color"), 0.0).solid, fill);
}

TEST_F(CompositionContextTest, MissingPropertiesAndLayersGiveZero) {
  const CompositionContext ctx(comp, 0.5);
  const EntityId gone(99, 1);
  const Color transparent{0.0f, 0.0f, 0.0f, 0.0f};
  for (const EntityId entity : {layer, gone}) {
    const PropertyTarget missing = target("no_such_property", entity);
    EXPECT_EQ(Evaluable<float>::evaluate(ctx, missing, 0.5), 0.0f);
    EXPECT_EQ(Evaluable<std::uint32_t>::evaluate(ctx, missing, 0.5), 0u);
    EXPECT_EQ(Evaluable<Vec2>::evaluate(ctx, missing, 0.5), (Vec2{0.0f, 0.0f}));
    EXPECT_EQ(Evaluable<Color>::evaluate(ctx, missing, 0.5), transparent);
    EXPECT_EQ(Evaluable<ColorValue>::evaluate(ctx, missing, 0.5),
              ColorValue::make_solid(transparent));
    EXPECT_EQ(Evaluable<std::string>::evaluate(ctx, missing, 0.5), "");
  }
  // A name of the wrong type for the read is missing too.
  EXPECT_EQ(Evaluable<std::string>::evaluate(ctx, target("opacity"), 0.5), "");
}

TEST_F(CompositionContextTest, TextAndWholeNumbersReadTheirTracks) {
  TextContent text;
  text.text.set_base("before");
  text.text.add_keyframe_internal("Hello", InterpolationType::Hold, 1.0, kDefaultEaseIn,
                                  kDefaultEaseOut);
  text.text.add_keyframe_internal("World", InterpolationType::Hold, 2.0, kDefaultEaseIn,
                                  kDefaultEaseOut);
  comp.set_content(layer, Content(std::move(text)));
  comp.access_float_property_by_name(layer, "opacity", [](Property<float>& p) {
    p.clear_keyframes();
    p.set_base(2.6f);
  });

  // Texts are read at the time asked, never snapped.
  const CompositionContext ctx(comp, 0.0);
  EXPECT_EQ(Evaluable<std::string>::evaluate(ctx, target("text"), 1.96), "Hello");
  EXPECT_EQ(Evaluable<std::string>::evaluate(ctx, target("text"), 2.0), "World");
  EXPECT_EQ(Evaluable<std::uint32_t>::evaluate(ctx, target("opacity"), 0.0), 3u);
}

TEST_F(CompositionContextTest, WholeNumbersAreRoundedAndSaturated) {
  struct Case {
    float stored;
    std::uint32_t read;
  };
  const Case cases[] = {
      {2.5f, 3u}, {-2.5f, 0u}, {5e9f, 4294967295u}, {16777217.0f, 16777216u},
  };
  const CompositionContext ctx(comp, 0.0);
  for (const Case& c : cases) {
    comp.access_float_property_by_name(layer, "opacity", [&](Property<float>& p) {
      p.clear_keyframes();
      p.set_base(c.stored);
    });
    EXPECT_EQ(evaluate_at_name<std::uint32_t>(ctx, layer, "opacity", 0.0), c.read) << c.stored;
  }
}

TEST_F(CompositionContextTest, TypedViewsHandOverOnlyTheirOwnKind) {
  comp.set_content(layer, Content::create_default(ContentKind::Text));
  const CompositionContext ctx(comp, 0.0);
  const auto id = [](std::string_view n) { return PropertyId::from_str(n); };

  // A number offered as an integer is rounded; a text is not an integer.
  comp.access_float_property_by_name(layer, "font_size", [](Property<float>& p) { p.set_base(11.6f); });
  std::uint32_t size = 0;
  EXPECT_TRUE(ctx.view_u32_property(layer, id("font_size"), "font_size",
                                    [&](const Property<std::uint32_t>& p) { size = p.base(); }));
  EXPECT_EQ(size, 12u);
  EXPECT_FALSE(ctx.view_u32_property(layer, id("text"), "text", [](const auto&) {}));

  // Texts only through the text view; a number is no text.
  int texts = 0;
  EXPECT_TRUE(ctx.view_string_property(layer, id("Content.text"), "Content.text",
                                       [&](const Property<std::string>&) { ++texts; }));
  EXPECT_FALSE(ctx.view_string_property(layer, id("opacity"), "opacity",
                                        [&](const Property<std::string>&) { ++texts; }));
  EXPECT_EQ(texts, 1);

  // Colours and paints each through their own view.
  EXPECT_TRUE(ctx.view_color_value_property(layer, id("fill_color"), "fill_color",
                                            [](const Property<ColorValue>&) {}));
  EXPECT_FALSE(ctx.view_color_property(layer, id("fill_color"), "fill_color",
                                       [](const Property<Color>&) {}));
  EXPECT_FALSE(ctx.view_color_value_property(layer, id("opacity"), "opacity",
                                             [](const Property<ColorValue>&) {}));
}

TEST_F(CompositionContextTest, PlainColourFieldsOfEffectsRefuseGradients) {
  comp.set_content(layer, Content::create_default(ContentKind::Shape));
  comp.add_effect(layer, Effect::create_default(EffectKind::Threshold));
  const CompositionContext ctx(comp, 0.0);
  struct Case {
    EntityId entity;
    const char* name;
    bool allows;
  };
  const Case cases[] = {
      {layer, "Threshold.low_color", false},
      {layer, "Threshold[0].high_color", false},
      {layer, "fill_color", true},   // a content's paint
      {layer, "no_such_paint", true},
      {EntityId(99, 1), "fill_color", true},  // no such layer
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ctx.color_value_allows_gradient(c.entity, c.name), c.allows) << c.name;
  }
}

TEST_F(CompositionContextTest, UniqueNamesCountEveryLiveEntity) {
  const EntityId solo = comp.create_entity("Solo");
  // The store keeps names as given (the composition would number a
  // repeated one).
  comp.entity_manager.create_entity("Twin", comp.scene_graph.layer_order);
  const EntityId outside = comp.entity_manager.create_entity("Twin", comp.scene_graph.layer_order);
  // Out of the layer order, the entity still counts.
  auto& order = comp.scene_graph.layer_order;
  order.erase(std::remove(order.begin(), order.end(), outside), order.end());
  const CompositionContext ctx(comp, 0.0);
  EXPECT_EQ(ctx.find_unique_entity_by_name("Solo"), solo);
  EXPECT_EQ(ctx.find_unique_entity_by_name("L"), layer);
  EXPECT_EQ(ctx.find_unique_entity_by_name("Twin"), std::nullopt);
  EXPECT_EQ(ctx.find_unique_entity_by_name("Nobody"), std::nullopt);
}

TEST_F(CompositionContextTest, LayerQueries) {
  const CompositionContext ctx(comp, 0.0);
  EXPECT_FALSE(ctx.layer_has_expressions(layer));
  comp.dependency_manager.expressions[layer];  // an empty table holds none
  EXPECT_FALSE(ctx.layer_has_expressions(layer));
  comp.dependency_manager.expressions[layer]["opacity"] = "0.5";
  EXPECT_TRUE(ctx.layer_has_expressions(layer));

  EXPECT_FALSE(ctx.first_content_is_particle(layer));
  comp.set_content(layer, Content::create_default(ContentKind::Particle));
  EXPECT_TRUE(ctx.first_content_is_particle(layer));
  EXPECT_FALSE(ctx.first_content_is_particle(EntityId(99, 1)));
}

// Paints: every expression gives a red-to-blue linear gradient. Texts: the
// expression reads its own property again and appends "!".
class PaintAndTextEngine final : public ExpressionEngine {
 public:
  tl::expected<float, std::string> evaluate_with_stack(std::string_view, const EvaluationContext&,
                                                       EntityId, std::string_view, double, float,
                                                       std::span<const ExpressionStackEntry>) const override {
    return tl::unexpected(std::string("numbers unused"));
  }
  tl::expected<Vec2, std::string> evaluate_vec2_with_base_value(std::string_view, const EvaluationContext&,
                                                                EntityId, double, std::string_view,
                                                                const Vec2&) const override {
    return tl::unexpected(std::string("unused"));
  }
  tl::expected<Vec3, std::string> evaluate_vec3_with_base_value(std::string_view, const EvaluationContext&,
                                                                EntityId, double, std::string_view,
                                                                const Vec3&) const override {
    return tl::unexpected(std::string("unused"));
  }
  tl::expected<ColorValue, std::string> evaluate_color_value_with_base_value(
      std::string_view, const EvaluationContext&, EntityId, double, std::string_view,
      const ColorValue&) const override {
    ColorValue v = ColorValue::make_solid(Color{1.0f, 0.0f, 0.0f, 1.0f});
    v.style = ColorStyle::Linear;
    v.gradient_end = Color{0.0f, 0.0f, 1.0f, 1.0f};
    return v;
  }
  tl::expected<std::string, std::string> evaluate_string(std::string_view, const EvaluationContext& ctx,
                                                         EntityId layer, double time, std::string_view name,
                                                         std::string_view) const override {
    ++text_runs;
    const PropertyTarget self{layer, require_property_address(layer, name, std::nullopt)};
    return Evaluable<std::string>::evaluate(ctx, self, time) + "!";
  }
  tl::expected<ExpressionPropertyReference, std::string> resolve_property_reference(
      std::string_view, const EvaluationContext&, EntityId, double) const override {
    return tl::unexpected(std::string("no reference"));
  }
  std::optional<IndexedColorReference> split_indexed_color_reference_path(std::string_view) const override {
    return std::nullopt;
  }
  std::vector<ExpressionDependency> detect_dependencies(std::string_view, EntityId, std::string_view,
                                                        const EvaluationContext&) const override {
    return {};
  }
  bool uses_layer_index(std::string_view) const override { return false; }

  mutable int text_runs = 0;
};

TEST_F(CompositionContextTest, PaintExpressionsKeepGradientsOnlyWhereAllowed) {
  PaintAndTextEngine engine;
  const ScopedExpressionEngine installed(&engine);
  comp.set_content(layer, Content::create_default(ContentKind::Shape));
  comp.add_effect(layer, Effect::create_default(EffectKind::Threshold));
  comp.set_expression(layer, "fill_color", "gradient");
  comp.set_expression(layer, "Threshold[0].low_color", "gradient");
  const CompositionContext ctx(comp, 0.0);

  const ColorValue fill = Evaluable<ColorValue>::evaluate(ctx, target("fill_color"), 0.0);
  EXPECT_EQ(fill.style, ColorStyle::Linear);
  // A plain-colour field keeps the gradient's start colour as a solid.
  const ColorValue low = Evaluable<ColorValue>::evaluate(ctx, target("Threshold[0].low_color"), 0.0);
  EXPECT_EQ(low, ColorValue::make_solid(Color{1.0f, 0.0f, 0.0f, 1.0f}));
  // A colour read of a gradient paint is its start colour.
  EXPECT_EQ(Evaluable<Color>::evaluate(ctx, target("fill_color"), 0.0), (Color{1.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(CompositionContextTest, TextExpressionsAreMemoisedAndASelfReadIsCutWithAWarning) {
  PaintAndTextEngine engine;
  const ScopedExpressionEngine installed(&engine);
  std::ostringstream log;
  constexpr const char* kLogger = "quorble_core::core::systems::property::evaluate";
  auto logger = target_logger(kLogger);
  logger->sinks().push_back(std::make_shared<spdlog::sinks::ostream_sink_mt>(log));

  comp.set_content(layer, Content::create_default(ContentKind::Text));
  comp.access_string_property_by_name(layer, "text", [](Property<std::string>& p) { p.set_base("Hi"); });
  comp.set_expression(layer, "text", "self");
  const CompositionContext ctx(comp, 0.0);
  // The inner read meets the text on the evaluation stack and answers it
  // without the expression; the outer expression then appends once.
  EXPECT_EQ(Evaluable<std::string>::evaluate(ctx, target("text"), 0.0), "Hi!");
  EXPECT_NE(log.str().find("Circular dependency detected in evaluate_string_property_by_name for EntityId("),
            std::string::npos);
  EXPECT_TRUE(comp.evaluator.evaluation_stack.empty());
  // The same time and version come from the memo; another time runs again.
  const int runs = engine.text_runs;
  EXPECT_EQ(Evaluable<std::string>::evaluate(ctx, target("text"), 0.0), "Hi!");
  EXPECT_EQ(engine.text_runs, runs);
  EXPECT_EQ(Evaluable<std::string>::evaluate(ctx, target("text"), 1.0), "Hi!");
  EXPECT_EQ(engine.text_runs, runs + 1);
  logger->sinks().pop_back();
}

}  // namespace
}  // namespace quorble::core
