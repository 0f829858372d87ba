#include "core/composition/paths_property.h"

#include <utility>

#include "core/components/content/content.h"
#include "core/components/content/path.h"
#include "core/components/content/shape.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"

namespace quorble::core {

const Property<PathStack>* paths_property_of(const LayerComponent& c) noexcept {
  if (const Content* content = c.content()) {
    if (const auto* shape = content->get_if<ShapeContent>()) return &shape->paths;
    if (const auto* path = content->get_if<PathContent>()) return &path->paths;
    return nullptr;
  }
  if (const DirectMaskEffect* mask = c.direct_mask()) return &mask->paths;
  if (const Effect* effect = c.effect()) {
    if (const auto* mask = effect->get_if<DirectMaskEffect>()) return &mask->paths;
  }
  return nullptr;
}

Property<PathStack>* paths_property_of(LayerComponent& c) noexcept {
  return const_cast<Property<PathStack>*>(paths_property_of(std::as_const(c)));
}

}  // namespace quorble::core
