#include "api/project/manifest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "api/project/path_components.h"
#include "core/base/file_read.h"
#include "core/base/json_duplicates.h"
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
  if (same_path_components(a, b)) return true;
  std::error_code ea;
  std::error_code eb;
  const fs::path ca = fs::canonical(a, ea);
  const fs::path cb = fs::canonical(b, eb);
  return !ea && !eb && ca == cb;
}

// Every way the package may still reach a file: its own documents, the
// files of the entries it keeps, and every file the registry names (an
// asset's file, the path its document recorded, its proxy). A dropped entry
// may share its file with any of them, through another spelling of the same
// path, a link or a second hard link.
class NeededFiles {
 public:
  void add(const fs::path& path) {
    if (path.empty()) return;
    std::error_code ec;
    if (fs::path spelled = fs::absolute(path, ec); !ec) lexical_.push_back(spelled.lexically_normal());
    if (fs::path real = fs::canonical(path, ec); !ec) canonical_.push_back(std::move(real));
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0) identities_.emplace_back(st.st_dev, st.st_ino);
  }

  // `real` is the candidate's location with its folders resolved; `st` its
  // own status (not followed).
  bool contains(const fs::path& spelled, const fs::path& real, const struct stat& st) const {
    std::error_code ec;
    const fs::path absolute = fs::absolute(spelled, ec);
    const fs::path lexical = ec ? spelled.lexically_normal() : absolute.lexically_normal();
    for (const fs::path& p : lexical_) {
      if (same_path_components(p, lexical) || same_path_components(p, real)) return true;
    }
    for (const fs::path& p : canonical_) {
      if (same_path_components(p, real)) return true;
    }
    for (const auto& [dev, ino] : identities_) {
      if (dev == st.st_dev && ino == st.st_ino) return true;
    }
    return false;
  }

 private:
  std::vector<fs::path> lexical_;
  std::vector<fs::path> canonical_;
  std::vector<std::pair<dev_t, ino_t>> identities_;
};

// Deletes a dropped entry's file only when it is a regular file (not a
// link) whose real location lies inside the package's own assets folder and
// that nothing still needs, then tries its now possibly empty parent folder.
void remove_dropped_file(const fs::path& file, const fs::path& canonical_folder, const NeededFiles& needed) {
  struct stat st{};
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::error_code ec;
  const fs::path parent = fs::canonical(file.parent_path(), ec);
  if (ec) return;
  const fs::path real = parent / file.filename();
  // The assets folder itself is taken by name: when it is a link, what it
  // leads to is not the package's.
  const fs::path assets_folder = canonical_folder / "assets";
  if (!path_starts_with_components(real, assets_folder) || same_path_components(real, assets_folder)) return;
  if (needed.contains(file, real, st)) return;
  ::unlink(real.c_str());
  if (!same_path_components(parent, canonical_folder) && path_starts_with_components(parent, canonical_folder)) {
    ::rmdir(parent.c_str());
  }
}

}  // namespace

tl::expected<ProjectPackageManifest, core::JsonError> read_package_manifest_text(std::string_view text) {
  auto manifest = core::read_json_text(text, read_manifest);
  if (!manifest) return manifest;
  // The tree keeps only the last of a repeated key: a manifest giving two
  // answers to one question is refused rather than read either way.
  if (auto duplicate = core::find_duplicate_json_key(text)) return tl::unexpected(std::move(*duplicate));
  return manifest;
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
  std::vector<std::vector<fs::path>> files;
  files.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ProjectPackageAsset& entry = entries[i];
    const std::string entity = std::to_string(entry.asset_id);
    const auto refuse = [&](std::string_view message, std::string_view field) {
      return tl::unexpected(ProjectLoadError::make(ProjectLoadErrorKind::Reference, path, std::string(message),
                                                   fmt::format("$.embedded_assets[{}].{}", i, field), entity));
    };
    if (!seen.insert(entry.asset_id).second) return refuse(kDuplicateEmbeddedAsset, "asset_id");
    if (!embedded_path_stays_inside(entry.relative_path)) return refuse(kEmbeddedPathOutside, "relative_path");
    // An entry is what a save may later prune and delete: one naming the
    // package's own document or manifest, or a file another entry uses,
    // would cost the package that file.
    std::vector<fs::path> file = normalized_components(entry.relative_path);
    if (file.size() == 1 && (file[0] == kPackageDocumentFile || file[0] == kPackageManifestFile)) {
      return refuse(kEmbeddedPathIsDocument, "relative_path");
    }
    if (std::ranges::find(files, file) != files.end()) return refuse(kEmbeddedPathShared, "relative_path");
    files.push_back(std::move(file));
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
  if (ec || to_remove.empty()) return {};
  NeededFiles needed;
  needed.add(folder / kPackageDocumentFile);
  needed.add(manifest_path);
  for (const ProjectPackageAsset& entry : pruned.embedded_assets) needed.add(folder / entry.relative_path);
  for (const core::ProjectAsset& asset : assets.all_assets_sorted()) {
    for (const std::optional<std::string>* named : {&asset.file_path, &asset.document_file_path}) {
      if (*named) needed.add(fs::path(**named));
    }
    if (asset.proxy_metadata && asset.proxy_metadata->artifact_path) {
      needed.add(fs::path(*asset.proxy_metadata->artifact_path));
    }
  }
  for (const fs::path& file : to_remove) remove_dropped_file(file, canonical_folder, needed);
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
