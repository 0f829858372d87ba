#pragma once

// The caches a composition keeps for evaluation and rendering. They are
// filled lazily by reading queries (the composition holds the evaluator as
// a single-threaded mutable cell) and emptied in place by edits, keeping
// their storage.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/composition/version_tracker.h"
#include "core/composition/active_layers.h"
#include "core/composition/float_result_map.h"
#include "core/property/id.h"
#include "core/types/entity.h"

namespace quorble::core {

// Times enter cache keys by their bit pattern.
inline std::uint64_t time_key(double t) { return std::bit_cast<std::uint64_t>(t); }

struct LayerTimeKey {
  EntityId layer;
  std::uint64_t time_bits = 0;
  bool operator==(const LayerTimeKey&) const = default;
};
struct LayerTimeKeyHash {
  std::size_t operator()(const LayerTimeKey& k) const noexcept {
    return std::hash<EntityId>{}(k.layer) * 0x9E3779B97F4A7C15ull ^ k.time_bits;
  }
};

// Version hashes of one frame's effects, contents and textures per layer.
struct RenderHashCache {
  std::unordered_map<LayerTimeKey, std::uint64_t, LayerTimeKeyHash> effect;
  std::unordered_map<LayerTimeKey, std::uint64_t, LayerTimeKeyHash> content;
  std::unordered_map<LayerTimeKey, std::uint64_t, LayerTimeKeyHash> texture;
  void clear() {
    effect.clear();
    content.clear();
    texture.clear();
  }
};

// Layer lookups by name at a time; a remembered "no such layer" counts.
class LayerNameLookupCache {
 public:
  std::optional<std::optional<EntityId>> get(double time, bool flag, const std::string& name) const;
  void insert(double time, bool flag, std::string name, std::optional<EntityId> layer);
  void clear() { entries_.clear(); }

 private:
  std::map<std::pair<std::uint64_t, bool>, std::unordered_map<std::string, std::optional<EntityId>>>
      entries_;
};

struct AabbKey {
  EntityId layer;
  std::uint64_t time_bits = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool flag = false;
  bool operator==(const AabbKey&) const = default;
};
struct AabbKeyHash {
  std::size_t operator()(const AabbKey& k) const noexcept;
};

// Local bounds of layers: two opposite corners (x0, y0, x1, y1).
class AabbCache {
 public:
  std::optional<std::array<float, 4>> get(const AabbKey& key) const;
  void set(const AabbKey& key, std::array<float, 4> bounds) { entries_[key] = bounds; }
  void clear() { entries_.clear(); }
  std::size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<AabbKey, std::array<float, 4>, AabbKeyHash> entries_;
};

// Where a property name was last found on a layer: the stack position of
// the component and its local field name, valid while global_version is
// the stamp.
struct PropertyLocation {
  std::uint64_t global_version = 0;
  std::size_t component_index = 0;
  std::string field;
};

// The live entities of the store bearing one name: the first in slot order
// and how many there are.
struct StoreNameEntry {
  EntityId first;
  std::size_t count = 0;
};

// For each layer name, the layers of the layer order bearing it (top
// first) and the entities of the store bearing it; and each ordered
// layer's index. Rebuilt when global_version moves.
struct LayerLookupIndex {
  std::optional<std::uint64_t> built_at;
  std::unordered_map<std::string, std::vector<EntityId>> ordered_by_name;
  std::unordered_map<std::string, StoreNameEntry> first_entity_by_name;
  std::unordered_map<EntityId, std::size_t> order_index;
  void clear() {
    built_at.reset();
    ordered_by_name.clear();
    first_entity_by_name.clear();
    order_index.clear();
  }
};

struct PropertyCacheKey {
  EntityId layer;
  PropertyId property;
  std::uint64_t time_bits = 0;
  std::uint64_t cache_version = 0;
  bool continuous = false;
  bool operator==(const PropertyCacheKey&) const = default;
};
struct PropertyCacheKeyHash {
  std::size_t operator()(const PropertyCacheKey& k) const noexcept;
};

// Evaluated property results of the current frame; reading it evaluates
// nothing. The property system empties both maps at each update.
struct PropertyCache {
  FloatResultMap<PropertyCacheKey, PropertyCacheKeyHash> f32_results;
  std::unordered_map<PropertyCacheKey, std::string, PropertyCacheKeyHash> string_results;
  void clear() {
    f32_results.clear();
    string_results.clear();
  }
};

// A property's cache version with the layer's property-change count it was
// computed at; any property bump of that layer makes it stale.
struct PropertyCacheVersionMemo {
  std::uint64_t change_count = 0;
  std::uint64_t version = 0;
};

// A number expression's program as the installed engine compiled it, with
// the engine and the text it came from: it serves while both hold, so the
// frame loop neither hashes the text nor asks a shared cache.
struct CompiledExpressionEntry {
  const void* engine = nullptr;
  std::string text;
  std::shared_ptr<const void> program;
};

struct Evaluator {
  RenderHashCache render_hashes;
  LayerNameLookupCache layer_name_lookups;
  AabbCache aabbs;
  std::optional<ActiveLayerTimeline> active_layer_timeline;
  std::unordered_map<EntityPropertyKey, PropertyLocation, EntityPropertyKeyHash> property_locations;
  std::unordered_map<EntityPropertyKey, PropertyCacheVersionMemo, EntityPropertyKeyHash>
      property_cache_versions;
  // Cache versions that had to be computed (saturating); a statistic, so
  // clearing the caches leaves it.
  std::uint64_t property_cache_version_misses = 0;
  LayerLookupIndex layer_lookup_index;
  // Media file path -> duration in seconds.
  std::unordered_map<std::string, float> media_durations;
  PropertyCache property_cache;
  std::unordered_set<EntityPropertyKey, EntityPropertyKeyHash> dirty_properties;
  // The properties whose expressions are being evaluated right now, outer
  // first: by-name evaluation meets a property already listed as a cycle.
  std::vector<EntityPropertyKey> evaluation_stack;
  // Component-stack scans made by by-name lookups that the location cache
  // could not answer (saturating); a statistic.
  std::uint64_t location_misses = 0;
  // By (layer, property) whose number expression was evaluated; checked
  // against the text on every use, so an edited expression is compiled
  // anew whichever way it was edited.
  std::unordered_map<EntityPropertyKey, CompiledExpressionEntry, EntityPropertyKeyHash>
      compiled_expressions;
  // Borrowed for one frame hash and handed back; the larger buffer is kept.
  std::vector<EntityId> layer_id_buffer;

  // Every evaluation cache, media durations included (compiled expressions
  // unless an evaluation is under way); drops the timeline.
  // The evaluation stack, the dirty set and the statistics stay.
  void clear_cache();
  // Before a frame is evaluated anew: zeroes the statistics and empties the
  // result caches, bounds, render hashes, name answers, the dirty set and
  // the evaluation stack. The timeline, media durations, locations, version
  // memo and lookup index stay.
  void reset_stats();

  // Whether (layer, property) is on the evaluation stack.
  bool is_evaluating(EntityId layer, PropertyId property) const;
};

}  // namespace quorble::core
