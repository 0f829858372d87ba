#include "ui/inspector/widgets/property_editor/channel_base.h"

#include <variant>

#include "core/composition/composition.h"

namespace quorble::ui::inspector {

std::optional<float> layer_wide_base_f32(const core::Composition& composition, core::EntityId layer,
                                         std::string_view name) {
  const std::optional<core::PropertyValue> value = composition.get_property_unified(layer, name);
  if (!value) return std::nullopt;
  if (const float* f = std::get_if<float>(&*value)) return *f;
  if (const bool* b = std::get_if<bool>(&*value)) return *b ? 1.0f : 0.0f;
  if (const std::uint32_t* u = std::get_if<std::uint32_t>(&*value)) return static_cast<float>(*u);
  return std::nullopt;
}

}  // namespace quorble::ui::inspector
