#include "audio/exporter.h"

#include <spdlog/spdlog.h>

#include <cmath>

namespace quorble::audio {

std::size_t frame_sample_count(double frame_duration, std::uint32_t sample_rate) {
  const double n = std::round(frame_duration * double(sample_rate));
  if (!(n > 0.0)) return 0;
  // A frame of more than a day of audio is not a frame; the cap keeps the
  // allocation bounded for absurd durations.
  return std::size_t(std::fmin(n, 86400.0 * double(sample_rate)));
}

std::vector<float> AudioExporter::render_frame(const core::Composition& composition, const CompositionLookup& project,
                                               std::uint32_t sample_rate, double time, double frame_duration) {
  sources_.clear();
  path_.clear();
  collect_sources_recursive_static(composition, project, path_, sources_, time, 1.0f);
  const std::size_t n = frame_sample_count(frame_duration, sample_rate);
  std::vector<float> out(2 * n, 0.0f);
  for (const auto& source : sources_) {
    if (!source.active || source.local_time < 0.0) continue;
    const CachedAudioData clip = get_or_load_cached_audio(cache_, source.media_key, source.path, extract_);
    if (!clip) continue;
    const std::size_t c = clip->channels;
    const std::size_t frames = c == 0 ? 0 : clip->samples.size() / c;
    if (c == 0 || frames < 2) {
      spdlog::debug("[quorble_audio::audio] Skipping invalid or empty audio data for {} (channels={}, samples={})",
                    source.path, c, clip->samples.size());
      continue;
    }
    if (clip->sample_rate == 0) {
      spdlog::debug("[quorble_audio::audio] Skipping audio data with invalid sample rate for {}", source.path);
      continue;
    }
    const double rate = double(clip->sample_rate);
    const std::size_t right_channel = c >= 2 ? 1 : 0;
    const auto* samples = clip->samples.data();
    for (std::size_t i = 0; i < n; ++i) {
      const double ts = source.source_time + (double(i) / double(sample_rate)) * source.speed;
      if (!std::isfinite(ts) || ts < 0.0) continue;
      const double p = ts * rate;
      if (!(p < double(frames - 1))) continue;
      const auto k = std::size_t(p);
      if (k >= frames - 1) continue;
      const float w = float(p - std::trunc(p));
      const float l0 = float(samples[k * c]) / 32768.0f;
      const float l1 = float(samples[(k + 1) * c]) / 32768.0f;
      const float r0 = float(samples[k * c + right_channel]) / 32768.0f;
      const float r1 = float(samples[(k + 1) * c + right_channel]) / 32768.0f;
      out[2 * i] += source.gain * ((1.0f - w) * l0 + l1 * w);
      out[2 * i + 1] += source.gain * ((1.0f - w) * r0 + r1 * w);
    }
  }
  return out;
}

}  // namespace quorble::audio
