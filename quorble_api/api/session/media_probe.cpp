#include "api/session/media_probe.h"

#include "core/video/probe.h"

namespace quorble::api::session {

std::optional<core::VideoMetadata> probe_video_file(const std::string& path) {
  auto probed = core::probe_video(path);
  if (!probed) return std::nullopt;
  return *probed;
}

tl::expected<std::pair<core::AssetType, core::AssetMetadata>, std::string> probe_media_file(
    const std::string& path, std::optional<double> audio_duration) {
  const std::optional<core::AssetType> type = core::ProjectAssetManager::detect_asset_type(path);
  if (!type) return tl::unexpected(std::string("unsupported file type"));
  switch (*type) {
    case core::AssetType::Audio: {
      core::AudioMetadata audio;
      audio.duration_secs = audio_duration.value_or(0.0);
      audio.sample_rate = 44100;
      audio.channels = 2;
      return std::pair{*type, core::AssetMetadata{audio}};
    }
    case core::AssetType::Video: {
      auto video = probe_video_file(path);
      if (!video) return tl::unexpected(std::string("video could not be probed"));
      return std::pair{*type, core::AssetMetadata{*video}};
    }
    case core::AssetType::Image: {
      auto size = core::read_image_size(path);
      if (!size) return tl::unexpected(std::move(size.error().message));
      return std::pair{*type, core::AssetMetadata{core::ImageMetadata{size->first, size->second}}};
    }
    case core::AssetType::Composition:
      break;
  }
  return tl::unexpected(std::string("unsupported file type"));
}

}  // namespace quorble::api::session
