#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/property/property.h"
#include "core/types/vec.h"

// The animatable 3-D vector of the layer transform (position, rotation, scale,
// anchor point). Its animation is held either combined, as one Property<Vec3>
// whose keyframes may carry spatial tangents that bend the motion path into
// cubic Bezier curves, or split, as three independent Property<f32> axis
// tracks.
//
// Combined (is_split false): `combined` is authoritative; axis tracks, when
// present, only hold per-channel expressions and a copy of the channel base.
// Split (is_split true): each axis track is authoritative for its axis; an
// absent track stands for the matching component of combined.base.

namespace quorble::core {

enum class Axis : std::uint8_t { X = 0, Y = 1, Z = 2 };

struct SpatialTangent {
  // Offsets from the keyframe value: the path arrives from value + incoming
  // and leaves towards value + outgoing.
  Vec3 incoming;
  Vec3 outgoing;

  friend bool operator==(const SpatialTangent&, const SpatialTangent&) = default;
};

struct TimedSpatialTangent {
  double time = 0.0;  // time of the combined keyframe it belongs to
  Vec3 incoming;
  Vec3 outgoing;

  friend bool operator==(const TimedSpatialTangent&, const TimedSpatialTangent&) = default;
};

// Tangent times match keyframe times when strictly closer than this.
inline constexpr double kTangentTimeTolerance = 1e-6;

// Whether a channel expression can be stored as a single number track (no
// vector literal, no statements, no layer reference).
[[nodiscard]] bool is_scalar_storage_expression(std::string_view text);

class Vec3Property {
 public:
  Vec3Property() : Vec3Property(Vec3{}) {}
  explicit Vec3Property(Vec3 base) : combined_(base) {}

  // Compares everything stored: the combined track, the representation, the
  // tangents and the stored axis tracks (stored_axis_track). An edit of an
  // axis track alone must count as a change (undo and caches rely on it).
  friend bool operator==(const Vec3Property& a, const Vec3Property& b);

  // --- fields --------------------------------------------------------------
  [[nodiscard]] const Property<Vec3>& combined() const noexcept { return combined_; }
  [[nodiscard]] Property<Vec3>& combined() noexcept { return combined_; }
  [[nodiscard]] bool is_split() const noexcept { return is_split_; }
  [[nodiscard]] const std::optional<Property<float>>& split_track(Axis a) const noexcept {
    return split_[static_cast<int>(a)];
  }
  [[nodiscard]] std::optional<Property<float>>& split_track(Axis a) noexcept {
    return split_[static_cast<int>(a)];
  }
  [[nodiscard]] std::span<const TimedSpatialTangent> spatial_tangents() const noexcept {
    return tangents_;
  }
  // The axis track as the stored form keeps it: while split, the track
  // (null when absent); while combined, only a track that carries keyframes
  // or an expression; one without is a copy of the combined base, which is
  // neither stored nor compared.
  [[nodiscard]] const Property<float>* stored_axis_track(Axis a) const noexcept;

  // For readers of stored properties: sets the representation flag without
  // converting (the stored tracks already are in that representation).
  void restore_is_split(bool split) noexcept { is_split_ = split; }
  // For readers: replaces the tangent list, stably sorted by time. Refused,
  // changing nothing, when a time or vector is not finite.
  bool restore_spatial_tangents(std::vector<TimedSpatialTangent> tangents);

  // --- spatial motion ------------------------------------------------------

  // The combined track's value at `time`, following the spatial tangents.
  [[nodiscard]] Vec3 evaluate_combined_spatial(double time) const;

  // Inserts a combined keyframe on the existing motion without changing it.
  // True when a combined keyframe exists at the time afterwards; false in
  // the split state, with an expression, outside the keyframe range or in a
  // Hold segment.
  bool insert_keyframe_at(double time);

  // Sets (or, with two zero vectors, clears) the tangent of the combined
  // keyframe at `time`; nothing when there is no such keyframe or a vector
  // is not finite.
  void set_spatial_tangent(const SpatialTangent& tangent, double time);
  void remove_spatial_tangent(double time);
  // Moves tangents with their keyframes (old time, new time) and drops
  // tangents left without a keyframe.
  void remap_spatial_tangent_times(std::span<const std::pair<double, double>> pairs);
  // The tangent stored for a keyframe time, zero vectors when none.
  [[nodiscard]] SpatialTangent spatial_tangent_at(double time) const;

  void split_from_combined();
  void merge_to_combined();

  // --- one channel at a time -----------------------------------------------

  // Keyframes of one axis with the axis component as value: the axis track's
  // (absent when the track is) in the split state, the combined keyframes'
  // (absent when there are none) in the combined state.
  [[nodiscard]] std::optional<std::vector<PropertyKeyframe<float>>> axis_keyframes(Axis a) const;
  // Adds or replaces one keyframe of one axis. In the combined state the
  // other two components keep their values on the motion path. A non-finite
  // keyframe is refused.
  void apply_axis_keyframe(Axis a, const PropertyKeyframe<float>& k);

  // The expression of the z channel in the combined state: the z track's,
  // else combined's when that is a scalar storage expression.
  [[nodiscard]] const std::optional<std::string>& expression_z() const noexcept;

  // A temporary single-axis track of the combined keyframes.
  [[nodiscard]] Property<float> make_synthetic(Axis a) const;
  Property<float> make_synthetic_x() const { return make_synthetic(Axis::X); }
  Property<float> make_synthetic_y() const { return make_synthetic(Axis::Y); }
  Property<float> make_synthetic_z() const { return make_synthetic(Axis::Z); }

  // Folds an edited synthetic track back into the combined track; `snapshot`
  // holds the combined keyframes as they were when the track was made.
  void write_back(Axis a, Property<float> edited,
                  std::span<const PropertyKeyframe<Vec3>> snapshot);
  void write_back_x(Property<float> e, std::span<const PropertyKeyframe<Vec3>> s) {
    write_back(Axis::X, std::move(e), s);
  }
  void write_back_y(Property<float> e, std::span<const PropertyKeyframe<Vec3>> s) {
    write_back(Axis::Y, std::move(e), s);
  }
  void write_back_z(Property<float> e, std::span<const PropertyKeyframe<Vec3>> s) {
    write_back(Axis::Z, std::move(e), s);
  }
  void write_back_channel_expression(Axis a, const Property<float>& edited);
  // Rebuilds the combined keyframes from `edited`; gives (old, new) time
  // pairs of the keyframes it recognised.
  std::vector<std::pair<double, double>> write_back_channel(
      const Property<float>& edited, std::span<const PropertyKeyframe<Vec3>> snapshot, Axis a);

  // --- helpers shared with the compound-field operations --------------------
  [[nodiscard]] static float component(const Vec3& v, Axis a) noexcept;
  static void set_component(Vec3& v, Axis a, float x) noexcept;
  // The axis track of `a`, created (no keyframes, no expression, base = the
  // base component) when absent.
  Property<float>& ensure_axis_track(Axis a);

 private:
  const TimedSpatialTangent* find_tangent(double time) const noexcept;
  bool has_combined_keyframe_near(double time) const noexcept;

  Property<Vec3> combined_;
  bool is_split_ = false;
  std::optional<Property<float>> split_[3];
  std::vector<TimedSpatialTangent> tangents_;
};

}  // namespace quorble::core
