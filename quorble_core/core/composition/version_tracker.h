#pragma once

// Edit counters of one composition. Caches and version hashes compare these
// numbers instead of the data they summarise: a global counter, three
// counters per layer (transform, content, effects) raised by the kind of an
// edit, a per-property stamp and a per-layer count of property bumps. The
// tracker stores no results itself.

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "core/property/id.h"
#include "core/types/entity.h"

namespace quorble::core {

// What an edit touched. Layer and Effect raise the same counter.
enum class LocalVersionKind : std::uint8_t { Transform = 0, Content = 1, Layer = 2, Effect = 3, All = 4 };

struct EntityPropertyKey {
  EntityId entity;
  PropertyId property;
  bool operator==(const EntityPropertyKey&) const = default;
};

struct EntityPropertyKeyHash {
  std::size_t operator()(const EntityPropertyKey& k) const noexcept {
    return std::hash<EntityId>{}(k.entity) * 0x9E3779B97F4A7C15ull ^ k.property.value;
  }
};

// The kind an edit of the named property raises (byte-exact names).
LocalVersionKind version_kind_for_property_name(std::string_view name) noexcept;

class VersionTracker {
 public:
  // Absent counters read 0; All is the sum of the three.
  std::uint64_t get_local_version(EntityId entity, LocalVersionKind kind) const;
  void increment_local_version(EntityId entity, LocalVersionKind kind);
  // Raises global_version, stamps the property with it and counts the bump.
  void increment_property_version(EntityId entity, PropertyId property);
  void increment_version_by_property(EntityId entity, std::string_view name);
  // Forgets the layer's counters, stamps and bump count; global_version stays.
  void remove_entity(EntityId entity);

  // The property's stamp (global_version after its last bump), 0 if never.
  std::uint64_t property_version(EntityId entity, PropertyId property) const;
  std::uint64_t property_change_count(EntityId entity) const;
  std::uint64_t global_version() const { return global_version_; }
  // Settings, delete, duplicate, paste and multi-reorder commands raise it
  // directly, when they run and when they are undone.
  void increment_global_version() { ++global_version_; }

  const std::unordered_map<EntityId, std::uint64_t>& transform_versions() const {
    return transform_versions_;
  }
  const std::unordered_map<EntityId, std::uint64_t>& content_versions() const {
    return content_versions_;
  }
  const std::unordered_map<EntityId, std::uint64_t>& effect_versions() const {
    return effect_versions_;
  }

 private:
  std::unordered_map<EntityId, std::uint64_t> transform_versions_;
  std::unordered_map<EntityId, std::uint64_t> content_versions_;
  std::unordered_map<EntityId, std::uint64_t> effect_versions_;
  std::unordered_map<EntityPropertyKey, std::uint64_t, EntityPropertyKeyHash> property_versions_;
  std::unordered_map<EntityId, std::uint64_t> property_change_counts_;
  std::uint64_t global_version_ = 0;
};

}  // namespace quorble::core
