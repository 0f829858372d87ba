#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "core/base/log_target.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"
#include "core/components/effect/impls/stylize.h"
#include "core/components/effect/impls/transition.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/vec3_property.h"
#include "core/render_graph.h"
#include "core/systems/dependency_system.h"
#include "core/systems/manager.h"
#include "core/systems/property/batch.h"
#include "core/systems/property/evaluate.h"
#include "core/systems/property/evaluate_at.h"
#include "core/systems/property/expression_engine.h"
#include "core/systems/property_system.h"
#include "core/types/color.h"
#include "core/types/vec.h"

namespace quorble::core {
namespace {

// A stand-in expression language: "read NAME" is the value of the layer's
// property NAME plus one, "read LAYER:NAME" the same on the layer named
// LAYER; a number is that number. It reads back through by-name
// evaluation like the real engine does.
class ReadingEngine final : public ExpressionEngine {
 public:
  tl::expected<float, std::string> evaluate_with_stack(
      std::string_view expression, const EvaluationContext& ctx, EntityId layer,
      std::string_view, double time, float, std::span<const ExpressionStackEntry>) const override {
    ++runs;
    if (!expression.starts_with("read ")) return std::stof(std::string(expression));
    const auto [target, name] = split(expression.substr(5), ctx, layer);
    const auto v = evaluate_property_by_name_with_id_if_present(ctx, target, name,
                                                                PropertyId::from_str(name), time, 0.0f);
    if (!v) return tl::unexpected(std::string("no such property"));
    return *v + 1.0f;
  }
  tl::expected<Vec2, std::string> evaluate_vec2_with_base_value(
      std::string_view, const EvaluationContext&, EntityId, double, std::string_view,
      const Vec2&) const override {
    return tl::unexpected(std::string("unused"));
  }
  tl::expected<Vec3, std::string> evaluate_vec3_with_base_value(
      std::string_view, const EvaluationContext&, EntityId, double, std::string_view,
      const Vec3&) const override {
    return tl::unexpected(std::string("unused"));
  }
  tl::expected<ColorValue, std::string> evaluate_color_value_with_base_value(
      std::string_view, const EvaluationContext&, EntityId, double, std::string_view,
      const ColorValue&) const override {
    return tl::unexpected(std::string("unused"));
  }
  tl::expected<std::string, std::string> evaluate_string(std::string_view, const EvaluationContext&,
                                                         EntityId, double, std::string_view,
                                                         std::string_view) const override {
    return tl::unexpected(std::string("unused"));
  }
  tl::expected<ExpressionPropertyReference, std::string> resolve_property_reference(
      std::string_view, const EvaluationContext&, EntityId, double) const override {
    return tl::unexpected(std::string("unused"));
  }
  std::optional<IndexedColorReference> split_indexed_color_reference_path(
      std::string_view) const override {
    return std::nullopt;
  }
  std::vector<ExpressionDependency> detect_dependencies(std::string_view expression, EntityId layer,
                                                        std::string_view,
                                                        const EvaluationContext& ctx) const override {
    if (!expression.starts_with("read ")) return {};
    const auto [target, name] = split(expression.substr(5), ctx, layer);
    return {ExpressionDependency{target, std::string(name)}};
  }
  bool uses_layer_index(std::string_view) const override { return false; }

  mutable int runs = 0;

 private:
  static std::pair<EntityId, std::string_view> split(std::string_view text,
                                                     const EvaluationContext& ctx, EntityId layer) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return {layer, text};
    const auto other = ctx.as_composition_context()->find_entity_by_name_at(text.substr(0, colon), 0.0);
    return {other.value_or(layer), text.substr(colon + 1)};
  }
};

void keyframe_opacity(Composition& comp, EntityId layer, float from, float to) {
  comp.access_float_property_by_name(layer, "opacity", [&](Property<float>& p) {
    p.add_keyframe(from, 0.0);
    p.add_keyframe(to, 1.0);
  });
}

std::optional<float> by_name(const Composition& comp, EntityId layer, std::string_view name,
                             double time) {
  const CompositionContext ctx(comp, time);
  return evaluate_property_by_name_with_id_if_present(ctx, layer, name, PropertyId::from_str(name),
                                                      time, 0.0f);
}

class PropertySystemTest : public ::testing::Test {
 protected:
  PropertySystemTest() { comp.ensure_transform_effect(layer); }

