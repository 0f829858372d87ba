#include <gtest/gtest.h>

#include <array>

#include "core/components/content/content.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/layer_component.h"
#include "core/components/metadata.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/transforms.h"
#include "core/property/vec3_property.h"

namespace quorble::core {
namespace {

std::array<float, 3> apply(const Mat4& m, float x, float y, float z = 0.0f) {
  std::array<float, 3> out{};
  for (int r = 0; r < 3; ++r) {
    out[static_cast<std::size_t>(r)] = m.at(r, 0) * x + m.at(r, 1) * y + m.at(r, 2) * z + m.at(r, 3);
  }
  return out;
}

void expect_point(const std::array<float, 3>& p, float x, float y, float z = 0.0f) {
  EXPECT_NEAR(p[0], x, 1e-3f);
  EXPECT_NEAR(p[1], y, 1e-3f);
  EXPECT_NEAR(p[2], z, 1e-3f);
}

class LayerTransformsTest : public ::testing::Test {
 protected:
  LayerTransformsTest() { comp.config.frame_rate = 10; }

  EntityId add_layer(const char* name) { return comp.create_entity(name); }
  void set_vector(EntityId layer, const char* name, Vec3 value) {
    comp.access_vec3_property_by_name(layer, name,
                                      [&](Vec3Property& p) { p.combined().set_base(value); });
  }
  void set_3d(EntityId layer) {
    LayerMetadata metadata = *comp.get_layer(layer);
    metadata.is_3d_layer = true;
    ASSERT_TRUE(comp.set_layer(layer, metadata).has_value());
  }
  Mat4 global(EntityId layer, double t = 0.0) const {
    return evaluate_global_transform_at(CompositionContext(comp, t), layer, t);
  }

  Composition comp;
};

TEST_F(LayerTransformsTest, FlatLayersIgnoreDepthTiltAndDepthScale) {
  const EntityId flat = add_layer("flat");
  const EntityId plain = add_layer("plain");
  set_vector(flat, "position", {10.0f, 20.0f, 30.0f});
  set_vector(flat, "rotation", {40.0f, 50.0f, 0.0f});
  set_vector(flat, "scale", {2.0f, 3.0f, 4.0f});
  set_vector(plain, "position", {10.0f, 20.0f, 0.0f});
  set_vector(plain, "scale", {2.0f, 3.0f, 1.0f});
  EXPECT_EQ(global(flat), global(plain));

  set_3d(flat);
  EXPECT_NE(global(flat), global(plain));
  EXPECT_FLOAT_EQ(global(flat).at(2, 3), 30.0f);
}

TEST_F(LayerTransformsTest, DeepLayersSubtractTheAnchorScaleTurnAboutXThenYAndMove) {
  const EntityId layer = add_layer("deep");
  set_3d(layer);
  set_vector(layer, "position", {5.0f, 6.0f, 7.0f});
  set_vector(layer, "rotation", {90.0f, -90.0f, 0.0f});
  set_vector(layer, "scale", {2.0f, 3.0f, 4.0f});
  set_vector(layer, "anchor_point", {1.0f, 1.0f, 50.0f});
  const struct {
    std::array<float, 3> local;
    std::array<float, 3> placed;
  } cases[] = {
      // x: scaled to 2, untouched by the x turn, sent to +z by the y turn.
      {{2.0f, 1.0f, 0.0f}, {5.0f, 6.0f, 9.0f}},
      // y: scaled to 3, sent to +z by the x turn, then to -x by the y turn.
      {{1.0f, 2.0f, 0.0f}, {2.0f, 6.0f, 7.0f}},
      // z: scaled to 4, sent to -y by the x turn, left there by the y turn.
      {{1.0f, 1.0f, 1.0f}, {5.0f, 2.0f, 7.0f}},
  };
  const CompositionContext ctx(comp, 0.0);
  for (const Mat4& m : {global(layer), evaluate_global_transform_continuous_at(ctx, layer, 0.0)}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.local[0] << "," << c.local[1] << "," << c.local[2]);
      expect_point(apply(m, c.local[0], c.local[1], c.local[2]), c.placed[0], c.placed[1],
                   c.placed[2]);
    }
  }
}

