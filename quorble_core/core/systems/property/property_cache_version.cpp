#include "core/systems/property/property_cache_version.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "core/composition/version_tracker.h"
#include "core/composition/evaluator.h"
#include "core/property/address.h"
#include "core/systems/property/property_name_aliases.h"

namespace quorble::core {
namespace {

void append_missing(std::vector<std::string>& names, std::vector<std::string> more) {
  for (std::string& name : more) {
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(std::move(name));
    }
  }
}

}  // namespace

std::uint64_t property_cache_version_with_id(const VersionTracker& tracker, Evaluator& caches,
                                             EntityId entity, std::string_view name,
                                             PropertyId id) {
  const std::uint64_t count = tracker.property_change_count(entity);
  const EntityPropertyKey key{entity, id};
  if (const auto it = caches.property_cache_versions.find(key);
      it != caches.property_cache_versions.end() && it->second.change_count == count) {
    return it->second.version;
  }
  if (caches.property_cache_version_misses != std::numeric_limits<std::uint64_t>::max()) {
    ++caches.property_cache_version_misses;
  }

  std::vector<std::string> names = expression_name_candidates(name);
  // A channel ("position.x") is also stale when the whole value changed.
  const PropertyAddress address = require_property_address(entity, name, std::nullopt);
  if (const auto parent = address.channel_parent()) {
    append_missing(names, expression_name_candidates(parent->stack_property_name()));
  }
  append_missing(names, effect_scope_version_aliases(name));

  std::uint64_t version = 0;
  for (const std::string& n : names) {
    version = std::max(version, tracker.property_version(entity, PropertyId::from_str(n)));
  }
  caches.property_cache_versions[key] = PropertyCacheVersionMemo{count, version};
  return version;
}

}  // namespace quorble::core
