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
#include "core/media/availability.h"
#include "core/media/fingerprint.h"
#include "core/media/media_keys.h"
#include "core/project/asset_metadata.h"

namespace quorble::core {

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

  // Reads the source (present, same size and sampled content, proxy
  // present) and stores the answer in the cache for this version.
  AssetAvailability availability() const;
  // The cached answer while it belongs to this version, else availability().
  AssetAvailability runtime_availability() const;
  // Seeds the cache from what the record knows, without reading the file.
  void prime_runtime_availability_from_known_state() const;

  std::string duration_display() const { return core::duration_display(metadata); }
  std::string file_size_display() const { return core::file_size_display(file_path); }
  std::string dimensions_display() const { return core::dimensions_display(metadata); }
};

// The registry's contents.
struct ProjectAssetManagerInner {
  std::unordered_map<std::uint64_t, ProjectAsset> assets;
  std::uint64_t next_id = 1;

  // Compares what is saved (runtime-only fields excluded).
  friend bool operator==(const ProjectAssetManagerInner& a, const ProjectAssetManagerInner& b);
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

  // Recomputes every record's availability; the file system is read with
  // the registry unlocked (on copies that share their record's cache).
  void refresh_runtime_availability_all() const;

  // A copy of the contents (the document writer's record).
  ProjectAssetManagerInner snapshot() const;
  // Runs `fn` on the contents under the read lock (the document writer).
  void read_locked(const std::function<void(const ProjectAssetManagerInner&)>& fn) const;

 private:
  std::uint64_t store_import(ProjectAsset asset);

  mutable std::shared_mutex mutex_;
  ProjectAssetManagerInner inner_;
};

// Size of an image file for import and relink (width, height); installed by
// the layer that owns the image codecs (the application facade). Without
// one, imports of images fail.
using ImageSizeReader =
    std::function<tl::expected<std::pair<std::uint32_t, std::uint32_t>, AssetError>(
        const std::string& path)>;
void set_image_size_reader(ImageSizeReader reader);
// The size through the installed reader; "image decoding is not available"
// without one.
tl::expected<std::pair<std::uint32_t, std::uint32_t>, AssetError> read_image_size(const std::string& path);

}  // namespace quorble::core
