#pragma once

// What the shell's short-lived worker threads share: a name and a lowered
// priority for the thread, and a one-message channel that tells a sent
// message apart from a sender that went away without sending.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace quorble::app {

// Names the calling thread (the first 15 bytes, the system's limit) and
// lowers only its own scheduling priority by `nice_value`.
void enter_background_thread(std::string_view name, int nice_value = 10);

enum class ReceiveStatus { Ready, Empty, Disconnected };

template <class T>
struct OneShotState {
  std::mutex mutex;
  std::condition_variable cv;
  std::optional<T> value;
  bool sender_gone = false;
  bool receiver_gone = false;
};

// The sending end: at most one message; dropping it unsent closes the
// channel.
template <class T>
class OneShotSender {
 public:
  explicit OneShotSender(std::shared_ptr<OneShotState<T>> state) : state_(std::move(state)) {}
  OneShotSender(OneShotSender&&) noexcept = default;
  OneShotSender& operator=(OneShotSender&&) noexcept = default;
  OneShotSender(const OneShotSender&) = delete;
  ~OneShotSender() { close(); }
  // False when the receiving end is gone (the message is dropped).
  bool send(T value) {
    if (!state_) return false;
    bool delivered = false;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->receiver_gone && !state_->value) {
        state_->value = std::move(value);
        delivered = true;
      }
      state_->sender_gone = true;
    }
    state_->cv.notify_all();
    state_.reset();
    return delivered;
  }

 private:
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->sender_gone = true;
    }
    state_->cv.notify_all();
    state_.reset();
  }
  std::shared_ptr<OneShotState<T>> state_;
};

template <class T>
class OneShotReceiver {
 public:
  explicit OneShotReceiver(std::shared_ptr<OneShotState<T>> state) : state_(std::move(state)) {}
  OneShotReceiver(OneShotReceiver&&) noexcept = default;
  OneShotReceiver& operator=(OneShotReceiver&& other) noexcept {
    if (this != &other) {
      release();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  OneShotReceiver(const OneShotReceiver&) = delete;
  ~OneShotReceiver() { release(); }

  // Never blocks.
  std::pair<ReceiveStatus, std::optional<T>> try_receive() {
    std::lock_guard lock(state_->mutex);
    return take_locked();
  }
  // Waits until a message arrives, the sender goes away or `deadline`.
  template <class Clock, class Duration>
  std::pair<ReceiveStatus, std::optional<T>> receive_until(std::chrono::time_point<Clock, Duration> deadline) {
    std::unique_lock lock(state_->mutex);
    state_->cv.wait_until(lock, deadline, [&] { return state_->value.has_value() || state_->sender_gone; });
    return take_locked();
  }

 private:
  std::pair<ReceiveStatus, std::optional<T>> take_locked() {
    if (state_->value) {
      std::optional<T> out = std::move(state_->value);
      state_->value.reset();
      return {ReceiveStatus::Ready, std::move(out)};
    }
    return {state_->sender_gone ? ReceiveStatus::Disconnected : ReceiveStatus::Empty, std::nullopt};
  }
  void release() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_gone = true;
    state_->value.reset();
    // The state itself lives on with the sender.
  }
  std::shared_ptr<OneShotState<T>> state_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> one_shot_channel() {
  auto state = std::make_shared<OneShotState<T>>();
  return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace quorble::app
