#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <sstream>

#include "core/base/log_target.h"
#include "core/components/content/content.h"
#include "core/composition/composition.h"
#include "core/property/address.h"
#include "core/systems/property/evaluate_at.h"
#include "core/types/color.h"
#include "core/evaluation/composition_context.h"
#include "core/systems/dependency_system.h"
#include "core/systems/property/evaluate.h"
#include "core/systems/manager.h"
#include "core/systems/property/expression/engine.h"

namespace quorble::core::expression {
namespace {

// The language installed as the process engine, read through the property
// evaluation system as the renderer and the inspector read it.
class ExpressionEndToEndTest : public ::testing::Test {
 protected:
  ExpressionEndToEndTest() {
    comp.config.frame_rate = 30;
    comp.ensure_transform_effect(a);
    comp.ensure_transform_effect(b);
    comp.access_float_property_by_name(a, "opacity", [](Property<float>& p) {
      p.add_keyframe(0.0f, 0.0);
      p.add_keyframe(1.0f, 1.0);
    });
    comp.set_expression(b, "opacity", "Layer(\"A\").LayerTransform.opacity * 0.5");
  }

  float opacity(EntityId layer, double t) const {
    const CompositionContext ctx(comp, t);
    return evaluate_property_by_name_with_id_if_present(ctx, layer, "opacity", PropertyId::from_str("opacity"), t,
                                                        -1.0f)
        .value_or(-1.0f);
  }

