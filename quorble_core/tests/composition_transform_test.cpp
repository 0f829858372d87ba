#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>

#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/layer_component.h"
#include "core/components/metadata.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/id.h"
#include "core/property/vec3_property.h"
#include "core/systems/property/property_cache_version.h"

namespace quorble::core {
namespace {

using Vec4 = std::array<float, 4>;

Vec4 transform_point(const Mat4& m, const Vec4& p) {
  Vec4 out{};
  for (int r = 0; r < 4; ++r) {
    float sum = 0.0f;
    for (int c = 0; c < 4; ++c) sum += m.at(r, c) * p[static_cast<std::size_t>(c)];
    out[static_cast<std::size_t>(r)] = sum;
  }
  return out;
}

void expect_matrix_near(const Mat4& a, const Mat4& b, float tolerance = 1e-5f) {
  for (std::size_t i = 0; i < 16; ++i) EXPECT_NEAR(a.columns[i], b.columns[i], tolerance) << i;
}

class CompositionTransformTest : public ::testing::Test {
 protected:
  void set_vector(EntityId layer, const char* name, Vec3 value) {
    comp.access_vec3_property_by_name(layer, name,
                                      [&](Vec3Property& p) { p.combined().set_base(value); });
  }
  void edit_metadata(EntityId layer, const std::function<void(LayerMetadata&)>& edit) {
    LayerMetadata metadata = *comp.get_layer(layer);
    edit(metadata);
    ASSERT_TRUE(comp.set_layer(layer, metadata).has_value());
  }
  EntityId add_camera(const char* name, Vec3 position) {
    const EntityId layer = comp.create_entity(name);
    set_vector(layer, "position", position);
    edit_metadata(layer, [](LayerMetadata& m) {
      m.is_camera_layer = true;
      m.is_3d_layer = true;  // a flat layer has no depth to place the camera at
    });
    return layer;
  }
  // The same camera given by the composition's own settings, for comparison.
  Mat4 settings_camera(std::array<float, 3> position, std::array<float, 3> rotation,
                       std::uint32_t width = 1920, std::uint32_t height = 1080) const {
    Composition other;
    other.config.camera_position = position;
    other.config.camera_rotation_deg = rotation;
    return other.camera_view_projection_matrix_at(width, height, 0.0);
  }

