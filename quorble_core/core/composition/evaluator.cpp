#include "core/composition/evaluator.h"

#include <algorithm>

namespace quorble::core {
namespace {

constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;

std::uint64_t mix(std::uint64_t h, std::uint64_t v) { return (h ^ v) * kMix + (h >> 29); }

}  // namespace

std::optional<std::optional<EntityId>> LayerNameLookupCache::get(double time, bool flag,
                                                                 const std::string& name) const {
  const auto by_time = entries_.find({time_key(time), flag});
  if (by_time == entries_.end()) return std::nullopt;
  const auto it = by_time->second.find(name);
  if (it == by_time->second.end()) return std::nullopt;
  return it->second;
}

void LayerNameLookupCache::insert(double time, bool flag, std::string name,
                                  std::optional<EntityId> layer) {
  entries_[{time_key(time), flag}][std::move(name)] = layer;
}

std::size_t AabbKeyHash::operator()(const AabbKey& k) const noexcept {
  std::uint64_t h = std::hash<EntityId>{}(k.layer);
  h = mix(h, k.time_bits);
  h = mix(h, (std::uint64_t{k.width} << 32) | k.height);
  return static_cast<std::size_t>(mix(h, k.flag ? 1 : 0));
}

std::optional<std::array<float, 4>> AabbCache::get(const AabbKey& key) const {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

std::size_t PropertyCacheKeyHash::operator()(const PropertyCacheKey& k) const noexcept {
  std::uint64_t h = std::hash<EntityId>{}(k.layer);
  h = mix(h, k.property.value);
  h = mix(h, k.time_bits);
  h = mix(h, k.cache_version);
  return static_cast<std::size_t>(mix(h, k.continuous ? 1 : 0));
}

void Evaluator::clear_cache() {
  render_hashes.clear();
  layer_name_lookups.clear();
  aabbs.clear();
  active_layer_timeline.reset();
  property_locations.clear();
  property_cache_versions.clear();
  layer_lookup_index.clear();
  media_durations.clear();
  property_cache.clear();
  // A program being run is referenced from its entry until the evaluation
  // stack unwinds.
  if (evaluation_stack.empty()) compiled_expressions.clear();
}

void Evaluator::reset_stats() {
  location_misses = 0;
  property_cache_version_misses = 0;
  property_cache.clear();
  aabbs.clear();
  render_hashes.clear();
  layer_name_lookups.clear();
  dirty_properties.clear();
  evaluation_stack.clear();
}

bool Evaluator::is_evaluating(EntityId layer, PropertyId property) const {
  const EntityPropertyKey key{layer, property};
  return std::find(evaluation_stack.begin(), evaluation_stack.end(), key) !=
         evaluation_stack.end();
}

}  // namespace quorble::core
