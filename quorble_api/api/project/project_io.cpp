#include "api/project/project_io.h"

#include <fcntl.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "api/migration/legacy_properties.h"
#include "api/project/content_revision.h"
#include "api/project/manifest.h"
#include "api/project/package_file.h"
#include "api/project/project_conversion.h"
#include "core/base/atomic_file.h"
#include "core/base/file_read.h"
#include "core/base/leftovers.h"

namespace quorble::api::project {

namespace fs = std::filesystem;

bool is_quorble_path(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") return false;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  constexpr std::string_view kExtension = "quorble";
  if (extension.size() != kExtension.size()) return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    char c = extension[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kExtension[i]) return false;
  }
  return true;
}

ProjectStorageForm project_storage_form(const fs::path& path) {
  struct stat st{};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISREG(st.st_mode) && is_quorble_path(path)) return ProjectStorageForm::SingleFilePackage;
  if (exists && S_ISDIR(st.st_mode)) return ProjectStorageForm::DirectoryPackage;
  return ProjectStorageForm::Document;
}

namespace {

// Opens a package file and reads its header; the descriptor is closed on
// every outcome.
tl::expected<PackageHeader, ProjectLoadError> read_package_header_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return tl::unexpected(ProjectLoadError::from_io(path, core::IoError::last()));
  PackageReader reader(fd);
  auto header = read_single_file_package_header(reader, path);
  ::close(fd);
  return header;
}

std::optional<std::uint64_t> modified_ms(const fs::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return std::nullopt;
  const auto seconds = static_cast<std::uint64_t>(st.st_mtim.tv_sec);
  if (seconds > (UINT64_MAX - 999) / 1000) return std::nullopt;
  return seconds * 1000 + static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1'000'000;
}

}  // namespace

tl::expected<StoredDocument, ProjectLoadError> read_stored_document(const fs::path& path) {
  switch (project_storage_form(path)) {
    case ProjectStorageForm::SingleFilePackage: {
      auto header = read_package_header_file(path);
      if (!header) return tl::unexpected(std::move(header.error()));
      return StoredDocument{std::move(header->document), path};
    }
    case ProjectStorageForm::DirectoryPackage:
    case ProjectStorageForm::Document: {
      const fs::path document = project_storage_form(path) == ProjectStorageForm::DirectoryPackage
                                    ? path / kPackageDocumentFile
                                    : path;
      auto bytes = core::read_whole_file(document);
      if (!bytes) return tl::unexpected(ProjectLoadError::from_io(document, bytes.error()));
      return StoredDocument{std::move(*bytes), document};
    }
  }
  return tl::unexpected(ProjectLoadError::make(ProjectLoadErrorKind::Io, path, "unknown project form"));
}

tl::expected<ProjectInspection, ProjectLoadError> inspect_project(const fs::path& path) {
  auto stored = read_stored_document(path);
  if (!stored) return tl::unexpected(std::move(stored.error()));
  auto version = read_project_version(stored->bytes, stored->document_path);
  if (!version) return tl::unexpected(std::move(version.error()));
  return ProjectInspection{modified_ms(stored->document_path), *version, *version == PROJECT_SCHEMA_VERSION};
}

tl::expected<ProjectData, ProjectLoadError> read_project_record(const fs::path& path) {
  auto stored = read_stored_document(path);
  if (!stored) return tl::unexpected(std::move(stored.error()));
  auto data = decode_project_data(stored->bytes, stored->document_path);
  if (!data) return tl::unexpected(std::move(data.error()));
  for (CompositionData& composition : data->compositions) {
    for (EntityData& entity : composition.entities) migration::migrate_layer_components(entity.components);
  }
  return data;
}