  Composition comp;
};

TEST_F(CompositionTransformTest, DefaultCameraMatchesTheFlatProjectionAtTheFramePlane) {
  const EntityId flat = comp.create_entity("flat");
  const EntityId deep = comp.create_entity("deep");
  edit_metadata(deep, [](LayerMetadata& m) { m.is_3d_layer = true; });

  const Vec4 point{0.0f, 540.0f, 0.0f, 1.0f};
  const Vec4 ortho = transform_point(comp.layer_projection_matrix_at(flat, 1920, 1080, 0.0), point);
  const Vec4 persp = transform_point(comp.layer_projection_matrix_at(deep, 1920, 1080, 0.0), point);
  EXPECT_FLOAT_EQ(ortho[1] / ortho[3], 1.0f);
  EXPECT_NEAR(persp[1] / persp[3], 1.0f, 1e-3f);
  EXPECT_NEAR(persp[0] / persp[3], 0.0f, 1e-6f);

  // The flat projection itself, and a layer without metadata is flat too.
  const Mat4 m = comp.layer_projection_matrix_at(EntityId(99, 1), 1920, 1080, 0.0);
  EXPECT_FLOAT_EQ(m.at(0, 0), 2.0f / 1920.0f);
  EXPECT_FLOAT_EQ(m.at(1, 1), 2.0f / 1080.0f);
  EXPECT_EQ(m.at(2, 2), -0.00005f);
  EXPECT_EQ(m.at(2, 3), 0.5f);
  EXPECT_EQ(m.at(3, 3), 1.0f);
}

TEST_F(CompositionTransformTest, CameraLayerNearestTheBottomThatIsShownWins) {
  const EntityId a = add_camera("a", {0.0f, 0.0f, 900.0f});
  const EntityId b = add_camera("b", {0.0f, 0.0f, 2000.0f});
  const auto& order = comp.scene_graph.layer_order;
  ASSERT_EQ(order.size(), 2u);
  const EntityId bottom = order.back();
  const EntityId top = order.front();
  ASSERT_NE(bottom, top);
  const auto z_of = [&](EntityId layer) { return layer == b ? 2000.0f : 900.0f; };
  ASSERT_EQ(z_of(a), 900.0f);

  expect_matrix_near(comp.camera_view_projection_matrix_at(1920, 1080, 0.0),
                     settings_camera({0.0f, 0.0f, z_of(bottom)}, {0.0f, 0.0f, 0.0f}));

  edit_metadata(bottom, [](LayerMetadata& m) { m.visible = false; });
  expect_matrix_near(comp.camera_view_projection_matrix_at(1920, 1080, 0.0),
                     settings_camera({0.0f, 0.0f, z_of(top)}, {0.0f, 0.0f, 0.0f}));

  // Inactive at the time asked: the composition's own camera.
  edit_metadata(top, [](LayerMetadata& m) { m.start_time = 1.0; });
  expect_matrix_near(comp.camera_view_projection_matrix_at(1920, 1080, 0.5),
                     settings_camera({0.0f, 0.0f, 1158.0f}, {0.0f, 0.0f, 0.0f}));
  expect_matrix_near(comp.camera_view_projection_matrix_at(1920, 1080, 1.5),
                     settings_camera({0.0f, 0.0f, z_of(top)}, {0.0f, 0.0f, 0.0f}));
}

TEST_F(CompositionTransformTest, CameraLayerRotationAndPositionComeFromItsGlobalMatrix) {
  const std::array<float, 3> rotations[] = {
      {30.0f, 0.0f, 0.0f}, {0.0f, -40.0f, 0.0f}, {0.0f, 0.0f, 75.0f}, {0.0f, 0.0f, -170.0f},
      // Turns about several axes, and the two straight-up/down poses where
      // only a combination of the x and z turns is defined.
      {30.0f, 45.0f, 0.0f}, {20.0f, -35.0f, 60.0f}, {-120.0f, 10.0f, 150.0f},
      {0.0f, 90.0f, 30.0f}, {25.0f, -90.0f, -40.0f}};
  for (const auto& r : rotations) {
    SCOPED_TRACE(testing::Message() << r[0] << " " << r[1] << " " << r[2]);
    Composition fresh;
    comp = fresh;
    const EntityId camera = add_camera("cam", {10.0f, -20.0f, 700.0f});
    set_vector(camera, "rotation", {r[0], r[1], r[2]});
    expect_matrix_near(comp.camera_view_projection_matrix_at(1920, 1080, 0.0),
                       settings_camera({10.0f, -20.0f, 700.0f}, r), 1e-4f);
  }
}

TEST_F(CompositionTransformTest, CameraLayerIsPlacedByItsParentsToo) {
  // Its own position is (10, 0, 900); the parent moves it by (100, 50) and
  // turns it a quarter about z, so the camera sits at (100, 60, 900) and
  // looks turned by 90 degrees.
  const EntityId parent = comp.create_entity("rig");
  set_vector(parent, "position", {100.0f, 50.0f, 0.0f});
  set_vector(parent, "rotation", {0.0f, 0.0f, 90.0f});
  const EntityId camera = add_camera("cam", {10.0f, 0.0f, 900.0f});
  ASSERT_TRUE(comp.set_parent(camera, parent).has_value());
  expect_matrix_near(comp.camera_view_projection_matrix_at(1920, 1080, 0.0),
                     settings_camera({100.0f, 60.0f, 900.0f}, {0.0f, 0.0f, 90.0f}), 1e-4f);
}

TEST_F(CompositionTransformTest, CameraLayerScaledToZeroLooksStraightAhead) {
  const EntityId camera = add_camera("cam", {10.0f, -20.0f, 700.0f});
  set_vector(camera, "rotation", {0.0f, 30.0f, 0.0f});
  set_vector(camera, "scale", {0.0f, 0.0f, 0.0f});
  expect_matrix_near(comp.camera_view_projection_matrix_at(1920, 1080, 0.0),
                     settings_camera({10.0f, -20.0f, 700.0f}, {0.0f, 0.0f, 0.0f}));
}

TEST_F(CompositionTransformTest, FieldOfViewAndAspectAreBounded) {
  struct Case {
    float fov_deg;
    std::uint32_t height;
    float expected_f;
    float expected_aspect;
  };
  const Case cases[] = {
      {0.0f, 1080, 1.0f / std::tan(0.05f), 1920.0f / 1080.0f},
      {180.0f, 1080, 1.0f / std::tan(1.5f), 1920.0f / 1080.0f},
      {50.0f, 0, 1.0f / std::tan(25.0f * 0.017453292f), 1920.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fov_deg);
    comp.config.camera_fov_deg = c.fov_deg;
    // The default camera is only moved, so the scale terms are the
    // projection's own.
    const Mat4 m = comp.camera_view_projection_matrix_at(1920, c.height, 0.0);
    EXPECT_NEAR(m.at(1, 1), c.expected_f, 1e-4f * c.expected_f);
    EXPECT_NEAR(m.at(0, 0), c.expected_f / c.expected_aspect, 1e-4f * c.expected_f);
    EXPECT_EQ(m.at(3, 2), -1.0f);
  }
}

TEST_F(CompositionTransformTest, MotionBlurSamplesSpanTheShutterAroundTheTime) {
  comp.config.frame_rate = 10;  // a 180 degree shutter spans 0.05 s
  const EntityId layer = comp.create_entity("moving");
  // x = 1000 * t, so each sample's x tells its time.
  comp.access_vec3_property_by_name(layer, "position", [](Vec3Property& p) {
    p.combined().add_keyframe(Vec3{0.0f, 0.0f, 0.0f}, 0.0);
    p.combined().add_keyframe(Vec3{10000.0f, 0.0f, 0.0f}, 10.0);
  });
  struct Case {
    std::uint32_t count;
    float shutter;
    std::size_t n;
    double first;
    double last;
  };
  const double t = 0.512;  // between frames: samples are not snapped
  const Case cases[] = {
      {0, 180.0f, 2, t - 0.025, t + 0.025},
      {1, 180.0f, 2, t - 0.025, t + 0.025},
      {5, 360.0f, 5, t - 0.05, t + 0.05},
      {100, 180.0f, 64, t - 0.025, t + 0.025},
      {4, 0.0f, 4, t, t},
      {4, -90.0f, 4, t, t},
      {4, std::numeric_limits<float>::quiet_NaN(), 4, t, t},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " samples, shutter " << c.shutter);
    const auto samples = comp.sample_motion_blur_transforms(layer, c.count, t, c.shutter);
    ASSERT_EQ(samples.size(), c.n);
    for (const MotionBlurSample& s : samples) EXPECT_EQ(s.weight, 1.0f / static_cast<float>(c.n));
    EXPECT_NEAR(samples.front().matrix.at(0, 3), 1000.0 * c.first, 1e-2);
    EXPECT_NEAR(samples.back().matrix.at(0, 3), 1000.0 * c.last, 1e-2);
    // Evenly spaced.
    const double step = (c.last - c.first) / static_cast<double>(c.n - 1);
    EXPECT_NEAR(samples[1].matrix.at(0, 3), 1000.0 * (c.first + step), 1e-2);
  }

