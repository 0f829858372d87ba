// Preparation of solid, image, video, precomposition and particle layers.

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/components/content/image.h"
#include "core/components/content/particle.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/solid.h"
#include "core/components/content/video.h"
#include "core/project/asset_registry.h"
#include "core/evaluation_context.h"
#include "core/project/media_time.h"
#include "core/video/sample_timestamps.h"
#include "core/systems/property/evaluate_at.h"
#include "core/types/shape.h"
#include "render/geometry/geometry_generator.h"
#include "render/prepare/render_cache.h"
#include "render/impls/content_prepare.h"
#include "render/impls/media_prepare.h"
#include "prepare_test_support.h"

namespace quorble::render {
namespace {

constexpr core::EntityId kLayer(5, 1);

// Every by-address number is `number`; the addresses asked are kept.
class NumberSystem final : public core::PropertyEvaluationSystem {
 public:
  float number = 0.0f;
  mutable std::vector<std::string> asked;
  float evaluate_f32(const core::EvaluationContext&, const core::PropertyTarget& t,
                     double) const override {
    asked.push_back(t.address.stack_property_name());
    return number;
  }
  std::uint32_t evaluate_u32(const core::EvaluationContext&, const core::PropertyTarget&,
                             double) const override {
    return 0;
  }
  std::string evaluate_text(const core::EvaluationContext&, const core::PropertyTarget&,
                            double) const override {
    return {};
  }
  core::Vec2 evaluate_vec2(const core::EvaluationContext&, const core::PropertyTarget&,
                           double) const override {
    return {};
  }
  core::Color evaluate_color(const core::EvaluationContext&, const core::PropertyTarget&,
                             double) const override {
    return {};
  }
  core::ColorValue evaluate_color_value(const core::EvaluationContext&,
                                        const core::PropertyTarget&, double) const override {
    return {};
  }
};

// 30 fps and no expressions: properties take their own keyframes.
class TestEvaluationContext final : public core::EvaluationContext {
 public:
  NumberSystem system;
  double frame_rate() const override { return 30.0; }
  bool layer_has_expressions(core::EntityId) const override { return false; }
  bool first_content_is_particle(core::EntityId) const override { return false; }
  const core::PropertyEvaluationSystem& property_evaluation() const override { return system; }
};

class MediaHooks final : public PrepareHooks {
 public:
  TestEvaluationContext context;
  std::array<std::uint32_t, 2> size{1280, 720};
  const core::ProjectAssetManager* registry = nullptr;
  double start = 0.0;
  Mat4 transform = [] {
    Mat4 m = Mat4::identity();
    m.at(0, 3) = 3.0f;
    return m;
  }();

  const core::EvaluationContext& evaluation_context() const override { return context; }
  Bounds layer_local_bounds(core::EntityId, double) const override { return {}; }
  Mat4 global_transform_at(core::EntityId, double) const override { return transform; }
  std::optional<std::array<std::uint32_t, 2>> composition_size() const override { return size; }
  const core::ProjectAssetManager* asset_registry() const override { return registry; }
  double layer_start_time(core::EntityId) const override { return start; }
};

Bounds positions_box(const RenderData& d) { return vertex_bounds(d.vertices); }

class MediaPrepareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("quorble_prepare_media_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    file_ = (dir_ / "media.bin").string();
    std::ofstream(file_) << "data";
    hooks_.registry = &registry_;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void add_asset(std::uint64_t id, core::AssetMetadata meta, bool file_present = true) {
    core::ProjectAsset a;
    a.id = id;
    a.file_path = file_present ? file_ : (dir_ / "missing.bin").string();
    a.metadata = meta;
    registry_.insert(std::move(a));
  }

  PrepareContext context(double time = 0.0) {
    PrepareContext ctx;
    ctx.render_cache = &cache_;
    ctx.geometry = &tess_;
    ctx.hooks = &hooks_;
    ctx.time = time;
    ctx.render_width = 1920;
    ctx.render_height = 1080;
    return ctx;
  }

  std::filesystem::path dir_;
  std::string file_;
  core::ProjectAssetManager registry_;
  RenderCache cache_;
  testing_support::CountingTessellator tess_;
  MediaHooks hooks_;
  const Mat4 projection_ = frame_projection(1280, 720);
};

TEST_F(MediaPrepareTest, SolidCoversTheCompositionWhateverItsStoredSize) {
  core::SolidContent solid;
  solid.solid_width.set_base(10.0f);
  solid.solid_height.set_base(20.0f);
  const auto data = prepare_solid(solid, context(), kLayer, projection_);
  ASSERT_TRUE(data);
  const Bounds box{-640.0f, -360.0f, 640.0f, 360.0f};
  EXPECT_EQ(data->aabb, box);
  EXPECT_EQ(positions_box(*data), box);
  ASSERT_EQ(data->vertices.size(), 4u);
  EXPECT_EQ(data->vertices[1].tex_coords[0], 1.0f);
  EXPECT_EQ(data->vertices[1].tex_coords[1], 0.0f);
  EXPECT_EQ(data->indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  ASSERT_EQ(data->instances.size(), 1u);
  EXPECT_EQ(data->instances[0],
            InstanceRaw::with_color_value(projection_, solid.fill_color.base(), 1.0f, -1280.0f,
                                          0.0f, 1280.0f, 0.0f));  // default length 200 %
  EXPECT_EQ(data->draws, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 6}}));
  EXPECT_EQ(data->transform, hooks_.transform);
  EXPECT_FALSE(data->texture_key);
}

