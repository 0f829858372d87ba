#include "api/project/package_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <map>
#include <system_error>

#include <fmt/format.h>

#include "api/project/path_components.h"
#include "api/project/save_error.h"
#include "api/storage/app_paths.h"
#include "core/base/hash.h"
#include "core/project/asset_registry.h"
#include "core/project/project.h"

namespace quorble::api::project {

namespace fs = std::filesystem;

tl::expected<void, core::IoError> PackageReader::read_exact(void* data, std::size_t size) {
  auto* out = static_cast<unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd_, out, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(core::IoError::last());
    }
    if (n == 0) return tl::unexpected(core::IoError::custom("failed to fill whole buffer"));
    out += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

tl::expected<std::uint64_t, core::IoError> PackageReader::read_u64() {
  std::array<unsigned char, 8> b{};
  if (auto r = read_exact(b.data(), b.size()); !r) return tl::unexpected(std::move(r.error()));
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[static_cast<std::size_t>(i)];
  return v;
}

tl::expected<std::uint32_t, core::IoError> PackageReader::read_u32() {
  std::array<unsigned char, 4> b{};
  if (auto r = read_exact(b.data(), b.size()); !r) return tl::unexpected(std::move(r.error()));
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

tl::expected<void, core::IoError> PackageReader::copy_to(int out_fd, std::uint64_t size, bool& truncated) {
  truncated = false;
  std::array<std::byte, 8192> buffer{};
  while (size > 0) {
    const std::size_t want = size < buffer.size() ? static_cast<std::size_t>(size) : buffer.size();
    const ssize_t n = ::read(fd_, buffer.data(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(core::IoError::last());
    }
    if (n == 0) {
      truncated = true;
      return tl::unexpected(core::IoError::custom("failed to fill whole buffer"));
    }
    if (auto w = write_all_to_fd(out_fd, std::span(buffer.data(), static_cast<std::size_t>(n))); !w) return w;
    size -= static_cast<std::uint64_t>(n);
  }
  return {};
}

namespace {

// Bytes left between the read position and the end of a regular file; none
// for anything else (a pipe), which is then read until it ends.
std::optional<std::uint64_t> bytes_left(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0 || at > st.st_size) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size - at);
}

ProjectLoadError short_file(const fs::path& path) {
  return ProjectLoadError::make(ProjectLoadErrorKind::Io, path, "failed to fill whole buffer");
}

tl::expected<std::string, ProjectLoadError> read_block(PackageReader& reader, std::uint64_t size,
                                                       const fs::path& path) {
  // A header from elsewhere may claim more than the file holds: refuse it
  // before allocating.
  if (const auto left = bytes_left(reader.fd()); left && size > *left) return tl::unexpected(short_file(path));
  std::string out(static_cast<std::size_t>(size), '\0');
  if (auto r = reader.read_exact(out.data(), out.size()); !r) {
    return tl::unexpected(ProjectLoadError::from_io(path, r.error()));
  }
  return out;
}

// The text form of the first UTF-8 fault: "invalid utf-8 sequence of {n}
// bytes from index {i}" or "incomplete utf-8 byte sequence from index {i}".
std::optional<std::string> utf8_fault(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto cont = [](unsigned char c) { return (c & 0xC0) == 0x80; };
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const unsigned char c = byte(i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int width = 0;
    if (c >= 0xC2 && c <= 0xDF) width = 2;
    else if (c >= 0xE0 && c <= 0xEF) width = 3;
    else if (c >= 0xF0 && c <= 0xF4) width = 4;
    const auto invalid = [&](int len) { return fmt::format("invalid utf-8 sequence of {} bytes from index {}", len, i); };
    const auto incomplete = [&] { return fmt::format("incomplete utf-8 byte sequence from index {}", i); };
    if (width == 0) return invalid(1);
    if (i + 1 >= n) return incomplete();
    const unsigned char c1 = byte(i + 1);
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    if (c1 < lo || c1 > hi) return invalid(1);
    for (int k = 2; k < width; ++k) {
      if (i + static_cast<std::size_t>(k) >= n) return incomplete();
      if (!cont(byte(i + static_cast<std::size_t>(k)))) return invalid(k);
    }
    i += static_cast<std::size_t>(width);
  }
  return std::nullopt;
}

// The unpacking sibling: the target with ".quorble-tmp-<pid>" after its
// extension ("asset" standing in for a missing one).
fs::path unpack_temporary(const fs::path& target) {
  fs::path out = target;
  const std::string extension = target.has_extension() ? target.extension().string().substr(1) : "asset";
  out.replace_extension(fmt::format("{}.quorble-tmp-{}", extension, static_cast<long>(::getpid())));
  return out;
}

}  // namespace

tl::expected<PackageHeader, ProjectLoadError> read_single_file_package_header(PackageReader& reader,
                                                                             const fs::path& path) {
  std::array<char, 8> magic{};
  if (auto r = reader.read_exact(magic.data(), magic.size()); !r) {
    return tl::unexpected(ProjectLoadError::from_io(path, r.error()));
  }
  if (std::string_view(magic.data(), magic.size()) != kPackageMagic) {
    return tl::unexpected(ProjectLoadError::make(ProjectLoadErrorKind::Parse, path, "not a Quorble project file"));
  }
  auto document_length = reader.read_u64();
  if (!document_length) return tl::unexpected(ProjectLoadError::from_io(path, document_length.error()));
  auto manifest_length = reader.read_u64();
  if (!manifest_length) return tl::unexpected(ProjectLoadError::from_io(path, manifest_length.error()));
  auto count = reader.read_u32();
  if (!count) return tl::unexpected(ProjectLoadError::from_io(path, count.error()));

  const auto schema = [&](std::string_view message) {
    return tl::unexpected(ProjectLoadError::make(ProjectLoadErrorKind::Schema, path, std::string(message)));
  };
  if (*document_length > kMaxPackageDocumentBytes) return schema("project document is too large");
  if (*manifest_length > kMaxPackageManifestBytes) return schema("project package manifest is too large");
  if (*count > kMaxPackageAssets) return schema("project package contains too many assets");

  PackageHeader header;
  auto document = read_block(reader, *document_length, path);
  if (!document) return tl::unexpected(std::move(document.error()));
  auto manifest = read_block(reader, *manifest_length, path);
  if (!manifest) return tl::unexpected(std::move(manifest.error()));
  header.document = std::move(*document);
  header.manifest = std::move(*manifest);
  header.asset_count = *count;
  return header;
}

fs::path project_package_cache_base() { return storage::app_paths().cache_dir / "ProjectPackages"; }

std::set<std::uint64_t> cached_embedded_asset_ids(const core::Project& project) {
  const fs::path base = project_package_cache_base();
  std::set<std::uint64_t> ids;
  for (const core::ProjectAsset& asset : project.assets->all_assets_sorted()) {
    if (asset.asset_type == core::AssetType::Composition || !asset.file_path) continue;
    if (path_starts_with_components(fs::path(*asset.file_path), base)) ids.insert(asset.id);
  }
  return ids;
}

std::uint64_t project_package_key(const fs::path& package_path) {
  std::error_code ec;
  fs::path canonical = fs::canonical(package_path, ec);
  if (ec) canonical = package_path;
  const std::string text = canonical.native();
  core::SipHasher13 hasher;
  std::uint64_t mix = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view piece(text.data() + start, end - start);
    const bool after_separator = start > 0;
    if (!piece.empty() && !(after_separator && piece == ".")) {
      hasher.write_bytes(piece.data(), piece.size());
      mix = (mix + piece.size());
      mix = (mix >> 2) | (mix << 62);
    }
    start = end + 1;
  }
  hasher.write_u64(mix);
  return hasher.finish();
}

