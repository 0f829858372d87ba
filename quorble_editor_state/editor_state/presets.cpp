#include "editor_state/presets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "api/storage/atomic_write.h"
#include "api/storage/settings_stores.h"
#include "core/base/json_write.h"
#include "core/base/log_target.h"

namespace quorble::api::storage {

using editor_state::EffectPresetStore;
using editor_state::EffectStackPreset;
using editor_state::MotionPreset;
using editor_state::MotionPresetStore;
using editor_state::MotionPresetTrack;

namespace {

template <class T>
core::JsonResult<std::vector<T>> read_list(const core::Json& v,
                                           core::JsonResult<T> (*read_element)(const core::Json&)) {
  std::vector<T> out;
  auto read = core::read_json_sequence(v, [&](std::size_t, const core::Json& element) -> core::JsonResult<void> {
    auto item = read_element(element);
    if (!item) return tl::unexpected(std::move(item.error()));
    out.push_back(std::move(*item));
    return {};
  });
  if (!read) return tl::unexpected(std::move(read.error()));
  return out;
}

core::JsonResult<std::string> read_string_into(const core::Json& v, std::string& out) {
  auto text = core::read_json_string(v);
  if (!text) return tl::unexpected(std::move(text.error()));
  out = std::move(*text);
  return out;
}

constexpr core::JsonFieldSpec kPresetStoreFields[] = {{"presets"}};
constexpr core::JsonFieldSpec kEffectPresetFields[] = {{"name"}, {"effects"}};
constexpr core::JsonFieldSpec kMotionPresetFields[] = {{"name"}, {"tracks"}};
constexpr core::JsonFieldSpec kMotionTrackFields[] = {{"property"}, {"keyframes"}};

core::JsonResult<EffectStackPreset> read_effect_preset(const core::Json& v) {
  EffectStackPreset preset;
  auto read = core::read_json_record(v, "EffectStackPreset", kEffectPresetFields,
                                     [&](std::size_t field, const core::Json& value) -> core::JsonResult<void> {
                                       if (field == 0) {
                                         auto name = read_string_into(value, preset.name);
                                         if (!name) return tl::unexpected(std::move(name.error()));
                                         return {};
                                       }
                                       auto effects = core::read_effect_stack(value);
                                       if (!effects) return tl::unexpected(std::move(effects.error()));
                                       preset.effects = std::move(*effects);
                                       return {};
                                     });
  if (!read) return tl::unexpected(std::move(read.error()));
  return preset;
}

core::JsonResult<MotionPresetTrack> read_motion_track(const core::Json& v) {
  MotionPresetTrack track;
  auto read = core::read_json_record(v, "MotionPresetTrack", kMotionTrackFields,
                                     [&](std::size_t field, const core::Json& value) -> core::JsonResult<void> {
                                       if (field == 0) {
                                         auto property = read_string_into(value, track.property);
                                         if (!property) return tl::unexpected(std::move(property.error()));
                                         return {};
                                       }
                                       auto keyframes = core::read_keyframes_json(value);
                                       if (!keyframes) return tl::unexpected(std::move(keyframes.error()));
                                       track.keyframes = std::move(*keyframes);
                                       return {};
                                     });
  if (!read) return tl::unexpected(std::move(read.error()));
  return track;
}

core::JsonResult<MotionPreset> read_motion_preset(const core::Json& v) {
  MotionPreset preset;
  auto read = core::read_json_record(v, "MotionPreset", kMotionPresetFields,
                                     [&](std::size_t field, const core::Json& value) -> core::JsonResult<void> {
                                       if (field == 0) {
                                         auto name = read_string_into(value, preset.name);
                                         if (!name) return tl::unexpected(std::move(name.error()));
                                         return {};
                                       }
                                       auto tracks = read_list<MotionPresetTrack>(value, &read_motion_track);
                                       if (!tracks) return tl::unexpected(std::move(tracks.error()));
                                       preset.tracks = std::move(*tracks);
                                       return {};
                                     });
  if (!read) return tl::unexpected(std::move(read.error()));
  return preset;
}

template <class Preset>
core::JsonResult<std::vector<Preset>> read_store(const core::Json& v, std::string_view record_name,
                                                 core::JsonResult<Preset> (*read_preset)(const core::Json&)) {
  std::vector<Preset> presets;
  auto read = core::read_json_record(v, record_name, kPresetStoreFields,
                                     [&](std::size_t, const core::Json& value) -> core::JsonResult<void> {
                                       auto list = read_list<Preset>(value, read_preset);
                                       if (!list) return tl::unexpected(std::move(list.error()));
                                       presets = std::move(*list);
                                       return {};
                                     });
  if (!read) return tl::unexpected(std::move(read.error()));
  return presets;
}

}  // namespace

template <>
struct JsonStoreCodec<EffectPresetStore> {
  // Every effect was checked to serialise before the store writes.
  static void write(core::JsonWriter& w, const EffectPresetStore& store) {
    w.begin_object();
    w.key("presets");
    w.begin_array();
    for (const EffectStackPreset& preset : store.presets) {
      w.begin_object();
      w.member("name", preset.name);
      w.key("effects");
      w.begin_array();
      (void)core::write_effect_stack(w, preset.effects);
      w.end_array();
      w.end_object();
    }
    w.end_array();
    w.end_object();
  }
  static core::JsonResult<EffectPresetStore> read(const core::Json& v) {
    auto presets = read_store<EffectStackPreset>(v, "EffectPresetStore", &read_effect_preset);
    if (!presets) return tl::unexpected(std::move(presets.error()));
    return EffectPresetStore{std::move(*presets)};
  }
};

template <>
struct JsonStoreCodec<MotionPresetStore> {
  static void write(core::JsonWriter& w, const MotionPresetStore& store) {
    w.begin_object();
    w.key("presets");
    w.begin_array();
    for (const MotionPreset& preset : store.presets) {
      w.begin_object();
      w.member("name", preset.name);
      w.key("tracks");
      w.begin_array();
      for (const MotionPresetTrack& track : preset.tracks) {
        w.begin_object();
        w.member("property", track.property);
        w.key("keyframes");
        w.begin_array();
        for (const core::Keyframe& keyframe : track.keyframes) core::write_keyframe_json(w, keyframe);
        w.end_array();
        w.end_object();
      }
      w.end_array();
      w.end_object();
    }
    w.end_array();
    w.end_object();
  }
  static core::JsonResult<MotionPresetStore> read(const core::Json& v) {
    auto presets = read_store<MotionPreset>(v, "MotionPresetStore", &read_motion_preset);
    if (!presets) return tl::unexpected(std::move(presets.error()));
    return MotionPresetStore{std::move(*presets)};
  }
};

}  // namespace quorble::api::storage

