#pragma once

// The per-user folders of the editor: settings, data, caches, crash-recovery
// snapshots, logs and temporary files, and the older settings folders that
// settings are migrated from. They follow the XDG base folders:
//   configuration  $XDG_CONFIG_HOME/quorble   (default ~/.config/quorble)
//   data           $XDG_DATA_HOME/quorble     (default ~/.local/share/quorble)
//   cache          $XDG_CACHE_HOME/quorble    (default ~/.cache/quorble)
//   logs           $XDG_STATE_HOME/quorble/logs (default ~/.local/state/quorble/logs)
// with "Backups" in the data folder and "Temp" in the cache folder. Without
// a home folder the roots are "config", "data", "cache" and "state" in the
// working directory.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "api/diagnostics/app_error.h"

namespace quorble::api::storage {

// What discovery reads of the process's surroundings.
struct PathsEnvironment {
  // The working directory; nothing when it cannot be read.
  std::optional<std::filesystem::path> working_directory;
  // The HOME variable as set (possibly empty); nothing when unset.
  std::optional<std::string> home_variable;
  // The home folder of the current user in the user database.
  std::optional<std::string> user_database_home;
  std::optional<std::string> xdg_config_home;
  std::optional<std::string> xdg_data_home;
  std::optional<std::string> xdg_cache_home;
  std::optional<std::string> xdg_state_home;

  // The environment of this process at this moment.
  static PathsEnvironment current();
};

struct AppPaths {
  std::filesystem::path config_dir;
  std::filesystem::path data_dir;
  std::filesystem::path cache_dir;
  std::filesystem::path backups_dir;
  std::filesystem::path logs_dir;
  std::filesystem::path temp_dir;
  // ~/.quorble then ~/.pelkrin_engine; empty without a home folder.
  std::vector<std::filesystem::path> legacy_folders;

  // Never fails; touches no file except, when the working directory cannot
  // be read, the private temporary folder that then serves as base.
  static AppPaths discover();
  static AppPaths discover_from(const PathsEnvironment& environment);

  // Creates the six folders (not the legacy ones) with missing parents, in
  // field order; the first failure stops and is returned as
  // "settings.create_directory" naming that folder.
  tl::expected<void, diagnostics::AppError> ensure_directories() const;

  // Older key-binding files, in the order they are tried: "hotkeys.json" in
  // each legacy folder, then in the working directory when it can be read.
  std::vector<std::filesystem::path> hotkey_legacy_files() const;

  friend bool operator==(const AppPaths&, const AppPaths&) = default;
};

// The process-wide paths: discovered and their folders created on the first
// call (an error creating them is dropped; writers meet their own errors),
// the same instance for the life of the process. Thread-safe.
const AppPaths& app_paths();

// A folder for this user alone under the system's temporary folder, used
// where nothing better is known: "quorble-<uid>" when it is (or can be made)
// a real folder owned by this user with no access for others, otherwise a
// fresh "quorble-<uid>-XXXXXX" made with mkdtemp. Nothing when neither can
// be had; a folder another user could write is never returned.
std::optional<std::filesystem::path> private_temp_folder();

}  // namespace quorble::api::storage
