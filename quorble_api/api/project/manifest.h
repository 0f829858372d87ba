#pragma once

// The manifest of embedded asset files ("manifest.json") shared by the
// folder package and the single-file package, its reader and writer, the
// rules every entry obeys, and free sibling names for package files.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "api/project/load_error.h"
#include "api/project/save_error.h"

namespace quorble::core {
class ProjectAssetManager;
struct JsonError;
}  // namespace quorble::core

namespace quorble::api::project {

inline constexpr std::uint32_t kPackageManifestVersion = 1;
inline constexpr std::string_view kPackageManifestFile = "manifest.json";
inline constexpr std::string_view kPackageDocumentFile = "project.json";

inline constexpr std::string_view kDuplicateEmbeddedAsset = "duplicate embedded asset";
inline constexpr std::string_view kEmbeddedPathOutside = "embedded asset path must stay inside the package";
inline constexpr std::string_view kEmbeddedPathIsDocument = "embedded asset path names a package document";
inline constexpr std::string_view kEmbeddedPathShared = "embedded asset path is used by another entry";

struct ProjectPackageAsset {
  std::uint64_t asset_id = 0;
  // Relative to the package root, "/" as separator.
  std::filesystem::path relative_path;
  friend bool operator==(const ProjectPackageAsset&, const ProjectPackageAsset&) = default;
};

struct ProjectPackageManifest {
  std::uint32_t version = kPackageManifestVersion;
  std::vector<ProjectPackageAsset> embedded_assets;
  friend bool operator==(const ProjectPackageManifest&, const ProjectPackageManifest&) = default;
};

// The typed reading of manifest text (no version or entry-rule checks).
tl::expected<ProjectPackageManifest, core::JsonError> read_package_manifest_text(std::string_view text);

// The pretty written form; fails on a path that is not valid UTF-8.
tl::expected<std::string, std::string> write_package_manifest(const ProjectPackageManifest& manifest);

// "unsupported package manifest version <v>; expected 1".
std::string unsupported_manifest_version_text(std::uint32_t version);

// Reads the manifest bytes and checks the version; the entry rules are the
// callers' to apply.
tl::expected<std::vector<ProjectPackageAsset>, ProjectLoadError> parse_package_manifest(
    std::string_view bytes, const std::filesystem::path& path);

// Entry rule 2: not empty, not rooted, every component a plain name or ".".
bool embedded_path_stays_inside(const std::filesystem::path& relative_path);

// Applies the entry rules in order (duplicate id, a path that leaves the
// package, a path naming "project.json" or "manifest.json" at the root, a
// path naming the same file as an earlier entry; paths compared after
// normalising, component by component) and reports the first entry that
// breaks one, of kind Reference, located at "$.embedded_assets[i].asset_id"
// or "...relative_path".
tl::expected<void, ProjectLoadError> check_manifest_entries(const std::vector<ProjectPackageAsset>& entries,
                                                            const std::filesystem::path& path);

// After a folder package's document was written: drops the manifest entries
// that no longer name one of the project's assets inside the folder, writes
// the manifest again, and only then deletes the files of dropped entries.
// Only what is truly unused goes: never the package's own documents, never a
// file a kept entry or any asset of the registry still names (however the
// path is spelled, through a link or a hard link), never anything outside
// the package's "assets" folder, never through a symbolic link. A folder
// without a manifest is left as it is.
tl::expected<void, ProjectSaveError> synchronize_project_package_manifest(const core::ProjectAssetManager& assets,
                                                                          const std::filesystem::path& folder);

// The kinds of package siblings: the temporary a save writes, and the
// backup older versions moved the previous package to.
inline constexpr std::string_view kPackageTemporaryMarker = ".tmp-";
inline constexpr std::string_view kPackageBackupMarker = ".backup-";

// A free "<name>.<kind>-<pid>-<n>" beside the path (n = 0..99), or
// "could not allocate <kind> path".
tl::expected<std::filesystem::path, std::string> allocate_package_sibling(const std::filesystem::path& path,
                                                                          std::string_view kind);

}  // namespace quorble::api::project
