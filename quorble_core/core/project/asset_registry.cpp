#include "core/project/asset_registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "core/base/hash.h"
#include "core/base/text.h"

namespace quorble::core {

namespace fs = std::filesystem;

// ---- fingerprint -----------------------------------------------------------------

namespace {

constexpr std::size_t kFingerprintSample = 65536;

// Reads exactly `count` bytes at `offset`; a read cut short by the end of
// the file is an error, one interrupted by a signal is retried.
tl::expected<void, IoError> read_fully(int fd, std::uint64_t offset, std::size_t count,
                                       std::vector<unsigned char>& out) {
  const std::size_t start = out.size();
  out.resize(start + count);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, out.data() + start + done, count - done,
                              static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(IoError::last());
    }
    if (n == 0) return tl::unexpected(IoError::custom("failed to fill whole buffer"));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

tl::expected<MediaSourceFingerprint, IoError> MediaSourceFingerprint::read(
    const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return tl::unexpected(IoError::last());
  if (!S_ISREG(st.st_mode))
    return tl::unexpected(IoError::custom("media source is not a regular file", EINVAL));
  MediaSourceFingerprint fp;
  fp.size_bytes = static_cast<std::uint64_t>(st.st_size);
  if (st.st_mtim.tv_sec >= 0) {
    fp.modified_unix_nanos =
        static_cast<unsigned __int128>(static_cast<std::uint64_t>(st.st_mtim.tv_sec)) *
            1'000'000'000u +
        static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return tl::unexpected(IoError::last());
  std::vector<unsigned char> buffer;
  buffer.reserve(8 + 2 * kFingerprintSample);
  for (int i = 0; i < 8; ++i) buffer.push_back(static_cast<unsigned char>(fp.size_bytes >> (8 * i)));
  tl::expected<void, IoError> ok;
  if (fp.size_bytes > 0) {
    ok = read_fully(fd, 0, static_cast<std::size_t>(std::min<std::uint64_t>(fp.size_bytes,
                                                                            kFingerprintSample)),
                    buffer);
    if (ok && fp.size_bytes > kFingerprintSample)
      ok = read_fully(fd, fp.size_bytes - kFingerprintSample, kFingerprintSample, buffer);
  }
  ::close(fd);
  if (!ok) return tl::unexpected(ok.error());
  fp.sampled_content_hash = xxh3_64(std::as_bytes(std::span(buffer)));
  return fp;
}

std::uint64_t MediaSourceFingerprint::identity_hash() const noexcept {
  Hasher h;
  h.write_u64(size_bytes);
  h.write_u64(static_cast<std::uint64_t>(modified_unix_nanos));
  h.write_u64(static_cast<std::uint64_t>(modified_unix_nanos >> 64));
  h.write_u64(sampled_content_hash);
  return h.finish();
}

// ---- availability ----------------------------------------------------------------

namespace {

AssetAvailability probe_availability(const ProjectAsset& asset) {
  using K = AssetAvailabilityKind;
  if (asset.asset_type == AssetType::Composition || !asset.file_path) return {};
  const std::string& path = *asset.file_path;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {K::SourceMissing, path};
    return {K::Unreadable, std::strerror(errno)};
  }
  if (!S_ISREG(st.st_mode)) return {K::Unreadable, "not a regular file"};
  if (asset.source_fingerprint) {
    const auto fresh = MediaSourceFingerprint::read(path);
    if (!fresh) return {K::Unreadable, fresh.error().message};
    if (fresh->size_bytes != asset.source_fingerprint->size_bytes ||
        fresh->sampled_content_hash != asset.source_fingerprint->sampled_content_hash)
      return {K::ChangedOnDisk, path};
  }
  if (::access(path.c_str(), R_OK) != 0) return {K::Unreadable, std::strerror(errno)};
  if (asset.probe_error_code) return {K::Unreadable, *asset.probe_error_code};
  if (asset.proxy_metadata && asset.proxy_metadata->artifact_path) {
    const std::string& proxy_path = *asset.proxy_metadata->artifact_path;
    struct stat proxy {};
    if (::stat(proxy_path.c_str(), &proxy) != 0 || !S_ISREG(proxy.st_mode))
      return {K::AvailableProxyMissing, proxy_path};
  }
  return {};
}

// Seeds a record's cache from what the record already knows, without
// touching the file system.
void prime_availability(const ProjectAsset& asset) {
  std::optional<AssetAvailability> known;
  if (asset.asset_type == AssetType::Composition) {
    known = AssetAvailability{};
  } else if (asset.probe_error_code) {
    known = AssetAvailability{AssetAvailabilityKind::Unreadable, *asset.probe_error_code};
  } else if (asset.source_fingerprint) {
    known = AssetAvailability{};
  }
  if (!known) return;
  std::unique_lock lock(asset.runtime_availability_cache->mutex);
  asset.runtime_availability_cache->state = std::pair{asset.version, std::move(*known)};
}

}  // namespace

AssetAvailability ProjectAsset::runtime_availability() const {
  RuntimeAvailabilityCache& cache = *runtime_availability_cache;
  {
    std::shared_lock lock(cache.mutex);
    if (cache.state && cache.state->first == version) return cache.state->second;
  }
  AssetAvailability fresh = probe_availability(*this);
  std::unique_lock lock(cache.mutex);
  cache.state = std::pair{version, fresh};
  return fresh;
}

// ---- file kinds and names ------------------------------------------------------------

namespace {

// The last component of a path (a trailing separator ignored); none when it
// is not a plain name ("..", ".", the root, empty).
std::optional<std::string_view> plain_file_name(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

// Lower-cases an extension as full Unicode case mapping would for the
// purpose of matching ASCII extensions: the only character outside ASCII
// whose lower-case form is ASCII is the Kelvin sign (to 'k').
std::string lower_extension(std::string_view ext) {
  std::string text = utf8_lossy(ext);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "\xE2\x84\xAA") == 0) {
      out.push_back('k');
      i += 2;
    } else {
      const char c = text[i];
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
  }
  return out;
}

std::string import_name(std::string_view path, std::string_view fallback) {
  const auto name = plain_file_name(path);
  return name ? utf8_lossy(*name) : std::string(fallback);
}

ImageSizeReader& image_size_reader() {
  static ImageSizeReader reader;
  return reader;
}
std::mutex& image_size_reader_mutex() {
  static std::mutex m;
  return m;
}

// Path comparison by components: repeated separators, a trailing separator
// and inner "." components make no difference; letter case does.
std::vector<std::string> path_components(const std::string& path) {
  std::vector<std::string> parts;
  if (!path.empty() && path.front() == '/') parts.emplace_back("/");
  std::size_t i = 0;
  while (i < path.size()) {
    const std::size_t j = path.find('/', i);
    const std::size_t end = j == std::string::npos ? path.size() : j;
    std::string part = path.substr(i, end - i);
    if (!part.empty() && (part != "." || parts.empty())) parts.push_back(std::move(part));
    i = end + 1;
  }
  return parts;
}

std::vector<std::string> canonical_components(const std::string& path) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(fs::path(path), ec);
  return path_components(ec ? path : canonical.string());
}

}  // namespace

