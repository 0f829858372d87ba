#pragma once

// Vec3Property as a compound field: the by-channel operations the generated
// property code of components calls with the channel suffix split off a
// property name ("position_x" -> "_x"). Suffixes: "" and "_x"/".x" name x,
// "_y"/".y" name y, "_z"/".z" name z (lower case only); any other suffix
// makes an operation answer false, nothing, or change nothing.
//
// In the split state the operations work on the axis tracks; in the
// combined state on the combined track, one channel at a time through a
// temporary single-axis track that is written back after an edit.

#include <concepts>
#include <optional>
#include <string_view>
#include <vector>

#include "core/base/function_ref.h"
#include "core/base/hash.h"
#include "core/property/vec3_property.h"
#include "core/types/entity.h"
#include "core/types/keyframe.h"

namespace quorble::core {

class EvaluationContext;

// --- one axis as type-erased keyframes -----------------------------------------

std::optional<std::vector<Keyframe>> get_keyframes_axis(const Vec3Property& p, Axis a);
inline std::optional<std::vector<Keyframe>> get_keyframes_x(const Vec3Property& p) {
  return get_keyframes_axis(p, Axis::X);
}
inline std::optional<std::vector<Keyframe>> get_keyframes_y(const Vec3Property& p) {
  return get_keyframes_axis(p, Axis::Y);
}
inline std::optional<std::vector<Keyframe>> get_keyframes_z(const Vec3Property& p) {
  return get_keyframes_axis(p, Axis::Z);
}

// The record's single number is the channel value; its kind is not examined.
void apply_keyframe_axis(Vec3Property& p, Axis a, const Keyframe& k);
inline void apply_keyframe_x(Vec3Property& p, const Keyframe& k) { apply_keyframe_axis(p, Axis::X, k); }
inline void apply_keyframe_y(Vec3Property& p, const Keyframe& k) { apply_keyframe_axis(p, Axis::Y, k); }
inline void apply_keyframe_z(Vec3Property& p, const Keyframe& k) { apply_keyframe_axis(p, Axis::Z, k); }

// --- the compound-field operations ---------------------------------------------

// The channel a suffix names.
[[nodiscard]] std::optional<Axis> compound_channel(std::string_view suffix) noexcept;

// Hands the visitor the channel's track, read-only: the axis track in the
// split state (not called when it is absent), a temporary track carrying
// the channel's expression in the combined state.
bool cp_view_f32(const Vec3Property& p, std::string_view suffix,
                 FunctionRef<void(const Property<float>&)> visitor);
// Hands the visitor the channel's track for editing: the axis track
// (created when absent) in the split state; in the combined state a
// temporary track, carrying the same expression the read-only view shows,
// that is written back into the combined track afterwards.
bool cp_access_f32(Vec3Property& p, std::string_view suffix,
                   FunctionRef<void(Property<float>&)> visitor);
std::optional<float> cp_get_base_f32(const Vec3Property& p, std::string_view suffix);
void cp_set_base_f32(Vec3Property& p, std::string_view suffix, float value);
std::optional<std::vector<Keyframe>> cp_get_keyframes(const Vec3Property& p,
                                                      std::string_view suffix);
bool cp_has_keyframes(const Vec3Property& p, std::string_view suffix);
void cp_apply_keyframe(Vec3Property& p, std::string_view suffix, const Keyframe& k);
void cp_remove_keyframe(Vec3Property& p, std::string_view suffix, double time);
// In the combined state the three channels share their keyframes: only a
// shift addressed to x (the property-level empty suffix, "_x" or ".x") moves
// them, with their tangents, so shifting x, y and z one after another moves
// them once. In the split state each channel shifts its own track.
void cp_shift_keyframes(Vec3Property& p, std::string_view suffix, double delta);
// Feeds the evaluated value's x, y, z as f32 bit patterns (12 bytes).
void cp_hash_evaluated(const Vec3Property& p, const EvaluationContext& ctx, EntityId entity,
                       std::string_view name, Hasher& hasher, double time);
// Freezes the property at its value at `time`: keyframes (and tangents)
// cleared, bases set to the evaluated value; expressions stay.
void cp_evaluate_and_update(Vec3Property& p, const EvaluationContext& ctx, EntityId entity,
                            std::string_view name, double time);

// The interface the generated component code relies on; Vec3Property is its
// one implementation.
template <class F>
concept CompoundPropertyField =
    requires(F& m, const F& c, std::string_view s, const Keyframe& k, const EvaluationContext& ctx,
             EntityId e, Hasher& h, FunctionRef<void(const Property<float>&)> view,
             FunctionRef<void(Property<float>&)> access) {
      { cp_view_f32(c, s, view) } -> std::same_as<bool>;
      { cp_access_f32(m, s, access) } -> std::same_as<bool>;
      { cp_get_base_f32(c, s) } -> std::same_as<std::optional<float>>;
      cp_set_base_f32(m, s, 1.0f);
      { cp_get_keyframes(c, s) } -> std::same_as<std::optional<std::vector<Keyframe>>>;
      { cp_has_keyframes(c, s) } -> std::same_as<bool>;
      cp_apply_keyframe(m, s, k);
      cp_hash_evaluated(c, ctx, e, s, h, 0.0);
      cp_remove_keyframe(m, s, 0.0);
      cp_shift_keyframes(m, s, 0.0);
      cp_evaluate_and_update(m, ctx, e, s, 0.0);
    };

static_assert(CompoundPropertyField<Vec3Property>);

}  // namespace quorble::core
