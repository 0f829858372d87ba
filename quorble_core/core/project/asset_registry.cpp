#include "core/project/asset_registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/base/hash.h"

namespace quorble::core {

std::uint64_t MediaSourceFingerprint::identity_hash() const noexcept {
  Hasher h;
  h.write_u64(file_size);
  h.write_i64(modified_unix_ns);
  h.write_u64(sampled_content_hash);
  return h.finish();
}

namespace {

AssetAvailability probe_availability(const ProjectAsset& asset) {
  using K = AssetAvailabilityKind;
  if (!asset.file_path) return {};
  const std::string& path = *asset.file_path;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {K::SourceMissing, path};
    return {K::Unreadable, std::strerror(errno)};
  }
  if (!S_ISREG(st.st_mode)) return {K::Unreadable, "not a regular file"};
  if (asset.source_fingerprint) {
    const auto& fp = *asset.source_fingerprint;
    const std::int64_t mtime_ns =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    if (fp.file_size != static_cast<std::uint64_t>(st.st_size) || fp.modified_unix_ns != mtime_ns)
      return {K::ChangedOnDisk, path};
  }
  if (::access(path.c_str(), R_OK) != 0) return {K::Unreadable, std::strerror(errno)};
  if (asset.proxy_path) {
    struct stat proxy {};
    if (::stat(asset.proxy_path->c_str(), &proxy) != 0 || !S_ISREG(proxy.st_mode))
      return {K::AvailableProxyMissing, *asset.proxy_path};
  }
  return {};
}

}  // namespace

AssetAvailability ProjectAsset::runtime_availability() const {
  AvailabilityCache& cache = *availability_cache_;
  std::lock_guard lock(cache.mutex);
  if (cache.revision != source_revision) {
    cache.value = probe_availability(*this);
    cache.revision = source_revision;
  }
  return cache.value;
}

void AssetRegistry::insert(ProjectAsset asset) {
  // A registered asset starts with its own availability: a record copied
  // from another asset must not answer with that asset's cached state.
  asset.availability_cache_ = std::make_shared<ProjectAsset::AvailabilityCache>();
  std::unique_lock lock(mutex_);
  const std::uint64_t id = asset.id;
  assets_.insert_or_assign(id, std::move(asset));
}

std::optional<ProjectAsset> AssetRegistry::get_asset(std::uint64_t id) const {
  std::shared_lock lock(mutex_);
  auto it = assets_.find(id);
  if (it == assets_.end()) return std::nullopt;
  return it->second;
}

bool AssetRegistry::replace_source(std::uint64_t id, std::string file_path,
                                   std::optional<MediaSourceFingerprint> fingerprint,
                                   AssetMetadata metadata) {
  std::unique_lock lock(mutex_);
  auto it = assets_.find(id);
  if (it == assets_.end()) return false;
  ProjectAsset& a = it->second;
  a.file_path = std::move(file_path);
  a.source_fingerprint = fingerprint;
  a.metadata = std::move(metadata);
  ++a.source_revision;
  // Copies handed out earlier keep the old cache; they describe the old file.
  a.availability_cache_ = std::make_shared<ProjectAsset::AvailabilityCache>();
  return true;
}

}  // namespace quorble::core
