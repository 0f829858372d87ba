#include "ui/toolkit/layers.h"

namespace quorble::ui::toolkit {

void Layers::begin_frame() {
  previous_ = std::move(current_);
  current_.clear();
  previous_modal_ = current_modal_;
  current_modal_.reset();
}

void Layers::cover(LayerId layer, const Rect& area) { current_.push_back({layer, area}); }

void Layers::open_modal(LayerId layer, const Rect& area) {
  cover(layer, area);
  current_modal_ = layer;
}

std::optional<LayerId> Layers::topmost_at(float x, float y) const {
  std::optional<size_t> best;
  std::optional<size_t> modal;
  for (size_t i = 0; i < previous_.size(); ++i) {
    const Cover& c = previous_[i];
    if (previous_modal_ && c.layer == *previous_modal_ && !modal) modal = i;
    if (!c.area.contains(x, y)) continue;
    // Later registrations of the same or a higher order come out on top.
    if (!best || c.layer.order >= previous_[*best].layer.order) best = i;
  }
  if (modal) {
    // The backdrop: only what lies above the modal (opened from it, or a
    // higher order such as a tooltip) gets the pointer besides the modal.
    const LayerOrder modal_order = previous_[*modal].layer.order;
    if (!best || previous_[*best].layer.order < modal_order ||
        (previous_[*best].layer.order == modal_order && *best < *modal)) {
      return previous_[*modal].layer;
    }
  }
  if (!best) return std::nullopt;
  return previous_[*best].layer;
}

}  // namespace quorble::ui::toolkit
