#pragma once

// The two lists of presets the user names: effect presets (a layer's effect
// stack) and motion presets (keyframe tracks). Both files are kept in one
// order, a stable sort by the name's full Unicode lower-case form compared
// as UTF-8 bytes.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "api/diagnostics/app_error.h"
#include "api/storage/app_paths.h"
#include "core/components/effect/effect.h"
#include "core/types/keyframe.h"

namespace quorble::editor_state {

struct EffectStackPreset {
  std::string name;
  // In the order the effects apply.
  std::vector<core::Effect> effects;
  friend bool operator==(const EffectStackPreset&, const EffectStackPreset&) = default;
};

// The stored value of "effect_presets.json".
struct EffectPresetStore {
  std::vector<EffectStackPreset> presets;
};

struct MotionPresetTrack {
  // The property's address text, possibly with a channel suffix (".x").
  std::string property;
  // As built: ascending times, the preset's earliest keyframe at 0. Loaded
  // tracks are taken as stored.
  std::vector<core::Keyframe> keyframes;
  friend bool operator==(const MotionPresetTrack&, const MotionPresetTrack&) = default;
};

struct MotionPreset {
  std::string name;
  std::vector<MotionPresetTrack> tracks;

  // A preset from (property, keyframes) pairs: every time shifted so that
  // the earliest keyframe of all lies at 0, each track's keyframes in
  // ascending time (ties keep their order), pairs without keyframes left
  // out. Nothing when no pair holds a keyframe with a time that is a number.
  static std::optional<MotionPreset> from_tracks(std::string_view name,
                                                 std::vector<std::pair<std::string, std::vector<core::Keyframe>>> pairs);
  // A copy of the tracks for pasting, times still from the preset's start.
  std::vector<MotionPresetTrack> paste_tracks() const { return tracks; }

  friend bool operator==(const MotionPreset&, const MotionPreset&) = default;
};

// The stored value of "motion_presets.json".
struct MotionPresetStore {
  std::vector<MotionPreset> presets;
};

// The key presets are sorted by: the full Unicode lower-case mapping.
std::string preset_sort_key(std::string_view name);

// Stable sort into preset order.
void sort_effect_presets(std::vector<EffectStackPreset>& presets);
void sort_motion_presets(std::vector<MotionPreset>& presets);

// Never fail: a missing file gives the empty list, a broken one is moved to
// its quarantine name, replaced by an empty list and logged.
std::vector<EffectStackPreset> load_effect_presets(const api::storage::AppPaths& paths = api::storage::app_paths());
std::vector<MotionPreset> load_motion_presets(const api::storage::AppPaths& paths = api::storage::app_paths());

// Writes a sorted copy of every preset; the caller's list is not reordered.
tl::expected<void, api::diagnostics::AppError> save_effect_presets(
    const std::vector<EffectStackPreset>& presets, const api::storage::AppPaths& paths = api::storage::app_paths());
tl::expected<void, api::diagnostics::AppError> save_motion_presets(
    const std::vector<MotionPreset>& presets, const api::storage::AppPaths& paths = api::storage::app_paths());

}  // namespace quorble::editor_state
