// Frame requests checked against the project, the snapshot's identity and
// the texts of every failure.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/composition/composition.h"
#include "render/frame.h"

namespace quorble::render {
namespace {

struct Project {
  core::Composition composition;
  Project(std::uint32_t rate, double time) {
    composition.id = 3;
    composition.config.frame_rate = rate;
    composition.current_time = time;
  }
  CompositionLookup lookup() {
    return [this](std::uint32_t id) { return id == composition.id ? &composition : nullptr; };
  }
};

FrameRequest request_at(double time) {
  FrameRequest r;
  r.composition_id = 3;
  r.time = time;
  r.revision = 9;
  return r;
}

TEST(FrameRequestTest, RejectionsCarryCodeAndText) {
  struct Case {
    const char* name;
    std::function<void(FrameRequest&)> edit;
    RenderFailureCode code;
    const char* detail;
  };
  const std::vector<Case> cases = {
      {"unknown composition", [](FrameRequest& r) { r.composition_id = 4; },
       RenderFailureCode::CompositionNotFound, "composition 4 not found"},
      {"pipeline", [](FrameRequest& r) { r.pipeline_version = 2; },
       RenderFailureCode::InvalidRequest, "unsupported frame pipeline version 2"},
      {"tiny negative time", [](FrameRequest& r) { r.time = -1e-300; },
       RenderFailureCode::InvalidRequest, "frame time must be finite and non-negative"},
      {"nan time", [](FrameRequest& r) { r.time = std::nan(""); },
       RenderFailureCode::InvalidRequest, "frame time must be finite and non-negative"},
      {"logical before render",
       [](FrameRequest& r) {
         r.logical_width = 0;
         r.render_width = 0;
       },
       RenderFailureCode::InvalidRequest, "logical frame size must be non-zero"},
      {"render size", [](FrameRequest& r) { r.render_height = 0; },
       RenderFailureCode::InvalidRequest, "render frame size must be non-zero"},
      {"scale 24", [](FrameRequest& r) { r.preview_scale_percent = 24; },
       RenderFailureCode::InvalidRequest,
       "preview resolution scale must be in the inclusive range 25..=100"},
      {"scale 101", [](FrameRequest& r) { r.preview_scale_percent = 101; },
       RenderFailureCode::InvalidRequest,
       "preview resolution scale must be in the inclusive range 25..=100"},
      {"cache frame", [](FrameRequest& r) { r.cache_key = FrameCacheKey{1, 5}; },
       RenderFailureCode::InvalidRequest, "cache frame 5 does not match request frame 0"},
      {"time mismatch", [](FrameRequest& r) { r.time = 0.5; },
       RenderFailureCode::SnapshotTimeMismatch,
       "composition evaluation time 0 does not match request time 0.5"},
  };
  Project project(30, 0.0);
  for (const auto& c : cases) {
    FrameRequest r = request_at(0.0);
    c.edit(r);
    const auto built = EvaluationSnapshotBuilder::build(project.lookup(), r);
    ASSERT_FALSE(built) << c.name;
    EXPECT_EQ(built.error().code, c.code) << c.name;
    EXPECT_EQ(built.error().detail, c.detail) << c.name;
  }
}

TEST(FrameRequestTest, FrameIndexRoundsHalvesAwayAndRateZeroCountsAsOne) {
  struct Case {
    std::uint32_t rate;
    double time;
    std::uint32_t frame;
    double snapped;
  };
  for (const Case c : {Case{0, 2.4, 2, 2.0}, Case{0, 2.5, 3, 3.0}, Case{1, 2.5, 3, 3.0},
                       Case{30, -0.0, 0, 0.0}, Case{30, 1.0, 30, 1.0}}) {
    Project project(c.rate, c.time);
    const auto built = EvaluationSnapshotBuilder::build(project.lookup(), request_at(c.time));
    ASSERT_TRUE(built) << built.error().to_string();
    EXPECT_EQ(built->frame_index, c.frame) << c.rate << " " << c.time;
    EXPECT_EQ(built->time, c.snapped);
    EXPECT_EQ(built->request_time, c.time);
    EXPECT_TRUE(built->layer_data.has_value());
  }
}

TEST(FrameRequestTest, HugeTimeFailsBeforeTheCacheKeyIsCompared) {
  Project project(30, 1e12);
  FrameRequest r = request_at(1e12);
  r.cache_key = FrameCacheKey{0, 1};
  const auto built = EvaluationSnapshotBuilder::build(project.lookup(), r);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().detail, "frame index exceeds u32 range");
}

TEST(FrameRequestTest, TimeToleranceIsAMillionthOfAFrame) {
  Project project(60, 1.0);
  EXPECT_TRUE(EvaluationSnapshotBuilder::build(project.lookup(), request_at(1.0 + 1e-9)));
  const auto off = EvaluationSnapshotBuilder::build(project.lookup(), request_at(1.0 + 1e-7));
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().code, RenderFailureCode::SnapshotTimeMismatch);
}

