#include "ui/icons/component_icon.h"

#include "api/component_descriptors/catalogue.h"
#include "core/components/content/content.h"
#include "core/components/effect/effect.h"
#include "core/components/layer_component.h"

namespace quorble::ui::icons {

namespace cd = api::component_descriptors;

ComponentIcon ComponentIcon::for_descriptor_icon(cd::DescriptorIcon icon) noexcept {
  switch (icon) {
    case cd::DescriptorIcon::Shape: return Shape;
    case cd::DescriptorIcon::Path: return Path;
    case cd::DescriptorIcon::Text: return Text;
    case cd::DescriptorIcon::Media: return Image;
    case cd::DescriptorIcon::Audio: return Audio;
    case cd::DescriptorIcon::Particle: return Particle;
    case cd::DescriptorIcon::Adjustment: return Adjustment;
    case cd::DescriptorIcon::Precomposition: return Precomposition;
    case cd::DescriptorIcon::Null: return Null;
    case cd::DescriptorIcon::Composite: return Transform;
    case cd::DescriptorIcon::Matte: return Mask;
    case cd::DescriptorIcon::Generator: return Generate;
    case cd::DescriptorIcon::ColorAdjust: return Color;
    case cd::DescriptorIcon::Stylize: return Stylize;
    case cd::DescriptorIcon::Distort: return Distort;
    case cd::DescriptorIcon::Time: return Time;
    case cd::DescriptorIcon::Control: return Control;
    case cd::DescriptorIcon::Generic: return Generic;
  }
  // Kind 24 (motion blur) and the numbers descriptors never produce.
  if (static_cast<std::uint8_t>(icon) == 24) return MotionBlur;
  return Generic;
}

ComponentIcon ComponentIcon::for_content(const core::Content& content) {
  const cd::ContentDescriptor* descriptor = cd::content_descriptor(core::content_kind_key(content.kind()));
  return descriptor ? for_descriptor_icon(descriptor->icon) : ComponentIcon(Generic);
}

ComponentIcon ComponentIcon::for_effect_type(std::string_view type_name) {
  const cd::EffectDescriptor* descriptor = cd::effect_descriptor(type_name);
  return descriptor ? for_descriptor_icon(descriptor->icon) : ComponentIcon(Generic);
}

ComponentIcon ComponentIcon::for_layer_component(const core::LayerComponent& component) {
  switch (component.kind()) {
    case core::LayerComponentKind::Content: return for_content(*component.content());
    case core::LayerComponentKind::LayerTransform: return Transform;
    case core::LayerComponentKind::DirectMask: return Mask;
    case core::LayerComponentKind::MotionBlur: return MotionBlur;
    case core::LayerComponentKind::Effect: return for_effect_type(component.effect()->static_data().type_name);
  }
  return Generic;
}

std::string_view ComponentIcon::name() const noexcept {
  static constexpr std::string_view kNames[kCount] = {
      "Shape", "Path", "Text", "Image", "Audio", "Particle", "Adjustment", "Precomposition", "Null", "Transform",
      "Mask", "MotionBlur", "Generate", "Color", "Stylize", "Distort", "Time", "Control", "Generic",
  };
  return value_ < kCount ? kNames[value_] : std::string_view("Generic");
}

}  // namespace quorble::ui::icons
