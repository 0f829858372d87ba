#pragma once

// The answer channel of one automation socket request: the connection
// thread waits on the receiving end, the main thread sends one compact JSON
// text when it has the answer. Copies of the sender share one channel; when
// the last copy goes without sending, the channel closes and the
// connection ends without an answer. Never blocks the sender.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quorble::app::ipc {

struct ReplyState {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<std::string> text;
  bool closed = false;

  void close() {
    {
      std::lock_guard lock(mutex);
      closed = true;
    }
    ready.notify_all();
  }
};

class ReplySender {
 public:
  ReplySender() = default;
  explicit ReplySender(std::shared_ptr<ReplyState> state) : token_(std::make_shared<Token>(std::move(state))) {}

  // False when the channel already has an answer or was closed (client
  // gone); the sender ignores that.
  bool send(std::string line) const {
    if (!token_ || !token_->state) return false;
    auto& state = *token_->state;
    {
      std::lock_guard lock(state.mutex);
      if (state.closed || state.text) return false;
      state.text = std::move(line);
    }
    state.ready.notify_all();
    return true;
  }
  bool valid() const { return token_ != nullptr; }

 private:
  // Closes the channel when the last copy of the sender goes.
  struct Token {
    explicit Token(std::shared_ptr<ReplyState> s) : state(std::move(s)) {}
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() {
      if (state) state->close();
    }
    std::shared_ptr<ReplyState> state;
  };
  std::shared_ptr<Token> token_;
};

// Waits for the answer; none when the channel closed without one.
inline std::optional<std::string> wait_for_reply(ReplyState& state) {
  std::unique_lock lock(state.mutex);
  state.ready.wait(lock, [&] { return state.text.has_value() || state.closed; });
  return state.text;
}

}  // namespace quorble::app::ipc
