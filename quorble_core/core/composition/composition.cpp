#include "core/composition/composition.h"

namespace quorble::core {

PropertyAddress Composition::require_property_address(EntityId layer,
                                                      std::string_view text) const {
  const std::uint32_t id = composition_id();
  return quorble::core::require_property_address(
      layer, text, id == 0 ? std::nullopt : std::optional<std::uint32_t>(id));
}

}  // namespace quorble::core
