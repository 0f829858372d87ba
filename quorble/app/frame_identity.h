#pragma once

// Which cached preview frame may be shown for the frame on screen: the
// preview render size, the scope that groups a project's disk cache files,
// the hash of every render setting that changes a frame's picture, and the
// frame hash that adds the composition's content at the frame's time. A
// change of renderer semantics changes the render tag, and with it every
// scope and configuration hash.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

namespace quorble::core {
class Composition;
class Project;
}  // namespace quorble::core

namespace quorble::app {

inline constexpr std::string_view kRenderTag = "quorble-preview-render-cache-v26-effect-displacement-and-subframe";

// The scale clamped to 25..100 %, each side rounded (at least 1), then
// scaled down together to the device's largest texture side.
std::pair<std::uint32_t, std::uint32_t> preview_render_dimensions(std::uint32_t scale_percent,
                                                                  std::uint32_t max_texture_side,
                                                                  std::uint32_t width, std::uint32_t height);

// The project file (none while unsaved), the editor composition and the
// render tag.
std::uint64_t preview_cache_scope_hash(std::optional<std::string_view> document_path,
                                       std::optional<std::uint32_t> editor_composition);

// The render settings of the composition as previewed; the scale enters
// unclamped.
std::uint64_t preview_config_only_hash(std::uint32_t scale_percent, const core::Composition& composition,
                                       std::optional<std::uint32_t> editor_composition,
                                       std::uint32_t composition_width, std::uint32_t composition_height,
                                       std::uint32_t preview_width, std::uint32_t preview_height);

// The configuration hash followed by the composition's frame version hash.
std::uint64_t combine_frame_hash(std::uint64_t config_hash, std::uint64_t frame_version_hash);

// Frames whose cached picture is known to match the composition version.
struct ValidatedFrameHashes {
  std::uint64_t composition_version = 0;
  std::map<std::uint32_t, std::uint64_t> frames;
};

// A frame the update step found already cached and validated.
struct CachedFrameToPresent {
  std::uint64_t composition_version = 0;
  std::uint32_t frame = 0;
  std::uint64_t hash = 0;
};

struct FrameIdentity {
  std::uint32_t frame = 0;
  std::uint64_t hash = 0;
};

// The validated hash of the frame when the map belongs to this version.
std::optional<std::uint64_t> validated_frame_hash(const std::optional<ValidatedFrameHashes>& validated,
                                                  std::uint64_t composition_version, std::uint32_t frame);
// Records frame -> hash for this version, starting a new map when the old
// one belongs to another version.
void record_validated_frame(std::optional<ValidatedFrameHashes>& validated, std::uint64_t composition_version,
                            std::uint32_t frame, std::uint64_t hash);

}  // namespace quorble::app
