#include "api/project/saving.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <system_error>

#include "api/project/manifest.h"
#include "api/project/package_file.h"
#include "api/project/project_conversion.h"
#include "api/project/project_io.h"
#include "api/session/project_references.h"
#include "core/base/function_ref.h"
#include "core/base/disk_step.h"
#include "core/base/leftovers.h"
#include "core/project/asset_registry.h"
#include "core/project/project.h"

namespace quorble::api::project {

namespace fs = std::filesystem;
using diagnostics::GeneralError;

tl::expected<SerializedProject, GeneralError> serialize_project_with_revision(const ProjectData& data) {
  auto revision = project_content_revision(data);
  if (!revision) return tl::unexpected(std::move(revision.error()));
  auto bytes = write_project_document(data);
  if (!bytes) return tl::unexpected(GeneralError(std::move(bytes.error())));
  return SerializedProject{std::move(*bytes), *revision};
}

namespace {

void put_u64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

struct CopyItem {
  std::uint64_t id;
  fs::path source;
  std::string relative;
};

GeneralError io_error(const core::IoError& e) { return GeneralError(e.text()); }

// Temporaries of earlier saves of this package whose writer is gone. A
// backup (older versions moved the previous package aside before moving
// the new one in) goes only while the package itself is in place: beside a
// missing package it is the only copy, which opening the path offers.
void remove_stale_package_leftovers(const fs::path& package) {
  fs::path parent = package.parent_path();
  if (parent.empty()) parent = ".";
  const std::string name = package.filename().string();
  struct stat st{};
  const bool in_place = ::lstat(package.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  static constexpr std::string_view kTemporaryOnly[] = {kPackageTemporaryMarker};
  static constexpr std::string_view kBoth[] = {kPackageTemporaryMarker, kPackageBackupMarker};
  (void)core::remove_stale_leftovers(parent, name,
                                     in_place ? std::span<const std::string_view>(kBoth)
                                              : std::span<const std::string_view>(kTemporaryOnly));
}

// Streams one asset file into the package; its size must not change on the way.
tl::expected<void, GeneralError> copy_asset(int out, const CopyItem& item) {
  if (item.relative.size() > kMaxPackagePathBytes) return tl::unexpected(GeneralError("embedded asset path is too long"));
  struct stat st{};
  if (::stat(item.source.c_str(), &st) != 0) return tl::unexpected(io_error(core::IoError::last()));
  const auto size = static_cast<std::uint64_t>(st.st_size);
  std::string head;
  put_u64(head, item.id);
  put_u32(head, static_cast<std::uint32_t>(item.relative.size()));
  put_u64(head, size);
  head += item.relative;
  if (auto w = write_all_to_fd(out, head); !w) return tl::unexpected(io_error(w.error()));
  const int in = ::open(item.source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return tl::unexpected(io_error(core::IoError::last()));
  std::array<std::byte, 65536> buffer{};
  std::uint64_t copied = 0;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const core::IoError e = core::IoError::last();
      ::close(in);
      return tl::unexpected(io_error(e));
    }
    if (n == 0) break;
    copied += static_cast<std::uint64_t>(n);
    if (copied > size) break;
    if (auto w = write_all_to_fd(out, std::span(buffer.data(), static_cast<std::size_t>(n))); !w) {
      ::close(in);
      return tl::unexpected(io_error(w.error()));
    }
  }
  ::close(in);
  if (copied != size) return tl::unexpected(GeneralError("embedded asset changed while saving: " + item.source.string()));
  return {};
}

using Serialize = core::FunctionRef<tl::expected<SerializedProject, GeneralError>()>;

tl::expected<PublishedPackage, GeneralError> write_package(const core::ProjectAssetManager& assets,
                                                           const fs::path& path, const std::set<std::uint64_t>& embed,
                                                           Serialize serialize) {
  fs::path package = path;
  if (!is_quorble_path(package)) package.replace_extension("quorble");
  fs::path parent = package.parent_path();
  if (parent.empty()) parent = ".";
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return tl::unexpected(GeneralError(core::IoError::from_errno(ec.value()).text()));

  // Ascending ids: the registry's sorted order. A composition has no file
  // of its own to embed; it lives in the document.
  ProjectPackageManifest manifest;
  std::vector<CopyItem> items;
  for (const core::ProjectAsset& listed : assets.all_assets_sorted()) {
    if (!embed.contains(listed.id) || listed.asset_type == core::AssetType::Composition) continue;
    const std::uint64_t id = listed.id;
    if (!listed.file_path) return tl::unexpected(GeneralError("asset " + listed.name + " has no source file"));
    const fs::path source(*listed.file_path);
    struct stat st{};
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      return tl::unexpected(GeneralError("asset source is unavailable: " + *listed.file_path));
    }
    const fs::path name = source.filename();
    if (name.empty() || name == "." || name == "..") {
      return tl::unexpected(GeneralError("asset source has no file name: " + *listed.file_path));
    }
    const fs::path relative = fs::path("assets") / std::to_string(id) / name;
    manifest.embedded_assets.push_back({id, relative});
    items.push_back({id, source, relative.generic_string()});
  }
  if (items.size() > kMaxPackageAssets) return tl::unexpected(GeneralError("too many embedded assets"));