  Composition comp;
  EntityId layer = comp.create_entity("L");
};

TEST_F(PropertySystemTest, SnapsTheCurrentTimeToTheFrameGridHalvesAwayFromZero) {
  struct Case {
    std::uint32_t rate;
    double time;
    double snapped;
  };
  const Case cases[] = {
      {30, 1.05, 32.0 / 30.0}, {2, 1.25, 1.5}, {2, -0.25, -0.5}, {0, 2.5, 3.0}, {1, -1.5, -2.0},
  };
  PropertySystem system;
  for (const Case& c : cases) {
    comp.config.frame_rate = c.rate;
    comp.current_time = c.time;
    system.update(comp, 0.0);
    EXPECT_DOUBLE_EQ(comp.current_time, c.snapped) << c.rate << " " << c.time;
  }
}

TEST_F(PropertySystemTest, FillsTheFrameWithPlannedValuesAndKeepsThePlanForValueEdits) {
  comp.config.frame_rate = 10;
  keyframe_opacity(comp, layer, 0.0f, 1.0f);
  PropertySystem system;
  comp.current_time = 0.5;
  system.update(comp, 0.0);
  ASSERT_TRUE(system.plan().has_value());
  ASSERT_EQ(system.plan()->tasks.size(), 1u);
  EXPECT_EQ(std::get<FloatEvaluationTask>(system.plan()->tasks[0]).name, "opacity");
  EXPECT_EQ(comp.evaluator.property_cache.f32_results.size(), 1u);
  EXPECT_FLOAT_EQ(comp.get_transform(layer)->opacity, 0.5f);

  // A keyframe's value changes and a second keyframe is added: same plan.
  const PropertyAddress opacity = comp.require_property_address(layer, "opacity");
  Keyframe moved;
  moved.time = 1.0;
  moved.value = 0.2f;
  comp.apply_keyframe_address_internal(opacity, moved);
  system.update(comp, 0.0);
  system.update(comp, 0.0);
  EXPECT_EQ(system.plans_built(), 1u);
  EXPECT_FLOAT_EQ(comp.get_transform(layer)->opacity, 0.1f);

  // The first keyframe of another property changes the plan.
  Keyframe first;
  first.time = 0.0;
  first.value = 45.0f;
  comp.apply_keyframe_address_internal(comp.require_property_address(layer, "rotation_z"), first);
  system.update(comp, 0.0);
  EXPECT_EQ(system.plans_built(), 2u);
  EXPECT_EQ(system.plan()->tasks.size(), 2u);
}

TEST_F(PropertySystemTest, MovingAKeyframeKeepsThePlanWhileTheFirstKeyframeRebuildsIt) {
  comp.config.frame_rate = 10;
  keyframe_opacity(comp, layer, 0.0f, 1.0f);
  PropertySystem system;
  comp.current_time = 0.5;
  system.update(comp, 0.0);
  ASSERT_EQ(system.plans_built(), 1u);

  // The second keyframe moves from 1 s to 0.5 s, as the keyframe move
  // command rewrites a track: the value at 0.5 s follows, the plan stays.
  const PropertyAddress opacity = comp.require_property_address(layer, "opacity");
  comp.access_scalar_keyframe_track_mut_address(opacity, [](Property<float>& track) {
    std::vector<PropertyKeyframe<float>> keys(track.keyframes().begin(), track.keyframes().end());
    keys.back().time = 0.5;
    return track.set_keyframes(std::move(keys));
  });
  system.update(comp, 0.0);
  EXPECT_EQ(system.plans_built(), 1u);
  EXPECT_FLOAT_EQ(comp.get_transform(layer)->opacity, 1.0f);

  // The same accessor giving rotation its first keyframe changes what is
  // animated: the plan is rebuilt and evaluates rotation too.
  const PropertyAddress rotation = comp.require_property_address(layer, "rotation_z");
  comp.access_scalar_keyframe_track_mut_address(rotation, [](Property<float>& track) {
    return track.set_keyframes({PropertyKeyframe<float>{0.0, 45.0f}});
  });
  system.update(comp, 0.0);
  EXPECT_EQ(system.plans_built(), 2u);
  EXPECT_EQ(system.plan()->tasks.size(), 2u);
}

TEST_F(PropertySystemTest, AnotherCompositionWithEqualCountersGetsItsOwnPlanAndLinks) {
  ReadingEngine engine;
  const ScopedExpressionEngine installed(&engine);
  Composition other = comp;  // equal counters, another composition
  const EntityId reader = other.create_entity("R");
  other.ensure_transform_effect(reader);
  other.set_expression(reader, "opacity", "read L:opacity");
  // Make the counters of both equal again.
  comp.version_tracker = other.version_tracker;
  comp.structure_version = other.structure_version;
  comp.animated_properties_version = other.animated_properties_version;

  SystemManager manager = new_standard_system_manager();
  manager.update_all(comp, 0.0);
  const auto* system = dynamic_cast<const PropertySystem*>(manager.systems()[1].system.get());
  ASSERT_NE(system, nullptr);
  EXPECT_TRUE(system->plan()->tasks.empty());

  manager.update_all(other, 0.0);
  EXPECT_EQ(system->plan()->tasks.size(), 1u);
  const auto& dependents = other.dependency_manager.property_dependents;
  const auto it = dependents.find(LayerPropertyName{layer, "opacity"});
  ASSERT_NE(it, dependents.end());
  ASSERT_EQ(it->second.size(), 1u);
  EXPECT_EQ(it->second[0].layer, reader);
}

TEST_F(PropertySystemTest, TimeDrivenEffectFieldsAdvanceWithoutRecordingAChange) {
  WaveWarpEffect wave;
  wave.phase.set_base(90.0f);
  wave.speed.set_base(0.5f);
  comp.add_effect(layer, Effect(wave));
  comp.config.frame_rate = 10;
  comp.current_time = 2.0;
  const std::uint64_t global = comp.version_tracker.global_version();
  const std::uint64_t bumps = comp.version_tracker.property_change_count(layer);
  PropertySystem system;
  system.update(comp, 0.0);
  const auto effects = comp.get_effects(layer);
  ASSERT_TRUE(effects.has_value());
  EXPECT_FLOAT_EQ(effects->back().get_if<WaveWarpEffect>()->_calculated_phase.base(), 1.25f);
  EXPECT_EQ(comp.version_tracker.global_version(), global);
  EXPECT_EQ(comp.version_tracker.property_change_count(layer), bumps);
}

TEST_F(PropertySystemTest, FloatViewScansOnceUntilTheCompositionChanges) {
  const CompositionContext ctx(comp, 0.0);
  const auto misses = [&] { return comp.evaluator.location_misses; };
  const auto view = [&] {
    float seen = -1.0f;
    ctx.view_float_property(layer, "LayerTransform.opacity",
                            [&](const Property<float>& p) { seen = p.base(); });
    return seen;
  };
  const std::uint64_t start = misses();
  EXPECT_EQ(view(), 1.0f);
  EXPECT_EQ(misses(), start + 1);
  EXPECT_EQ(view(), 1.0f);
  EXPECT_EQ(misses(), start + 1);
  comp.set_property_unified_by_name(layer, "opacity", float_value(0.25f));
  EXPECT_EQ(view(), 0.25f);
  EXPECT_EQ(misses(), start + 2);
}

TEST_F(PropertySystemTest, IndexedEffectNamesReachTheirInstanceAndPlainFieldsNone) {
  BlurEffect first;
  first.radius.set_base(3.0f);
  BlurEffect second;
  second.radius.set_base(7.0f);
  comp.add_effect(layer, Effect(first));
  comp.add_effect(layer, Effect(second));
  EXPECT_EQ(by_name(comp, layer, "Blur[1].radius", 0.0), 7.0f);
  EXPECT_EQ(by_name(comp, layer, "Blur.radius", 0.0), 3.0f);
  EXPECT_EQ(by_name(comp, layer, "radius", 0.0), std::nullopt);
  // The old flat name reaches the first blur through its alias.
  EXPECT_EQ(by_name(comp, layer, "blur_radius", 0.0), 3.0f);
}

TEST_F(PropertySystemTest, ByNameValuesAreSnappedAndAnsweredFromTheFrameCache) {
  comp.config.frame_rate = 30;
  keyframe_opacity(comp, layer, 0.0f, 1.0f);
  EXPECT_FLOAT_EQ(*by_name(comp, layer, "opacity", 0.51), 0.5f);
  const std::uint64_t misses = comp.evaluator.location_misses;
  const std::size_t cached = comp.evaluator.property_cache.f32_results.size();
  EXPECT_FLOAT_EQ(*by_name(comp, layer, "opacity", 0.5), 0.5f);
  EXPECT_EQ(comp.evaluator.location_misses, misses);
  EXPECT_EQ(comp.evaluator.property_cache.f32_results.size(), cached);
}

TEST_F(PropertySystemTest, AnExpressionReadingItsOwnPropertyIsCutWithAWarning) {
  ReadingEngine engine;
  const ScopedExpressionEngine installed(&engine);
  std::ostringstream log;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(log);
  // The evaluation's logger may already exist from an earlier test of this
  // process; either way the warning must reach this test's sink.
  constexpr const char* kLogger = "quorble_core::core::systems::property::evaluate";
  auto logger = target_logger(kLogger);
  logger->sinks().push_back(sink);

  comp.set_property_unified_by_name(layer, "opacity", float_value(0.25f));
  comp.set_expression(layer, "opacity", "read opacity");
  // The inner read meets opacity on the evaluation stack and answers its
  // value without the expression; the outer expression adds one.
  EXPECT_FLOAT_EQ(*by_name(comp, layer, "opacity", 0.0), 1.25f);
  EXPECT_TRUE(comp.evaluator.evaluation_stack.empty());
  EXPECT_NE(log.str().find("Circular dependency detected in evaluate_property_by_name for EntityId("),
            std::string::npos);
  EXPECT_NE(log.str().find(".opacity"), std::string::npos);
  // The stream dies with this test; the logger lives on.
  logger->sinks().pop_back();
}

TEST_F(PropertySystemTest, DependencyLinksFollowExpressionsAndVanishWithThem) {
  ReadingEngine engine;
  const ScopedExpressionEngine installed(&engine);
  const EntityId b = comp.create_entity("B");
  comp.ensure_transform_effect(b);
  comp.set_expression(b, "opacity", "read L:opacity");
  DependencySystem system;
  system.update_dependencies(comp);
  const DependencyManager& dm = comp.dependency_manager;
  const auto reads = dm.property_dependencies.find(LayerPropertyName{b, "opacity"});
  ASSERT_NE(reads, dm.property_dependencies.end());
  EXPECT_EQ(reads->second, (std::vector<LayerPropertyName>{{layer, "opacity"}}));
  ASSERT_EQ(dm.references.at(b).size(), 1u);
  // Nothing changed: the second update does nothing.
  system.update_dependencies(comp);
  EXPECT_EQ(system.examined_layers(), 0u);

  // Marking L's opacity dirty reaches B's opacity.
  const std::uint64_t before = comp.get_property_version(b, "opacity");
  comp.mark_property_dirty(layer, "opacity");
  EXPECT_GT(comp.get_property_version(b, "opacity"), before);

  comp.remove_expression(b, "opacity");
  system.update_dependencies(comp);
  EXPECT_FALSE(dm.property_dependencies.contains(LayerPropertyName{b, "opacity"}));
  EXPECT_FALSE(dm.references.contains(b));
  EXPECT_TRUE(dm.property_dependents.at(LayerPropertyName{layer, "opacity"}).empty());
}

// A deleted layer's expressions read other layers; once it is gone nothing
// reads them, and they leave the plan's always-evaluated layers. So do
// properties whose readers removed their expressions.
TEST_F(PropertySystemTest, ReadLayersLeaveThePlanWithTheirLastReader) {
  ReadingEngine engine;
  const ScopedExpressionEngine installed(&engine);
  const EntityId reader = comp.create_entity("Reader");
  const EntityId other = comp.create_entity("Other");
  comp.ensure_transform_effect(reader);
  comp.ensure_transform_effect(other);
  comp.set_expression(reader, "opacity", "read L:opacity");
  comp.set_expression(other, "opacity", "read Reader:opacity");
  DependencySystem system;
  system.update_dependencies(comp);
  const DependencyManager& dm = comp.dependency_manager;
  ASSERT_TRUE(dm.property_dependents.contains(LayerPropertyName{layer, "opacity"}));
  ASSERT_TRUE(build_evaluation_plan(comp).referenced_layers.contains(layer));

  ASSERT_TRUE(comp.remove_entity(reader));
  system.update_dependencies(comp);
  EXPECT_FALSE(dm.property_dependents.contains(LayerPropertyName{layer, "opacity"}));
  for (const auto& [property, readers] : dm.property_dependents) {
    for (const LayerPropertyName& r : readers) EXPECT_NE(r.layer, reader);
  }
  EXPECT_FALSE(build_evaluation_plan(comp).referenced_layers.contains(layer));

  // Other reads Reader (gone); L is read by no one. Removing Other's
  // expression leaves nothing to evaluate for anyone.
  comp.set_expression(other, "opacity", "read L:opacity");
  system.update_dependencies(comp);
  ASSERT_TRUE(build_evaluation_plan(comp).referenced_layers.contains(layer));
  comp.remove_expression(other, "opacity");
  system.update_dependencies(comp);
  EXPECT_FALSE(build_evaluation_plan(comp).referenced_layers.contains(layer));
}

TEST_F(PropertySystemTest, NameLookupPrefersTheTopmostActiveLayer) {
  const EntityId upper = comp.create_entity("Twin");
  const EntityId lower = comp.create_entity("Other");
  comp.entity_manager.store.entities.get_mut(lower)->name = "Twin";
  comp.scene_graph.layer_order = {upper, lower, layer};
  comp.invalidate_render_graph();
  LayerMetadata hidden = *comp.get_layer(upper);
  hidden.visible = false;
  ASSERT_TRUE(comp.set_layer(upper, hidden).has_value());
  const CompositionContext ctx(comp, 0.0);
  EXPECT_EQ(ctx.find_entity_by_name_at("Twin", 0.0), lower);
  EXPECT_EQ(ctx.find_entity_by_relative_index(lower, 1), layer);
  EXPECT_EQ(ctx.find_entity_by_relative_index(upper, -1), std::nullopt);
  EXPECT_EQ(ctx.find_entity_by_name_at("Nobody", 0.0), std::nullopt);
  // Offsets at the ends of the range name no layer (the sum would overflow).
  EXPECT_EQ(ctx.find_entity_by_relative_index(lower, std::numeric_limits<std::int64_t>::max()), std::nullopt);
  EXPECT_EQ(ctx.find_entity_by_relative_index(layer, std::numeric_limits<std::int64_t>::min()), std::nullopt);
}

// The float view hands over numbers only: what the metadata knows as a
// whole 3-D vector has no number, and a switch answers only to its own
// name, not with a channel suffix.
TEST_F(PropertySystemTest, FloatViewAnswersWhatTheMetadataKnowsAsANumber) {
  MaskEffect mask;
  mask.inverted.set_base(true);
  mask.mode.set_base(MaskMode::InverseAlpha);
  comp.add_effect(layer, Effect(mask));
  comp.access_vec3_property_by_name(layer, "scale", [](Vec3Property& p) {
    p.combined().set_base(Vec3{2.0f, 3.0f, 4.0f});
  });
  struct Case {
    std::string_view name;
    std::optional<float> base;
  };
  const Case cases[] = {
      {"anchor_point", std::nullopt},
      {"scale", std::nullopt},
      {"LayerTransform.scale", std::nullopt},
      {"position", std::nullopt},
      {"scale_x", 2.0f},
      {"LayerTransform.scale_y", 3.0f},
      {"opacity", 1.0f},
      {"Mask.is_enabled_x", std::nullopt},
      {"Mask.is_enabled.r", std::nullopt},
      {"Mask.inverted", 1.0f},
      {"Mask.inverted_x", 1.0f},
      {"Mask.mode", 2.0f},
      {"Mask.mode.y", 2.0f},
      {"Mask.source_r", 0.0f},
      {"Mask.source", std::nullopt},
  };
  const CompositionContext ctx(comp, 0.0);
  for (const Case& c : cases) {
    EXPECT_EQ(view_float_property_base(ctx, layer, c.name), c.base) << c.name;
  }
}

TEST_F(PropertySystemTest, IntegerReadsRoundHalfAwayAndSaturate) {
  struct Case {
    float value;
    std::uint32_t expected;
  };
  const Case cases[] = {{2.5f, 3u}, {-2.5f, 0u}, {5e9f, 4294967295u}, {16777217.0f, 16777216u}};
  for (const Case& c : cases) {
    comp.set_property_unified_by_name(layer, "opacity", float_value(c.value));
    const CompositionContext ctx(comp, 0.0);
    const PropertyTarget target{layer, comp.require_property_address(layer, "opacity")};
    EXPECT_EQ(Evaluable<std::uint32_t>::evaluate(ctx, target, 0.0), c.expected) << c.value;
  }
}

// An echo's other times become offsets in whole milliseconds: rounded,
// and saturated at the ends of the range when the echo lies far away.
TEST(RenderGraphTest, TimeShiftOffsetsRoundAndSaturate) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    float echo_frames;
    std::int64_t offset_ms;
  };
  const Case cases[] = {{-1.0f, -33}, {2.0f, 67}, {1e30f, kMax}, {-1e30f, kMin}, {3e38f, kMax}};
  for (const Case& c : cases) {
    Composition comp;
    comp.config.frame_rate = 30;
    const EntityId layer = comp.create_entity("L");
    EchoEffect echo;
    echo.echo_frames.set_base(c.echo_frames);
    echo.number_of_echoes.set_base(1.0f);
    comp.add_effect(layer, Effect(echo));
    RenderGraph graph;
    RenderGraphBuilder(graph).ensure_layer_nodes(layer, 0, comp, 0.0);
    const RenderEdge* shift = nullptr;
    for (const auto& [node, inputs] : graph.edges) {
      for (const RenderEdge& e : inputs) {
        if (e.edge_kind.tag != RenderEdgeTag::TimeShift) continue;
        EXPECT_EQ(shift, nullptr) << "one echo, one shifted input";
        EXPECT_TRUE(std::holds_alternative<EffectOutputNode>(node));
        shift = &e;
      }
    }
    ASSERT_NE(shift, nullptr) << c.echo_frames;
    EXPECT_EQ(shift->dependency, RenderNodeId(LayerContentNode{layer, c.offset_ms})) << c.echo_frames;
    EXPECT_DOUBLE_EQ(shift->edge_kind.delta_seconds, static_cast<double>(c.offset_ms) / 1000.0) << c.echo_frames;
    EXPECT_TRUE(graph.topological_sort().has_value()) << c.echo_frames;
  }
}

