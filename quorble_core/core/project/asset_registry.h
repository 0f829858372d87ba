#pragma once

// The project's shared registry of imported media (images, videos, audio),
// reduced to what layer contents read: an asset by id, its file, recorded
// metadata, source fingerprint and source revision, and whether its file can
// be used right now. Importing, probing and replacing files belong to the
// project model, which fills this registry.
//
// Thread safety: the registry is read by the renderer's threads (main and
// prerender) while the project edits it; lookups take a shared lock and
// hand out copies. An asset's availability is cached beside it under its
// own lock, shared by every copy of that asset.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <variant>

namespace quorble::core {

struct ImageMetadata {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const ImageMetadata&) const = default;
};

struct VideoMetadata {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double duration_secs = 0.0;
  double frame_rate = 0.0;
  bool has_audio = false;
  bool operator==(const VideoMetadata&) const = default;
};

struct AudioMetadata {
  double duration_secs = 0.0;
  std::uint32_t sample_rate = 0;
  std::uint32_t channels = 0;
  bool operator==(const AudioMetadata&) const = default;
};

// What probing recorded about the asset's source; monostate for assets
// without media metadata (compositions, unprobed files).
using AssetMetadata = std::variant<std::monostate, ImageMetadata, VideoMetadata, AudioMetadata>;

// Identifies the exact file an asset was probed from: its size, its
// modification time and a hash of sampled content.
struct MediaSourceFingerprint {
  std::uint64_t file_size = 0;
  std::int64_t modified_unix_ns = 0;
  std::uint64_t sampled_content_hash = 0;

  // A stable number for the fingerprint (SipHash-1-3 over the three fields,
  // little-endian); part of texture keys, so it must not change across
  // runs.
  std::uint64_t identity_hash() const noexcept;
  bool operator==(const MediaSourceFingerprint&) const = default;
};

enum class AssetAvailabilityKind : std::uint8_t {
  Available,
  // The source is fine; only its recorded proxy file is gone.
  AvailableProxyMissing,
  SourceMissing,
  // The file no longer matches the recorded fingerprint.
  ChangedOnDisk,
  Unreadable,
};

struct AssetAvailability {
  AssetAvailabilityKind kind = AssetAvailabilityKind::Available;
  // The missing path or the reason a file is unreadable.
  std::string detail;

  // Whether drawing may use the source.
  bool usable() const noexcept {
    return kind == AssetAvailabilityKind::Available ||
           kind == AssetAvailabilityKind::AvailableProxyMissing;
  }
  bool operator==(const AssetAvailability&) const = default;
};

struct ProjectAsset {
  std::uint64_t id = 0;
  std::string name;
  // Absent for assets without a file (compositions).
  std::optional<std::string> file_path;
  std::optional<std::string> proxy_path;
  std::optional<MediaSourceFingerprint> source_fingerprint;
  AssetMetadata metadata;
  // 1 when imported, one more each time the source file is replaced; part
  // of texture keys so a replaced file never shows a stale texture.
  std::uint64_t source_revision = 1;

  // Checks the file system (regular file present, fingerprint size and
  // modification time still matching, proxy present) once per source
  // revision; later calls answer from the cache shared by the asset's
  // copies.
  AssetAvailability runtime_availability() const;

 private:
  friend class AssetRegistry;
  struct AvailabilityCache {
    std::mutex mutex;
    std::optional<std::uint64_t> revision;
    AssetAvailability value;
  };
  std::shared_ptr<AvailabilityCache> availability_cache_ = std::make_shared<AvailabilityCache>();
};

class AssetRegistry {
 public:
  AssetRegistry() = default;
  AssetRegistry(const AssetRegistry&) = delete;
  AssetRegistry& operator=(const AssetRegistry&) = delete;

  // Adds or replaces the asset under its id.
  void insert(ProjectAsset asset);
  // A copy of the registered asset; none for an unknown id.
  std::optional<ProjectAsset> get_asset(std::uint64_t id) const;
  // Points the asset at a new source file: new path, fingerprint and
  // metadata, source revision one higher, availability computed afresh.
  // False for an unknown id.
  bool replace_source(std::uint64_t id, std::string file_path,
                      std::optional<MediaSourceFingerprint> fingerprint, AssetMetadata metadata);

 private:
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::uint64_t, ProjectAsset> assets_;
};

}  // namespace quorble::core
