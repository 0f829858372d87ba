#include "app/frame_identity.h"

#include <algorithm>
#include <cmath>

#include "core/base/hash.h"
#include "core/composition/composition.h"
#include "render/cache/preview_cache/key.h"

namespace quorble::app {

namespace {

std::uint32_t round_side(float value) {
  const float rounded = std::round(value);
  if (!(rounded >= 1.0f)) return 1;  // NaN too
  if (rounded >= 4294967295.0f) return 4294967295u;
  return static_cast<std::uint32_t>(rounded);
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> preview_render_dimensions(std::uint32_t scale_percent,
                                                                  std::uint32_t max_texture_side,
                                                                  std::uint32_t width, std::uint32_t height) {
  const float s = static_cast<float>(std::clamp<std::uint32_t>(scale_percent, 25, 100)) / 100.0f;
  std::uint32_t w = round_side(static_cast<float>(width) * s);
  std::uint32_t h = round_side(static_cast<float>(height) * s);
  const std::uint32_t m = max_texture_side;
  if (m > 0 && (w > m || h > m)) {
    const float f = std::min(static_cast<float>(m) / static_cast<float>(w),
                             static_cast<float>(m) / static_cast<float>(h));
    w = round_side(static_cast<float>(w) * f);
    h = round_side(static_cast<float>(h) * f);
  }
  return {w, h};
}

std::uint64_t preview_cache_scope_hash(std::optional<std::string_view> document_path,
                                       std::optional<std::uint32_t> editor_composition) {
  return render::preview_cache::fingerprint(
      render::preview_cache::PreviewCacheScopeKey::from_project_path(document_path, editor_composition, kRenderTag));
}

std::uint64_t preview_config_only_hash(std::uint32_t scale_percent, const core::Composition& composition,
                                       std::optional<std::uint32_t> editor_composition,
                                       std::uint32_t composition_width, std::uint32_t composition_height,
                                       std::uint32_t preview_width, std::uint32_t preview_height) {
  core::SipHasher13 h;
  h.write_str(kRenderTag);
  h.write_u64(editor_composition ? 1 : 0);
  if (editor_composition) h.write_u32(*editor_composition);
  h.write_u32(composition_width);
  h.write_u32(composition_height);
  h.write_u32(preview_width);
  h.write_u32(preview_height);
  h.write_u32(scale_percent);
  const core::CompositionConfig& c = composition.config;
  h.write_bool(c.msaa_enabled);
  h.write_u32(c.msaa_sample_count);
  h.write_u32(c.frame_rate);
  h.write_f64(c.duration);
  h.write_bool(c.motion_blur_enabled);
  h.write_u32(c.motion_blur_samples);
  h.write_f32(c.motion_blur_shutter_angle);
  for (float v : c.camera_position) h.write_f32(v);
  for (float v : c.camera_rotation_deg) h.write_f32(v);
  h.write_f32(c.camera_fov_deg);
  return h.finish();
}

std::uint64_t combine_frame_hash(std::uint64_t config_hash, std::uint64_t frame_version_hash) {
  core::SipHasher13 h;
  h.write_u64(config_hash);
  h.write_u64(frame_version_hash);
  return h.finish();
}

std::optional<std::uint64_t> validated_frame_hash(const std::optional<ValidatedFrameHashes>& validated,
                                                  std::uint64_t composition_version, std::uint32_t frame) {
  if (!validated || validated->composition_version != composition_version) return std::nullopt;
  const auto it = validated->frames.find(frame);
  if (it == validated->frames.end()) return std::nullopt;
  return it->second;
}

void record_validated_frame(std::optional<ValidatedFrameHashes>& validated, std::uint64_t composition_version,
                            std::uint32_t frame, std::uint64_t hash) {
  if (!validated || validated->composition_version != composition_version) {
    validated = ValidatedFrameHashes{composition_version, {}};
  }
  validated->frames[frame] = hash;
}

}  // namespace quorble::app
