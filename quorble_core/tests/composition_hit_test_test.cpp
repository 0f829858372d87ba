#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/layer_bounds.h"
#include "core/project/asset_registry.h"
#include "core/property/vec3_property.h"
#include "core/types/path.h"
#include "font_fixture.h"

namespace quorble::core {
namespace {

constexpr float kCompositionHitTestNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kCompositionHitTestInf = std::numeric_limits<float>::infinity();

std::vector<PathSegment> square(float half) {
  return {PathSegment::move_to({-half, -half}), PathSegment::line_to({half, -half}),
          PathSegment::line_to({half, half}), PathSegment::line_to({-half, half}),
          PathSegment::close()};
}

TEST(PathBoundsHit, SmallPathsAreWidenedToTenUnitsAroundTheirMiddle) {
  const std::vector<PathSegment> two_by_two = square(1.0f);
  // A thin horizontal line from (20, 7) to (60, 7): wide in x, widened in y.
  const std::vector<PathSegment> line = {PathSegment::move_to({20.0f, 7.0f}),
                                         PathSegment::line_to({60.0f, 7.0f})};
  const struct {
    const std::vector<PathSegment>* path;
    float x, y, margin;
    bool hit;
  } cases[] = {
      {&two_by_two, 4.9f, 0.0f, 0.0f, true},
      {&two_by_two, 5.1f, 0.0f, 0.0f, false},
      {&two_by_two, 5.0f, -5.0f, 0.0f, true},  // corner of the widened box
      {&two_by_two, 0.0f, 5.1f, 0.0f, false},
      // Margin 3 grows the box to 8 units: still below 10, still +-5.
      {&two_by_two, 5.1f, 0.0f, 3.0f, false},
      // Margin 5 grows it to 12 units: kept as it is.
      {&two_by_two, 5.9f, 0.0f, 5.0f, true},
      {&two_by_two, 6.1f, 0.0f, 5.0f, false},
      // A negative or NaN margin counts as none.
      {&two_by_two, 4.9f, 0.0f, -20.0f, true},
      {&two_by_two, 5.1f, 0.0f, kCompositionHitTestNaN, false},
      {&two_by_two, 0.0f, 0.0f, kCompositionHitTestNaN, true},
      {&line, 20.0f, 2.0f, 0.0f, true},
      {&line, 60.0f, 12.0f, 0.0f, true},
      {&line, 19.9f, 7.0f, 0.0f, false},
      {&line, 40.0f, 12.1f, 0.0f, false},
      {&two_by_two, kCompositionHitTestNaN, 0.0f, 0.0f, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_bounds_hit(*c.path, c.x, c.y, c.margin), c.hit)
        << c.x << "," << c.y << " margin " << c.margin;
  }
}

TEST(PathBoundsHit, ControlPointsCountTowardsTheBox) {
  // The curve itself stays near y = 0; its control points reach y = 40.
  const std::vector<PathSegment> curve = {
      PathSegment::move_to({0.0f, 0.0f}),
      PathSegment::cubic_to({10.0f, 40.0f}, {20.0f, -40.0f}, {30.0f, 0.0f})};
  EXPECT_TRUE(path_bounds_hit(curve, 15.0f, 39.0f, 0.0f));
  EXPECT_TRUE(path_bounds_hit(curve, 15.0f, -39.0f, 0.0f));
  EXPECT_FALSE(path_bounds_hit(curve, 15.0f, 41.0f, 0.0f));
  const std::vector<PathSegment> quad = {PathSegment::move_to({0.0f, 0.0f}),
                                         PathSegment::quad_to({50.0f, 50.0f}, {100.0f, 0.0f})};
  EXPECT_TRUE(path_bounds_hit(quad, 50.0f, 50.0f, 0.0f));
}

TEST(PathBoundsHit, PathsWithoutFiniteBoundsAreNeverHit) {
  const std::vector<PathSegment> none;
  const std::vector<PathSegment> only_close = {PathSegment::close()};
  const std::vector<PathSegment> infinite = {PathSegment::move_to({0.0f, 0.0f}),
                                             PathSegment::line_to({kCompositionHitTestInf, 0.0f})};
  for (const auto* path : {&none, &only_close, &infinite}) {
    EXPECT_FALSE(path_bounds_hit(*path, 0.0f, 0.0f, 100.0f));
  }
  // A NaN point is passed over; the others still make a box.
  const std::vector<PathSegment> with_nan = {PathSegment::move_to({kCompositionHitTestNaN, kCompositionHitTestNaN}),
                                             PathSegment::line_to({30.0f, 30.0f}),
                                             PathSegment::line_to({50.0f, 50.0f})};
  EXPECT_TRUE(path_bounds_hit(with_nan, 40.0f, 40.0f, 0.0f));
  EXPECT_FALSE(path_bounds_hit(with_nan, 0.0f, 0.0f, 0.0f));
}

TEST(FindRenderLayerByName, TheSameNamedLayerNearestTheBottomWins) {
  Composition comp;
  const EntityId first = comp.create_entity("Twin");
  const EntityId second = comp.create_entity("Other");
  const EntityId lone = comp.create_entity("Lone");
  // Layer creation keeps names unique; projects from older versions do not.
  comp.entity_manager.store.entities.get_mut(second)->name = "Twin";
  // New layers go on top: `first` is drawn below `second`.
  ASSERT_LT(*comp.get_layer_index(second), *comp.get_layer_index(first));
  EXPECT_EQ(comp.find_render_layer_by_name("Twin"), first);
  EXPECT_EQ(comp.find_render_layer_by_name("Lone"), lone);
  EXPECT_EQ(comp.find_render_layer_by_name("twin"), std::nullopt);  // exact match
  EXPECT_EQ(comp.find_render_layer_by_name("Nobody"), std::nullopt);

  // Reordering is seen at once.
  ASSERT_TRUE(comp.reorder_layer(*comp.get_layer_index(first), 0));
  EXPECT_EQ(comp.find_render_layer_by_name("Twin"), second);
}

TEST(FindRenderLayerByName, AnEntityOutsideTheLayerOrderIsNotFound) {
  Composition comp;
  const EntityId listed = comp.create_entity("Listed");
  const EntityId unlisted = comp.create_entity("Unlisted");
  std::erase(comp.scene_graph.layer_order, unlisted);
  EXPECT_EQ(comp.find_render_layer_by_name("Unlisted"), std::nullopt);
  EXPECT_EQ(comp.find_render_layer_by_name("Listed"), listed);
}

class HitTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kWidth = 1920;
  static constexpr std::uint32_t kHeight = 1080;
  Composition comp;