TEST_F(MediaPrepareTest, SolidGradientLengthIsAShareOfTheQuadExtent) {
  hooks_.size = {1920, 1080};
  struct Case {
    core::ColorStyle style;
    float length;
    std::array<float, 4> points;
  };
  const Case cases[] = {
      {core::ColorStyle::Linear, 100.0f, {-960, 0, 960, 0}},
      {core::ColorStyle::Linear, 200.0f, {-1920, 0, 1920, 0}},
      {core::ColorStyle::Radial, 100.0f, {0, 0, 1920, 0}},
      {core::ColorStyle::Linear, -50.0f, {0, 0, 0, 0}},
      {core::ColorStyle::Solid, 100.0f, {-960, 0, 960, 0}},
  };
  for (const Case& c : cases) {
    core::ColorValue paint = core::ColorValue::make_solid({1, 0, 0, 1});
    paint.style = c.style;
    paint.gradient_length = c.length;
    core::SolidContent solid;
    solid.fill_color.set_base(paint);
    const auto data = prepare_solid(solid, context(), kLayer, projection_);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->instances[0].gradient_points, c.points) << c.length;
  }

  // A quarter turn measures the extent along the height.
  core::ColorValue turned = core::ColorValue::make_solid({1, 0, 0, 1});
  turned.style = core::ColorStyle::Linear;
  turned.gradient_angle = 90.0f;
  turned.gradient_length = 100.0f;
  core::SolidContent solid;
  solid.fill_color.set_base(turned);
  const auto pts = prepare_solid(solid, context(), kLayer, projection_)->instances[0].gradient_points;
  EXPECT_NEAR(pts[1], -540.0f, 0.1f);
  EXPECT_NEAR(pts[3], 540.0f, 0.1f);
}

TEST_F(MediaPrepareTest, ImageDrawsAtItsPixelSizeUnderItsVersionedKey) {
  add_asset(7, core::ImageMetadata{640, 480});
  core::ImageContent image;
  image.asset_id.set_base("+7");
  auto data = prepare_image(image, context(), kLayer, projection_);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->texture_key, "image:v2:7:1:0");
  EXPECT_EQ(data->aabb, (Bounds{-320.0f, -240.0f, 320.0f, 240.0f}));
  EXPECT_EQ(data->draws, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 6}}));
  EXPECT_EQ(data->instances, default_instance(projection_));
  EXPECT_EQ(data->transform, hooks_.transform);

  // The decoded texture's own size wins once it is cached; the fit mode
  // never changes the geometry.
  cache_.insert_image("image:v2:7:1:0", CachedImage{{}, {}, 100, 50});
  image.fit_mode.set_base(core::ImageFitMode::Fill);
  data = prepare_image(image, context(), kLayer, projection_);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->aabb, (Bounds{-50.0f, -25.0f, 50.0f, 25.0f}));
}

