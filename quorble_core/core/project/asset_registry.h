#pragma once

// The project's shared registry of imported media (video, image and audio
// files) and composition assets: the records, their kinds and probed
// facts, import, relink, the bookkeeping of files unpacked from a project
// package, and the copy of the registry that is saved.
//
// Thread safety: one registry is shared by the project, every copy of it
// and every composition; it sits behind a read-write lock so that copies
// on other threads (preview validation, scripts, package saving) may read
// and edit it. Lookups hand out copies. An asset's availability is cached
// beside it under its own lock, shared by every copy of that record; the
// registry's lock is always taken before a cache's.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "core/base/io_error.h"

namespace quorble::core {

// ---- kinds and probed facts ------------------------------------------------------

enum class AssetType : std::uint8_t { Video, Image, Audio, Composition };

struct VideoMetadata {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double duration_secs = 0.0;
  double frame_rate = 0.0;
  std::string codec;
  std::uint64_t total_frames = 0;
  bool has_alpha = false;
  bool operator==(const VideoMetadata&) const = default;
};

struct ImageMetadata {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const ImageMetadata&) const = default;
};

struct AudioMetadata {
  double duration_secs = 0.0;
  std::uint32_t sample_rate = 0;
  std::uint32_t channels = 0;
  bool operator==(const AudioMetadata&) const = default;
};

struct CompositionMetadata {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double frame_rate = 0.0;
  double duration_secs = 0.0;
  bool operator==(const CompositionMetadata&) const = default;
};

// One record per kind, in the order of AssetType. Equality compares doubles
// as IEEE values (a NaN equals nothing).
using AssetMetadata = std::variant<VideoMetadata, ImageMetadata, AudioMetadata, CompositionMetadata>;

// Identifies the exact file an asset was taken from: its size, its
// modification time (nanoseconds since 1970, 0 when unknown) and a hash of
// sampled content.
struct MediaSourceFingerprint {
  std::uint64_t size_bytes = 0;
  unsigned __int128 modified_unix_nanos = 0;
  std::uint64_t sampled_content_hash = 0;

  // Size and time from the file's metadata (links followed); the hash is
  // XXH3-64 over the size (8 bytes little-endian), the first 64 KiB and the
  // last 64 KiB, so any file costs the same. Not a regular file: an error
  // "media source is not a regular file".
  static tl::expected<MediaSourceFingerprint, IoError> read(const std::string& path);

  // A stable number for the fingerprint (SipHash-1-3 over the three fields,
  // little-endian, the time as 16 bytes); part of texture keys, so it must
  // not change across runs.
  std::uint64_t identity_hash() const noexcept;
  bool operator==(const MediaSourceFingerprint&) const = default;
};

// The record of a media proxy made for an asset's source; kept as loaded
// and written back unchanged.
struct ProxyArtifactMetadata {
  std::string schema_version;
  std::string quality_key;
  std::optional<MediaSourceFingerprint> source_fingerprint;
  std::optional<std::string> artifact_path;
  bool operator==(const ProxyArtifactMetadata&) const = default;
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

// The last availability computed for a record and the version it was
// computed for; shared by every copy of the record.
struct RuntimeAvailabilityCache {
  mutable std::shared_mutex mutex;
  std::optional<std::pair<std::uint64_t, AssetAvailability>> state;
};

struct ProjectAsset {
  std::uint64_t id = 0;
  std::string name;
  // Absent for assets without a file (compositions).
  std::optional<std::string> file_path;
  // Not saved. While file_path points at a copy unpacked from a project
  // package, the path the document recorded, written back on save.
  std::optional<std::string> document_file_path;
  AssetType asset_type = AssetType::Video;
  AssetMetadata metadata;
  // "Now" for assets imported in the running editor; a loaded document
  // keeps its own text.
  std::string imported_at;
  // 1 at import, one more each time the source file is replaced; part of
  // texture keys so a replaced file never shows a stale texture.
  std::uint64_t version = 1;
  std::optional<MediaSourceFingerprint> source_fingerprint;
  std::optional<std::string> probe_error_code;
  std::optional<ProxyArtifactMetadata> proxy_metadata;
  // Not saved; shared by copies.
  std::shared_ptr<RuntimeAvailabilityCache> runtime_availability_cache =
      std::make_shared<RuntimeAvailabilityCache>();