  auto serialized = serialize();
  if (!serialized) return tl::unexpected(std::move(serialized.error()));
  auto manifest_text = write_package_manifest(manifest);
  if (!manifest_text) return tl::unexpected(GeneralError(std::move(manifest_text.error())));
  if (serialized->bytes.size() > kMaxPackageDocumentBytes) {
    return tl::unexpected(GeneralError("project document is too large"));
  }
  if (manifest_text->size() > kMaxPackageManifestBytes) {
    return tl::unexpected(GeneralError("project package manifest is too large"));
  }

  remove_stale_package_leftovers(package);
  core::disk_step("package: create temporary");
  auto temporary = allocate_package_sibling(package, "tmp");
  if (!temporary) return tl::unexpected(GeneralError(std::move(temporary.error())));
  const int out = ::open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out < 0) return tl::unexpected(io_error(core::IoError::last()));
  const auto fail = [&](GeneralError error) {
    ::close(out);
    ::unlink(temporary->c_str());
    return tl::unexpected(std::move(error));
  };

  core::disk_step("package: write");
  std::string head(kPackageMagic);
  put_u64(head, serialized->bytes.size());
  put_u64(head, manifest_text->size());
  put_u32(head, static_cast<std::uint32_t>(items.size()));
  for (std::string_view part : {std::string_view(head), std::string_view(serialized->bytes), std::string_view(*manifest_text)}) {
    if (auto w = write_all_to_fd(out, part); !w) return fail(io_error(w.error()));
  }
  for (const CopyItem& item : items) {
    if (auto c = copy_asset(out, item); !c) return fail(std::move(c.error()));
  }
  core::disk_step("package: flush");
  if (auto f = flush_fd(out); !f) return fail(io_error(f.error()));
  ::close(out);

  // One rename replaces the previous package: at every moment the path
  // holds the old package or the new one, whole.
  core::disk_step("package: publish");
  if (::rename(temporary->c_str(), package.c_str()) != 0) {
    const core::IoError e = core::IoError::last();
    ::unlink(temporary->c_str());
    return tl::unexpected(io_error(e));
  }
  core::disk_step("package: sync folder");
  const int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return tl::unexpected(io_error(core::IoError::last()));
  auto synced = flush_fd(dir);
  ::close(dir);
  if (!synced) return tl::unexpected(io_error(synced.error()));
  return PublishedPackage{package, serialized->revision};
}

// The pretty record of the project, built only when the writer gets that far.
tl::expected<SerializedProject, GeneralError> serialize_project_now(const core::Project& project) {
  auto data = project_data_for_writing(project);
  if (!data) return tl::unexpected(std::move(data.error()));
  return serialize_project_with_revision(*data);
}

tl::expected<void, ProjectSaveError> check_invariants(const core::Project& project, const fs::path& path) {
  if (auto valid = session::validate_project_invariants(project); !valid) {
    return tl::unexpected(ProjectSaveError::make(ProjectSaveStage::Validate, path, valid.error().display_text()));
  }
  return {};
}