namespace {

// A project and the proxy setting its document carries, not yet applied.
using DecodedProject = std::pair<core::Project, core::ProxyConfig>;

tl::expected<DecodedProject, ProjectLoadError> decode_document(std::string_view bytes, const fs::path& path) {
  auto data = decode_project_data(bytes, path);
  if (!data) return tl::unexpected(std::move(data.error()));
  auto proxy = read_proxy_config_json(data->proxy_config);
  if (!proxy) {
    return tl::unexpected(
        ProjectLoadError::make(ProjectLoadErrorKind::Schema, path, std::move(proxy.error().message), "$.proxy_config"));
  }
  auto project = project_from_data(std::move(*data), path);
  if (!project) return tl::unexpected(std::move(project.error()));
  project->assets->refresh_runtime_availability_all();
  return DecodedProject{std::move(*project), *proxy};
}

void apply_proxy_config(const core::ProxyConfig& config) { core::set_proxy_config(config.enabled, config.resolution); }

}  // namespace

tl::expected<core::Project, ProjectLoadError> decode_project_bytes(std::string_view bytes, const fs::path& path) {
  auto decoded = decode_document(bytes, path);
  if (!decoded) return tl::unexpected(std::move(decoded.error()));
  apply_proxy_config(decoded->second);
  return std::move(decoded->first);
}

namespace {

tl::expected<DecodedProject, ProjectLoadError> read_single_file_package(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return tl::unexpected(ProjectLoadError::from_io(path, core::IoError::last()));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  PackageReader reader(fd);
  auto header = read_single_file_package_header(reader, path);
  if (!header) return tl::unexpected(std::move(header.error()));
  auto project = decode_document(header->document, path);
  if (!project) return tl::unexpected(std::move(project.error()));
  auto entries = parse_package_manifest(header->manifest, path);
  if (!entries) return tl::unexpected(std::move(entries.error()));
  if (auto applied = apply_single_file_package_assets(*project->first.assets, path, *entries, reader, header->asset_count);
      !applied) {
    return tl::unexpected(std::move(applied.error()));
  }
  project->first.assets->refresh_runtime_availability_all();
  return project;
}

tl::expected<DecodedProject, ProjectLoadError> read_directory_package(const fs::path& folder) {
  const fs::path document = folder / kPackageDocumentFile;
  auto bytes = core::read_whole_file(document);
  if (!bytes) return tl::unexpected(ProjectLoadError::from_io(document, bytes.error()));
  auto project = decode_document(*bytes, document);
  if (!project) return tl::unexpected(std::move(project.error()));
  const fs::path manifest_path = folder / kPackageManifestFile;
  auto manifest = core::read_whole_file(manifest_path);
  if (!manifest) return tl::unexpected(ProjectLoadError::from_io(manifest_path, manifest.error()));
  auto entries = parse_package_manifest(*manifest, manifest_path);
  if (!entries) return tl::unexpected(std::move(entries.error()));
  if (auto checked = check_manifest_entries(*entries, manifest_path); !checked)
    return tl::unexpected(std::move(checked.error()));
  const core::SharedAssetManager& assets = project->first.assets;
  for (const ProjectPackageAsset& entry : *entries) {
    if (assets->get_asset(entry.asset_id))
      assets->resolve_packaged_file_path(entry.asset_id, (folder / entry.relative_path).string());
  }
  assets->refresh_runtime_availability_all();
  return project;
}

}  // namespace

std::optional<fs::path> interrupted_save_backup(const fs::path& package) {
  struct stat st{};
  if (!is_quorble_path(package) || ::lstat(package.c_str(), &st) == 0 || errno != ENOENT) return std::nullopt;
  fs::path parent = package.parent_path();
  if (parent.empty()) parent = ".";
  const std::string name = package.filename().string();
  std::optional<fs::path> newest;
  std::int64_t newest_ns = 0;
  std::error_code ec;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    if (!core::leftover_writer(candidate, name, kPackageBackupMarker)) continue;
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const std::int64_t ns = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    if (!newest || ns > newest_ns) {
      newest = it->path();
      newest_ns = ns;
    }
  }
  return newest;
}

