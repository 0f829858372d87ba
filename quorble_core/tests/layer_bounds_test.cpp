#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/components/content/audio.h"
#include "core/components/content/content.h"
#include "core/components/content/image.h"
#include "core/components/content/null.h"
#include "core/components/content/particle.h"
#include "core/components/content/path.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/shape.h"
#include "core/components/content/solid.h"
#include "core/components/content/text.h"
#include "core/components/content/video.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/layer_bounds.h"
#include "core/project/asset_registry.h"
#include "core/property/vec3_property.h"
#include "core/text/text_to_path.h"
#include "font_fixture.h"

namespace quorble::core {
namespace {

Path square_path(float half) {
  return Path{{PathSegment::move_to({-half, -half}), PathSegment::line_to({half, -half}),
               PathSegment::line_to({half, half}), PathSegment::line_to({-half, half}),
               PathSegment::close()}};
}

ShapeContent sized_shape(ShapeType type, float width, float height, float stroke_width) {
  ShapeContent shape;
  shape.shape_type.set_base(std::move(type));
  shape.width.set_base(width);
  shape.height.set_base(height);
  shape.stroke_width.set_base(stroke_width);
  return shape;
}

class LayerBoundsTest : public ::testing::Test {
 protected:
  Composition comp;

  EntityId layer_with(Content content) {
    const EntityId layer = comp.create_entity("Layer");
    comp.set_content(layer, std::move(content));
    return layer;
  }
  Box local(EntityId layer, double t = 0.0) {
    const CompositionContext ctx(comp, t);
    return compute_layer_local_aabb_at(ctx, layer, t);
  }
  void add_asset(std::uint64_t id, AssetMetadata metadata) {
    ProjectAsset asset;
    asset.id = id;
    asset.metadata = std::move(metadata);
    comp.asset_manager->insert(std::move(asset));
  }
};

TEST_F(LayerBoundsTest, RectanglesGrowByHalfTheirStrokeAndOnlyByAFinitePositiveOne) {
  const struct {
    float stroke;
    Box expected;
  } cases[] = {
      {10.0f, {-105.0f, -55.0f, 105.0f, 55.0f}},
      {0.0f, {-100.0f, -50.0f, 100.0f, 50.0f}},
      {-4.0f, {-100.0f, -50.0f, 100.0f, 50.0f}},
  };
  for (const auto& c : cases) {
    const EntityId layer =
        layer_with(Content(sized_shape(ShapeType{ShapeType::Rect{}}, 200.0f, 100.0f, c.stroke)));
    EXPECT_EQ(local(layer), c.expected) << c.stroke;
  }
  // Circles and polygons take the same box as rectangles.
  for (ShapeType type : {ShapeType{ShapeType::Circle{}}, ShapeType{ShapeType::Polygon{6}}}) {
    const EntityId layer = layer_with(Content(sized_shape(type, 40.0f, 20.0f, 0.0f)));
    EXPECT_EQ(local(layer), (Box{-20.0f, -10.0f, 20.0f, 10.0f}));
  }
}

TEST_F(LayerBoundsTest, StarsAreSquaresOfTheMeanRadiusOrOfTheInnerPointsWhenThoseReachFurther) {
  const struct {
    float inner_radius;
    float reach;
  } cases[] = {{0.5f, 40.0f}, {2.0f, 80.0f}};
  for (const auto& c : cases) {
    ShapeContent star = sized_shape(ShapeType{ShapeType::Star{5, c.inner_radius}}, 100.0f, 60.0f,
                                    0.0f);
    star.inner_radius.set_base(c.inner_radius);
    const EntityId layer = layer_with(Content(std::move(star)));
    EXPECT_EQ(local(layer), (Box{-c.reach, -c.reach, c.reach, c.reach})) << c.inner_radius;
  }
}

TEST_F(LayerBoundsTest, CustomShapesTakeTheControlPointBoxOfTheirPath) {
  const Path curve{{PathSegment::move_to({0.0f, 0.0f}),
                    PathSegment::cubic_to({10.0f, 40.0f}, {20.0f, -40.0f}, {30.0f, 0.0f})}};
  const EntityId layer = layer_with(
      Content(sized_shape(ShapeType{ShapeType::Custom{curve}}, 100.0f, 100.0f, 2.0f)));
  EXPECT_EQ(local(layer), (Box{-1.0f, -41.0f, 31.0f, 41.0f}));
}

TEST_F(LayerBoundsTest, PathLayersPreferPathDataTextOverTheirPathStack) {
  const struct {
    const char* path_data;
    Box expected;
  } cases[] = {
      // Blank text (white space only, a no-break space included) uses the stack.
      {"", {-2.0f, -2.0f, 2.0f, 2.0f}},
      {" \t\n\u00a0", {-2.0f, -2.0f, 2.0f, 2.0f}},
      {"M 0 0 L 10 20", {-1.0f, -1.0f, 11.0f, 21.0f}},
      // Only a Close: no bounds, only the stroke's half width around the origin.
      {"Z", {-1.0f, -1.0f, 1.0f, 1.0f}},
  };
  for (const auto& c : cases) {
    PathContent path;  // stroke width 2
    path.paths.set_base(PathStack::from_path(square_path(1.0f)));
    path.path_data.set_base(c.path_data);
    const EntityId layer = layer_with(Content(std::move(path)));
    EXPECT_EQ(local(layer), c.expected) << '"' << c.path_data << '"';
  }
  PathContent empty;
  empty.stroke_width.set_base(0.0f);
  EXPECT_EQ(local(layer_with(Content(std::move(empty)))), (Box{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(LayerBoundsTest, AnimatedPathStacksAreTakenAtTheTime) {
  PathContent path;
  path.stroke_width.set_base(0.0f);
  ASSERT_TRUE(path.paths.add_keyframe(PathStack::from_path(square_path(1.0f)), 0.0));
  ASSERT_TRUE(path.paths.add_keyframe(PathStack::from_path(square_path(7.0f)), 1.0));
  const EntityId layer = layer_with(Content(std::move(path)));
  EXPECT_EQ(local(layer, 0.0), (Box{-1.0f, -1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(local(layer, 2.0), (Box{-7.0f, -7.0f, 7.0f, 7.0f}));
}

TEST_F(LayerBoundsTest, SolidsAndAdjustmentLayersFillTheContextFrame) {
  SolidContent solid;
  solid.solid_width.set_base(10.0f);
  solid.solid_height.set_base(10.0f);
  for (Content content : {Content(std::move(solid)), Content::create_default(ContentKind::Adjustment)}) {
    const EntityId layer = layer_with(std::move(content));
    EXPECT_EQ(local(layer), (Box{-960.0f, -540.0f, 960.0f, 540.0f}));
    const CompositionContext small = CompositionContext(comp, 0.0).with_frame_size(100, 50);
    EXPECT_EQ(compute_layer_local_aabb_at(small, layer, 0.0), (Box{-50.0f, -25.0f, 50.0f, 25.0f}));
  }
}

TEST_F(LayerBoundsTest, MediaLayersTakeTheirAssetSizeOrAFixedBox) {
  add_asset(12, ImageMetadata{640, 480});
  add_asset(13, VideoMetadata{1280, 720, 3.0, 30.0, "h264", 0, false});
  add_asset(14, AudioMetadata{3.0, 48000, 2});
  const auto image = [](const char* id) {
    ImageContent c;
    c.asset_id.set_base(id);
    return Content(std::move(c));
  };
  const auto video = [](const char* id) {
    VideoContent c;
    c.asset_id.set_base(id);
    return Content(std::move(c));
  };
  const Box image_fallback{-50.0f, -50.0f, 50.0f, 50.0f};
  const Box video_fallback{-100.0f, -50.0f, 100.0f, 50.0f};
  const struct {
    Content content;
    Box expected;
  } cases[] = {
      {image("12"), {-320.0f, -240.0f, 320.0f, 240.0f}},
      {image("+12"), {-320.0f, -240.0f, 320.0f, 240.0f}},
      {image("13"), {-640.0f, -360.0f, 640.0f, 360.0f}},
      {image("14"), image_fallback},
      {image("99"), image_fallback},
      {image("12a"), image_fallback},
      {video("13"), {-640.0f, -360.0f, 640.0f, 360.0f}},
      {video("12"), {-320.0f, -240.0f, 320.0f, 240.0f}},
      {video("99"), video_fallback},
      {video(""), video_fallback},
      {Content(AudioContent{}), {-100.0f, -100.0f, 100.0f, 100.0f}},
      {Content(NullContent{}), {-100.0f, -100.0f, 100.0f, 100.0f}},
  };
  for (const auto& c : cases) {
    const EntityId layer = layer_with(c.content);
    EXPECT_EQ(local(layer), c.expected) << content_kind_key(c.content.kind());
  }
}

TEST(AssetDimensions, ReadsOnlyWholeUnsignedDecimalIds) {
  ProjectAssetManager assets;
  ProjectAsset asset;
  asset.id = 12;
  asset.metadata = ImageMetadata{64, 32};
  assets.insert(asset);
  asset.id = std::numeric_limits<std::uint64_t>::max();
  assets.insert(asset);
  const std::pair<std::uint32_t, std::uint32_t> size{64, 32};
  for (const char* id : {"12", "+12", "012", "18446744073709551615"}) {
    EXPECT_EQ(asset_dimensions(assets, id), size) << id;
  }
  for (const char* id : {"12a", "-12", "+", "-", "", " 12", "++12", "18446744073709551616"}) {
    EXPECT_EQ(asset_dimensions(assets, id), std::nullopt) << '"' << id << '"';
  }
}

TEST_F(LayerBoundsTest, ParticlesAndPrecompositionsReadTheirPropertiesByName) {
  ParticleContent particle;
  particle.velocity.set_base(30.0f);
  particle.longevity.set_base(3.0f);
  particle.gravity.set_base(5.0f);
  particle.size_start.set_base(7.0f);
  particle.size_end.set_base(2.0f);
  particle.emitter_x.set_base(40.0f);
  particle.emitter_y.set_base(-20.0f);
  particle.emitter_size.set_base(Vec2{16.0f, 8.0f});
  const EntityId emitter = layer_with(Content(std::move(particle)));
  EXPECT_EQ(local(emitter), ParticleContent::compute_local_aabb(30.0f, 3.0f, 5.0f, 7.0f, 2.0f,
                                                                40.0f, -20.0f, 16.0f, 8.0f));

  PrecompositionContent precomp;
  precomp.width.set_base(300.0f);
  precomp.height.set_base(200.0f);
  EXPECT_EQ(local(layer_with(Content(std::move(precomp)))),
            (Box{-150.0f, -100.0f, 150.0f, 100.0f}));
}

TEST_F(LayerBoundsTest, LayersWithoutContentHaveNoExtent) {
  EXPECT_EQ(local(EntityId(77, 1)), (Box{0.0f, 0.0f, 0.0f, 0.0f}));
  const EntityId layer = comp.create_entity("Bare");
  comp.set_component_stack(layer, ComponentStack{});
  EXPECT_EQ(local(layer), (Box{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(LayerBoundsTest, TextBoundsFollowTheOutlineAndItsStroke) {
  if (!test::dejavu_installed()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const auto text_layer = [&](const char* text, float stroke) {
    TextContent content;
    content.text.set_base(text);
    content.font_path.set_base(test::dejavu("DejaVuSans.ttf"));
    content.stroke_width.set_base(stroke);
    return layer_with(Content(std::move(content)));
  };
  const Box short_box = local(text_layer("Hi", 0.0f));
  const Box long_box = local(text_layer("Hi there", 0.0f));
  const Box stroked = local(text_layer("Hi", 8.0f));
  for (const Box& b : {short_box, long_box, stroked}) {
    for (float v : b) EXPECT_TRUE(std::isfinite(v));
    EXPECT_LT(b[0], b[2]);
    EXPECT_LT(b[1], b[3]);
  }
  EXPECT_GT(long_box[2] - long_box[0], short_box[2] - short_box[0]);
  EXPECT_EQ(stroked, (Box{short_box[0] - 4.0f, short_box[1] - 4.0f, short_box[2] + 4.0f,
                          short_box[3] + 4.0f}));
}

TEST_F(LayerBoundsTest, TextAlignmentMovesTheOutlineAroundTheOrigin) {
  if (!test::dejavu_installed()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const auto aligned = [&](TextAlign align) {
    TextContent content;
    content.text.set_base("Wide text");
    content.font_path.set_base(test::dejavu("DejaVuSans.ttf"));
    content.align.set_base(align);
    return local(layer_with(Content(std::move(content))));
  };
  const Box left = aligned(TextAlign::Left);
  const Box center = aligned(TextAlign::Center);
  const Box right = aligned(TextAlign::Right);
  const float width = left[2] - left[0];
  EXPECT_GT(width, 100.0f);
  EXPECT_GT(left[2], width / 2.0f);
  EXPECT_LT(right[0], -width / 2.0f);
  EXPECT_NEAR(center[0], left[0] - width / 2.0f, width * 0.05f);
  EXPECT_NEAR(right[2], center[2] - width / 2.0f, width * 0.05f);
}

// Bounds read a font through the bytes the renderer's font cache holds, not
// from the file on every computation: with the file gone, the outline still
// gives the same box.
TEST_F(LayerBoundsTest, TextBoundsReadFontsThroughTheHeldCache) {
  if (!test::dejavu_installed()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const test::TempDir dir;
  const std::string font = dir / "held.ttf";
  test::write_bytes(font, test::read_bytes(test::dejavu("DejaVuSans.ttf")));

  text::FontCache renderer_fonts;  // as the render cache keeps it
  text::TextProps props;
  props.text = "Held";
  props.font_path = font;
  ASSERT_TRUE(text::text_to_path(props, renderer_fonts, 0.0f));

  const auto text_layer = [&] {
    TextContent content;
    content.text.set_base("Held");
    content.font_path.set_base(font);
    content.font_family.set_base("");
    return layer_with(Content(std::move(content)));
  };
  const Box with_file = local(text_layer());
  std::filesystem::remove(font);
  const Box without_file = local(text_layer());
  EXPECT_EQ(without_file, with_file);
}

// A font file read once stays in memory for later layouts, even when no
// font cache holds it any more: the bounds of a text never laid out before
// come from the font's outlines after the file is gone.
TEST_F(LayerBoundsTest, TextBoundsReadEachFontFileOnce) {
  if (!test::dejavu_installed()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const test::TempDir dir;
  const std::string font = dir / "once.ttf";
  test::write_bytes(font, test::read_bytes(test::dejavu("DejaVuSans.ttf")));

  text::TextProps props;
  props.text = "Read once";
  props.font_path = font;
  Box expected{};
  {
    text::FontCache fonts;  // gone before the bounds are asked for
    const std::optional<Path> outline = text::text_to_path(props, fonts, 0.0f);
    ASSERT_TRUE(outline.has_value());
    const std::optional<PathBounds> bounds = compute_path_aabb(outline->segments);
    ASSERT_TRUE(bounds.has_value());
    expected = {bounds->min.x, bounds->min.y, bounds->max.x, bounds->max.y};
  }
  std::filesystem::remove(font);

  TextContent content;
  content.text.set_base(props.text);
  content.font_path.set_base(font);
  content.font_family.set_base("");
  content.stroke_width.set_base(0.0f);
  EXPECT_EQ(local(layer_with(Content(std::move(content)))), expected);
}

TEST_F(LayerBoundsTest, TextWithoutAReadableFontIsMeasured) {
  TextContent content;
  content.text.set_base("ABCD");
  content.font_path.set_base("/nonexistent/quorble-missing-font.ttf");
  content.font_family.set_base("");
  const Box box = local(layer_with(Content(std::move(content))));
  for (float v : box) EXPECT_TRUE(std::isfinite(v));
  EXPECT_GT(box[2] - box[0], 0.0f);
  EXPECT_GT(box[3] - box[1], 0.0f);
}

TEST_F(LayerBoundsTest, TheCacheKeepsOneBoxPerExactTimeAndFrameSize) {
  const EntityId layer = layer_with(Content(SolidContent{}));
  const CompositionContext ctx(comp, 1.0);
  AabbCache& cache = comp.evaluator.aabbs;
  cache.clear();
  layer_local_aabb_at(ctx, layer, 1.0);
  layer_local_aabb_at(ctx, layer, 1.0);
  EXPECT_EQ(cache.size(), 1u);
  layer_local_aabb_at(ctx, layer, std::nextafter(1.0, 2.0));  // 1.0000000000000002
  EXPECT_EQ(cache.size(), 2u);
  const Box small = layer_local_aabb_at(ctx.with_frame_size(10, 10), layer, 1.0);
  EXPECT_EQ(small, (Box{-5.0f, -5.0f, 5.0f, 5.0f}));
  EXPECT_EQ(cache.size(), 3u);
  // A stored box is answered as it is, without computing.
  const Box planted{1.0f, 2.0f, 3.0f, 4.0f};
  cache.set(AabbKey{layer, time_key(1.0), ctx.width(), ctx.height(), false}, planted);
  EXPECT_EQ(layer_local_aabb_at(ctx, layer, 1.0), planted);
  EXPECT_EQ(compute_layer_local_aabb_at(ctx, layer, 1.0), (Box{-960.0f, -540.0f, 960.0f, 540.0f}));
}

TEST_F(LayerBoundsTest, WorldBoundsCarryTheLocalBoxThroughTheGlobalMatrix) {
  PrecompositionContent precomp;
  precomp.width.set_base(10.0f);
  precomp.height.set_base(10.0f);
  const EntityId layer = layer_with(Content(std::move(precomp)));
  comp.access_vec3_property_by_name(layer, "position", [](Vec3Property& p) {
    p.combined().set_base(Vec3{10.0f, 20.0f, 0.0f});
  });
  comp.access_vec3_property_by_name(layer, "rotation", [](Vec3Property& p) {
    p.combined().set_base(Vec3{0.0f, 0.0f, 90.0f});
  });
  const CompositionContext ctx(comp, 0.0);
  const Box world = evaluate_layer_aabb_at(ctx, layer, 0.0);
  const Box expected{5.0f, 15.0f, 15.0f, 25.0f};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(world[i], expected[i], 1e-4f) << i;
  // Both boxes are remembered, each under its own key.
  const auto local_key = AabbKey{layer, time_key(0.0), ctx.width(), ctx.height(), false};
  const auto world_key = AabbKey{layer, time_key(0.0), ctx.width(), ctx.height(), true};
  EXPECT_EQ(comp.evaluator.aabbs.get(local_key), (Box{-5.0f, -5.0f, 5.0f, 5.0f}));
  EXPECT_EQ(comp.evaluator.aabbs.get(world_key), world);

  // A layer without content is the single transformed origin.
  const EntityId bare = comp.create_entity("Bare");
  ComponentStack transform_only;
  transform_only.emplace_back(TransformEffect{});
  comp.set_component_stack(bare, std::move(transform_only));
  comp.access_vec3_property_by_name(bare, "position", [](Vec3Property& p) {
    p.combined().set_base(Vec3{30.0f, -40.0f, 0.0f});
  });
  EXPECT_EQ(evaluate_layer_aabb_at(CompositionContext(comp, 0.0), bare, 0.0),
            (Box{30.0f, -40.0f, 30.0f, -40.0f}));
}

}  // namespace
}  // namespace quorble::core
