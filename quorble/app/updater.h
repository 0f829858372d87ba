#pragma once

// Update checks. The editor's update framework exists only in the macOS
// bundle; on Linux updates come from the system's package manager, so there
// is never an updater: the manual check stays disabled and nothing is
// logged.

#include <optional>

namespace quorble::app {

class AppUpdater {
 public:
  // Always absent here.
  static std::optional<AppUpdater> try_create() { return std::nullopt; }

 private:
  AppUpdater() = default;
};

}  // namespace quorble::app
