#include "core/composition/component_scan.h"

#include <string>
#include <vector>

#include "core/components/effect/effect.h"
#include "core/property/path.h"

namespace quorble::core {
namespace {

// A local name with a transform prefix belongs to one component only.
bool passes_transform_guard(const LayerComponent& component, std::string_view field) {
  if (field.starts_with("Transform(effect).")) {
    return component.effect() != nullptr && component.effect()->kind() == EffectKind::Transform;
  }
  if (field.starts_with("LayerTransform.") || field.starts_with("Transform.") ||
      field.starts_with("TransformEffect.")) {
    return component.kind() == LayerComponentKind::LayerTransform;
  }
  return true;
}

}  // namespace

std::string_view component_scope_name(const LayerComponent& component) {
  switch (component.kind()) {
    case LayerComponentKind::Content:
      return kContentTypeName;
    case LayerComponentKind::LayerTransform:
      return kLayerTransformTypeName;
    case LayerComponentKind::DirectMask:
      return kDirectMaskTypeName;
    case LayerComponentKind::Effect:
      return component.effect()->static_data().type_name;
    case LayerComponentKind::MotionBlur:
      return kMotionBlurTypeName;
  }
  return {};
}

std::optional<StackClaim> scan_component_stack(
    const ComponentStack& stack, std::string_view name,
    FunctionRef<bool(const LayerComponent&, std::string_view field)> claims) {
  if (stack.empty()) return std::nullopt;
  std::vector<ComponentStackEntry> entries;
  entries.reserve(stack.size());
  for (const LayerComponent& c : stack) {
    const bool effect_like =
        c.kind() == LayerComponentKind::DirectMask || c.kind() == LayerComponentKind::Effect;
    entries.push_back({component_scope_name(c), effect_like});
  }
  const auto found = resolve_in_component_stack(
      name, entries, [&](std::size_t i, std::string_view field) {
        return passes_transform_guard(stack[i], field) && claims(stack[i], field);
      });
  if (!found) return std::nullopt;
  return StackClaim{found->entry, found->field};
}

LocalVersionKind version_kind_of(const LayerComponent& c) {
  switch (c.kind()) {
    case LayerComponentKind::LayerTransform:
      return LocalVersionKind::Transform;
    case LayerComponentKind::Content:
      return LocalVersionKind::Content;
    case LayerComponentKind::MotionBlur:
      return LocalVersionKind::Layer;
    case LayerComponentKind::DirectMask:
      return LocalVersionKind::Effect;
    case LayerComponentKind::Effect: {
      const EffectKind kind = c.effect()->kind();
      return kind == EffectKind::Blend || kind == EffectKind::Mask ? LocalVersionKind::Layer
                                                                   : LocalVersionKind::Effect;
    }
  }
  return LocalVersionKind::Layer;
}

}  // namespace quorble::core
