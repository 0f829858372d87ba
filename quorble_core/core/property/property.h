#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/property/easing.h"
#include "core/property/interpolation.h"
#include "core/property/keyframe.h"
#include "core/types/animatable.h"
#include "core/types/plain_values.h"

// The animated value every component field holds: a base value, keyframes
// sorted by time, optional expression text, and a one-entry segment cache for
// evaluation.
//
// Non-finite numbers never enter a property: a NaN or infinite value or
// keyframe time is refused (the call answers false and changes nothing), so
// the keyframe order is always a strict weak order and evaluation never
// blends a NaN into the scene.

namespace quorble::core {

template <AnimatableValue T>
class Property {
 public:
  using value_type = T;
  using Keyframe = PropertyKeyframe<T>;

  Property() requires std::default_initializable<T> : Property(T{}) {}
  explicit Property(T base) : base_(std::move(base)) {}

  // Copies are deep; the copy starts with an empty segment cache.
  Property(const Property& other)
      : base_(other.base_), expression_(other.expression_), keyframes_(other.keyframes_) {}
  Property(Property&& other) noexcept
      : base_(std::move(other.base_)),
        expression_(std::move(other.expression_)),
        keyframes_(std::move(other.keyframes_)) {
    other.reset_cache();
  }
  Property& operator=(const Property& other) {
    if (this != &other) {
      base_ = other.base_;
      expression_ = other.expression_;
      keyframes_ = other.keyframes_;
      reset_cache();
    }
    return *this;
  }
  Property& operator=(Property&& other) noexcept {
    if (this != &other) {
      base_ = std::move(other.base_);
      expression_ = std::move(other.expression_);
      keyframes_ = std::move(other.keyframes_);
      reset_cache();
      other.reset_cache();
    }
    return *this;
  }
  ~Property() = default;

  // The segment cache takes no part.
  friend bool operator==(const Property& a, const Property& b) {
    return a.base_ == b.base_ && a.expression_ == b.expression_ && a.keyframes_ == b.keyframes_;
  }

  // --- reading -------------------------------------------------------------
  [[nodiscard]] const T& base() const noexcept { return base_; }
  [[nodiscard]] const std::optional<std::string>& expression() const noexcept {
    return expression_;
  }
  [[nodiscard]] std::span<const Keyframe> keyframes() const noexcept { return keyframes_; }
  [[nodiscard]] bool has_keyframes() const noexcept { return !keyframes_.empty(); }
  // Index of the keyframe that began the last evaluated segment; -1 for none.
  [[nodiscard]] std::int64_t cached_segment() const noexcept {
    return cache_.load(std::memory_order_relaxed);
  }

  // --- editing -------------------------------------------------------------

  // Replaces the base value; keyframes, expression and cache are untouched.
  bool set_base(T value) {
    if (!Animatable<T>::is_finite(value)) return false;
    base_ = std::move(value);
    return true;
  }

  void set_expression(std::optional<std::string> text) { expression_ = std::move(text); }

  // Within 0.001 s of an existing keyframe (the first in list order) only its
  // value is replaced; otherwise a keyframe with default easing and Linear
  // interpolation is inserted in time order (stable).
  bool add_keyframe(T value, double time) {
    if (!std::isfinite(time) || !Animatable<T>::is_finite(value)) return false;
    reset_cache();
    if (Keyframe* k = find_matching(time)) {
      k->value = std::move(value);
      return true;
    }
    insert_sorted(Keyframe{time, std::move(value), kDefaultEaseIn, kDefaultEaseOut,
                           InterpolationType::Linear});
    return true;
  }

  // Within 0.001 s of an existing keyframe the whole keyframe, time included,
  // replaces it in place (no re-sort); otherwise it is inserted in time order.
  bool add_keyframe_full(Keyframe keyframe) {
    if (!is_valid(keyframe)) return false;
    reset_cache();
    put_keyframe(std::move(keyframe));
    return true;
  }

  // As add_keyframe_full but keeps the segment cache: used when a value is
  // rebuilt keyframe by keyframe from type-erased keyframes.
  bool add_keyframe_internal(T value, InterpolationType interpolation, double time, Vec2 ease_in,
                             Vec2 ease_out) {
    Keyframe k{time, std::move(value), ease_in, ease_out, interpolation};
    if (!is_valid(k)) return false;
    put_keyframe(std::move(k));
    return true;
  }

  // Removes every keyframe within 0.001 s of `time`. Removing the only
  // keyframe first makes its value the base, so the property keeps showing
  // the value it had.
  void remove_keyframe(double time) {
    reset_cache();
    if (keyframes_.size() == 1 && keyframe_times_match(keyframes_.front().time, time)) {
      base_ = keyframes_.front().value;
    }
    std::erase_if(keyframes_,
                  [time](const Keyframe& k) { return keyframe_times_match(k.time, time); });
  }

  void clear_keyframes() {
    reset_cache();
    keyframes_.clear();
  }

