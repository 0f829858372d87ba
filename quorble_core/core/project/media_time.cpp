#include "core/project/media_time.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "core/base/numeric.h"

namespace quorble::core {

std::optional<MediaSourceTime> map_media_source_time(std::span<const double> sample_timestamps,
                                                     double time, double layer_start,
                                                     double start_offset, double speed,
                                                     double duration, double frame_rate,
                                                     bool loop_enabled) {
  if (!std::isfinite(time) || !std::isfinite(layer_start) || !std::isfinite(start_offset) ||
      !std::isfinite(speed) || !std::isfinite(duration))
    return std::nullopt;
  if (!(frame_rate > 0.0) || !std::isfinite(frame_rate)) return std::nullopt;

  double s = start_offset + (time - layer_start) * speed;
  const double d = std::fmax(duration, 0.0);
  if (loop_enabled && d > 0.0) {
    s = std::fmod(s, d);
    if (s < 0.0) s += d;
  } else {
    s = std::clamp(s, 0.0, d);
  }

  MediaSourceTime out;
  out.source_time = s;
  if (std::isfinite(s) && !sample_timestamps.empty()) {
    const auto at_or_before =
        std::upper_bound(sample_timestamps.begin(), sample_timestamps.end(), s) -
        sample_timestamps.begin();
    const std::size_t index =
        at_or_before == 0 ? 0 : static_cast<std::size_t>(at_or_before - 1);
    out.frame_index = index;
    out.sample_time = sample_timestamps[index];
  } else {
    out.frame_index = saturating_cast<std::uint64_t>(std::fmax(std::round(frame_rate * s), 0.0));
    out.sample_time = static_cast<double>(out.frame_index) / frame_rate;
  }
  out.timestamp_us = saturating_cast<std::int64_t>(std::round(out.sample_time * 1'000'000.0));
  return out;
}

std::string MediaTextureKey::cache_key() const {
  return fmt::format("video:v2:{}:{}:{}:{}:{}", asset_id, source_revision, fingerprint_hash,
                     frame_index, timestamp_us);
}

namespace {

template <class I>
bool take_number(std::string_view& text, I& out, bool last) {
  const auto colon = text.find(':');
  if (last == (colon != std::string_view::npos)) return false;
  const std::string_view part = last ? text : text.substr(0, colon);
  if (part.empty()) return false;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
  if (ec != std::errc{} || end != part.data() + part.size()) return false;
  text.remove_prefix(last ? text.size() : colon + 1);
  return true;
}

}  // namespace

std::optional<MediaTextureKey> MediaTextureKey::parse_cache_key(std::string_view key) {
  constexpr std::string_view kPrefix = "video:v2:";
  if (!key.starts_with(kPrefix)) return std::nullopt;
  key.remove_prefix(kPrefix.size());
  MediaTextureKey k;
  if (!take_number(key, k.asset_id, false) || !take_number(key, k.source_revision, false) ||
      !take_number(key, k.fingerprint_hash, false) || !take_number(key, k.frame_index, false) ||
      !take_number(key, k.timestamp_us, true))
    return std::nullopt;
  return k;
}

std::string image_texture_key(std::uint64_t asset_id, std::uint64_t source_revision,
                              std::uint64_t fingerprint_hash) {
  return fmt::format("image:v2:{}:{}:{}", asset_id, source_revision, fingerprint_hash);
}

namespace {

// Shared by every renderer of the process; the lists are immutable once
// recorded, so readers keep them without holding the lock.
struct TimestampCache {
  std::mutex mutex;
  std::map<std::pair<std::string, std::uint64_t>, std::shared_ptr<const std::vector<double>>,
           std::less<>>
      lists;
};

TimestampCache& timestamp_cache() {
  static TimestampCache cache;
  return cache;
}

}  // namespace

std::shared_ptr<const std::vector<double>> video_sample_timestamps_for_source(
    std::string_view path, std::uint64_t fingerprint_hash) {
  TimestampCache& cache = timestamp_cache();
  std::lock_guard lock(cache.mutex);
  auto it = cache.lists.find(std::pair<std::string, std::uint64_t>(path, fingerprint_hash));
  if (it == cache.lists.end()) return std::make_shared<const std::vector<double>>();
  return it->second;
}

void record_video_sample_timestamps(std::string_view path, std::uint64_t fingerprint_hash,
                                    std::vector<double> timestamps) {
  TimestampCache& cache = timestamp_cache();
  auto list = std::make_shared<const std::vector<double>>(std::move(timestamps));
  std::lock_guard lock(cache.mutex);
  cache.lists.insert_or_assign(std::pair<std::string, std::uint64_t>(path, fingerprint_hash),
                               std::move(list));
}

}  // namespace quorble::core
