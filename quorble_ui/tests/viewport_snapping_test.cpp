#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/viewport/snapping.h"

namespace quorble::ui::viewport {
namespace {

using editor_state::SnapGuideKind;

TEST(ViewportSnapping, NoOtherLayersOnlyTheCompositionEdgesAndCentreAttract) {
  // 800 x 600 composition; a 100-wide box whose left edge is 3 from the
  // composition's left edge.
  const SnapRect m = {-397, -50, -297, 50};
  const auto c = alignment_candidates_x(m, {}, {-400, -300, 400, 300});
  ASSERT_EQ(c.size(), 3u);
  EXPECT_FLOAT_EQ(c[0].delta, -3.0f);
  EXPECT_FLOAT_EQ(c[1].delta, 347.0f);
  EXPECT_FLOAT_EQ(c[2].delta, 697.0f);
  // The guide spans both rectangles along y.
  EXPECT_EQ(c[0].guide.kind, SnapGuideKind::Vertical);
  EXPECT_FLOAT_EQ(c[0].guide.values[1], -300.0f);
  EXPECT_FLOAT_EQ(c[0].guide.values[2], 300.0f);
}

TEST(ViewportSnapping, TheChoiceRanksDistanceThenPriorityThenOrderThenSign) {
  const auto cand = [](float delta, std::uint8_t priority, std::uint64_t order) {
    SnapCandidate c;
    c.delta = delta;
    c.priority = priority;
    c.order = order;
    return c;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<SnapCandidate> candidates;
    std::optional<std::size_t> winner;
  };
  const std::vector<Case> cases = {
      {"like edges beat edge against edge at the same distance", {cand(2, 1, 13), cand(2, 0, 20)}, 1},
      {"a nearer candidate wins whatever its priority", {cand(3, 0, 10), cand(-1, 2, 0)}, 1},
      {"at equal distance and priority the higher layer wins", {cand(2, 0, 30), cand(2, 0, 20)}, 1},
      {"a negative delta before a positive one", {cand(2, 0, 5), cand(-2, 0, 5)}, 1},
      {"fully equal: the earlier one", {cand(2, 0, 5), cand(2, 0, 5)}, 0},
      {"outside the threshold nothing snaps", {cand(7.5f, 0, 0)}, std::nullopt},
      {"a NaN delta never qualifies", {cand(nan, 0, 0), cand(6, 2, 9)}, 1},
  };
  for (const Case& c : cases) {
    const auto best = best_snap_candidate(7.0f, c.candidates);
    ASSERT_EQ(best.has_value(), c.winner.has_value()) << c.name;
    if (!best) continue;
    EXPECT_EQ(best->order, c.candidates[*c.winner].order) << c.name;
    EXPECT_EQ(best->delta, c.candidates[*c.winner].delta) << c.name;
  }
}

TEST(ViewportSnapping, TwoReferencesAtTheSameDistanceTheHigherLayerWins) {
  // Two references whose left edges lie 2 either side of the moving box's.
  const std::vector<SnapReference> refs = {{{102, 200, 152, 250}, 3}, {{98, -250, 148, -200}, 1}};
  const SnapResult r = snap_moving_rect({100, -20, 150, 20}, refs, 10000, 10000, 1.0f, 2);
  ASSERT_FALSE(r.guides.empty());
  EXPECT_FLOAT_EQ(r.offset[0], -2.0f);  // the layer of order 1
}

TEST(ViewportSnapping, AHorizontalLockYieldsOnlyVerticalGuides) {
  const std::vector<SnapReference> refs = {{{100, 100, 200, 200}, 0}};
  // Near both the reference's left edge and its bottom edge.
  const SnapRect m = {102, 102, 152, 152};
  const SnapResult free = snap_moving_rect(m, refs, 10000, 10000, 1.0f, 2);
  ASSERT_EQ(free.guides.size(), 2u);
  EXPECT_EQ(free.guides[0].kind, SnapGuideKind::Vertical);
  EXPECT_EQ(free.guides[1].kind, SnapGuideKind::Horizontal);
  const SnapResult locked = snap_moving_rect(m, refs, 10000, 10000, 1.0f, 0);
  ASSERT_EQ(locked.guides.size(), 1u);
  EXPECT_EQ(locked.guides[0].kind, SnapGuideKind::Vertical);
  EXPECT_FLOAT_EQ(locked.offset[1], 0.0f);
  const SnapResult vertical = snap_moving_rect(m, refs, 10000, 10000, 1.0f, 1);
  ASSERT_EQ(vertical.guides.size(), 1u);
  EXPECT_EQ(vertical.guides[0].kind, SnapGuideKind::Horizontal);
}

TEST(ViewportSnapping, TheThresholdIsSevenScreenPoints) {
  struct Case {
    float zoom;
    float gap;
    bool snaps;
  };
  // 2 points per pixel: 3.5 pixels; 0.5 points per pixel: 14 pixels.
  for (const Case c : {Case{2.0f, 3.4f, true}, Case{2.0f, 3.6f, false}, Case{0.5f, 13.9f, true},
                       Case{0.5f, 14.1f, false}}) {
    // Only the composition's left edge is near.
    const SnapRect m = {c.gap, 1000, c.gap + 10, 1020};
    const auto cands = alignment_candidates_x(m, {}, {0, -100000, 100000, 100000});
    const auto best = best_snap_candidate(kSnapThresholdPoints / c.zoom, cands);
    EXPECT_EQ(best.has_value(), c.snaps) << c.zoom << " " << c.gap;
  }
  EXPECT_FLOAT_EQ(snap_zoom(editor_state::ViewportRect{0, 0, 1600, 1200}, 800), 2.0f);
  EXPECT_FLOAT_EQ(snap_zoom(std::nullopt, 800), 1.0f);
}

TEST(ViewportSnapping, EqualSpacingFitsBetweenAndRepeatsTheGapOnEitherSide) {
  // A at 0..100, B at 200..300 (gap 100), all overlapping the moving box
  // along y; the moving box is 50 wide.
  const std::vector<SnapReference> refs = {{{200, 0, 300, 100}, 1}, {{0, 0, 100, 100}, 0}};
  const SnapRect m = {120, 10, 170, 60};
  const auto c = spacing_candidates_x(m, refs);
  ASSERT_EQ(c.size(), 3u);
  // Between: centred in the gap, at 125..175.
  EXPECT_EQ(c[0].order, 0u);
  EXPECT_FLOAT_EQ(c[0].delta, 5.0f);
  EXPECT_EQ(c[0].guide.kind, SnapGuideKind::SpacingX);
  EXPECT_FLOAT_EQ(c[0].guide.values[1], 100.0f);
  EXPECT_FLOAT_EQ(c[0].guide.values[2], 125.0f);
  EXPECT_FLOAT_EQ(c[0].guide.values[3], 175.0f);
  EXPECT_FLOAT_EQ(c[0].guide.values[4], 200.0f);
  // Right of B at 400, left of A ending at -100.
  EXPECT_FLOAT_EQ(c[1].delta, 400.0f - 120.0f);
  EXPECT_FLOAT_EQ(c[2].delta, -100.0f - 170.0f);
  // A box below both references overlaps neither along y: nothing.
  EXPECT_TRUE(spacing_candidates_x({120, 500, 170, 560}, refs).empty());
}

}  // namespace
}  // namespace quorble::ui::viewport
