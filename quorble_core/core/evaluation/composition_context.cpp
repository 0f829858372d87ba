#include "core/evaluation/composition_context.h"

#include <string>

#include "core/components/content/content.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"
#include "core/property/eval_at.h"

namespace quorble::core {

CompositionContext::CompositionContext(const Composition& composition, double time) noexcept
    : composition_(&composition),
      time_(time),
      frame_rate_(static_cast<double>(composition.config.frame_rate)),
      width_(composition.config.width),
      height_(composition.config.height) {}

CompositionContext CompositionContext::with_continuous_time() const noexcept {
  CompositionContext copy = *this;
  copy.continuous_time_ = true;
  return copy;
}

CompositionContext CompositionContext::with_frame_size(std::uint32_t width,
                                                       std::uint32_t height) const noexcept {
  CompositionContext copy = *this;
  copy.width_ = width;
  copy.height_ = height;
  return copy;
}

double CompositionContext::property_time(double time) const noexcept {
  return continuous_time_ ? time : snap_to_frame(time, frame_rate_);
}

bool CompositionContext::layer_has_expressions(EntityId layer) const {
  const auto& table = composition_->dependency_manager.expressions;
  const auto it = table.find(layer);
  return it != table.end() && !it->second.empty();
}

bool CompositionContext::first_content_is_particle(EntityId layer) const {
  const ComponentStack* stack = composition_->entity_manager.store.stack(layer);
  if (stack == nullptr) return false;
  for (const LayerComponent& c : *stack) {
    if (const Content* content = c.content()) return content->kind() == ContentKind::Particle;
  }
  return false;
}

}  // namespace quorble::core