std::string project_package_key_text(const fs::path& package_path) {
  return fmt::format("{:016x}", project_package_key(package_path));
}

tl::expected<void, ProjectLoadError> apply_single_file_package_assets(core::ProjectAssetManager& assets,
                                                                      const fs::path& package_path,
                                                                      const std::vector<ProjectPackageAsset>& manifest,
                                                                      PackageReader& reader, std::uint32_t count) {
  const auto reference = [&](std::string message, std::string location, std::uint64_t id) {
    return tl::unexpected(ProjectLoadError::make(ProjectLoadErrorKind::Reference, package_path, std::move(message),
                                                 std::move(location), std::to_string(id)));
  };
  if (manifest.size() != count) {
    return tl::unexpected(ProjectLoadError::make(ProjectLoadErrorKind::Reference, package_path,
                                                 "package asset table does not match manifest", "$.embedded_assets"));
  }
  if (auto checked = check_manifest_entries(manifest, package_path); !checked) {
    return tl::unexpected(std::move(checked.error()));
  }
  std::map<std::uint64_t, fs::path> by_id;
  for (const ProjectPackageAsset& entry : manifest) by_id.emplace(entry.asset_id, entry.relative_path);

  const fs::path cache_folder = project_package_cache_base() / project_package_key_text(package_path);
  std::error_code ec;
  fs::create_directories(cache_folder, ec);
  if (ec) return tl::unexpected(ProjectLoadError::from_io(package_path, core::IoError::from_errno(ec.value())));

  std::set<std::uint64_t> seen;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto io = [&](const core::IoError& error) {
      return tl::unexpected(ProjectLoadError::from_io(package_path, error));
    };
    auto id = reader.read_u64();
    if (!id) return io(id.error());
    auto path_length = reader.read_u32();
    if (!path_length) return io(path_length.error());
    auto data_length = reader.read_u64();
    if (!data_length) return io(data_length.error());

    const std::string path_location = fmt::format("asset_record[{}].path", i);
    if (*path_length == 0 || *path_length > kMaxPackagePathBytes) {
      return reference("embedded asset path length is invalid", path_location, *id);
    }
    std::string path_text(*path_length, '\0');
    if (auto r = reader.read_exact(path_text.data(), path_text.size()); !r) return io(r.error());
    if (auto fault = utf8_fault(path_text)) return reference(*fault, path_location, *id);
    const fs::path relative(path_text);
    if (!embedded_path_stays_inside(relative)) {
      return reference(std::string(kEmbeddedPathOutside), path_location, *id);
    }
    if (!seen.insert(*id).second) {
      return reference("duplicate embedded asset record", fmt::format("asset_record[{}].asset_id", i), *id);
    }
    const std::string record_location = fmt::format("asset_record[{}]", i);
    const auto listed = by_id.find(*id);
    if (listed == by_id.end() || listed->second != relative) {
      return reference("embedded asset record does not match manifest", record_location, *id);
    }

    const fs::path target = cache_folder / relative;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return io(core::IoError::from_errno(ec.value()));
    const fs::path temporary = unpack_temporary(target);
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (out < 0) return io(core::IoError::last());
    bool truncated = false;
    auto copied = reader.copy_to(out, *data_length, truncated);
    ::close(out);
    if (!copied) {
      ::unlink(temporary.c_str());
      if (truncated) {
        return tl::unexpected(ProjectLoadError::make(ProjectLoadErrorKind::Io, package_path,
                                                     "embedded asset data is truncated", record_location,
                                                     std::to_string(*id)));
      }
      return io(copied.error());
    }
    (void)remove_file_or_directory(target);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
      const core::IoError error = core::IoError::last();
      ::unlink(temporary.c_str());
      return io(error);
    }
    // The record remembers the path the document named, written back on save.
    assets.resolve_packaged_file_path(*id, target.string());
  }
  return {};
}

}  // namespace quorble::api::project
