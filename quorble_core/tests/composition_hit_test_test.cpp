#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/composition/composition.h"
#include "core/types/path.h"

namespace quorble::core {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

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
      {&two_by_two, 5.1f, 0.0f, kNaN, false},
      {&two_by_two, 0.0f, 0.0f, kNaN, true},
      {&line, 20.0f, 2.0f, 0.0f, true},
      {&line, 60.0f, 12.0f, 0.0f, true},
      {&line, 19.9f, 7.0f, 0.0f, false},
      {&line, 40.0f, 12.1f, 0.0f, false},
      {&two_by_two, kNaN, 0.0f, 0.0f, false},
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
                                             PathSegment::line_to({kInf, 0.0f})};
  for (const auto* path : {&none, &only_close, &infinite}) {
    EXPECT_FALSE(path_bounds_hit(*path, 0.0f, 0.0f, 100.0f));
  }
  // A NaN point is passed over; the others still make a box.
  const std::vector<PathSegment> with_nan = {PathSegment::move_to({kNaN, kNaN}),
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

}  // namespace
}  // namespace quorble::core