  EntityId layer_with(Content content) {
    const EntityId layer = comp.create_entity("Layer");
    comp.set_content(layer, std::move(content));
    return layer;
  }
  bool hit(EntityId layer, float x, float y) {
    return comp.hit_test(layer, kWidth, kHeight, x, y);
  }
  void edit_metadata(EntityId layer, void (*edit)(LayerMetadata&)) {
    LayerMetadata metadata = *comp.get_layer(layer);
    edit(metadata);
    ASSERT_TRUE(comp.set_layer(layer, metadata).has_value());
  }
  void set_vector(EntityId layer, const char* name, Vec3 value) {
    comp.access_vec3_property_by_name(layer, name,
                                      [&](Vec3Property& p) { p.combined().set_base(value); });
  }
  static ShapeContent shape(ShapeType type, float width, float height, float path_offset = 0.0f,
                            float stroke_width = 0.0f) {
    ShapeContent s;
    s.shape_type.set_base(std::move(type));
    s.width.set_base(width);
    s.height.set_base(height);
    s.path_offset.set_base(path_offset);
    s.stroke_width.set_base(stroke_width);
    return s;
  }
  static PathContent path(std::vector<PathSegment> segments, float stroke_width,
                          float path_offset) {
    PathContent p;
    p.paths.set_base(PathStack::from_path(Path{std::move(segments)}));
    p.stroke_width.set_base(stroke_width);
    p.path_offset.set_base(path_offset);
    return p;
  }
};

TEST_F(HitTest, OnlyLayersThatTakePartNowAndAllowHitTestingAreHit) {
  const EntityId layer = layer_with(Content(shape(ShapeType{ShapeType::Rect{}}, 100.0f, 100.0f)));
  const EntityId other = layer_with(Content(shape(ShapeType{ShapeType::Rect{}}, 100.0f, 100.0f)));
  EXPECT_TRUE(hit(layer, 0.0f, 0.0f));

  edit_metadata(layer, [](LayerMetadata& m) { m.viewport_hit_test_enabled = false; });
  EXPECT_FALSE(hit(layer, 0.0f, 0.0f));
  edit_metadata(layer, [](LayerMetadata& m) { m.viewport_hit_test_enabled = true; });

  edit_metadata(layer, [](LayerMetadata& m) { m.visible = false; });
  EXPECT_FALSE(hit(layer, 0.0f, 0.0f));
  edit_metadata(layer, [](LayerMetadata& m) { m.visible = true; });

  edit_metadata(layer, [](LayerMetadata& m) {
    m.start_time = 2.0;
    m.duration = 1.0;
  });
  const struct {
    double now;
    bool hit;
  } times[] = {{0.0, false}, {2.0, true}, {2.5, true}, {3.0, false}};
  for (const auto& t : times) {
    comp.current_time = t.now;
    EXPECT_EQ(hit(layer, 0.0f, 0.0f), t.hit) << t.now;
  }

  // While another layer is soloed, only soloed layers take part.
  comp.current_time = 2.5;
  edit_metadata(other, [](LayerMetadata& m) { m.solo = true; });
  EXPECT_FALSE(hit(layer, 0.0f, 0.0f));
  EXPECT_TRUE(hit(other, 0.0f, 0.0f));

  EXPECT_FALSE(hit(EntityId(500, 1), 0.0f, 0.0f));  // no such layer
}

TEST_F(HitTest, ShapesByTypeEdgesIncluded) {
  const ShapeType rect{ShapeType::Rect{}};
  const ShapeType circle{ShapeType::Circle{}};
  const ShapeType star{ShapeType::Star{5, 0.5f}};
  const ShapeType polygon{ShapeType::Polygon{6}};
  const struct {
    ShapeType type;
    float w, h, offset;
    float x, y;
    bool hit;
  } cases[] = {
      {rect, 100.0f, 60.0f, 0.0f, 50.0f, 30.0f, true},  // corner
      {rect, 100.0f, 60.0f, 0.0f, -50.0f, 0.0f, true},
      {rect, 100.0f, 60.0f, 0.0f, 50.01f, 0.0f, false},
      {rect, 100.0f, 60.0f, 0.0f, 0.0f, 30.01f, false},
      {polygon, 100.0f, 60.0f, 0.0f, 50.0f, 30.0f, true},  // its box, not its outline
      {circle, 100.0f, 50.0f, 0.0f, 50.0f, 0.0f, true},
      {circle, 100.0f, 50.0f, 0.0f, 0.0f, 25.0f, true},
      {circle, 100.0f, 50.0f, 0.0f, 40.0f, 20.0f, false},
      {star, 100.0f, 50.0f, 0.0f, 40.0f, 20.0f, false},
      {star, 100.0f, 50.0f, 0.0f, 0.0f, -25.0f, true},
      // The path offset grows (or shrinks) both half sizes.
      {rect, 100.0f, 60.0f, 5.0f, 55.0f, 35.0f, true},
      {rect, 100.0f, 60.0f, 5.0f, 55.1f, 0.0f, false},
      {circle, 100.0f, 50.0f, 10.0f, 60.0f, 0.0f, true},
      {rect, 100.0f, 60.0f, -20.0f, 30.0f, 10.0f, true},
      {rect, 100.0f, 60.0f, -20.0f, 31.0f, 0.0f, false},
      // A half size below zero is zero: here only the horizontal centre line
      // remains (half sizes 10 and max(-10, 0)).
      {rect, 100.0f, 60.0f, -40.0f, 10.0f, 0.0f, true},
      {rect, 100.0f, 60.0f, -40.0f, 0.0f, 0.1f, false},
      {circle, 100.0f, 60.0f, -40.0f, 0.0f, 0.0f, false},  // 0 / 0 is no number
  };
  for (const auto& c : cases) {
    const EntityId layer = layer_with(Content(shape(c.type, c.w, c.h, c.offset)));
    EXPECT_EQ(hit(layer, c.x, c.y), c.hit)
        << "type " << c.type.variant_number() << " offset " << c.offset << " at " << c.x << ","
        << c.y;
  }
}

TEST_F(HitTest, PointsAreTakenIntoTheLayerThroughItsGlobalMatrix) {
  const EntityId parent = layer_with(Content(NullContent{}));
  const EntityId child = layer_with(Content(shape(ShapeType{ShapeType::Rect{}}, 100.0f, 40.0f)));
  set_vector(parent, "position", {300.0f, 200.0f, 0.0f});
  ASSERT_TRUE(comp.set_parent(child, parent).has_value());
  set_vector(child, "rotation", {0.0f, 0.0f, 90.0f});
  // Rotated a quarter turn: 40 wide and 100 tall around (300, 200).
  EXPECT_TRUE(hit(child, 319.0f, 249.0f));
  EXPECT_FALSE(hit(child, 349.0f, 200.0f));
  EXPECT_FALSE(hit(child, 0.0f, 0.0f));

  set_vector(child, "scale", {0.0f, 1.0f, 1.0f});  // nothing left to hit
  EXPECT_FALSE(hit(child, 300.0f, 200.0f));
}

TEST_F(HitTest, AParentCycleInACorruptGraphDoesNotHang) {
  const EntityId a = layer_with(Content(shape(ShapeType{ShapeType::Rect{}}, 100.0f, 100.0f)));
  const EntityId b = layer_with(Content(shape(ShapeType{ShapeType::Rect{}}, 100.0f, 100.0f)));
  // set_parent refuses cycles; a damaged project can still hold one.
  comp.scene_graph.parents[a] = b;
  comp.scene_graph.parents[b] = a;
  EXPECT_TRUE(hit(a, 0.0f, 0.0f));
  EXPECT_FALSE(hit(b, 5000.0f, 5000.0f));
}

TEST_F(HitTest, CustomShapesAndPathsUseTheirPathBoxGrownByStrokeAndOffset) {
  const std::vector<PathSegment> box20 = {
      PathSegment::move_to({0.0f, 0.0f}), PathSegment::line_to({20.0f, 0.0f}),
      PathSegment::line_to({20.0f, 20.0f}), PathSegment::line_to({0.0f, 20.0f}),
      PathSegment::close()};
  // Custom shape: margin |-3| + 2 * 0.5 = 4.
  ShapeContent custom = shape(ShapeType{ShapeType::Custom{Path{box20}}}, 100.0f, 100.0f, -3.0f,
                              2.0f);
  custom.paths.set_base(PathStack::from_path(Path{box20}));
  const EntityId custom_layer = layer_with(Content(std::move(custom)));
  EXPECT_TRUE(hit(custom_layer, 24.0f, 10.0f));
  EXPECT_TRUE(hit(custom_layer, -4.0f, -4.0f));
  EXPECT_FALSE(hit(custom_layer, 24.1f, 10.0f));

  // Path content: margin max(-2, 0) * 0.5 + |1| = 1.
  const EntityId path_layer = layer_with(Content(path(box20, -2.0f, 1.0f)));
  EXPECT_TRUE(hit(path_layer, 21.0f, 10.0f));
  EXPECT_FALSE(hit(path_layer, 21.1f, 10.0f));

  // A 2 x 2 path without stroke or offset is widened to 10 x 10.
  const std::vector<PathSegment> two = {PathSegment::move_to({-1.0f, -1.0f}),
                                        PathSegment::line_to({1.0f, 1.0f})};
  const EntityId small = layer_with(Content(path(two, 0.0f, 0.0f)));
  EXPECT_TRUE(hit(small, 4.9f, 0.0f));
  EXPECT_FALSE(hit(small, 5.1f, 0.0f));

  // Path data text, when not blank, is what the layer draws.
  PathContent with_data = path(two, 0.0f, 0.0f);
  with_data.path_data.set_base("M 100 100 L 140 120");
  const EntityId data_layer = layer_with(Content(std::move(with_data)));
  EXPECT_TRUE(hit(data_layer, 120.0f, 110.0f));
  EXPECT_FALSE(hit(data_layer, 0.0f, 0.0f));

  // No path data and no segments: nothing to hit, not even the origin.
  const EntityId empty = layer_with(Content(path({}, 10.0f, 10.0f)));
  EXPECT_FALSE(hit(empty, 0.0f, 0.0f));
}

TEST_F(HitTest, FrameFillingAndSizedContents) {
  ProjectAsset photo;
  photo.id = 7;
  photo.metadata = ImageMetadata{640, 480};
  comp.asset_manager->insert(photo);
  ProjectAsset clip;
  clip.id = 8;
  clip.metadata = VideoMetadata{200, 100, 1.0, 25.0, "h264", 0, false};
  comp.asset_manager->insert(clip);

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
  PrecompositionContent precomp;
  precomp.width.set_base(300.0f);
  precomp.height.set_base(200.0f);
  const struct {
    Content content;
    std::uint32_t width, height;
    float x, y;
    bool hit;
  } cases[] = {
      // Solids and adjustment layers cover the frame size passed in.
      {Content(SolidContent{}), 200, 100, 100.0f, 50.0f, true},
      {Content(SolidContent{}), 200, 100, 100.1f, 0.0f, false},
      {Content::create_default(ContentKind::Adjustment), 200, 100, -100.0f, -50.0f, true},
      {Content::create_default(ContentKind::Adjustment), 200, 100, 0.0f, 50.1f, false},
      {image("7"), kWidth, kHeight, 320.0f, 240.0f, true},
      {image("7"), kWidth, kHeight, 321.0f, 0.0f, false},
      {image("8"), kWidth, kHeight, 100.0f, 50.0f, true},  // a video asset's size counts
      // An id that is no decimal number: the 100 x 100 square.
      {image("photo.png"), kWidth, kHeight, 50.0f, -50.0f, true},
      {image("photo.png"), kWidth, kHeight, 50.1f, 0.0f, false},
      {video("8"), kWidth, kHeight, 100.0f, 50.0f, true},
      {video("8"), kWidth, kHeight, 100.1f, 0.0f, false},
      {video("7"), kWidth, kHeight, 51.0f, 0.0f, false},  // only video metadata sizes a video
      {video("99"), kWidth, kHeight, 50.0f, 50.0f, true},
      {Content(precomp), kWidth, kHeight, 150.0f, -100.0f, true},
      {Content(precomp), kWidth, kHeight, 151.0f, 0.0f, false},
      {Content(AudioContent{}), kWidth, kHeight, 0.0f, 0.0f, false},
      {Content(NullContent{}), kWidth, kHeight, 0.0f, 0.0f, false},
  };
  for (const auto& c : cases) {
    const EntityId layer = layer_with(c.content);
    EXPECT_EQ(comp.hit_test(layer, c.width, c.height, c.x, c.y), c.hit)
        << content_kind_key(c.content.kind()) << " at " << c.x << "," << c.y;
  }
}

TEST_F(HitTest, ParticleReachIsNotWidened) {
  ParticleContent particle;
  particle.velocity.set_base(0.0f);
  particle.gravity.set_base(0.0f);
  particle.size_start.set_base(0.0f);
  particle.size_end.set_base(0.0f);
  const EntityId layer = layer_with(Content(std::move(particle)));
  const std::array<float, 4> reach =
      ParticleContent::compute_local_aabb(0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  ASSERT_LT(reach[2] - reach[0], 10.0f);
  EXPECT_TRUE(hit(layer, reach[2], reach[3]));
  EXPECT_FALSE(hit(layer, reach[2] + 1.0f, reach[1]));
  EXPECT_FALSE(hit(layer, (reach[0] + reach[2]) / 2.0f, reach[3] + 1.0f));
}

TEST_F(HitTest, TextUsesItsCachedLocalBoundsWidenedToTenUnits) {
  if (!test::dejavu_installed()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TextContent text;
  text.text.set_base(".");
  text.font_path.set_base(test::dejavu("DejaVuSans.ttf"));
  const EntityId layer = layer_with(Content(std::move(text)));
  comp.current_time = 0.5;
  const Box box =
      compute_layer_local_aabb_at(CompositionContext(comp, 0.5).with_frame_size(800, 600), layer, 0.5);
  ASSERT_LT(box[2] - box[0], 10.0f);  // a full stop is narrower than the minimum target
  const float mid_x = (box[0] + box[2]) / 2.0f;
  const float mid_y = (box[1] + box[3]) / 2.0f;
  EXPECT_TRUE(comp.hit_test(layer, 800, 600, mid_x + 4.9f, mid_y));
  EXPECT_FALSE(comp.hit_test(layer, 800, 600, mid_x + 5.1f, mid_y));

  const AabbKey key{layer, time_key(0.5), 800, 600, false};
  EXPECT_EQ(comp.evaluator.aabbs.get(key), box);
  // A box already stored for this frame is used as it is.
  comp.evaluator.aabbs.set(key, Box{1000.0f, 1000.0f, 1100.0f, 1100.0f});
  EXPECT_TRUE(comp.hit_test(layer, 800, 600, 1050.0f, 1050.0f));
  EXPECT_FALSE(comp.hit_test(layer, 800, 600, mid_x, mid_y));
  comp.evaluator.aabbs.set(key, Box{0.0f, 0.0f, std::numeric_limits<float>::infinity(), 1.0f});
  EXPECT_FALSE(comp.hit_test(layer, 800, 600, 1.0f, 0.5f));

  // An edit of the text drops the stored boxes: a longer text is hit further right.
  comp.set_property_unified_by_name(layer, "text", string_value("................"));
  EXPECT_EQ(comp.evaluator.aabbs.get(key), std::nullopt);
  EXPECT_TRUE(comp.hit_test(layer, 800, 600, box[2] + 50.0f, mid_y));
}

}  // namespace
}  // namespace quorble::core
