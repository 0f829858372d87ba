#include "api/project/manifest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "core/base/file_read.h"
#include "core/base/json_parse.h"
#include "core/base/json_read.h"
#include "core/base/json_write.h"
#include "core/base/text.h"
#include "core/project/asset_registry.h"

namespace quorble::api::project {

namespace fs = std::filesystem;

namespace {

constexpr std::array<core::JsonFieldSpec, 2> kManifestFields{{{"version"}, {"embedded_assets"}}};
constexpr std::array<core::JsonFieldSpec, 2> kAssetFields{{{"asset_id"}, {"relative_path"}}};

core::JsonResult<ProjectPackageAsset> read_asset(const core::Json& value) {
  ProjectPackageAsset asset;
  auto read = core::read_json_record(value, "ProjectPackageAsset", kAssetFields,
                                     [&](std::size_t field, const core::Json& v) -> core::JsonResult<void> {
                                       if (field == 0) {
                                         auto id = core::read_json_u64(v);
                                         if (!id) return tl::unexpected(std::move(id.error()));
                                         asset.asset_id = *id;
                                         return {};
                                       }
                                       auto text = core::read_json_string(v);
                                       if (!text) return tl::unexpected(std::move(text.error()));
                                       asset.relative_path = fs::path(std::move(*text));
                                       return {};
                                     });
  if (!read) return tl::unexpected(std::move(read.error()));
  return asset;
}

core::JsonResult<ProjectPackageManifest> read_manifest(const core::Json& value) {
  ProjectPackageManifest manifest;
  auto read = core::read_json_record(
      value, "ProjectPackageManifest", kManifestFields,
      [&](std::size_t field, const core::Json& v) -> core::JsonResult<void> {
        if (field == 0) {
          auto version = core::read_json_u32(v);
          if (!version) return tl::unexpected(std::move(version.error()));
          manifest.version = *version;
          return {};
        }
        manifest.embedded_assets.clear();
        return core::read_json_sequence(v, [&](std::size_t, const core::Json& element) -> core::JsonResult<void> {
          auto asset = read_asset(element);
          if (!asset) return tl::unexpected(std::move(asset.error()));
          manifest.embedded_assets.push_back(std::move(*asset));
          return {};
        });
      });
  if (!read) return tl::unexpected(std::move(read.error()));
  return manifest;
}

// Both name the same file: equal component by component, or both
// canonicalise to equal paths.
bool same_file_path(const fs::path& a, const fs::path& b) {
  if (a == b) return true;
  std::error_code ea;
  std::error_code eb;
  const fs::path ca = fs::canonical(a, ea);
  const fs::path cb = fs::canonical(b, eb);
  return !ea && !eb && ca == cb;
}

bool starts_with_components(const fs::path& path, const fs::path& base) {
  auto p = path.begin();
  for (auto b = base.begin(); b != base.end(); ++b, ++p) {
    if (b->empty() && std::next(b) == base.end()) break;  // trailing separator
    if (p == path.end() || *p != *b) return false;
  }
  return true;
}

bool is_regular_file_no_follow(const fs::path& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Deletes a dropped entry's file only when it is a regular file (not a
// link) whose real location lies inside the real package folder, then tries
// its now possibly empty parent folder.
void remove_dropped_file(const fs::path& file, const fs::path& canonical_folder) {
  if (!is_regular_file_no_follow(file)) return;
  std::error_code ec;
  const fs::path parent = fs::canonical(file.parent_path(), ec);
  if (ec) return;
  const fs::path real = parent / file.filename();
  if (!starts_with_components(real, canonical_folder) || real == canonical_folder) return;
  ::unlink(real.c_str());
  if (parent != canonical_folder && starts_with_components(parent, canonical_folder)) ::rmdir(parent.c_str());
}

}  // namespace

tl::expected<ProjectPackageManifest, core::JsonError> read_package_manifest_text(std::string_view text) {
  return core::read_json_text(text, read_manifest);
}

tl::expected<std::string, std::string> write_package_manifest(const ProjectPackageManifest& manifest) {
  core::JsonWriter writer(core::JsonStyle::Pretty);
  writer.begin_object();
  writer.member("version", manifest.version);
  writer.key("embedded_assets");
  writer.begin_array();
  for (const ProjectPackageAsset& asset : manifest.embedded_assets) {
    const std::string path = asset.relative_path.generic_string();
    if (!core::is_valid_utf8(path)) return tl::unexpected(std::string("path contains invalid UTF-8 characters"));
    writer.begin_object();
    writer.member("asset_id", asset.asset_id);
    writer.member("relative_path", std::string_view(path));
    writer.end_object();
  }
  writer.end_array();
  writer.end_object();
  return std::move(writer).take();
}

std::string unsupported_manifest_version_text(std::uint32_t version) {
  return fmt::format("unsupported package manifest version {}; expected {}", version, kPackageManifestVersion);
}

tl::expected<std::vector<ProjectPackageAsset>, ProjectLoadError> parse_package_manifest(std::string_view bytes,
                                                                                        const fs::path& path) {
  auto manifest = read_package_manifest_text(bytes);
  if (!manifest) return tl::unexpected(ProjectLoadError::from_json(ProjectLoadErrorKind::Schema, path, manifest.error()));
  if (manifest->version != kPackageManifestVersion) {
    return tl::unexpected(ProjectLoadError::make(ProjectLoadErrorKind::FutureVersion, path,
                                                 unsupported_manifest_version_text(manifest->version), "$.version"));
  }
  return std::move(manifest->embedded_assets);
}

bool embedded_path_stays_inside(const fs::path& relative_path) {
  if (relative_path.empty() || relative_path.has_root_path()) return false;
  for (const fs::path& component : relative_path) {
    // A trailing separator shows up as an empty last component; it names
    // nothing outside the package.
    if (component == "..") return false;
  }
  return true;
}

tl::expected<void, ProjectLoadError> check_manifest_entries(const std::vector<ProjectPackageAsset>& entries,
                                                            const fs::path& path) {
  std::set<std::uint64_t> seen;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ProjectPackageAsset& entry = entries[i];
    const std::string entity = std::to_string(entry.asset_id);
    if (!seen.insert(entry.asset_id).second) {
      return tl::unexpected(ProjectLoadError::make(ProjectLoadErrorKind::Reference, path,
                                                   std::string(kDuplicateEmbeddedAsset),
                                                   fmt::format("$.embedded_assets[{}].asset_id", i), entity));
    }
    if (!embedded_path_stays_inside(entry.relative_path)) {
      return tl::unexpected(ProjectLoadError::make(ProjectLoadErrorKind::Reference, path,
                                                   std::string(kEmbeddedPathOutside),
                                                   fmt::format("$.embedded_assets[{}].relative_path", i), entity));
    }
  }
  return {};
}

tl::expected<void, ProjectSaveError> synchronize_project_package_manifest(const core::ProjectAssetManager& assets,
                                                                          const fs::path& folder) {
  const fs::path manifest_path = folder / kPackageManifestFile;
  struct stat st{};
  if (::stat(manifest_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};

  auto bytes = core::read_whole_file(manifest_path);
  if (!bytes) return tl::unexpected(ProjectSaveError::from_io(ProjectSaveStage::Validate, manifest_path, bytes.error()));
  auto manifest = read_package_manifest_text(*bytes);
  if (!manifest) return tl::unexpected(ProjectSaveError::from_json(manifest_path, manifest.error()));
  if (manifest->version != kPackageManifestVersion) {
    return tl::unexpected(ProjectSaveError::make(ProjectSaveStage::Validate, manifest_path,
                                                 unsupported_manifest_version_text(manifest->version)));
  }

  ProjectPackageManifest pruned;
  pruned.version = manifest->version;
  std::vector<fs::path> to_remove;
  std::set<std::uint64_t> seen;
  for (ProjectPackageAsset& entry : manifest->embedded_assets) {
    if (!seen.insert(entry.asset_id).second) continue;
    if (!embedded_path_stays_inside(entry.relative_path)) continue;
    const fs::path packaged = folder / entry.relative_path;
    const auto asset = assets.get_asset(entry.asset_id);
    if (!asset || !asset->file_path || !same_file_path(fs::path(*asset->file_path), packaged)) {
      to_remove.push_back(packaged);
      continue;
    }
    pruned.embedded_assets.push_back(std::move(entry));
  }

  auto text = write_package_manifest(pruned);
  if (!text) return tl::unexpected(ProjectSaveError::make(ProjectSaveStage::Validate, manifest_path, text.error()));
  if (auto written = atomic_write_bytes(manifest_path, *text); !written) return written;

  std::error_code ec;
  const fs::path canonical_folder = fs::canonical(folder, ec);
  if (ec) return {};
  for (const fs::path& file : to_remove) remove_dropped_file(file, canonical_folder);
  return {};
}

tl::expected<fs::path, std::string> allocate_package_sibling(const fs::path& path, std::string_view kind) {
  const fs::path name = path.filename();
  const bool plain = !name.empty() && name != "." && name != "..";
  const std::string base = plain ? name.string() : std::string("project.quorble");
  const long pid = static_cast<long>(::getpid());
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate_name = fmt::format("{}.{}-{}-{}", base, kind, pid, attempt);
    fs::path candidate = path;
    if (plain) {
      candidate.replace_filename(candidate_name);
    } else {
      candidate /= candidate_name;
    }
    struct stat st{};
    if (::lstat(candidate.c_str(), &st) != 0) return candidate;
  }
  return tl::unexpected(fmt::format("could not allocate {} path", kind));
}

}  // namespace quorble::api::project
