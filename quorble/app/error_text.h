#pragma once

// A general error on one line: its links joined by ": ", as logs and
// messages show it.

#include <string>

#include "api/diagnostics/general_error.h"

namespace quorble::app {

inline std::string error_text(const api::diagnostics::GeneralError& error) {
  std::string out;
  for (const auto& link : error.chain()) {
    if (!out.empty()) out += ": ";
    out += link;
  }
  return out;
}

}  // namespace quorble::app
