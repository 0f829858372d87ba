#include "ui/dialogs/composition_settings.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "command/actions/composition.h"
#include "command/history.h"
#include "core/composition/composition.h"
#include "ui/components/form.h"
#include "ui/components/kit_theme.h"
#include "ui/components/rail.h"
#include "ui/components/switch.h"
#include "ui/i18n/lookup.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::dialogs {

namespace {

constexpr float kCompSettingsFieldWidth = 112.0f;
constexpr float kCompSettingsAxisWidth = 82.0f;
// Memory of the whole-number fields' unrounded drag values.
constexpr toolkit::MemoryKey kCompSettingsWidthDrag = 0x636f6d70736574'01ULL;
constexpr toolkit::MemoryKey kCompSettingsHeightDrag = 0x636f6d70736574'02ULL;
constexpr toolkit::MemoryKey kCompSettingsBlurSamplesDrag = 0x636f6d70736574'03ULL;
constexpr toolkit::MemoryKey kCompSettingsRateDrag = 0x636f6d70736574'04ULL;

// A whole-number field in [min, max]; true when the user changed it. A
// drag moves by fractions of a step per point, so the unrounded value is
// kept while the drag lasts: otherwise a slow drag would round back to the
// stored number every frame and never move.
bool comp_settings_u32_field(toolkit::Context& ui, std::uint32_t& value, std::uint32_t min, std::uint32_t max,
                             double speed, toolkit::MemoryKey drag_key) {
  const auto dragged_from = ui.get<double>(drag_key);
  double v = dragged_from && std::llround(*dragged_from) == value ? *dragged_from : double(value);
  toolkit::DragValue d{.value = &v, .speed = speed, .min = double(min), .max = double(max), .decimals = 0};
  const auto r = components::numeric_field(ui, d, kCompSettingsFieldWidth);
  if (r.dragged) {
    ui.set(drag_key, v);
  } else if (dragged_from) {
    ui.remove(drag_key);
  }
  if (!r.changed || !std::isfinite(v)) return false;
  const auto next = static_cast<std::uint32_t>(std::clamp(std::llround(v), (long long)min, (long long)max));
  if (next == value) return false;
  value = next;
  return true;
}

bool comp_settings_real_field(toolkit::Context& ui, double& value, double min, double max, double speed,
                              float width, std::string prefix = {}, std::string suffix = {}) {
  double v = value;
  toolkit::DragValue d{.value = &v,
                       .speed = speed,
                       .min = min,
                       .max = max,
                       .prefix = std::move(prefix),
                       .suffix = std::move(suffix)};
  const auto r = components::numeric_field(ui, d, width);
  if (!r.changed || !std::isfinite(v)) return false;
  value = std::clamp(v, min, max);
  return true;
}

bool comp_settings_float_field(toolkit::Context& ui, float& value, double min, double max, double speed,
                               float width, std::string prefix = {}, std::string suffix = {}) {
  double v = value;
  if (!comp_settings_real_field(ui, v, min, max, speed, width, std::move(prefix), std::move(suffix))) return false;
  value = static_cast<float>(v);
  return true;
}

// Three fields side by side, X, Y and Z; true when any changed.
bool comp_settings_axes(toolkit::Context& ui, std::array<float, 3>& values, double speed, const char* suffix) {
  static constexpr std::array<const char*, 3> kPrefixes = {"X ", "Y ", "Z "};
  bool any = false;
  for (std::size_t i = 0; i < 3; ++i) {
    any |= comp_settings_float_field(ui, values[i], -1e300, 1e300, speed, kCompSettingsAxisWidth, kPrefixes[i],
                                     suffix);
  }
  return any;
}

void comp_settings_separator() { ImGui::Separator(); }

}  // namespace

std::uint32_t normalized_msaa_samples(std::uint32_t count) { return count == 1 ? 1u : 4u; }

void apply_composition_config(core::Composition& composition, command::CommandHistory& history,
                              core::CompositionConfig next, bool& changed_this_frame) {
  next.msaa_sample_count = normalized_msaa_samples(next.msaa_sample_count);
  // A refused command leaves the settings as they were; the dialog shows
  // them again next frame, so there is nothing to tell the user.
  (void)history.execute(std::make_unique<command::SetCompositionConfigCommand>(next), composition);
  changed_this_frame = true;
}

