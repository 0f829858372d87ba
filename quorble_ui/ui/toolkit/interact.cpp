#include "ui/toolkit/interact.h"

#include <algorithm>
#include <cmath>

#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"

namespace quorble::ui::toolkit {

WidgetId make_id(WidgetId parent, uint64_t salt) {
  // SplitMix64 over the pair: cheap, and neighbouring salts spread apart.
  uint64_t z = parent ^ (salt + 0x9E3779B97F4A7C15ULL + (parent << 6) + (parent >> 2));
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

void Interaction::begin_frame(const PointerFrame& pointer) {
  previous_ = std::move(current_);
  current_.clear();
  layer_ = {LayerOrder::Background, 0};
  const auto before = last_position_;
  pointer_ = pointer;
  if (pointer.position) last_position_ = pointer.position;
  hovered_ = last_position_ ? topmost_at(last_position_->first, last_position_->second) : std::nullopt;
  drag_started_now_ = false;
  if (pointer.pressed) {
    pressed_ = hovered_;
    press_origin_ = last_position_.value_or(std::make_pair(0.0f, 0.0f));
    dragging_ = false;
    if (hovered_) focused_ = hovered_;
  }
  if (pressed_ && !dragging_ && last_position_) {
    const float d = std::hypot(last_position_->first - press_origin_.first,
                               last_position_->second - press_origin_.second);
    if (d > kClickDistance) {
      dragging_ = true;
      drag_started_now_ = true;
    }
  }
  drag_delta_x_ = 0.0f;
  drag_delta_y_ = 0.0f;
  if (before && last_position_) {
    drag_delta_x_ = last_position_->first - before->first;
    drag_delta_y_ = last_position_->second - before->second;
  }
}

std::optional<WidgetId> Interaction::topmost_at(float x, float y) const {
  for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) {
    if (it->rect.contains(x, y)) return it->id;
  }
  return std::nullopt;
}

Response Interaction::interact(const Rect& area, WidgetId id) {
  current_.push_back({id, area});
  Response r;
  r.id = id;
  r.layer = layer_;
  r.hovered = hovered_ == id;
  if (pressed_ == id) {
    if (dragging_) {
      r.dragged = true;
      r.drag_started = drag_started_now_;
      r.drag_delta_x = drag_delta_x_;
      r.drag_delta_y = drag_delta_y_;
    }
    if (pointer_.released) {
      if (dragging_) {
        r.drag_stopped = true;
      } else if (last_position_ && area.contains(last_position_->first, last_position_->second)) {
        r.clicked = true;
      }
    }
  }
  if (const auto it = std::find(synthesized_.begin(), synthesized_.end(), id); it != synthesized_.end()) {
    synthesized_.erase(it);
    r.clicked = true;
  }
  r.has_focus = focused_ == id;
  return r;
}

void Interaction::end_frame() {
  // A synthesised click is for this frame's widget; one not drawn misses it
  // rather than clicking whatever takes its id later.
  synthesized_.clear();
  if (pointer_.released) {
    pressed_ = std::nullopt;
    dragging_ = false;
  }
}

namespace {

struct Animation {
  float from = 0.0f;
  float to = 0.0f;
  double start = 0.0;
  float duration = 0.0f;
};

}  // namespace

float animate_value(Context& context, WidgetId id, float target, float base_seconds, double now_seconds) {
  const float duration = theme::motion_duration(context, base_seconds);
  auto a = context.get<Animation>(id);
  if (!a || duration <= 0.0f) {
    context.set(id, Animation{target, target, now_seconds, 0.0f});
    return target;
  }
  // The value where the running animation stands now.
  const auto value_at = [&](const Animation& anim) {
    if (anim.duration <= 0.0f) return anim.to;
    const double t = std::clamp((now_seconds - anim.start) / anim.duration, 0.0, 1.0);
    return static_cast<float>(anim.from + (anim.to - anim.from) * t);
  };
  if (a->to != target) {
    *a = Animation{value_at(*a), target, now_seconds, duration};
    context.set(id, *a);
  }
  return value_at(*a);
}

}  // namespace quorble::ui::toolkit