TEST_F(MediaPrepareTest, ImageAndVideoDrawNothingWithoutAUsableAsset) {
  add_asset(7, core::ImageMetadata{640, 480});
  add_asset(8, core::AudioMetadata{3.0, 48000, 2});
  add_asset(9, core::ImageMetadata{640, 480}, /*file_present=*/false);
  add_asset(10, core::VideoMetadata{1920, 1080, 4.0, 0.0, "h264", 0, false});
  for (const char* id : {"0", "-7", " 7", "7a", "", "8", "9", "18446744073709551616"}) {
    core::ImageContent image;
    image.asset_id.set_base(id);
    EXPECT_FALSE(prepare_image(image, context(), kLayer, projection_)) << '"' << id << '"';
  }
  for (const char* id : {"7", "8", "10"}) {  // image, audio, 0 fps
    core::VideoContent video;
    video.asset_id.set_base(id);
    EXPECT_FALSE(prepare_video(video, context(1.0), kLayer, projection_)) << id;
  }
  hooks_.registry = nullptr;
  core::ImageContent image;
  image.asset_id.set_base("7");
  EXPECT_FALSE(prepare_image(image, context(), kLayer, projection_));
}

TEST_F(MediaPrepareTest, VideoNamesTheFrameOfTheMappedSourceTime) {
  add_asset(12, core::VideoMetadata{1920, 1080, 10.0, 30.0, "h264", 300, false});
  hooks_.start = 2.0;
  core::VideoContent video;
  video.asset_id.set_base("12");
  video.playback_speed.set_base(2.0f);
  video.start_offset.set_base(0.5f);
  auto data = prepare_video(video, context(3.0), kLayer, projection_);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->texture_key, "video:v2:12:1:0:75:2500000");
  EXPECT_EQ(data->aabb, (Bounds{-960.0f, -540.0f, 960.0f, 540.0f}));
  EXPECT_EQ(data->draws, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 6}}));

  // Recorded sample timestamps pick the frame at or before the source time.
  core::cache_video_sample_timestamps(file_, 0, {0.0, 0.04, 0.1});
  video.playback_speed.set_base(1.0f);
  video.start_offset.set_base(0.0f);
  data = prepare_video(video, context(2.05), kLayer, projection_);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->texture_key, "video:v2:12:1:0:1:40000");
  core::cache_video_sample_timestamps(file_, 0, {});

  // Without looping the source holds its last frame.
  video.loop_enabled.set_base(false);
  data = prepare_video(video, context(60.0), kLayer, projection_);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->texture_key, "video:v2:12:1:0:300:10000000");
}

TEST_F(MediaPrepareTest, PrecompositionPlaceholderIsFillThenStrokeOfTheBaseSize) {
  core::PrecompositionContent pre;
  pre.width.set_base(400.0f);
  pre.height.set_base(300.0f);
  pre.width.add_keyframe(10.0f, 0.0);  // keyframes are not consulted
  const auto data = prepare_precomposition(pre, context(), kLayer, projection_);
  ASSERT_TRUE(data);
  EXPECT_EQ(tess_.calls, 1);
  ASSERT_EQ(data->instances.size(), 2u);
  EXPECT_EQ(data->instances[0], InstanceRaw::solid(projection_, {0.3f, 0.3f, 0.3f, 0.5f}, 1.0f));
  EXPECT_EQ(data->instances[1], InstanceRaw::solid(projection_, {0.8f, 0.5f, 0.2f, 1.0f}, 1.0f));
  EXPECT_EQ(data->draws, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 6}, {6, 3}}));
  EXPECT_EQ(data->indices[6], 4u);  // the stroke's indices follow the fill's vertices
  EXPECT_EQ(data->aabb, (Bounds{-201.0f, -151.0f, 201.0f, 155.0f}));
  EXPECT_EQ(data->transform, hooks_.transform);
}

TEST_F(MediaPrepareTest, ParticleReportsOnlyTheEmitterBoundsOfTheLayerValues) {
  hooks_.context.system.number = 1.0f;  // every evaluated value is 1
  const auto data = prepare_particle(core::ParticleContent(), context(), kLayer, projection_);
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->vertices.empty());
  EXPECT_TRUE(data->instances.empty());
  EXPECT_TRUE(data->draws.empty());
  EXPECT_EQ(data->transform, Mat4::identity());
  EXPECT_EQ(data->aabb, (Bounds{-2.0f, -2.0f, 4.0f, 4.0f}));
  EXPECT_EQ(hooks_.context.system.asked.size(), 9u);
}

}  // namespace
}  // namespace quorble::render
