#pragma once

// Recognising a media source file again: its size, its modification time
// and a fast hash over at most 128 KiB of sampled content (the first and
// the last 64 KiB), so multi-gigabyte videos are fingerprinted in constant
// time. Whether a file is "still the same" compares the size and the
// sampled hash only (a touched file passes); `identity_hash` covers all
// three fields and keys the media caches and the proxy folders.

#include <compare>
#include <cstdint>
#include <filesystem>

#include <tl/expected.hpp>

#include "core/base/io_error.h"

namespace quorble::core {

__extension__ typedef unsigned __int128 u128;

struct MediaSourceFingerprint {
  std::uint64_t size_bytes = 0;
  // Nanoseconds since 1970-01-01T00:00:00Z; 0 for a time the file system
  // does not report or one before 1970.
  u128 modified_unix_nanos = 0;
  // XXH3-64 (seed 0) of the size (8 bytes little-endian), the first
  // min(size, 64 KiB) bytes and, for larger files, the last 64 KiB.
  std::uint64_t sampled_content_hash = 0;

  // Fingerprints the file at `path` (symbolic links followed). Fails with
  // the system's error, or "media source is not a regular file" for a
  // folder, device, socket or pipe, or "failed to fill whole buffer" when
  // the file shrinks while it is read.
  static tl::expected<MediaSourceFingerprint, IoError> read(const std::filesystem::path& path);

  // SipHash-1-3 (zero keys) over size (8 bytes), time (16 bytes) and hash
  // (8 bytes), little-endian: the same value in every run and on every
  // machine.
  std::uint64_t identity_hash() const noexcept;

  // Same size and sampled content; the modification time is not compared.
  bool same_content(const MediaSourceFingerprint& other) const noexcept {
    return size_bytes == other.size_bytes && sampled_content_hash == other.sampled_content_hash;
  }

  bool operator==(const MediaSourceFingerprint&) const = default;
};

// `identity_hash` of the file's fingerprint, or 0 when it cannot be read.
std::uint64_t source_identity_of(const std::filesystem::path& path);

}  // namespace quorble::core