  // Replaces the whole list (a stored list, written sorted). An out-of-order
  // list is stably sorted by time, since evaluation bisects. Refused,
  // changing nothing, when any time, value or easing is non-finite.
  bool set_keyframes(std::vector<Keyframe> keyframes) {
    for (const Keyframe& k : keyframes) {
      if (!is_valid(k)) return false;
    }
    std::stable_sort(keyframes.begin(), keyframes.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    reset_cache();
    keyframes_ = std::move(keyframes);
    return true;
  }

  // Adds `offset` seconds to every keyframe time; order and cache stay valid.
  // Refused when a shifted time would not be finite.
  bool shift_keyframes(double offset) {
    if (!std::isfinite(offset)) return false;
    for (const Keyframe& k : keyframes_) {
      if (!std::isfinite(k.time + offset)) return false;
    }
    for (Keyframe& k : keyframes_) k.time += offset;
    return true;
  }

  // Editing one keyframe in place through `edit`; refused (keyframe kept)
  // when the edited keyframe is not finite or leaves the time order.
  template <class F>
  bool edit_keyframe(std::size_t index, F&& edit) {
    if (index >= keyframes_.size()) return false;
    Keyframe k = keyframes_[index];
    std::forward<F>(edit)(k);
    if (!is_valid(k)) return false;
    if (index > 0 && k.time < keyframes_[index - 1].time) return false;
    if (index + 1 < keyframes_.size() && keyframes_[index + 1].time < k.time) return false;
    keyframes_[index] = std::move(k);
    return true;
  }

  void reset_cache() const noexcept { cache_.store(-1, std::memory_order_relaxed); }

  // --- evaluation ----------------------------------------------------------

  // The value at `time` (seconds) from the keyframes alone; expressions are
  // applied elsewhere. Clamps to the first and last keyframe values, gives
  // the base for an empty list or a NaN time.
  [[nodiscard]] T evaluate(double time) const {
    const std::size_t n = keyframes_.size();
    if (n == 0) return base_;
    if (time <= keyframes_.front().time) return keyframes_.front().value;
    if (time >= keyframes_.back().time) return keyframes_.back().value;
    if (std::isnan(time)) return base_;

    const std::size_t i = find_segment(time);
    cache_.store(static_cast<std::int64_t>(i), std::memory_order_relaxed);

    const Keyframe& l = keyframes_[i];
    const Keyframe& r = keyframes_[i + 1];
    const double dt = r.time - l.time;
    if (!(dt > 0.0)) return l.value;
    switch (l.interpolation) {
      case InterpolationType::Linear: {
        // Strictly inside the segment, so clamping changes nothing; the
        // shared fraction also survives times whose difference overflows.
        const float u = clamped_segment_fraction(l.time, r.time, time);
        return Animatable<T>::lerp(l.value, r.value, u);
      }
      case InterpolationType::Bezier: {
        const float x = clamped_segment_fraction(l.time, r.time, time);
        const float y =
            cubic_bezier_progress(x, l.ease_out.x, l.ease_out.y, r.ease_in.x, r.ease_in.y);
        return Animatable<T>::lerp(l.value, r.value, y);
      }
      case InterpolationType::Hold:
        break;
    }
    return l.value;
  }

 private:
  static bool is_valid(const Keyframe& k) {
    return std::isfinite(k.time) && Animatable<T>::is_finite(k.value) &&
           Animatable<Vec2>::is_finite(k.ease_in) && Animatable<Vec2>::is_finite(k.ease_out) &&
           static_cast<std::uint8_t>(k.interpolation) <= 2;
  }

  Keyframe* find_matching(double time) {
    for (Keyframe& k : keyframes_) {
      if (keyframe_times_match(k.time, time)) return &k;
    }
    return nullptr;
  }

  void put_keyframe(Keyframe&& k) {
    if (Keyframe* existing = find_matching(k.time)) {
      *existing = std::move(k);
      return;
    }
    insert_sorted(std::move(k));
  }

  // Appending then stable-sorting equals inserting after every keyframe whose
  // time is not greater (the list is sorted and times are finite).
  void insert_sorted(Keyframe&& k) {
    auto pos = std::upper_bound(keyframes_.begin(), keyframes_.end(), k.time,
                                [](double t, const Keyframe& e) { return t < e.time; });
    keyframes_.insert(pos, std::move(k));
  }

  // Segment i with k[i].time <= time < k[i+1].time, for a time strictly inside
  // the keyframe range. The cached segment and the one after it are tried
  // first: playback usually stays in a segment or moves to the next.
  std::size_t find_segment(double time) const noexcept {
    const std::size_t n = keyframes_.size();
    const std::int64_t c = cache_.load(std::memory_order_relaxed);
    if (c >= 0 && static_cast<std::uint64_t>(c) + 1 < n) {
      const auto i = static_cast<std::size_t>(c);
      if (keyframes_[i].time <= time && time < keyframes_[i + 1].time) return i;
      if (i + 2 < n && keyframes_[i + 1].time <= time && time < keyframes_[i + 2].time) {
        return i + 1;
      }
    }
    // Number of keyframes with time <= `time`, minus one; among equal times
    // the last one is picked.
    const auto it = std::upper_bound(keyframes_.begin(), keyframes_.end(), time,
                                     [](double t, const Keyframe& e) { return t < e.time; });
    const auto count = static_cast<std::size_t>(it - keyframes_.begin());
    const std::size_t i = count == 0 ? 0 : count - 1;
    return std::min(i, n - 2);
  }

  T base_;
  std::optional<std::string> expression_;
  std::vector<Keyframe> keyframes_;
  // Written through const evaluation from several threads; only a hint that
  // every use re-validates, so relaxed ordering suffices.
  mutable std::atomic<std::int64_t> cache_{-1};
};

}  // namespace quorble::core