void set_image_size_reader(ImageSizeReader reader) {
  std::lock_guard lock(image_size_reader_mutex());
  image_size_reader() = std::move(reader);
}

std::optional<AssetType> ProjectAssetManager::detect_asset_type(std::string_view path) {
  const auto name = plain_file_name(path);
  if (!name) return std::nullopt;
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string ext = lower_extension(name->substr(dot + 1));
  static constexpr std::array<std::string_view, 8> kVideo = {"mp4", "mov", "avi", "mkv",
                                                             "m4v", "wmv", "flv", "webm"};
  static constexpr std::array<std::string_view, 9> kImage = {
      "png", "jpg", "gif", "bmp", "tif", "svg", "jpeg", "tiff", "webp"};
  static constexpr std::array<std::string_view, 7> kAudio = {"mp3", "wav", "aac", "ogg",
                                                             "m4a", "wma", "flac"};
  const auto in = [&](const auto& list) { return std::ranges::find(list, ext) != list.end(); };
  if (in(kVideo)) return AssetType::Video;
  if (in(kImage)) return AssetType::Image;
  if (in(kAudio)) return AssetType::Audio;
  return std::nullopt;
}

// ---- registry ------------------------------------------------------------------------

std::uint64_t ProjectAssetManager::next_asset_id() {
  std::unique_lock lock(mutex_);
  // The counter may sit on a taken id (a document that named its counter
  // too low, a record inserted directly) or at the end of the range: such
  // ids are passed over, never handed out twice, and 0 is never used.
  std::uint64_t id = inner_.next_id;
  while (id == 0 || inner_.assets.contains(id)) ++id;
  inner_.next_id = id + 1;
  return id;
}