tl::expected<DocumentContentRevision, ProjectSaveError> write_document(Serialize serialize, const fs::path& path) {
  auto serialized = serialize();
  if (!serialized) {
    return tl::unexpected(ProjectSaveError::from_general(ProjectSaveStage::Validate, path, serialized.error()));
  }
  if (auto written = atomic_write_bytes(path, serialized->bytes); !written) return tl::unexpected(written.error());
  return serialized->revision;
}

// The choice of form shared by the project and the record roads.
tl::expected<DocumentContentRevision, ProjectSaveError> save_in_form(const core::ProjectAssetManager& assets,
                                                                    const fs::path& path,
                                                                    const std::set<std::uint64_t>& embed,
                                                                    Serialize serialize) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    auto revision = write_document(serialize, path / kPackageDocumentFile);
    if (!revision) return revision;
    if (auto synced = synchronize_project_package_manifest(assets, path); !synced) {
      return tl::unexpected(std::move(synced.error()));
    }
    return revision;
  }
  if (is_quorble_path(path)) {
    auto published = write_package(assets, path, embed, serialize);
    if (!published) {
      return tl::unexpected(ProjectSaveError::from_general(ProjectSaveStage::Publish, path, published.error()));
    }
    return published->revision;
  }
  return write_document(serialize, path);
}

}  // namespace

tl::expected<DocumentContentRevision, ProjectSaveError> save_project_document_with_revision(const ProjectData& data,
                                                                                          const fs::path& path) {
  return write_document([&] { return serialize_project_with_revision(data); }, path);
}

tl::expected<PublishedPackage, GeneralError> save_project_package_with_revision(const ProjectData& data,
                                                                                const core::ProjectAssetManager& assets,
                                                                                const fs::path& path,
                                                                                const std::set<std::uint64_t>& embed) {
  return write_package(assets, path, embed, [&] { return serialize_project_with_revision(data); });
}

tl::expected<PublishedPackage, GeneralError> save_project_package_with_revision(const core::Project& project,
                                                                                const fs::path& path,
                                                                                const std::set<std::uint64_t>& embed) {
  if (auto valid = session::validate_project_invariants(project); !valid) {
    return tl::unexpected(GeneralError::from_app_error(std::move(valid.error())));
  }
  return write_package(*project.assets, path, embed, [&] { return serialize_project_now(project); });
}

tl::expected<DocumentContentRevision, ProjectSaveError> save_project_data_with_revision(
    const ProjectData& data, const core::ProjectAssetManager& assets, const fs::path& path,
    const std::set<std::uint64_t>& embed) {
  return save_in_form(assets, path, embed, [&] { return serialize_project_with_revision(data); });
}

tl::expected<DocumentContentRevision, ProjectSaveError> save_project_document_with_revision(
    const core::Project& project, const fs::path& path) {
  if (auto valid = check_invariants(project, path); !valid) return tl::unexpected(std::move(valid.error()));
  return write_document([&] { return serialize_project_now(project); }, path);
}

tl::expected<void, ProjectSaveError> save_project_document(const core::Project& project, const fs::path& path) {
  auto revision = save_project_document_with_revision(project, path);
  if (!revision) return tl::unexpected(std::move(revision.error()));
  return {};
}

tl::expected<DocumentContentRevision, ProjectSaveError> save_project_with_revision(const core::Project& project,
                                                                                   const fs::path& path) {
  // Checked before the form is chosen, so a project that must not be saved
  // is refused at the same stage whatever the form.
  if (auto valid = check_invariants(project, path); !valid) return tl::unexpected(std::move(valid.error()));
  return save_in_form(*project.assets, path, cached_embedded_asset_ids(project),
                      [&] { return serialize_project_now(project); });
}

tl::expected<void, ProjectSaveError> save_project(const core::Project& project, const fs::path& path) {
  auto revision = save_project_with_revision(project, path);
  if (!revision) return tl::unexpected(std::move(revision.error()));
  return {};
}

}  // namespace quorble::api::project
