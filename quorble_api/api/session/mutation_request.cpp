#include "api/session/mutation_request.h"

#include <array>
#include <type_traits>

#include "core/base/hash.h"

namespace quorble::api::session {

namespace {

// Feeds one field by its type; every kind's list goes through here.
struct FingerprintFeeder {
  core::SipHasher13& h;

  void operator()(std::uint32_t v) const { h.write_u32(v); }
  void operator()(std::uint64_t v) const { h.write_u64(v); }
  void operator()(const std::string& text) const { h.write_str(text); }
  void operator()(RelinkPolicy policy) const { h.write_u64(static_cast<std::uint64_t>(policy)); }
  void operator()(const std::optional<std::uint64_t>& v) const {
    h.write_u64(v ? 1 : 0);
    if (v) h.write_u64(*v);
  }
  void operator()(const std::optional<double>& v) const {
    h.write_u64(v ? 1 : 0);
    if (v) h.write_f64(*v);
  }
  void operator()(const std::vector<std::uint64_t>& ids) const {
    h.write_len(ids.size());
    for (const std::uint64_t id : ids) h.write_u64(id);
  }
  void operator()(const std::vector<core::ProjectItemRef>& items) const {
    h.write_len(items.size());
    for (const core::ProjectItemRef& item : items) {
      if (const auto composition = item_composition_id(item)) {
        h.write_u64(1);
        h.write_u32(*composition);
      } else {
        h.write_u64(0);
        h.write_u64(item_asset_id(item).value_or(0));
      }
    }
  }
  // Layers carry no count: one word each, version high, index low.
  void operator()(const std::vector<core::EntityId>& layers) const {
    for (const core::EntityId layer : layers) {
      h.write_u64((static_cast<std::uint64_t>(layer.version()) << 32) | layer.index());
    }
  }
  // Equal paths hash equally: the components of the lexically normal form,
  // counted, each as text.
  void operator()(const std::filesystem::path& path) const {
    std::vector<std::string> parts;
    for (const auto& part : path.lexically_normal()) {
      if (!part.empty()) parts.push_back(part.string());
    }
    h.write_len(parts.size());
    for (const std::string& part : parts) h.write_str(part);
  }
  void operator()(const core::CompositionConfig& s) const {
    h.write_u32(s.width);
    h.write_u32(s.height);
    h.write_u32(s.frame_rate);
    h.write_f64(s.duration);
    h.write_bool(s.msaa_enabled);
    h.write_u32(s.msaa_sample_count);
    h.write_bool(s.motion_blur_enabled);
    h.write_u32(s.motion_blur_samples);
    h.write_f32(s.motion_blur_shutter_angle);
    for (const float v : s.camera_position) h.write_f32(v);
    for (const float v : s.camera_rotation_deg) h.write_f32(v);
    h.write_f32(s.camera_fov_deg);
  }
};

constexpr std::array<std::string_view, std::variant_size_v<ProjectMutationKind>> kHistoryLabels = {
    "project.history.create_composition", "project.history.rename_composition",
    "project.history.duplicate_composition", "project.history.delete_composition",
    "project.history.precompose_layers", "project.history.create_directory",
    "project.history.rename_directory", "project.history.move_directory",
    "project.history.delete_directory", "project.history.delete_entries",
    "project.history.move_project_entries", "project.history.import_asset",
    "project.history.rename_asset", "project.history.remove_asset",
    "project.history.relink_asset",
};

}  // namespace

std::uint64_t ProjectMutationRequest::fingerprint() const {
  core::SipHasher13 hasher;
  hasher.write_u64(kind.index());
  std::visit(
      [&](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        K::visit_fields(k, FingerprintFeeder{hasher});
      },
      kind);
  return hasher.finish();
}

std::string_view history_label(const ProjectMutationRequest& request) noexcept {
  return kHistoryLabels[request.kind.index()];
}

}  // namespace quorble::api::session