  const ScopedExpressionEngine installed{&expression_language_engine()};
  Composition comp;
  EntityId a = comp.create_entity("A");
  EntityId b = comp.create_entity("B");
};

TEST_F(ExpressionEndToEndTest, ALayerFollowsAnotherLayersKeyframes) {
  for (double t : {0.0, 0.5, 1.0, 2.0}) {
    EXPECT_FLOAT_EQ(opacity(b, t), 0.5f * opacity(a, t)) << t;
  }
  EXPECT_FLOAT_EQ(opacity(b, 0.5), 0.25f);

  DependencySystem dependencies;
  dependencies.update_dependencies(comp);
  const auto reads = comp.dependency_manager.property_dependencies.find(LayerPropertyName{b, "opacity"});
  ASSERT_NE(reads, comp.dependency_manager.property_dependencies.end());
  EXPECT_EQ(reads->second, (std::vector<LayerPropertyName>{{a, "opacity"}}));

  const std::uint64_t before = comp.compute_frame_version_hash(0.5);
  comp.access_float_property_by_name(a, "opacity", [](Property<float>& p) { p.add_keyframe(0.5f, 1.0); });
  EXPECT_NE(comp.compute_frame_version_hash(0.5), before);
  EXPECT_FLOAT_EQ(opacity(b, 0.5), 0.125f);
}

TEST_F(ExpressionEndToEndTest, TextsAndPaintsShowTheirExpressionsValues) {
  const EntityId title = comp.create_entity("Title");
  comp.set_content(title, Content::create_default(ContentKind::Text));
  comp.access_string_property_by_name(title, "text", [](Property<std::string>& p) { p.set_base("kept"); });
  comp.set_content(a, Content::create_default(ContentKind::Shape));
  const CompositionContext ctx(comp, 0.5);
  auto text = [&] {
    return Evaluable<std::string>::evaluate(ctx, {title, require_property_address(title, "text", std::nullopt)}, 0.5);
  };
  auto fill = [&] {
    return Evaluable<ColorValue>::evaluate(ctx, {a, require_property_address(a, "fill_color", std::nullopt)}, 0.5);
  };
  const ColorValue keyframed = fill();

  comp.set_expression(title, "text", "\"Opacity \" + Layer(\"B\").LayerTransform.opacity");
  EXPECT_EQ(text(), "Opacity 0.25");
  comp.set_expression(a, "fill_color", "[1, 0, 0]");
  EXPECT_EQ(fill(), ColorValue::make_solid(Color{1.0f, 0.0f, 0.0f, keyframed.solid.a}));

  // A failing expression leaves the keyframed value in place.
  comp.set_expression(title, "text", "Layer(\"Nobody\").name");
  EXPECT_EQ(text(), "kept");
  comp.set_expression(a, "fill_color", "Layer(\"Nobody\").LayerTransform.opacity");
  EXPECT_EQ(fill(), keyframed);
}

// Collects what the by-name evaluation logs while it lives.
class EvaluationLog {
 public:
  EvaluationLog() {
    constexpr const char* kLogger = "quorble_core::core::systems::property::evaluate";
    logger_ = target_logger(kLogger);
    logger_->sinks().push_back(std::make_shared<spdlog::sinks::ostream_sink_mt>(text_));
  }
  ~EvaluationLog() { logger_->sinks().pop_back(); }
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::shared_ptr<spdlog::logger> logger_;
};

TEST_F(ExpressionEndToEndTest, LayersReadingEachOtherAreCutWithAWarning) {
  const EvaluationLog log;
  comp.set_expression(a, "opacity", "Layer(\"B\").LayerTransform.opacity + 0.25");
  // A runs its expression, which reads B, whose expression reads A again:
  // that inner read answers A's keyframed 0.5 without the expression, so B
  // is 0.25 and A 0.5.
  EXPECT_FLOAT_EQ(opacity(a, 0.5), 0.5f);
  EXPECT_TRUE(comp.evaluator.evaluation_stack.empty());
  EXPECT_NE(log.text().find("Circular dependency detected in evaluate_property_by_name for EntityId("),
            std::string::npos);

  // The dependency system records both links, and the frame update ends.
  SystemManager manager = new_standard_system_manager();
  comp.current_time = 0.5;
  manager.update_all(comp, 0.5);
  const auto& links = comp.dependency_manager.property_dependencies;
  ASSERT_TRUE(links.contains(LayerPropertyName{a, "opacity"}));
  ASSERT_TRUE(links.contains(LayerPropertyName{b, "opacity"}));
  EXPECT_TRUE(std::isfinite(opacity(b, 0.5)));
}

TEST_F(ExpressionEndToEndTest, TheFrameUpdateFilesExpressionValuesForLaterReaders) {
  SystemManager manager = new_standard_system_manager();
  comp.current_time = 0.5;
  manager.update_all(comp, 0.5);
  // Readers after the update find B's expression value in the frame's
  // results, keyed as by-name evaluation keys them.
  const std::size_t filed = comp.evaluator.property_cache.f32_results.size();
  EXPECT_FLOAT_EQ(opacity(b, 0.5), 0.25f);
  EXPECT_EQ(comp.evaluator.property_cache.f32_results.size(), filed);
}

// The evaluation system keeps each property's compiled program; an edit of
// the text, through the composition or on the property itself and even to
// a text of the same length, is evaluated anew, and clearing the caches
// loses nothing.
TEST_F(ExpressionEndToEndTest, AnEditedExpressionIsNeverAnsweredByItsOldProgram) {
  const auto at_one = [&] {
    comp.evaluator.reset_stats();
    return opacity(b, 1.0);
  };
  comp.set_expression(b, "opacity", "time * 0.25");
  EXPECT_FLOAT_EQ(at_one(), 0.25f);
  EXPECT_FLOAT_EQ(at_one(), 0.25f);
  comp.set_expression(b, "opacity", "time * 0.75");
  EXPECT_FLOAT_EQ(at_one(), 0.75f);
  comp.access_float_property_by_name(b, "opacity", [](Property<float>& p) { p.set_expression("time * 0.5"); });
  EXPECT_FLOAT_EQ(at_one(), 0.5f);
  comp.evaluator.clear_cache();
  EXPECT_FLOAT_EQ(at_one(), 0.5f);
  comp.set_expression(b, "opacity", "Layer(\"A\").LayerTransform.opacity * 0.5");
  EXPECT_FLOAT_EQ(at_one(), 0.5f * opacity(a, 1.0));
}

}  // namespace
}  // namespace quorble::core::expression
