#pragma once

// The editor's one channel type between threads: a bounded multi-producer
// queue with non-blocking sends, plus sender and receiver handles. Each
// `Sender` copy counts as one sender; when the last is dropped the sending
// side closes, so a receiver tells "nothing yet" from "the sender is gone".
// Dropping the `Receiver` closes the queue, and later sends are refused.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quorble::core {

enum class PushResult { Ok, Full, Closed };

enum class ReceiveStatus { Value, Empty, Disconnected };

template <class T>
struct Received {
  ReceiveStatus status = ReceiveStatus::Empty;
  std::optional<T> value;
};

template <class T>
class BoundedQueue {
 public:
  explicit BoundedQueue(std::size_t capacity) : capacity_(capacity) {}
  // On refusal `item` is left with the caller.
  PushResult try_push(T& item) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return PushResult::Closed;
      if (items_.size() >= capacity_) return PushResult::Full;
      items_.push_back(std::move(item));
    }
    cv_.notify_one();
    return PushResult::Ok;
  }
  // The next item, waiting for one; nothing once the queue is closed (or
  // every sender handle is gone) and empty.
  std::optional<T> pop() {
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return closed_ || sending_closed_ || !items_.empty(); });
    if (items_.empty()) return std::nullopt;
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }
  // Never waits. Queued items are delivered before the disconnection.
  Received<T> try_pop() {
    std::lock_guard lock(mutex_);
    if (!items_.empty()) {
      Received<T> out{ReceiveStatus::Value, std::move(items_.front())};
      items_.pop_front();
      return out;
    }
    return {sending_closed_ ? ReceiveStatus::Disconnected : ReceiveStatus::Empty, std::nullopt};
  }
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    cv_.notify_all();
  }
  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }
  bool sending_closed() const {
    std::lock_guard lock(mutex_);
    return sending_closed_;
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

  // Sender handle bookkeeping (see `Sender`).
  void add_sender() {
    std::lock_guard lock(mutex_);
    ++senders_;
  }
  void drop_sender() {
    {
      std::lock_guard lock(mutex_);
      if (senders_ > 0) --senders_;
      if (senders_ != 0) return;
      sending_closed_ = true;
    }
    cv_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<T> items_;
  std::size_t capacity_;
  std::size_t senders_ = 0;
  bool closed_ = false;
  bool sending_closed_ = false;
};

template <class T>
class Sender {
 public:
  Sender() = default;
  Sender(std::nullptr_t) {}  // NOLINT: no channel, sends are refused
  // Registers one more sender on `queue` (none when null).
  Sender(std::shared_ptr<BoundedQueue<T>> queue) : queue_(std::move(queue)) {  // NOLINT: implicit by design
    if (queue_) queue_->add_sender();
  }
  Sender(const Sender& other) : Sender(other.queue_) {}
  Sender(Sender&& other) noexcept : queue_(std::move(other.queue_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(queue_, other.queue_);
    return *this;
  }
  ~Sender() { reset(); }

  // Refused (item kept) when full or when the receiver is gone.
  PushResult try_push(T& item) const { return queue_ ? queue_->try_push(item) : PushResult::Closed; }
  PushResult try_send(T item) const { return try_push(item); }
  void reset() {
    if (queue_) queue_->drop_sender();
    queue_.reset();
  }
  explicit operator bool() const { return queue_ != nullptr; }

 private:
  std::shared_ptr<BoundedQueue<T>> queue_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<BoundedQueue<T>> queue) : queue_(std::move(queue)) {}
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&& other) noexcept : queue_(std::move(other.queue_)) {}
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      reset();
      queue_ = std::move(other.queue_);
    }
    return *this;
  }
  ~Receiver() { reset(); }

  Received<T> try_receive() const {
    if (!queue_) return {ReceiveStatus::Disconnected, std::nullopt};
    return queue_->try_pop();
  }
  // Waits for the next item; nothing once every sender is gone.
  std::optional<T> receive() const { return queue_ ? queue_->pop() : std::nullopt; }
  void reset() {
    if (queue_) queue_->close();
    queue_.reset();
  }
  explicit operator bool() const { return queue_ != nullptr; }

 private:
  std::shared_ptr<BoundedQueue<T>> queue_;
};

template <class T>
struct ChannelEnds {
  Sender<T> sender;
  Receiver<T> receiver;
};

// A channel holding at most `capacity` queued items.
template <class T>
ChannelEnds<T> bounded_channel(std::size_t capacity) {
  auto queue = std::make_shared<BoundedQueue<T>>(capacity);
  return {Sender<T>(queue), Receiver<T>(queue)};
}

// A channel for the one result of a worker.
template <class T>
ChannelEnds<T> result_channel() {
  return bounded_channel<T>(1);
}

}  // namespace quorble::core
