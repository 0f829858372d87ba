#include "core/base/channel.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorble::core {
namespace {

TEST(Channel, QueuedItemsArriveBeforeTheLastSendersDeparture) {
  auto ends = bounded_channel<int>(4);
  {
    Sender<int> copy = ends.sender;
    EXPECT_EQ(copy.try_send(1), PushResult::Ok);
    ends.sender.reset();
    // One handle is still alive: nothing yet, not gone.
    EXPECT_EQ(ends.receiver.try_receive().status, ReceiveStatus::Value);
    EXPECT_EQ(ends.receiver.try_receive().status, ReceiveStatus::Empty);
    EXPECT_EQ(copy.try_send(2), PushResult::Ok);
  }
  auto second = ends.receiver.try_receive();
  ASSERT_EQ(second.status, ReceiveStatus::Value);
  EXPECT_EQ(*second.value, 2);
  EXPECT_EQ(ends.receiver.try_receive().status, ReceiveStatus::Disconnected);
  EXPECT_EQ(ends.receiver.receive(), std::nullopt);
}

TEST(Channel, BoundedSendsRefuseWhenFullAndAfterTheReceiverIsGone) {
  auto ends = bounded_channel<int>(1);
  EXPECT_EQ(ends.sender.try_send(1), PushResult::Ok);
  int kept = 2;
  EXPECT_EQ(ends.sender.try_push(kept), PushResult::Full);
  EXPECT_EQ(kept, 2);
  ends.receiver.reset();
  EXPECT_EQ(ends.sender.try_send(3), PushResult::Closed);
}

TEST(Channel, BlockingReceiveWakesWhenASenderThreadEndsWithoutSending) {
  auto ends = result_channel<int>();
  std::thread worker([sender = std::move(ends.sender)]() mutable { sender.reset(); });
  EXPECT_EQ(ends.receiver.receive(), std::nullopt);
  worker.join();
}

}  // namespace
}  // namespace quorble::core
