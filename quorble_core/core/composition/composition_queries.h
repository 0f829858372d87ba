#pragma once

// What the property layer (linked transform properties, addresses) asks of
// a composition. Composition implements it; the property layer's tests use
// small fakes, so it stays an interface that reads nothing else.

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/components/metadata.h"
#include "core/property/address.h"
#include "core/types/entity.h"

namespace quorble::core {

class CompositionQueries {
 public:
  virtual ~CompositionQueries() = default;

  // The composition's id in its project; 0 until the project assigns one.
  virtual std::uint32_t composition_id() const = 0;

  // The address a property text names on a layer of this composition, with
  // this composition's id (when assigned) as the default; never absent.
  PropertyAddress require_property_address(EntityId layer, std::string_view text) const;

  // True when the layer has a 3-D vector property at "{scope}.{name}" that
  // is currently split into per-axis tracks. An absent scope means
  // "LayerTransform".
  virtual bool is_dimension_split_for_scope(EntityId layer, std::optional<std::string_view> scope,
                                            std::string_view name) const = 0;

  // True when the property at `path` on the layer reads as a number >= 0.5.
  virtual bool is_property_true(EntityId layer, std::string_view path) const = 0;

  // The layer's metadata, or nullptr when the layer has no entry.
  virtual const LayerMetadata* layer_metadata(EntityId layer) const = 0;
};

}  // namespace quorble::core
