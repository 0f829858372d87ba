#include "export/capabilities.h"

#include <algorithm>
#include <mutex>

namespace quorble::export_ {

namespace {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool contains(const std::set<std::string>& set, std::string_view name) {
  return set.find(std::string(name)) != set.end();
}

}  // namespace

std::set<std::string> parse_ffmpeg_codec_names(std::string_view text) {
  std::set<std::string> names;
  for (const auto line : split_lines(text)) {
    const auto t = tokens(line);
    if (t.size() < 2 || t[0].size() < 6) continue;
    const char kind = t[0][0];
    if (kind != 'V' && kind != 'A' && kind != 'S' && kind != '.') continue;
    if (t[1] == "=") continue;
    names.emplace(t[1]);
  }
  return names;
}

std::set<std::string> parse_ffmpeg_format_names(std::string_view text) {
  std::set<std::string> names;
  for (const auto line : split_lines(text)) {
    const auto t = tokens(line);
    if (t.size() < 2 || t[1] == "=") continue;
    if (!std::all_of(t[0].begin(), t[0].end(), [](char c) { return c == '.' || c == 'D' || c == 'E'; }))
      continue;
    std::string_view list = t[1];
    while (true) {
      const auto comma = list.find(',');
      names.emplace(list.substr(0, comma));
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
  }
  return names;
}

std::optional<std::string> FfmpegCapabilities::av1_encoder() const {
  for (const char* name : {"av1_nvenc", "libsvtav1", "libaom-av1", "librav1e"})
    if (contains(encoders, name)) return std::string(name);
  return std::nullopt;
}

bool FfmpegCapabilities::supports_format(std::uint8_t format_index) const {
  if (probe_error || !version) return false;
  if (!contains(decoders, "png")) return false;
  if (!contains(demuxers, "image2") || !contains(demuxers, "wav")) return false;
  const auto encoder = encoder_for_format(format_index);
  if (!encoder) return false;
  switch (video_format(format_index).codec) {
    case VideoCodec::H264:
    case VideoCodec::Hevc:
    case VideoCodec::Av1:
      return contains(encoders, "aac") && contains(muxers, "mp4");
    case VideoCodec::ProRes422:
    case VideoCodec::ProRes4444:
      return contains(encoders, "aac") && contains(muxers, "mov");
    case VideoCodec::Ffv1:
      return contains(encoders, "pcm_s16le") && contains(muxers, "matroska");
    case VideoCodec::Mjpeg:
      return contains(encoders, "pcm_s16le") && contains(muxers, "avi");
  }
  return false;
}

std::optional<std::string> FfmpegCapabilities::encoder_for_format(std::uint8_t format_index) const {
  const auto named = [&](const char* name) -> std::optional<std::string> {
    if (contains(encoders, name)) return std::string(name);
    return std::nullopt;
  };
  switch (video_format(format_index).codec) {
    case VideoCodec::Av1: return av1_encoder();
    case VideoCodec::H264: return named("libx264");
    case VideoCodec::Hevc: return named("libx265");
    case VideoCodec::ProRes422:
    case VideoCodec::ProRes4444: return named("prores_ks");
    case VideoCodec::Ffv1: return named("ffv1");
    case VideoCodec::Mjpeg: return named("mjpeg");
  }
  return std::nullopt;
}

FfmpegCapabilities probe_ffmpeg_capabilities(const std::filesystem::path& executable,
                                             const CommandTextRunner& run) {
  FfmpegCapabilities caps;
  caps.executable = executable;
  auto version = run(executable, "-version");
  if (!version) {
    caps.probe_error = std::move(version.error());
    return caps;
  }
  std::string_view first = *version;
  first = first.substr(0, first.find('\n'));
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  if (!version->empty()) caps.version = std::string(first);

  auto encoders = run(executable, "-encoders");
  if (!encoders) {
    caps.probe_error = std::move(encoders.error());
    return caps;
  }
  caps.encoders = parse_ffmpeg_codec_names(*encoders);
  if (auto t = run(executable, "-decoders")) caps.decoders = parse_ffmpeg_codec_names(*t);
  if (auto t = run(executable, "-muxers")) caps.muxers = parse_ffmpeg_format_names(*t);
  if (auto t = run(executable, "-demuxers")) caps.demuxers = parse_ffmpeg_format_names(*t);
  return caps;
}

tl::expected<VideoBackend, std::string> resolve_video_backend(const FfmpegCapabilities& capabilities,
                                                              std::uint8_t format_index) {
  const auto& backends = video_format(format_index).backends;
  bool has_ffmpeg = false;
  for (const VideoBackend backend : backends) {
    if (backend == VideoBackend::AvFoundation) {
      if (kAvFoundationAvailable) return backend;
      continue;
    }
    has_ffmpeg = true;
    if (capabilities.supports_format(format_index)) return backend;
  }
  if (has_ffmpeg) {
    if (capabilities.probe_error) return tl::unexpected(*capabilities.probe_error);
    return tl::unexpected(std::string("同梱FFmpegに必要なencoderまたはmuxerがありません"));
  }
  return tl::unexpected(std::string("利用可能な動画backendがありません"));
}

}  // namespace quorble::export_

namespace quorble::export_::coordinator {

ExportCapabilityRegistry ExportCapabilityRegistry::detect(const FfmpegCapabilities& capabilities) {
  ExportCapabilityRegistry registry;
  for (std::uint8_t i = 0; i < kVideoFormatCount; ++i)
    if (capabilities.supports_format(i)) registry.ffmpeg_formats.push_back(i);
  return registry;
}

tl::expected<VideoBackend, api::diagnostics::AppError> ExportCapabilityRegistry::backend_for(
    std::uint8_t format_index, const std::vector<VideoBackend>& backends) const {
  for (const VideoBackend backend : backends) {
    if (backend == VideoBackend::AvFoundation) {
      if (avfoundation_available) return backend;
      continue;
    }
    const std::uint8_t row = video_format(format_index).format_index;
    if (std::find(ffmpeg_formats.begin(), ffmpeg_formats.end(), row) != ffmpeg_formats.end())
      return backend;
  }
  auto error = api::diagnostics::AppError::make("export.backend_unavailable", "export.backend_unavailable");
  return tl::unexpected(std::move(error).with_context("format_id", video_format(format_index).id));
}

tl::expected<VideoBackend, api::diagnostics::AppError> ExportCapabilityRegistry::backend_for(
    std::uint8_t format_index) const {
  return backend_for(format_index, video_format(format_index).backends);
}

}  // namespace quorble::export_::coordinator
