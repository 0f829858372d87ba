#pragma once

// The error of a command or of the history: a short English message,
// optionally wrapping the error it was raised for (its cause), so a caller
// can show the outer text and still reach the first failure.

#include <memory>
#include <string>
#include <utility>

#include <tl/expected.hpp>

namespace quorble::command {

struct CommandError {
  std::string message;
  std::shared_ptr<const CommandError> cause;

  static CommandError with_context(std::string context, CommandError cause) {
    return CommandError{std::move(context), std::make_shared<const CommandError>(std::move(cause))};
  }
  // The message alone; the cause is reachable through `cause`.
  const std::string& text() const noexcept { return message; }
};

using CommandResult = tl::expected<void, CommandError>;

inline tl::unexpected<CommandError> command_error(std::string message) {
  return tl::unexpected(CommandError{std::move(message), nullptr});
}

}  // namespace quorble::command
