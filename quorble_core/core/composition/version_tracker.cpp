#include "core/composition/version_tracker.h"

#include <algorithm>
#include <array>

namespace quorble::core {
namespace {

std::uint64_t read(const std::unordered_map<EntityId, std::uint64_t>& map, EntityId entity) {
  const auto it = map.find(entity);
  return it == map.end() ? 0 : it->second;
}

// Counters wrap (u64 addition); an absent counter becomes 1.
void raise(std::unordered_map<EntityId, std::uint64_t>& map, EntityId entity) {
  ++map[entity];
}

}  // namespace

LocalVersionKind version_kind_for_property_name(std::string_view name) noexcept {
  constexpr std::array<std::string_view, 4> kContentNames = {"Size", "Path", "Points",
                                                             "Corner Radius"};
  constexpr std::array<std::string_view, 11> kTransformNames = {
      "Anchor Point", "Position", "Rotation", "Scale",    "Opacity",     "opacity",
      "lock_scale",   "position", "rotation", "scale",    "anchor_point"};
  if (name.starts_with("Geometry") ||
      std::find(kContentNames.begin(), kContentNames.end(), name) != kContentNames.end()) {
    return LocalVersionKind::Content;
  }
  // "LayerTransform…" is not covered by "Transform…"; both prefixes count.
  if (name.starts_with("Transform") || name.starts_with("LayerTransform") ||
      std::find(kTransformNames.begin(), kTransformNames.end(), name) != kTransformNames.end()) {
    return LocalVersionKind::Transform;
  }
  return LocalVersionKind::Layer;
}

std::uint64_t VersionTracker::get_local_version(EntityId entity, LocalVersionKind kind) const {
  switch (kind) {
    case LocalVersionKind::Transform:
      return read(transform_versions_, entity);
    case LocalVersionKind::Content:
      return read(content_versions_, entity);
    case LocalVersionKind::Layer:
    case LocalVersionKind::Effect:
      return read(effect_versions_, entity);
    case LocalVersionKind::All:
      return read(transform_versions_, entity) + read(content_versions_, entity) +
             read(effect_versions_, entity);
  }
  return 0;
}

void VersionTracker::increment_local_version(EntityId entity, LocalVersionKind kind) {
  ++global_version_;
  const bool all = kind == LocalVersionKind::All;
  if (all || kind == LocalVersionKind::Transform) raise(transform_versions_, entity);
  if (all || kind == LocalVersionKind::Content) raise(content_versions_, entity);
  if (all || kind == LocalVersionKind::Layer || kind == LocalVersionKind::Effect) {
    raise(effect_versions_, entity);
  }
}

void VersionTracker::increment_property_version(EntityId entity, PropertyId property) {
  ++global_version_;
  property_versions_[EntityPropertyKey{entity, property}] = global_version_;
  raise(property_change_counts_, entity);
}

void VersionTracker::increment_version_by_property(EntityId entity, std::string_view name) {
  increment_local_version(entity, version_kind_for_property_name(name));
}

void VersionTracker::remove_entity(EntityId entity) {
  transform_versions_.erase(entity);
  content_versions_.erase(entity);
  effect_versions_.erase(entity);
  std::erase_if(property_versions_, [&](const auto& entry) { return entry.first.entity == entity; });
  property_change_counts_.erase(entity);
}

std::uint64_t VersionTracker::property_version(EntityId entity, PropertyId property) const {
  const auto it = property_versions_.find(EntityPropertyKey{entity, property});
  return it == property_versions_.end() ? 0 : it->second;
}

std::uint64_t VersionTracker::property_change_count(EntityId entity) const {
  return read(property_change_counts_, entity);
}

}  // namespace quorble::core
