#pragma once

// Whether an asset's source can be used: present, unchanged since import
// and readable. Computed from the record's facts and the file system, and
// cached per asset version by the registry so per-frame callers never
// touch the disk. Also the project panel's texts for an asset's duration,
// file size and dimensions.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/media/fingerprint.h"
#include "core/media/media_keys.h"
#include "core/project/asset_metadata.h"

namespace quorble::core {

struct AssetAvailable {
  // The fingerprint just read (or, when seeded without a check, the
  // stored one); none for a composition asset.
  std::optional<MediaSourceFingerprint> fingerprint;
  bool operator==(const AssetAvailable&) const = default;
};
struct AssetMissing {
  std::optional<MediaSourceFingerprint> stored;
  // None when the record has no path.
  std::optional<std::string> path;
  bool operator==(const AssetMissing&) const = default;
};
struct AssetChangedOnDisk {
  MediaSourceFingerprint expected;
  MediaSourceFingerprint actual;
  bool operator==(const AssetChangedOnDisk&) const = default;
};
struct AssetUnsupported {
  // "media.source_unreadable", or the record's probe error code.
  std::string code;
  bool operator==(const AssetUnsupported&) const = default;
};
struct AssetProxyUnavailable {
  MediaSourceFingerprint fingerprint;
  bool operator==(const AssetProxyUnavailable&) const = default;
};

// Available, Missing, ChangedOnDisk, Unsupported, ProxyUnavailable.
struct AssetAvailability {
  std::variant<AssetAvailable, AssetMissing, AssetChangedOnDisk, AssetUnsupported,
               AssetProxyUnavailable>
      state;

  // Drawing and playback may use the source (its proxy may be gone).
  bool usable() const noexcept {
    return std::holds_alternative<AssetAvailable>(state) ||
           std::holds_alternative<AssetProxyUnavailable>(state);
  }
  // "media.status.available", "media.status.missing", ...
  std::string_view status_message_key() const noexcept;
  bool operator==(const AssetAvailability&) const = default;
};

// What the availability check needs of a record.
struct AvailabilityFacts {
  AssetType asset_type = AssetType::Video;
  const std::optional<std::string>* file_path = nullptr;
  const std::optional<MediaSourceFingerprint>* stored_fingerprint = nullptr;
  const std::optional<std::string>* probe_error_code = nullptr;
  const std::optional<ProxyArtifactMetadata>* proxy_metadata = nullptr;
};

// Reads the source's fingerprint and decides (a composition is always
// available; no path or no file is missing; an unreadable file or a
// recorded probe error is unsupported; a different size or sampled hash
// is changed on disk; a recorded proxy whose file is gone is
// proxy-unavailable).
AssetAvailability check_asset_availability(const AvailabilityFacts& facts);
// The state known without touching the file system (imports and relinks
// seed the cache with it); none when the file must be read.
std::optional<AssetAvailability> known_asset_availability(const AvailabilityFacts& facts);

// "mm:ss.cc", or "hh:mm:ss.cc" from an hour; "-" for an image.
std::string duration_display(const AssetMetadata& metadata);
// "-" without a path, "N/A" when the file cannot be queried, else
// "<n> B", "<x.x> KB", "<x.x> MB" or "<x.x> GB".
std::string file_size_display(const std::optional<std::string>& file_path);
// "<w>×<h>"; "-" for audio.
std::string dimensions_display(const AssetMetadata& metadata);

}  // namespace quorble::core
