#pragma once

// The single-file package ("*.quorble"): a 28-byte header ("QUORBLE1",
// document length, manifest length, asset record count, all little-endian),
// the project document, the manifest, then one record per embedded asset
// (id, path length, data length, path, data). Reading it, and the per-user
// cache folder its assets are unpacked into.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "api/project/load_error.h"
#include "api/project/manifest.h"

namespace quorble::core {
class Project;
class ProjectAssetManager;
}  // namespace quorble::core

namespace quorble::api::project {

inline constexpr std::string_view kPackageMagic = "QUORBLE1";
inline constexpr std::size_t kPackageHeaderSize = 28;
inline constexpr std::uint64_t kMaxPackageDocumentBytes = 536'870'912;
inline constexpr std::uint64_t kMaxPackageManifestBytes = 16'777'216;
inline constexpr std::uint32_t kMaxPackageAssets = 100'000;
inline constexpr std::uint32_t kMaxPackagePathBytes = 16'384;

// An open package file read front to back; the descriptor is the caller's.
class PackageReader {
 public:
  explicit PackageReader(int fd) : fd_(fd) {}
  // Fills the buffer completely; "failed to fill whole buffer" at an early end.
  tl::expected<void, core::IoError> read_exact(void* data, std::size_t size);
  tl::expected<std::uint64_t, core::IoError> read_u64();
  tl::expected<std::uint32_t, core::IoError> read_u32();
  // Copies exactly `size` bytes into `out_fd`; `truncated` is set when the
  // file ended first.
  tl::expected<void, core::IoError> copy_to(int out_fd, std::uint64_t size, bool& truncated);
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct PackageHeader {
  std::string document;
  std::string manifest;
  std::uint32_t asset_count = 0;
};

// Reads magic, lengths, document and manifest, leaving the reader at the
// first asset record. The lengths are checked against the header limits
// and against the file's real size before anything is allocated.
tl::expected<PackageHeader, ProjectLoadError> read_single_file_package_header(PackageReader& reader,
                                                                             const std::filesystem::path& path);

// Unpacks every record into the package's cache folder and points the
// registry's assets with those ids at the unpacked files.
tl::expected<void, ProjectLoadError> apply_single_file_package_assets(core::ProjectAssetManager& assets,
                                                                      const std::filesystem::path& package_path,
                                                                      const std::vector<ProjectPackageAsset>& manifest,
                                                                      PackageReader& reader, std::uint32_t count);

// The per-user folder that holds unpacked package assets:
// <cache folder>/ProjectPackages. Creates nothing.
std::filesystem::path project_package_cache_base();

// The assets whose files were unpacked from a package: every asset other
// than a composition whose file lies, component by component, under the
// cache base. A package save embeds exactly these again, so what came out
// of a package goes back into it and everything else stays referenced by
// path.
std::set<std::uint64_t> cached_embedded_asset_ids(const core::Project& project);

// The 16-hex-digit folder name of one package, from its canonical path.
std::uint64_t project_package_key(const std::filesystem::path& package_path);
std::string project_package_key_text(const std::filesystem::path& package_path);

}  // namespace quorble::api::project
