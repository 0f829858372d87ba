#pragma once

// Where each per-user settings file of the editor lives, as stores over the
// value types the editor state defines. Every instance has schema version 1;
// stores are built whenever needed and hold no value.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "api/storage/app_paths.h"
#include "api/storage/json_store.h"

namespace quorble::api::storage {

enum class SettingsFile : std::uint8_t {
  Preferences,
  EffectPresets,
  MotionPresets,
  RecentProjects,
  // The last window layout.
  LastLayout,
};

struct SettingsFileSpec {
  std::string_view file_name;
  // The data folder; otherwise the configuration folder.
  bool in_data_folder;
  // Older copies in the legacy settings folders are taken over.
  bool migrates_from_legacy_folders;
  // Loaded with load_or_default (always a value); otherwise with load, which
  // reports a broken file and leaves it untouched.
  bool loads_with_default;
};

inline constexpr std::uint32_t kSettingsSchemaVersion = 1;

constexpr SettingsFileSpec settings_file_spec(SettingsFile file) noexcept {
  switch (file) {
    case SettingsFile::Preferences: return {"preferences.json", false, true, true};
    case SettingsFile::EffectPresets: return {"effect_presets.json", false, true, true};
    case SettingsFile::MotionPresets: return {"motion_presets.json", false, true, true};
    case SettingsFile::RecentProjects: return {"recent_projects.json", true, false, true};
    case SettingsFile::LastLayout: return {"layout.json", false, true, false};
  }
  return {"preferences.json", false, true, true};
}

template <class T>
AtomicJsonStore<T> settings_store(SettingsFile file, const AppPaths& paths = app_paths()) {
  const SettingsFileSpec spec = settings_file_spec(file);
  AtomicJsonStore<T> store;
  store.path = (spec.in_data_folder ? paths.data_dir : paths.config_dir) / spec.file_name;
  if (spec.migrates_from_legacy_folders) {
    for (const auto& folder : paths.legacy_folders) store.legacy_paths.push_back(folder / spec.file_name);
  }
  store.schema_version = kSettingsSchemaVersion;
  return store;
}

// A layout file the user names: the path itself, no legacy files.
template <class T>
AtomicJsonStore<T> named_layout_store(std::filesystem::path file) {
  return AtomicJsonStore<T>{std::move(file), {}, kSettingsSchemaVersion};
}

// The key bindings: "hotkeys.json" in the configuration folder, taken over
// from the older key-binding files.
template <class T>
AtomicJsonStore<T> hotkeys_store(const AppPaths& paths = app_paths()) {
  return AtomicJsonStore<T>{paths.config_dir / "hotkeys.json", paths.hotkey_legacy_files(), kSettingsSchemaVersion};
}

}  // namespace quorble::api::storage
