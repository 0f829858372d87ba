#pragma once

// The presentation times of a variable-frame-rate video's samples, read
// once per source version with `ffprobe` and kept in a process-wide cache
// keyed by (path, source identity). Lists are immutable and shared, so a
// reader keeps a consistent list even while the cache is cleared.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace quorble::core {

using SampleTimestamps = std::shared_ptr<const std::vector<double>>;

// The cached list of the file's current version; empty when none. Reads
// the file's fingerprint (identity 0 when it cannot be read).
SampleTimestamps video_sample_timestamps(const std::filesystem::path& path);
// The cached list for (path, identity); a new empty list when there is
// none. Never probes, never inserts.
SampleTimestamps video_sample_timestamps_for_source(const std::filesystem::path& path,
                                                    std::uint64_t source_identity);

struct SampleTimestampError {
  std::string message;
};

// Fills the cache entry of the file unless it holds one already: runs
// `ffprobe` over the frames of the first video stream. An empty list is
// cached too (the source then maps by arithmetic and is not probed again).
tl::expected<void, SampleTimestampError> probe_and_cache_video_sample_timestamps(
    const std::filesystem::path& path);

// Parses `ffprobe`'s JSON frame list into a sorted list without
// near-duplicates (closer than 5e-7 s), skipping non-finite and negative
// times.
tl::expected<std::vector<double>, SampleTimestampError> parse_sample_timestamps(
    std::string_view ffprobe_json);

// Inserts (replaces) a list; a cache holding 64 entries or more is emptied
// first.
void cache_video_sample_timestamps(const std::filesystem::path& path,
                                   std::uint64_t source_identity, std::vector<double> timestamps);

}  // namespace quorble::core
