#pragma once

// What the session learns about a media file before importing or relinking
// it: its kind and the facts the asset records.

#include <optional>
#include <string>
#include <utility>

#include <tl/expected.hpp>

#include "core/project/asset_registry.h"

namespace quorble::api::session {

// The video's facts, or none when it cannot be probed.
std::optional<core::VideoMetadata> probe_video_file(const std::string& path);

// The file's kind (from its extension) and facts; audio takes the known
// duration with 44100 Hz and 2 channels when one is given. An error text
// when the file is of no supported kind or cannot be probed.
tl::expected<std::pair<core::AssetType, core::AssetMetadata>, std::string> probe_media_file(
    const std::string& path, std::optional<double> audio_duration);

}  // namespace quorble::api::session