TEST(FrameRequestTest, FullResolutionIgnoresTheScaleAndSkipLeavesNoLayers) {
  Project project(30, 0.0);
  FrameRequest r = request_at(0.0);
  r.full_resolution = 1;
  r.preview_scale_percent = 0;
  r.skip_layer_collection = true;
  const auto built = EvaluationSnapshotBuilder::build(project.lookup(), r);
  ASSERT_TRUE(built);
  EXPECT_FALSE(built->layer_data.has_value());
  EXPECT_TRUE(built->skip_layer_collection);
}

TEST(FrameRequestTest, SnapshotIdentityIgnoresLabelsSizesAndFlags) {
  Project project(30, 0.0);
  const FrameRequest r = request_at(0.0);
  const auto built = EvaluationSnapshotBuilder::build(project.lookup(), r);
  ASSERT_TRUE(built);
  FrameRequest other = r;
  other.source = "headless-frame";
  other.request_id = 77;
  other.render_width = 10;
  other.bypass_preview_cache = true;
  EXPECT_TRUE(validate_snapshot(other, *built));
  other.revision = 10;
  const auto differs = validate_snapshot(other, *built);
  ASSERT_FALSE(differs);
  EXPECT_EQ(differs.error().detail, "frame request and evaluation snapshot identities differ");
}

TEST(FrameRequestTest, StrictPolicyJoinsIssues) {
  FrameRequest r = request_at(0.0);
  const std::vector<RenderIssue> issues = {{"a missing"}, {"b missing"}};
  EXPECT_TRUE(enforce_missing_resource_policy(r, issues));
  r.strict_missing_resources = true;
  EXPECT_TRUE(enforce_missing_resource_policy(r, {}));
  const auto strict = enforce_missing_resource_policy(r, issues);
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().code, RenderFailureCode::MissingRequiredResource);
  EXPECT_EQ(strict.error().detail, "a missing; b missing");
}

TEST(FrameRequestTest, FailureTextsAndFrameIndexFromTheCacheKeyOnly) {
  FrameRequest r = request_at(0.0);
  r.composition_id = 7;
  r.source = "headless-frame";
  const auto f = RenderFailure::make(RenderFailureCode::OutOfMemory, r, "x");
  EXPECT_EQ(f.to_string(), "OutOfMemory while rendering composition 7 from headless-frame: x");
  EXPECT_FALSE(f.frame_index.has_value());
  r.cache_key = FrameCacheKey{1, 12};
  r.request_id = 5;
  const auto keyed = RenderFailure::make(RenderFailureCode::InvalidGraph, r, "y");
  EXPECT_EQ(keyed.frame_index, 12u);
  EXPECT_EQ(keyed.debug_string(),
            "RenderFailure { code: InvalidGraph, composition_id: 7, frame_index: Some(12), "
            "context: FrameDiagnosticContext { source: \"headless-frame\", request_id: Some(5) "
            "}, detail: \"y\" }");
  EXPECT_EQ(ExecutionError{ExecutionError::MissingInput{"m"}}.debug_string(), "MissingInput(m)");
  EXPECT_EQ(ExecutionError{ExecutionError::Cancelled{}}.debug_string(), "Cancelled");
}

TEST(FrameRequestTest, SurfaceErrorsMapToFailures) {
  const FrameRequest r = request_at(0.0);
  EXPECT_FALSE(failure_for(RenderSurfaceError::Cancelled, r).has_value());
  const auto lost = failure_for(RenderSurfaceError::Lost, r);
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->code, RenderFailureCode::DeviceLost);
  EXPECT_EQ(lost->detail, "render graph execution lost its GPU resource");
  EXPECT_EQ(failure_for(RenderSurfaceError::MissingInput, r)->code,
            RenderFailureCode::MissingRequiredResource);
}

}  // namespace
}  // namespace quorble::render