  // A corrupt frame rate of 0 still gives finite sample times.
  comp.config.frame_rate = 0;
  const auto samples = comp.sample_motion_blur_transforms(layer, 3, t, 180.0f);
  ASSERT_EQ(samples.size(), 3u);
  for (const MotionBlurSample& s : samples) EXPECT_TRUE(std::isfinite(s.matrix.at(0, 3)));
  EXPECT_NEAR(samples.front().matrix.at(0, 3), 1000.0 * (t - 0.25), 1e-2);
}

TEST_F(CompositionTransformTest, SnapshotFromTheTransformEffectWhenThereIsNoLayerTransform) {
  const EntityId layer = comp.create_entity("fx");
  Effect effect = Effect::create_default(EffectKind::Transform);
  TransformEffect* t = effect.get_if<TransformEffect>();
  ASSERT_NE(t, nullptr);
  t->position.combined().set_base(Vec3{7.0f, 8.0f, 0.0f});
  t->rotation.combined().set_base(Vec3{0.0f, 0.0f, 90.0f});
  ComponentStack stack;
  stack.emplace_back(Content::create_default(ContentKind::Solid));
  stack.emplace_back(std::move(effect));
  comp.set_component_stack(layer, std::move(stack));

  const auto snapshot = comp.get_transform(layer);
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->position_x, 7.0f);
  EXPECT_EQ(snapshot->position_y, 8.0f);
  EXPECT_EQ(snapshot->rotation_radians, 1.5707964f);