std::uint64_t ProjectAssetManager::next_id() const {
  std::shared_lock lock(mutex_);
  return inner_.next_id;
}

std::uint64_t ProjectAssetManager::store_import(ProjectAsset asset) {
  asset.runtime_availability_cache = std::make_shared<RuntimeAvailabilityCache>();
  prime_availability(asset);
  std::unique_lock lock(mutex_);
  // An import never replaces a record: should the id have been taken
  // meanwhile, the record moves to the next free one.
  while (asset.id == 0 || inner_.assets.contains(asset.id)) {
    asset.id = inner_.next_id;
    while (asset.id == 0 || inner_.assets.contains(asset.id)) ++asset.id;
    inner_.next_id = asset.id + 1;
  }
  const std::uint64_t id = asset.id;
  inner_.assets.emplace(id, std::move(asset));
  return id;
}

namespace {

ProjectAsset new_import(std::uint64_t id, const std::string& path, std::string name,
                        AssetType type, AssetMetadata metadata) {
  ProjectAsset a;
  a.id = id;
  a.name = std::move(name);
  a.file_path = path;
  a.asset_type = type;
  a.metadata = std::move(metadata);
  a.imported_at = "Now";
  a.version = 1;
  if (auto fp = MediaSourceFingerprint::read(path)) a.source_fingerprint = *fp;
  return a;
}

}  // namespace

std::uint64_t ProjectAssetManager::import_audio(const std::string& path, AudioMetadata metadata) {
  const std::uint64_t id = next_asset_id();
  return store_import(
      new_import(id, path, import_name(path, "Unknown Audio"), AssetType::Audio, metadata));
}

tl::expected<std::uint64_t, AssetError> ProjectAssetManager::import_image(
    const std::string& path) {
  const std::uint64_t id = next_asset_id();
  std::string name = import_name(path, "Unknown Image");
  ImageSizeReader reader;
  {
    std::lock_guard lock(image_size_reader_mutex());
    reader = image_size_reader();
  }
  if (!reader) return tl::unexpected(AssetError{"image decoding is not available"});
  auto size = reader(path);
  if (!size) return tl::unexpected(size.error());
  return store_import(new_import(id, path, std::move(name), AssetType::Image,
                                 ImageMetadata{size->first, size->second}));
}

std::uint64_t ProjectAssetManager::import_video_with_probe_status(
    const std::string& path, VideoMetadata metadata, std::optional<std::string> probe_error_code) {
  const std::uint64_t id = next_asset_id();
  ProjectAsset a = new_import(id, path, import_name(path, "Unknown Video"), AssetType::Video,
                              std::move(metadata));
  a.probe_error_code = std::move(probe_error_code);
  return store_import(std::move(a));
}

std::optional<ProjectAsset> ProjectAssetManager::get_asset(std::uint64_t id) const {
  std::shared_lock lock(mutex_);
  const auto it = inner_.assets.find(id);
  if (it == inner_.assets.end()) return std::nullopt;
  return it->second.clone();
}

std::vector<ProjectAsset> ProjectAssetManager::all_assets_sorted() const {
  std::vector<ProjectAsset> out;
  {
    std::shared_lock lock(mutex_);
    out.reserve(inner_.assets.size());
    for (const auto& [id, asset] : inner_.assets) out.push_back(asset.clone());
  }
  std::ranges::sort(out, {}, &ProjectAsset::id);
  return out;
}

std::optional<std::uint64_t> ProjectAssetManager::find_by_path(const std::string& path) const {
  const std::vector<std::string> wanted = canonical_components(path);
  std::shared_lock lock(mutex_);
  for (const auto& [id, asset] : inner_.assets) {
    if (asset.file_path && canonical_components(*asset.file_path) == wanted) return id;
  }
  return std::nullopt;
}

