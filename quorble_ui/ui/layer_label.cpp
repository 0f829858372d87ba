#include "ui/layer_label.h"

#include "core/components/content/content.h"
#include "core/composition/composition.h"

namespace quorble::ui::layer_label {

core::LayerLabelColor effective_layer_label(const core::Composition& composition, core::EntityId layer) {
  using core::LayerLabelColor;
  if (const core::LayerMetadata* metadata = composition.get_layer(layer)) {
    if (metadata->label_color) return *metadata->label_color;
    if (metadata->is_camera_layer) return LayerLabelColor::Orange;
  }
  const auto content = composition.get_content_raw(layer);
  if (!content) return LayerLabelColor::Gray;
  switch (content->kind()) {
    case core::ContentKind::Text: return LayerLabelColor::Red;
    case core::ContentKind::Shape:
    case core::ContentKind::Path: return LayerLabelColor::Blue;
    case core::ContentKind::Image:
    case core::ContentKind::Video:
    case core::ContentKind::Audio: return LayerLabelColor::Green;
    case core::ContentKind::Precomposition: return LayerLabelColor::Yellow;
    case core::ContentKind::Solid:
    case core::ContentKind::Particle:
    case core::ContentKind::Adjustment:
    case core::ContentKind::Null: return LayerLabelColor::Gray;
  }
  return LayerLabelColor::Gray;
}

}  // namespace quorble::ui::layer_label
