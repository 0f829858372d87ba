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

// ---- availability ----------------------------------------------------------------

namespace {

AvailabilityFacts facts_of(const ProjectAsset& asset) {
  return {asset.asset_type, &asset.file_path, &asset.source_fingerprint, &asset.probe_error_code,
          &asset.proxy_metadata};
}

void store_availability(const ProjectAsset& asset, const AssetAvailability& state) {
  std::unique_lock lock(asset.runtime_availability_cache->mutex);
  asset.runtime_availability_cache->state = std::pair{asset.version, state};
}

// Seeds a record's cache from what the record already knows, without
// touching the file system.
void prime_availability(const ProjectAsset& asset) {
  if (auto known = known_asset_availability(facts_of(asset))) store_availability(asset, *known);
}

}  // namespace

AssetAvailability ProjectAsset::availability() const {
  AssetAvailability fresh = check_asset_availability(facts_of(*this));
  store_availability(*this, fresh);
  return fresh;
}

AssetAvailability ProjectAsset::runtime_availability() const {
  {
    std::shared_lock lock(runtime_availability_cache->mutex);
    const auto& state = runtime_availability_cache->state;
    if (state && state->first == version) return state->second;
  }
  return availability();
}

void ProjectAsset::prime_runtime_availability_from_known_state() const { prime_availability(*this); }

void ProjectAssetManager::refresh_runtime_availability_all() const {
  std::vector<ProjectAsset> copies;
  {
    std::shared_lock lock(mutex_);
    copies.reserve(inner_.assets.size());
    for (const auto& [id, asset] : inner_.assets) copies.push_back(asset.clone());
  }
  for (const ProjectAsset& a : copies) (void)a.availability();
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

tl::expected<std::pair<std::uint32_t, std::uint32_t>, AssetError> read_image_size(const std::string& path) {
  ImageSizeReader reader;
  {
    std::lock_guard lock(image_size_reader_mutex());
    reader = image_size_reader();
  }
  if (!reader) return tl::unexpected(AssetError{"image decoding is not available"});
  return reader(path);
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
  auto size = read_image_size(path);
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
  return std::make_shared<ProjectAssetManager>(snapshot());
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

ProjectAssetManagerInner ProjectAssetManager::snapshot() const {
  std::shared_lock lock(mutex_);
  ProjectAssetManagerInner copy;
  copy.next_id = inner_.next_id;
  copy.assets.reserve(inner_.assets.size());
  for (const auto& [id, asset] : inner_.assets) copy.assets.emplace(id, asset.clone());
  return copy;
}

void ProjectAssetManager::read_locked(
    const std::function<void(const ProjectAssetManagerInner&)>& fn) const {
  std::shared_lock lock(mutex_);
  fn(inner_);
}

}  // namespace quorble::core