bool ProjectAssetManager::rename_asset(std::uint64_t id, std::string name) {
  std::unique_lock lock(mutex_);
  const auto it = inner_.assets.find(id);
  if (it == inner_.assets.end()) return false;
  it->second.name = std::move(name);
  return true;
}

std::optional<ProjectAsset> ProjectAssetManager::remove_asset(std::uint64_t id) {
  std::unique_lock lock(mutex_);
  const auto it = inner_.assets.find(id);
  if (it == inner_.assets.end()) return std::nullopt;
  ProjectAsset out = std::move(it->second);
  inner_.assets.erase(it);
  return out;
}

tl::expected<void, AssetError> ProjectAssetManager::replace_asset_probed(
    std::uint64_t id, std::string path, AssetType type, AssetMetadata metadata,
    std::optional<MediaSourceFingerprint> fingerprint) {
  if (type == AssetType::Composition)
    return tl::unexpected(AssetError{"composition is not file-backed"});
  std::unique_lock lock(mutex_);
  const auto it = inner_.assets.find(id);
  if (it == inner_.assets.end()) return tl::unexpected(AssetError{"Asset not found"});
  ProjectAsset& a = it->second;
  a.name = import_name(path, "Unknown");
  a.file_path = std::move(path);
  a.document_file_path.reset();
  a.asset_type = type;
  a.metadata = std::move(metadata);
  ++a.version;
  a.source_fingerprint = fingerprint;
  a.probe_error_code.reset();
  a.proxy_metadata.reset();
  prime_availability(a);
  return {};
}

bool ProjectAssetManager::resolve_packaged_file_path(std::uint64_t id, std::string unpacked_path) {
  std::unique_lock lock(mutex_);
  const auto it = inner_.assets.find(id);
  if (it == inner_.assets.end() || it->second.asset_type == AssetType::Composition) return false;
  ProjectAsset& a = it->second;
  if (!a.document_file_path) a.document_file_path = a.file_path;
  a.file_path = std::move(unpacked_path);
  a.proxy_metadata.reset();
  std::unique_lock cache_lock(a.runtime_availability_cache->mutex);
  a.runtime_availability_cache->state.reset();
  return true;
}

SharedAssetManager ProjectAssetManager::detached_clone() const {
  std::shared_lock lock(mutex_);
  ProjectAssetManagerInner copy;
  copy.next_id = inner_.next_id;
  copy.assets.reserve(inner_.assets.size());
  for (const auto& [id, asset] : inner_.assets) copy.assets.emplace(id, asset.clone());
  return std::make_shared<ProjectAssetManager>(std::move(copy));
}

SharedAssetManager ProjectAssetManager::clone_for_persistence() const {
  {
    std::shared_lock lock(mutex_);
    const bool any_unpacked = std::ranges::any_of(
        inner_.assets, [](const auto& entry) { return entry.second.document_file_path.has_value(); });
    if (!any_unpacked) {
      // Another reference to this same shared registry; a registry that is
      // not shared is copied instead.
      if (auto self = std::const_pointer_cast<ProjectAssetManager>(weak_from_this().lock()))
        return self;
    }
  }
  SharedAssetManager copy = detached_clone();
  std::unique_lock lock(copy->mutex_);
  for (auto& [id, asset] : copy->inner_.assets) {
    if (asset.document_file_path) {
      asset.file_path = std::move(asset.document_file_path);
      asset.document_file_path.reset();
    }
  }
  return copy;
}

void ProjectAssetManager::insert(ProjectAsset asset) {
  // A stored record starts with its own availability: a record copied from
  // another asset must not answer with that asset's cached state.
  asset.runtime_availability_cache = std::make_shared<RuntimeAvailabilityCache>();
  std::unique_lock lock(mutex_);
  const std::uint64_t id = asset.id;
  inner_.assets.insert_or_assign(id, std::move(asset));
}

void ProjectAssetManager::read_locked(
    const std::function<void(const ProjectAssetManagerInner&)>& fn) const {
  std::shared_lock lock(mutex_);
  fn(inner_);
}

}  // namespace quorble::core