  comp.set_component_stack(layer, ComponentStack{});
  EXPECT_FALSE(comp.get_transform(layer).has_value());
  EXPECT_FALSE(comp.get_transform(EntityId(99, 1)).has_value());
}

TEST_F(CompositionTransformTest, SnapshotTakesCachedValuesAndOtherwiseTheBase) {
  const EntityId layer = comp.create_entity("L");
  const EntityId parent = comp.create_entity("P");
  ASSERT_TRUE(comp.set_parent(layer, parent).has_value());
  set_vector(layer, "position", {5.0f, 6.0f, 0.0f});
  comp.access_vec3_property_by_name(layer, "position", [](Vec3Property& p) {
    p.combined().add_keyframe(Vec3{100.0f, 200.0f, 0.0f}, 0.0);
    p.combined().add_keyframe(Vec3{300.0f, 400.0f, 0.0f}, 1.0);
  });
  comp.current_time = 0.5;
  const float base_x = comp.get_transform_effect(layer)->position.combined().base().x;

  auto snapshot = comp.get_transform(layer);
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->position_x, base_x);  // nothing evaluated yet
  EXPECT_EQ(snapshot->parent, parent);
  EXPECT_TRUE(comp.evaluator.property_cache.f32_results.empty());

  const auto file = [&](std::string_view name, double time, bool continuous, float value) {
    const PropertyId id = PropertyId::from_str(name);
    comp.evaluator.property_cache.f32_results.insert_or_assign(
        PropertyCacheKey{
            layer, id, std::bit_cast<std::uint64_t>(time),
            property_cache_version_with_id(comp.version_tracker, comp.evaluator, layer, name, id),
            continuous},
        value);
  };
  file("position_x", 0.5, false, 250.0f);
  file("opacity", 0.5, true, 0.1f);     // a continuous result is not the frame's
  file("scale_x", 0.25, false, 9.0f);   // another time
  snapshot = comp.get_transform(layer);
  EXPECT_EQ(snapshot->position_x, 250.0f);
  EXPECT_EQ(snapshot->opacity, 1.0f);
  EXPECT_EQ(snapshot->scale_x, 1.0f);
}

TEST_F(CompositionTransformTest, FloatByNameInTheCallersContext) {
  comp.id = 5;
  comp.config.frame_rate = 10;
  const EntityId layer = comp.create_entity("L");
  comp.access_float_property_by_name(layer, "opacity", [](Property<float>& p) {
    p.add_keyframe(0.0f, 0.0);
    p.add_keyframe(1.0f, 1.0);
  });
  const CompositionContext ctx(comp, 0.34);
  struct Case {
    const char* name;
    float expected;
  };
  const Case cases[] = {
      {"opacity", 0.3f},
      {"  LayerTransform.opacity ", 0.3f},
      {"@c/5/opacity", 0.3f},
      {"no_such_field", 0.0f},
      {"", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(comp.evaluate_at_ctx(ctx, layer, c.name, 0.34), c.expected, 1e-5f);
  }
  EXPECT_NEAR(comp.evaluate_at_ctx(ctx.with_continuous_time(), layer, "opacity", 0.34), 0.34f,
              1e-5f);
}

}  // namespace
}  // namespace quorble::core
