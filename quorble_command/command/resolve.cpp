#include "command/resolve.h"

#include <cmath>

#include "core/composition/composition.h"

namespace quorble::command::resolve {

core::PropertyAddress cached_property_address(const core::Composition& composition,
                                              core::EntityId layer, std::string_view path,
                                              std::optional<core::PropertyAddress>& cache) {
  if (!cache) cache = composition.require_property_address(layer, path);
  return *cache;
}

double snap_to_frame(double t, std::uint32_t fps) noexcept {
  if (fps == 0) return t;
  const double rate = static_cast<double>(fps);
  return std::round(t * rate) / rate;
}

}  // namespace quorble::command::resolve
