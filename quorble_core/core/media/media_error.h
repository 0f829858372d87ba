#pragma once

// The error value of probing, decoding and proxy operations: a short
// message and the messages of its causes, outermost first.

#include <string>
#include <utility>
#include <vector>

namespace quorble::core {

struct MediaError {
  std::string message;
  std::vector<std::string> causes;

  MediaError() = default;
  explicit MediaError(std::string text) : message(std::move(text)) {}
  MediaError(std::string text, const MediaError& cause) : message(std::move(text)) {
    causes.push_back(cause.message);
    causes.insert(causes.end(), cause.causes.begin(), cause.causes.end());
  }
  MediaError(std::string text, std::string cause) : message(std::move(text)) {
    causes.push_back(std::move(cause));
  }

  // The message followed by each cause, joined with ": ".
  std::string full_text() const {
    std::string out = message;
    for (const auto& c : causes) out += ": " + c;
    return out;
  }
};

}  // namespace quorble::core
