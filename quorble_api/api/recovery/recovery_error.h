#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorble::api::recovery {

// The error of every recovery operation: the fixed dotted code of the failed
// step ("recovery.scan", ...), the file or folder concerned and the
// underlying error's text.
struct RecoveryError {
  std::filesystem::path path;
  std::string message;
  std::string code;

  // "<code> for <path>: <message>".
  std::string display_text() const;
};

}  // namespace quorble::api::recovery