void composition_settings_body(toolkit::Context& ui, editor_state::UiLanguage language,
                               core::Composition& composition, command::CommandHistory& history,
                               std::uint32_t& width, std::uint32_t& height, bool& changed_this_frame) {
  const components::KitTheme k = components::kit_theme(ui);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f * k.scale(), 6.0f * k.scale()));
  const core::CompositionConfig current = composition.config;
  auto apply = [&](const core::CompositionConfig& next) {
    apply_composition_config(composition, history, next, changed_this_frame);
  };

  components::section_label(ui, i18n::tr(language, "composition.section.dimensions"));
  components::field_row(ui, i18n::tr(language, "common.width"), true, [&] {
    std::uint32_t v = current.width;
    if (comp_settings_u32_field(ui, v, 1, 8192, 0.25, kCompSettingsWidthDrag)) {
      core::CompositionConfig next = current;
      next.width = v;
      apply(next);
      width = v;
    }
  });
  components::field_row(ui, i18n::tr(language, "common.height"), true, [&] {
    std::uint32_t v = current.height;
    if (comp_settings_u32_field(ui, v, 1, 8192, 0.25, kCompSettingsHeightDrag)) {
      core::CompositionConfig next = current;
      next.height = v;
      apply(next);
      height = v;
    }
  });
  comp_settings_separator();

  components::section_label(ui, i18n::tr(language, "composition.section.render"));
  const std::string_view msaa_label = i18n::tr(language, "composition.msaa_enabled");
  components::field_row(ui, msaa_label, true, [&] {
    const auto r = components::switch_sized_labeled(ui, "composition-msaa-enabled",
                                                    components::switch_state(current.msaa_enabled), false, msaa_label);
    if (r.new_value) {
      core::CompositionConfig next = current;
      next.msaa_enabled = *r.new_value;
      apply(next);
    }
  });
  components::field_row(ui, i18n::tr(language, "composition.msaa_sample_count"), true, [&] {
    static constexpr std::array<components::RailStation, 2> kStations = {components::RailStation{"1x"},
                                                                         components::RailStation{"4x"}};
    static constexpr std::array<std::uint32_t, 2> kCounts = {1, 4};
    ImGui::BeginDisabled(!current.msaa_enabled);
    const auto r = components::rail_selector_labeled(
        ui, "msaa_samples", components::RailSelection::selected(current.msaa_sample_count == 4 ? 1 : 0), kStations,
        i18n::tr(language, "composition.msaa_sample_count"));
    ImGui::EndDisabled();
    if (current.msaa_enabled && r.new_index && *r.new_index < kCounts.size() &&
        kCounts[*r.new_index] != current.msaa_sample_count) {
      core::CompositionConfig next = current;
      next.msaa_sample_count = kCounts[*r.new_index];
      apply(next);
    }
  });
  const std::string_view blur_label = i18n::tr(language, "composition.motion_blur_enabled");
  components::field_row(ui, blur_label, true, [&] {
    const auto r = components::switch_sized_labeled(
        ui, "composition-motion-blur-enabled", components::switch_state(current.motion_blur_enabled), false,
        blur_label);
    if (r.new_value) {
      core::CompositionConfig next = current;
      next.motion_blur_enabled = *r.new_value;
      apply(next);
    }
  });
  ImGui::BeginDisabled(!current.motion_blur_enabled);
  components::field_row(ui, i18n::tr(language, "composition.motion_blur_samples"), true, [&] {
    std::uint32_t v = current.motion_blur_samples;
    if (comp_settings_u32_field(ui, v, 2, 64, 1.0, kCompSettingsBlurSamplesDrag) && current.motion_blur_enabled) {
      core::CompositionConfig next = current;
      next.motion_blur_samples = v;
      apply(next);
    }
  });
  components::field_row(ui, i18n::tr(language, "composition.motion_blur_shutter_angle"), true, [&] {
    float v = current.motion_blur_shutter_angle;
    if (comp_settings_float_field(ui, v, 0.0, 720.0, 1.0, kCompSettingsFieldWidth, {}, "°") &&
        current.motion_blur_enabled) {
      core::CompositionConfig next = current;
      next.motion_blur_shutter_angle = v;
      apply(next);
    }
  });
  ImGui::EndDisabled();
  comp_settings_separator();

  components::section_label(ui, i18n::tr(language, "composition.section.time"));
  components::field_row(ui, i18n::tr(language, "common.frame_rate"), true, [&] {
    std::uint32_t v = current.frame_rate;
    if (comp_settings_u32_field(ui, v, 1, 120, 0.25, kCompSettingsRateDrag)) {
      core::CompositionConfig next = current;
      next.frame_rate = v;
      apply(next);
    }
  });
  components::field_row(ui, i18n::tr(language, "common.duration_sec"), true, [&] {
    double v = current.duration;
    if (comp_settings_real_field(ui, v, 0.1, 3600.0, 0.01, kCompSettingsFieldWidth)) {
      core::CompositionConfig next = current;
      next.duration = v;
      apply(next);
    }
  });
  comp_settings_separator();

  components::section_label(ui, i18n::tr(language, "composition.fallback_camera"));
  components::field_row(ui, i18n::tr(language, "camera.position"), true, [&] {
    std::array<float, 3> v = current.camera_position;
    if (comp_settings_axes(ui, v, 1.0, "")) {
      core::CompositionConfig next = current;
      next.camera_position = v;
      apply(next);
    }
  });
  components::field_row(ui, i18n::tr(language, "camera.rotation"), true, [&] {
    std::array<float, 3> v = current.camera_rotation_deg;
    if (comp_settings_axes(ui, v, 0.5, "°")) {
      core::CompositionConfig next = current;
      next.camera_rotation_deg = v;
      apply(next);
    }
  });
  components::field_row(ui, i18n::tr(language, "camera.fov"), true, [&] {
    float v = current.camera_fov_deg;
    if (comp_settings_float_field(ui, v, 10.0, 120.0, 0.2, kCompSettingsFieldWidth)) {
      core::CompositionConfig next = current;
      next.camera_fov_deg = v;
      apply(next);
    }
  });
  ImGui::PopStyleVar();
}

}  // namespace quorble::ui::dialogs
