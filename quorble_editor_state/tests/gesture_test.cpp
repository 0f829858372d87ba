#include "editor_state/gesture.h"

#include <gtest/gtest.h>

#include <limits>

namespace quorble::editor_state {
namespace {

GestureDescriptor descriptor(GestureOwner owner, std::string merge_key = "Gesture.Property") {
  GestureDescriptor d;
  d.owner = owner;
  d.targets = {gesture_target::UiControl{"inspector"}};
  d.merge_key = std::move(merge_key);
  return d;
}

GestureValue value(float v) { return {gesture_target::UiControl{"x"}, core::float_value(v)}; }

TEST(GestureSessionTest, OnlyOneGestureRunsAtATime) {
  GestureSession session;
  ASSERT_TRUE(session.try_arm_new(descriptor(GestureOwner::Property)));
  EXPECT_FALSE(session.try_arm_new(descriptor(GestureOwner::TimelineKeyframe)));
  ASSERT_TRUE(session.active);
  EXPECT_EQ(session.active->sequence, 1u);
  EXPECT_EQ(session.active->phase, GesturePhase::Armed);
  EXPECT_EQ(session.active->descriptor->owner, GestureOwner::Property);
  EXPECT_TRUE(session.activate(GestureOwner::Property));
  EXPECT_FALSE(session.try_arm_new(descriptor(GestureOwner::Property)));
  EXPECT_EQ(session.active->phase, GesturePhase::Active);
}

TEST(GestureSessionTest, CommitAndCancelMoveTheGestureToLastFinished) {
  GestureSession session;
  ASSERT_TRUE(session.try_arm_new(descriptor(GestureOwner::ViewportTransform)));
  ASSERT_TRUE(session.update_preview(GestureOwner::ViewportTransform, {value(2.0f)}));
  ASSERT_TRUE(session.commit(GestureOwner::ViewportTransform));
  EXPECT_FALSE(session.active);
  ASSERT_TRUE(session.last_finished);
  EXPECT_EQ(session.last_finished->phase, GesturePhase::Committed);
  EXPECT_EQ(session.last_finished->sequence, 1u);
  EXPECT_FALSE(session.last_finished->cancel_reason);
  EXPECT_EQ(session.last_finished->descriptor->preview_values, std::vector<GestureValue>{value(2.0f)});

  ASSERT_TRUE(session.try_arm_new(descriptor(GestureOwner::PathPoint)));
  EXPECT_EQ(session.active->sequence, 2u);
  EXPECT_EQ(session.last_finished->sequence, 1u);
  ASSERT_TRUE(session.cancel(GestureOwner::PathPoint, GestureCancelReason::Escape));
  EXPECT_EQ(session.last_finished->phase, GesturePhase::Cancelled);
  EXPECT_EQ(session.last_finished->cancel_reason, GestureCancelReason::Escape);
  EXPECT_EQ(session.last_finished->sequence, 2u);
}

TEST(GestureSessionTest, AnotherOwnerChangesNothing) {
  GestureSession session;
  ASSERT_TRUE(session.try_arm_new(descriptor(GestureOwner::Property)));
  const GestureSession before = session;
  const GestureOwner other = GestureOwner::TimelineEasing;
  EXPECT_FALSE(session.commit(other));
  EXPECT_FALSE(session.cancel(other, GestureCancelReason::Explicit));
  EXPECT_FALSE(session.update_preview(other, {value(1.0f)}));
  EXPECT_FALSE(session.discard_armed(other));
  EXPECT_FALSE(session.activate(other));
  EXPECT_EQ(session, before);
}

TEST(GestureSessionTest, DiscardDropsOnlyAnArmedGesture) {
  GestureSession session;
  ASSERT_TRUE(session.try_arm_new(descriptor(GestureOwner::Property)));
  ASSERT_TRUE(session.activate(GestureOwner::Property));
  EXPECT_FALSE(session.discard_armed(GestureOwner::Property));
  EXPECT_TRUE(session.active);
  ASSERT_TRUE(session.commit(GestureOwner::Property));

  ASSERT_TRUE(session.try_arm_new(descriptor(GestureOwner::Property)));
  EXPECT_TRUE(session.discard_armed(GestureOwner::Property));
  EXPECT_FALSE(session.active);
  // The committed gesture is still the last finished one.
  EXPECT_EQ(session.last_finished->sequence, 1u);
}

TEST(GestureSessionTest, SequenceWrapsToOne) {
  GestureSession session;
  session.next_sequence = std::numeric_limits<std::uint64_t>::max();
  ASSERT_TRUE(session.try_arm_new(descriptor(GestureOwner::ColorGradient)));
  EXPECT_EQ(session.active->sequence, 1u);
}

TEST(GestureSessionTest, DebugFormNamesTheFields) {
  GestureSession session;
  ASSERT_TRUE(session.try_arm_new(descriptor(GestureOwner::Property)));
  ASSERT_TRUE(session.cancel(GestureOwner::Property, GestureCancelReason::WindowFocusLost));
  const std::string text = debug_text(*session.last_finished);
  EXPECT_TRUE(text.starts_with("GestureDebugSnapshot { sequence: 1, phase: Cancelled, descriptor: Some(GestureDescriptor { owner: Property,"))
      << text;
  EXPECT_TRUE(text.ends_with("merge_key: Some(\"Gesture.Property\"), history_checkpoint: 0 }), cancel_reason: Some(WindowFocusLost) }"))
      << text;
  EXPECT_EQ(debug_text(value(0.1f)), "GestureValue { target: UiControl(\"x\"), value: Float(0.1) }");
}

}  // namespace
}  // namespace quorble::editor_state