TEST(RenderGraphTest, OrdersStagesAndReportsMatteCycles) {
  Composition comp;
  const EntityId a = comp.create_entity("A");
  const EntityId b = comp.create_entity("B");
  RenderGraph graph;
  RenderGraphBuilder builder(graph);
  const RenderNodeId out = builder.ensure_layer_nodes(a, 0, comp, 0.0);
  builder.ensure_layer_nodes(a, 0, comp, 0.0);  // nothing new
  ASSERT_EQ(graph.get_dependencies(out).size(), 1u);
  const auto order = graph.topological_sort();
  ASSERT_TRUE(order.has_value());
  ASSERT_EQ(order->get().size(), 2u);
  EXPECT_EQ(order->get()[0], RenderNodeId(LayerContentNode{a, 0}));

  for (const auto& [layer, matte] : {std::pair{a, "B"}, std::pair{b, "A"}}) {
    LayerMetadata m = *comp.get_layer(layer);
    m.mask_layer = matte;
    ASSERT_TRUE(comp.set_layer(layer, m).has_value());
  }
  RenderGraph cyclic;
  RenderGraphBuilder(cyclic).ensure_layer_nodes(a, 0, comp, 0.0);
  const auto sorted = cyclic.topological_sort();
  ASSERT_FALSE(sorted.has_value());
  EXPECT_TRUE(sorted.error().message.starts_with("Cyclic dependency detected. Remaining nodes: "));
  EXPECT_NE(sorted.error().message.find("LayerOutput { entity_id: EntityId("), std::string::npos);
  EXPECT_EQ(cyclic.last_error, sorted.error().message);
}

}  // namespace
}  // namespace quorble::core
