#pragma once

// Everything the disk tier keeps on disk: the cache folder, frame file names,
// the checksummed frame file layout and the JSON index. Frame files:
//
//   0  "PKPCACHE"   8  version u32 (3; 2 still read)   12 width u32
//   16 height u32   20 raw length u64   28 raw hash u64 (xxHash3-64)
//   36 payload hash u64 (version 3 only)   44 payload: u32 length + LZ4 block
//
// All integers little-endian, no padding.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "render/cache/preview_cache/entry.h"

namespace quorble::render::preview_cache {

struct DiskIndexFileEntry {
  std::uint32_t frame_idx = 0;
  std::uint64_t world_hash = 0;
  std::uint64_t size_bytes = 0;
  std::uint64_t last_accessed_unix_secs = 0;
  std::uint64_t scope_hash = 0;
  bool operator==(const DiskIndexFileEntry&) const = default;
};

struct DiskIndexFile {
  std::uint32_t version = 2;
  std::vector<DiskIndexFileEntry> entries;
};

struct DiskEntryMeta {
  std::uint64_t size_bytes = 0;
  std::uint64_t last_accessed_unix_secs = 0;
  std::uint64_t scope_hash = 0;
};

// frame index -> world hash -> record.
using DiskIndex = std::map<std::uint32_t, std::map<std::uint64_t, DiskEntryMeta>>;

struct ParsedDiskFrame {
  std::span<const std::uint8_t> payload;
  std::uint64_t raw_len = 0;
  std::uint64_t raw_hash = 0;
  std::uint32_t version = 0;
};

inline constexpr std::uint32_t kDiskFrameVersion = 3;
inline constexpr std::uint32_t kDiskIndexVersion = 2;
inline constexpr char kIndexFileName[] = "index.json";

// "f" + 8 hex digits + "_h" + 16 hex digits + ".pkpc".
std::string disk_frame_file_name(std::uint32_t frame_idx, std::uint64_t world_hash);
// The (frame, hash) a scanned file name stands for, when it has that form.
std::optional<std::pair<std::uint32_t, std::uint64_t>> parse_disk_frame_file_name(std::string_view name);

Bytes encode_disk_frame(std::span<const std::uint8_t> raw, std::uint32_t width, std::uint32_t height);
std::optional<ParsedDiskFrame> parse_disk_frame(std::span<const std::uint8_t> file, std::uint32_t width,
                                                std::uint32_t height);
// Decompresses a parsed frame and checks its length and raw hash.
std::optional<Bytes> read_disk_frame_pixels(const ParsedDiskFrame& parsed);

std::string write_disk_index_json(const DiskIndexFile& index);
// Nothing when the text breaks any acceptance rule of the index.
std::optional<DiskIndexFile> read_disk_index_json(std::string_view text);

// Loads the index of `root`: an accepted index.json keeps the entries whose
// file still exists; otherwise the folder's frame files are scanned.
DiskIndex load_disk_index(const std::filesystem::path& root);

// The per-user folder of the disk tier: $XDG_CACHE_HOME/quorble/preview_cache/v2
// (~/.cache without the variable). With no home folder at all, a private
// folder of our own under the system temporary folder; nothing when even
// that cannot be made (the cache then runs without its disk tier).
std::optional<std::filesystem::path> default_disk_root();

// File access of the tier. Never through a symbolic link: someone else's
// link in the folder must not redirect our reads or writes.
std::optional<Bytes> read_file_nofollow(const std::filesystem::path& path, bool* missing = nullptr);
bool write_file_nofollow(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// A regular file (not a link) of that name; its length when it is one.
std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& path);
bool create_private_dirs(const std::filesystem::path& dir);

std::uint64_t unix_now_secs();

}  // namespace quorble::render::preview_cache