  // Copies every field; the availability cache is shared, so a state
  // computed through any copy is seen through the live record.
  ProjectAsset clone() const { return *this; }

  // Checks the file system (regular file present, fingerprint still
  // matching, proxy present) once per version; later calls answer from the
  // cache shared by the record's copies.
  AssetAvailability runtime_availability() const;
};

// The registry's contents.
struct ProjectAssetManagerInner {
  std::unordered_map<std::uint64_t, ProjectAsset> assets;
  std::uint64_t next_id = 1;
};

class ProjectAssetManager;
using SharedAssetManager = std::shared_ptr<ProjectAssetManager>;

struct AssetError {
  std::string message;
};

class ProjectAssetManager : public std::enable_shared_from_this<ProjectAssetManager> {
 public:
  ProjectAssetManager() = default;
  explicit ProjectAssetManager(ProjectAssetManagerInner inner) : inner_(std::move(inner)) {}
  ProjectAssetManager(const ProjectAssetManager&) = delete;
  ProjectAssetManager& operator=(const ProjectAssetManager&) = delete;

  static SharedAssetManager create() { return std::make_shared<ProjectAssetManager>(); }

  // A fresh id; the counter never wraps onto id 0 or an existing id, and
  // an id above every stored one is handed out even after a read raised
  // nothing.
  std::uint64_t next_asset_id();
  std::uint64_t next_id() const;

  // The kind a file's extension names (never Composition); none for an
  // unsupported file.
  static std::optional<AssetType> detect_asset_type(std::string_view path);

  // Imports store a new record ("Now", version 1, the file's fingerprint
  // when it can be read) under a fresh id and seed its availability.
  std::uint64_t import_audio(const std::string& path, AudioMetadata metadata);
  // The image's size comes from the installed size reader; its failure
  // fails the import (the id is used up).
  tl::expected<std::uint64_t, AssetError> import_image(const std::string& path);
  std::uint64_t import_video_with_probe_status(const std::string& path, VideoMetadata metadata,
                                               std::optional<std::string> probe_error_code);

  std::optional<ProjectAsset> get_asset(std::uint64_t id) const;
  // Copies of every record by ascending id.
  std::vector<ProjectAsset> all_assets_sorted() const;
  // An asset whose source is the same file (paths compared canonically
  // when they exist, else component by component).
  std::optional<std::uint64_t> find_by_path(const std::string& path) const;
  bool rename_asset(std::uint64_t id, std::string name);
  std::optional<ProjectAsset> remove_asset(std::uint64_t id);
  tl::expected<void, AssetError> replace_asset_probed(std::uint64_t id, std::string path,
                                                      AssetType type, AssetMetadata metadata,
                                                      std::optional<MediaSourceFingerprint>
                                                          fingerprint);
  // Points an asset at its copy unpacked from a package, remembering the
  // path the document recorded. False for an unknown or composition asset.
  bool resolve_packaged_file_path(std::uint64_t id, std::string unpacked_path);
  // The registry to save: this one unless a record points at an unpacked
  // copy; then a detached copy with the recorded paths put back.
  SharedAssetManager clone_for_persistence() const;
  SharedAssetManager detached_clone() const;

  // Stores a record under its id as it is (the document reader and tests);
  // the record gets an availability cache of its own.
  void insert(ProjectAsset asset);

  // Runs `fn` on the contents under the read lock (the document writer).
  void read_locked(const std::function<void(const ProjectAssetManagerInner&)>& fn) const;

 private:
  std::uint64_t store_import(ProjectAsset asset);

  mutable std::shared_mutex mutex_;
  ProjectAssetManagerInner inner_;
};

// Size of an image file for import (width, height); installed by the media
// layer, which owns the image codecs. Without one, imports of images fail.
using ImageSizeReader =
    std::function<tl::expected<std::pair<std::uint32_t, std::uint32_t>, AssetError>(
        const std::string& path)>;
void set_image_size_reader(ImageSizeReader reader);

}  // namespace quorble::core