TEST_F(LayerTransformsTest, LocalRecordHoldsRadiansOpacityAndParent) {
  const EntityId parent = add_layer("parent");
  const EntityId layer = add_layer("layer");
  set_vector(layer, "position", {3.0f, 4.0f, 5.0f});
  set_vector(layer, "rotation", {0.0f, 0.0f, 90.0f});
  set_vector(layer, "scale", {0.5f, 2.0f, 1.0f});
  comp.access_float_property_by_name(layer, "opacity", [](Property<float>& p) { p.set_base(0.25f); });
  ASSERT_TRUE(comp.set_parent(layer, parent).has_value());

  const auto t = evaluate_transform_at(CompositionContext(comp, 0.0), layer, 0.0);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->rotation_radians, 1.5707964f);
  EXPECT_EQ(t->position_x, 3.0f);
  EXPECT_EQ(t->position_y, 4.0f);
  EXPECT_EQ(t->scale_x, 0.5f);
  EXPECT_EQ(t->scale_y, 2.0f);
  EXPECT_EQ(t->opacity, 0.25f);
  EXPECT_EQ(t->parent, parent);
}

TEST_F(LayerTransformsTest, AnchorPointIsTheLayersOrigin) {
  const EntityId layer = add_layer("layer");
  set_vector(layer, "anchor_point", {50.0f, 20.0f, 99.0f});
  expect_point(apply(global(layer), 50.0f, 20.0f), 0.0f, 0.0f);
}

TEST_F(LayerTransformsTest, ChildIsPlacedInItsParentsFrame) {
  const EntityId parent = add_layer("parent");
  const EntityId child = add_layer("child");
  set_vector(parent, "position", {100.0f, 0.0f, 0.0f});
  set_vector(parent, "rotation", {0.0f, 0.0f, 90.0f});
  set_vector(child, "position", {10.0f, 0.0f, 0.0f});
  ASSERT_TRUE(comp.set_parent(child, parent).has_value());
  expect_point(apply(global(child), 0.0f, 0.0f), 100.0f, 10.0f);

  // A parent without a layer transform contributes nothing.
  comp.set_component_stack(parent, ComponentStack{});
  expect_point(apply(global(child), 0.0f, 0.0f), 10.0f, 0.0f);
  EXPECT_EQ(global(parent), Mat4::identity());
  EXPECT_FALSE(evaluate_transform_at(CompositionContext(comp, 0.0), parent, 0.0).has_value());
}

TEST_F(LayerTransformsTest, ContinuousReadsTheExactTimeForTheWholeChain) {
  const EntityId parent = add_layer("parent");
  const EntityId child = add_layer("child");
  ASSERT_TRUE(comp.set_parent(child, parent).has_value());
  for (const EntityId layer : {parent, child}) {
    comp.access_vec3_property_by_name(layer, "position", [](Vec3Property& p) {
      p.combined().add_keyframe(Vec3{0.0f, 0.0f, 0.0f}, 0.0);
      p.combined().add_keyframe(Vec3{100.0f, 0.0f, 0.0f}, 1.0);
    });
  }
  const CompositionContext ctx(comp, 0.34);
  // 0.34 s is frame 3 at ten frames a second; each layer adds its own x.
  EXPECT_NEAR(evaluate_global_transform_at(ctx, child, 0.34).at(0, 3), 60.0f, 1e-3f);
  EXPECT_NEAR(evaluate_global_transform_continuous_at(ctx, child, 0.34).at(0, 3), 68.0f, 1e-3f);
  const auto snapped = evaluate_transform_at(ctx, child, 0.34);
  const auto exact = evaluate_transform_at(ctx.with_continuous_time(), child, 0.34);
  EXPECT_NEAR(snapped->position_x, 30.0f, 1e-3f);
  EXPECT_NEAR(exact->position_x, 34.0f, 1e-3f);
}

TEST_F(LayerTransformsTest, ParentCycleEndsTheWalkWhereItCloses) {
  const EntityId a = add_layer("a");
  const EntityId b = add_layer("b");
  set_vector(a, "position", {1.0f, 0.0f, 0.0f});
  set_vector(b, "position", {0.0f, 2.0f, 0.0f});
  // A corrupt graph: set_parent refuses these links.
  comp.scene_graph.parents[a] = b;
  comp.scene_graph.parents[b] = a;
  expect_point(apply(global(a), 0.0f, 0.0f), 1.0f, 2.0f);
  expect_point(apply(evaluate_global_transform_continuous_at(CompositionContext(comp, 0.0), b, 0.0),
                     0.0f, 0.0f),
               1.0f, 2.0f);

  comp.scene_graph.parents[a] = a;
  expect_point(apply(global(a), 0.0f, 0.0f), 1.0f, 0.0f);
}

}  // namespace
}  // namespace quorble::core