tl::expected<fs::path, ProjectLoadError> restore_interrupted_save_backup(const fs::path& package) {
  auto backup = interrupted_save_backup(package);
  if (!backup) {
    return tl::unexpected(
        ProjectLoadError::make(ProjectLoadErrorKind::Io, package, "no interrupted save left a backup of this project"));
  }
  // Never over a package saved there meanwhile: the move refuses to
  // replace anything (a hard link where the file system cannot do that).
  if (::renameat2(AT_FDCWD, backup->c_str(), AT_FDCWD, package.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL || ::link(backup->c_str(), package.c_str()) != 0)
      return tl::unexpected(ProjectLoadError::from_io(package, core::IoError::last()));
    ::unlink(backup->c_str());
  }
  fs::path parent = package.parent_path();
  (void)core::sync_folder(parent.empty() ? fs::path(".") : parent);
  return std::move(*backup);
}

tl::expected<core::Project, ProjectLoadError> read_project(const fs::path& path) {
  if (auto backup = interrupted_save_backup(path)) {
    ProjectLoadError error = ProjectLoadError::make(ProjectLoadErrorKind::Io, path,
                                                    std::string(kMissingPackageWithBackup) + backup->string());
    error.interrupted_save_backup = std::move(*backup);
    return tl::unexpected(std::move(error));
  }
  tl::expected<DecodedProject, ProjectLoadError> project = tl::unexpected(ProjectLoadError{});
  switch (project_storage_form(path)) {
    case ProjectStorageForm::SingleFilePackage:
      project = read_single_file_package(path);
      break;
    case ProjectStorageForm::DirectoryPackage:
      project = read_directory_package(path);
      break;
    case ProjectStorageForm::Document: {
      auto bytes = core::read_whole_file(path);
      if (!bytes) return tl::unexpected(ProjectLoadError::from_io(path, bytes.error()));
      project = decode_document(*bytes, path);
      break;
    }
  }
  if (!project) return tl::unexpected(std::move(project.error()));
  // The whole editor's proxy setting follows the opened document, but only
  // once the whole read has succeeded: a failed open changes nothing.
  apply_proxy_config(project->second);
  return std::move(project->first);
}

tl::expected<ProjectSnapshot, ProjectLoadError> read_project_snapshot(const fs::path& path) {
  auto bytes = core::read_whole_file(path);
  if (!bytes) return tl::unexpected(ProjectLoadError::from_io(path, bytes.error()));
  auto data = decode_project_data(*bytes, path);
  if (!data) return tl::unexpected(std::move(data.error()));
  auto project = project_from_data(std::move(*data), path);
  if (!project) return tl::unexpected(std::move(project.error()));
  auto derived = project_data_for_writing(*project);
  if (!derived) return tl::unexpected(ProjectLoadError::from_general(ProjectLoadErrorKind::Schema, path, derived.error()));
  auto revision = project_content_revision(*derived);
  if (!revision) return tl::unexpected(ProjectLoadError::from_general(ProjectLoadErrorKind::Schema, path, revision.error()));
  return ProjectSnapshot{std::move(*project), *revision};
}

tl::expected<recovery::ProjectInspection, recovery::ProjectLoadFailure> ProjectFileFormat::inspect_project(
    const fs::path& path) const {
  auto inspection = project::inspect_project(path);
  if (!inspection) return tl::unexpected(inspection.error().to_failure());
  return recovery::ProjectInspection{inspection->version, inspection->modified_unix_ms};
}

tl::expected<std::uint64_t, recovery::ProjectLoadFailure> ProjectFileFormat::read_project_revision(
    const fs::path& path) const {
  auto data = read_project_record(path);
  if (!data) return tl::unexpected(data.error().to_failure());
  auto revision = project_content_revision(*data);
  if (!revision) {
    return tl::unexpected(
        ProjectLoadError::from_general(ProjectLoadErrorKind::Schema, path, revision.error()).to_failure());
  }
  return *revision;
}

}  // namespace quorble::api::project