namespace quorble::editor_state {

namespace storage = api::storage;

namespace {

template <class Preset>
void sort_presets(std::vector<Preset>& presets) {
  std::vector<std::pair<std::string, Preset>> keyed;
  keyed.reserve(presets.size());
  for (Preset& preset : presets) {
    std::string key = preset_sort_key(preset.name);
    keyed.emplace_back(std::move(key), std::move(preset));
  }
  // std::string compares its bytes as unsigned values.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  presets.clear();
  for (auto& [key, preset] : keyed) presets.push_back(std::move(preset));
}

template <class Store, class Preset>
std::vector<Preset> load_presets(storage::SettingsFile file, const storage::AppPaths& paths, const char* target,
                                 std::string_view subject) {
  auto loaded = storage::settings_store<Store>(file, paths).load_or_default();
  if (loaded.warning) {
    core::target_logger(target)->warn("Failed to load {}: {}", subject, loaded.warning->display_text());
  }
  std::vector<Preset> presets = std::move(loaded.value.presets);
  sort_presets(presets);
  return presets;
}

// Non-finite times sort last, so the order stays a strict weak order.
double sortable_time(double t) { return std::isnan(t) ? std::numeric_limits<double>::infinity() : t; }

}  // namespace

std::string preset_sort_key(std::string_view name) {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())));
  text.toLower(icu::Locale::getRoot());
  std::string out;
  text.toUTF8String(out);
  return out;
}

void sort_effect_presets(std::vector<EffectStackPreset>& presets) { sort_presets(presets); }
void sort_motion_presets(std::vector<MotionPreset>& presets) { sort_presets(presets); }

std::vector<EffectStackPreset> load_effect_presets(const storage::AppPaths& paths) {
  return load_presets<EffectPresetStore, EffectStackPreset>(storage::SettingsFile::EffectPresets, paths,
                                                            "quorble_ui::api::effect_presets", "effect presets");
}

std::vector<MotionPreset> load_motion_presets(const storage::AppPaths& paths) {
  return load_presets<MotionPresetStore, MotionPreset>(storage::SettingsFile::MotionPresets, paths,
                                                       "quorble_ui::api::motion_presets", "motion presets");
}

tl::expected<void, api::diagnostics::AppError> save_effect_presets(const std::vector<EffectStackPreset>& presets,
                                                                   const storage::AppPaths& paths) {
  const auto store = storage::settings_store<EffectPresetStore>(storage::SettingsFile::EffectPresets, paths);
  // An effect that cannot be written would be left out of the file without
  // a word; refuse the save instead, so the file keeps what it held.
  for (const EffectStackPreset& preset : presets) {
    for (const core::Effect& effect : preset.effects) {
      if (auto tree = effect.to_json(); !tree) {
        return tl::unexpected(api::diagnostics::AppError::make("settings.serialize", "settings.save_failed")
                                  .with_context("path", storage::path_display(store.path))
                                  .with_context("error", tree.error().text()));
      }
    }
  }
  EffectPresetStore copy{presets};
  sort_presets(copy.presets);
  return store.save(copy);
}

tl::expected<void, api::diagnostics::AppError> save_motion_presets(const std::vector<MotionPreset>& presets,
                                                                   const storage::AppPaths& paths) {
  MotionPresetStore copy{presets};
  sort_presets(copy.presets);
  return storage::settings_store<MotionPresetStore>(storage::SettingsFile::MotionPresets, paths).save(copy);
}

std::optional<MotionPreset> MotionPreset::from_tracks(
    std::string_view name, std::vector<std::pair<std::string, std::vector<core::Keyframe>>> pairs) {
  double earliest = std::numeric_limits<double>::infinity();
  for (const auto& [property, keyframes] : pairs) {
    for (const core::Keyframe& keyframe : keyframes) earliest = std::fmin(earliest, keyframe.time);
  }
  if (!std::isfinite(earliest)) return std::nullopt;
  MotionPreset preset;
  preset.name = std::string(name);
  for (auto& [property, keyframes] : pairs) {
    if (keyframes.empty()) continue;
    for (core::Keyframe& keyframe : keyframes) keyframe.time -= earliest;
    std::stable_sort(keyframes.begin(), keyframes.end(), [](const core::Keyframe& a, const core::Keyframe& b) {
      return sortable_time(a.time) < sortable_time(b.time);
    });
    preset.tracks.push_back({std::move(property), std::move(keyframes)});
  }
  return preset;
}

}  // namespace quorble::editor_state
