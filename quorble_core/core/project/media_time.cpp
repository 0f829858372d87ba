#include "core/project/media_time.h"

#include <algorithm>
#include <cmath>

#include "core/base/numeric.h"

namespace quorble::core {

std::optional<MediaSourceTime> map_media_source_time(const MediaSourceTimeInput& in) {
  if (!std::isfinite(in.time) || !std::isfinite(in.layer_start) ||
      !std::isfinite(in.start_offset) || !std::isfinite(in.playback_speed) ||
      !std::isfinite(in.duration))
    return std::nullopt;
  if (!(in.frame_rate > 0.0) || !std::isfinite(in.frame_rate)) return std::nullopt;

  const double raw = in.start_offset + (in.time - in.layer_start) * in.playback_speed;
  const double length = std::fmax(in.duration, 0.0);
  double media_time;
  if (length > 0.0 && in.loop_enabled) {
    media_time = std::fmod(raw, length);
    if (media_time < 0.0) media_time += length;
    // fmod of a value just below a multiple can round up to length.
    if (media_time >= length) media_time = 0.0;
  } else {
    media_time = std::clamp(raw, 0.0, length);
  }

  MediaSourceTime out;
  out.media_time = media_time;
  const auto& ts = in.sample_timestamps;
  if (ts.empty()) {
    out.sample.sample_index =
        saturating_cast<std::uint64_t>(std::fmax(std::round(media_time * in.frame_rate), 0.0));
    out.sample_time = static_cast<double>(out.sample.sample_index) / in.frame_rate;
  } else {
    const auto n = static_cast<std::size_t>(std::upper_bound(ts.begin(), ts.end(), media_time) -
                                            ts.begin());
    const std::size_t index = std::min(ts.size() - 1, n == 0 ? 0 : n - 1);
    out.sample.sample_index = index;
    out.sample_time = ts[index];
  }
  out.sample.timestamp_micros =
      saturating_cast<std::int64_t>(std::round(out.sample_time * 1'000'000.0));
  return out;
}

}  // namespace quorble::core
