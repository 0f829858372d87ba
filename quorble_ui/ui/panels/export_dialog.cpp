#include "ui/panels/export_dialog.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <string_view>

#include "core/base/numeric.h"
#include "core/base/text.h"
#include "editor_state/editor_state.h"
#include "export/capabilities.h"
#include "export/coordinator/request.h"
#include "export/coordinator/validation.h"
#include "ui/components/action.h"
#include "ui/components/dialog.h"
#include "ui/components/feedback.h"
#include "ui/components/form.h"
#include "ui/components/kit_theme.h"
#include "ui/components/panel.h"
#include "ui/components/rail.h"
#include "ui/components/section.h"
#include "ui/components/switch.h"
#include "ui/i18n/lookup.h"
#include "ui/icons/component_icon.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::panels::export_dialog {

namespace {

constexpr std::uint32_t kExportU32Max = 4294967295u;
constexpr std::uint32_t kExportGlyphFolderOpen = 0xFAF7;
constexpr float kExportButtonMinWidth = 88.0f;

struct ExportPreset {
  std::string_view label;
  std::uint32_t width;
  std::uint32_t height;
};
constexpr std::array<ExportPreset, 4> kExportPresets = {
    ExportPreset{"FHD", 1920, 1080}, ExportPreset{"HD", 1280, 720}, ExportPreset{"4K", 3840, 2160},
    ExportPreset{"Square", 1080, 1080}};

std::string export_trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\v\f");
  return std::string(text.substr(first, last - first + 1));
}

std::uint32_t export_clamped(std::uint64_t v, std::uint32_t lo, std::uint32_t hi) {
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(v, lo, hi));
}

// Keys chosen at run time (the validator's and the stages') go through the
// same lookup: a key without a translation shows as itself.
std::string export_text(UiLanguage language, std::string_view key) { return i18n::tf(language, key, {}); }

void export_label(std::string_view text) { ImGui::TextUnformatted(text.data(), text.data() + text.size()); }

// A whole-number field in [lo, hi]; the stored value is clamped first, so
// a value out of range never survives a drawn frame.
void export_u32_field(toolkit::Context& ui, std::string_view salt, std::uint32_t& value, std::uint32_t lo,
                      std::uint32_t hi, std::string_view suffix, float width) {
  value = export_clamped(value, lo, hi);
  double v = value;
  toolkit::DragValue d{.value = &v,
                       .speed = 0.25,
                       .min = double(lo),
                       .max = double(hi),
                       .clamp_existing = true,
                       .decimals = 0,
                       .suffix = std::string(suffix)};
  ImGui::PushID(salt.data(), salt.data() + salt.size());
  const auto r = components::numeric_field(ui, d, width);
  ImGui::PopID();
  if (r.changed && std::isfinite(v)) value = export_clamped(static_cast<std::uint64_t>(std::llround(std::fmax(v, 0.0))), lo, hi);
}

}  // namespace

void apply_frame_range(GlobalExportState& state) {
  const double fps = double(std::max<std::uint32_t>(state.fps, 1));
  double s = state.range_start;
  if (std::isnan(s) || s < 0.0) s = 0.0;
  double e = state.range_end;
  if (std::isnan(e) || e < s) e = s;
  const std::uint32_t start = (s == 0.0 || std::isinf(s)) ? 0u : core::saturating_cast<std::uint32_t>(std::floor(s * fps));
  state.first_frame = start;
  if (e == 0.0 || std::isinf(e)) {
    state.frame_count = 1;
    return;
  }
  const std::uint32_t end = core::saturating_cast<std::uint32_t>(std::ceil(e * fps));
  state.frame_count = std::max<std::uint32_t>(end > start ? end - start : 0u, 1u);
}

void clamp_export_numbers(GlobalExportState& state) {
  state.width = export_clamped(state.width, 1, 8192);
  state.height = export_clamped(state.height, 1, 8192);
  state.fps = export_clamped(state.fps, 1, 120);
  state.audio_bitrate_kbps = export_clamped(state.audio_bitrate_kbps, 64, 512);
  if (!export_::video_format(state.video_format).codec_managed_bitrate) {
    state.video_bitrate_mbps = export_clamped(state.video_bitrate_mbps, 1, 400);
  }
}

void apply_video_format_rules(GlobalExportState& state) {
  if (!export_::resolve_video_backend(state.video_format)) {
    for (std::uint8_t i = 0; i < export_::kVideoFormatCount; ++i) {
      if (export_::resolve_video_backend(i)) {
        state.video_format = i;
        break;
      }
    }
  }
  if (!export_::video_format(state.video_format).alpha_supported) state.include_alpha = false;
}

std::filesystem::path selected_output_path(const GlobalExportState& state) {
  const std::filesystem::path dir(export_trimmed(state.output_folder));
  const std::string name = export_trimmed(state.file_name);
  if (state.png_sequence) return dir / (name + "_%05d.png");
  std::filesystem::path path = dir / name;
  path.replace_extension(std::string(export_::video_format(state.video_format).extension));
  return path;
}

export_::ExportJobConfig export_job_from_state(const GlobalExportState& state) {
  export_::ExportJobConfig job;
  if (state.png_sequence) {
    job.target = export_::PngSequenceTarget{std::filesystem::path(export_trimmed(state.output_folder)),
                                            export_trimmed(state.file_name)};
  } else {
    export_::VideoTarget video;
    video.output_path = selected_output_path(state);
    video.video_bitrate_mbps = state.video_bitrate_mbps;
    video.audio_bitrate_kbps = state.audio_bitrate_kbps;
    video.format_index = state.video_format;
    video.include_alpha = state.include_alpha;
    video.keep_intermediates = state.keep_intermediates;
    job.target = std::move(video);
  }
  job.width = state.width;
  job.height = state.height;
  job.frames_per_second = state.fps;
  job.frame_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(state.frame_count, kExportU32Max));
  return job;
}

std::optional<std::string> validation_error(UiLanguage language, const GlobalExportState& state) {
  export_::coordinator::ExportRequest request;
  request.job_config = export_job_from_state(state);
  request.fail_if_exists = false;
  // Detection after the first probe is a copy of the cached capabilities.
  const auto registry = export_::coordinator::ExportCapabilityRegistry::detect();
  auto planned = export_::coordinator::ExportValidator::plan(request, registry);
  if (planned) return std::nullopt;
  return export_text(language, planned.error().message_key);
}

void apply_output_file_answer(GlobalExportState& state, std::filesystem::path chosen, std::string_view extension) {
  const std::string name = chosen.filename().string();
  const auto dot = name.rfind('.');
  const bool has_ext = dot != std::string::npos && dot > 0;
  bool same = false;
  if (has_ext) {
    const std::string_view ext = std::string_view(name).substr(dot + 1);
    same = ext.size() == extension.size() &&
           std::equal(ext.begin(), ext.end(), extension.begin(), [](char a, char b) {
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  }
  std::string stem = has_ext ? name.substr(0, dot) : name;
  if (!same) chosen.replace_filename(stem + "." + std::string(extension));
  if (chosen.has_parent_path()) state.output_folder = core::utf8_lossy(chosen.parent_path().string());
  if (!stem.empty()) state.file_name = core::utf8_lossy(stem);
}

void apply_output_dir_answer(GlobalExportState& state, const std::filesystem::path& chosen) {
  state.output_folder = core::utf8_lossy(chosen.string());
}

std::string progress_subtitle(UiLanguage language, const GlobalExportState& state) {
  const double pct = std::round(double(std::clamp(state.progress_fraction, 0.0f, 1.0f)) * 100.0);
  const std::string percent = std::to_string(static_cast<int>(pct));
  if (state.job_id) {
    const std::string id = std::to_string(*state.job_id);
    return i18n::tf(language, "export.job_progress", {{"job_id", id}, {"percent", percent}});
  }
  return percent + "%";
}

namespace {

void show_basic_settings(toolkit::Context& ui, UiLanguage language, GlobalExportState& state) {
  const std::string kind_label = export_text(language, "export.output_format");
  components::field_row(ui, kind_label, true, [&] {
    static constexpr std::array<components::RailStation, 2> kKinds = {
        components::RailStation{"Video", icons::glyph::kVideo}, components::RailStation{"PNG", icons::glyph::kPhoto}};
    const auto r = components::rail_selector_labeled(
        ui, "export-output-kind", components::RailSelection::selected(state.png_sequence ? 1 : 0), kKinds, kind_label);
    if (r.new_index) state.png_sequence = *r.new_index == 1;
  });
  std::optional<std::size_t> preset;
  for (std::size_t i = 0; i < kExportPresets.size(); ++i) {
    if (kExportPresets[i].width == state.width && kExportPresets[i].height == state.height) {
      preset = i;
      break;
    }
  }
  const std::string preset_label = export_text(language, "export.resolution_preset");
  components::field_row(ui, preset_label, true, [&] {
    static constexpr std::array<components::RailStation, 4> kStations = {
        components::RailStation{"FHD"}, components::RailStation{"HD"}, components::RailStation{"4K"},
        components::RailStation{"Square"}};
    const auto r = components::rail_selector_labeled(
        ui, "export-resolution-preset",
        preset ? components::RailSelection::selected(*preset) : components::RailSelection::unavailable(), kStations,
        preset_label);
    if (r.new_index && *r.new_index < kExportPresets.size()) {
      state.width = kExportPresets[*r.new_index].width;
      state.height = kExportPresets[*r.new_index].height;
    }
  });
  components::field_row(ui, export_text(language, "export.dimensions"), true, [&] {
    export_u32_field(ui, "export-width", state.width, 1, 8192, " px", 96.0f);
    ImGui::SameLine();
    export_label("x");
    ImGui::SameLine();
    export_u32_field(ui, "export-height", state.height, 1, 8192, " px", 96.0f);
  });
  components::field_row(ui, export_text(language, "common.frame_rate"), true, [&] {
    export_u32_field(ui, "export-fps", state.fps, 1, 120, " fps", 112.0f);
  });
  apply_frame_range(state);
  components::field_row(ui, export_text(language, "export.timeline_range"), true, [&] {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.2f \u2013 %.2f s", state.range_start, state.range_end);
    export_label(buf);
  });
  ImGui::BeginDisabled();
  ImGui::TextWrapped("%s", export_text(language, "export.timeline_range_hint").c_str());
  ImGui::EndDisabled();
}

void show_video_settings(toolkit::Context& ui, UiLanguage language, GlobalExportState& state) {
  apply_video_format_rules(state);
  const auto& formats = export_::video_formats();
  const auto& current = export_::video_format(state.video_format);
  components::field_row(ui, export_text(language, "export.video_format"), true, [&] {
    components::combo_field(ui, "export-video-format", std::max(ImGui::GetContentRegionAvail().x, 60.0f),
                            current.label, [&] {
                              bool changed = false;
                              for (std::uint8_t i = 0; i < formats.size(); ++i) {
                                const auto usable = export_::resolve_video_backend(i);
                                ImGui::BeginDisabled(!usable);
                                const std::string label(formats[i].label);
                                if (ImGui::Selectable(label.c_str(), i == std::min<std::uint8_t>(state.video_format, 6))) {
                                  state.video_format = i;
                                  changed = true;
                                }
                                ImGui::EndDisabled();
                                if (!usable && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
                                  ImGui::SetTooltip("%s", export_text(language, usable.error()).c_str());
                                }
                              }
                              return changed;
                            });
  });
  // A format picked this frame may lack alpha.
  if (!export_::video_format(state.video_format).alpha_supported) state.include_alpha = false;
  const auto& format = export_::video_format(state.video_format);
  components::field_row(ui, export_text(language, "export.video_bitrate"), true, [&] {
    if (format.codec_managed_bitrate) {
      export_label(export_text(language, "export.codec_managed_bitrate"));
    } else {
      export_u32_field(ui, "export-video-bitrate", state.video_bitrate_mbps, 1, 400, " Mbps", 112.0f);
    }
  });
  components::field_row(ui, export_text(language, "export.audio_bitrate"), true, [&] {
    export_u32_field(ui, "export-audio-bitrate", state.audio_bitrate_kbps, 64, 512, " kbps", 112.0f);
  });
  const std::string alpha_label = export_text(language, "export.include_alpha");
  ImGui::BeginDisabled(!format.alpha_supported);
  ImGui::BeginGroup();
  components::field_row(ui, alpha_label, true, [&] {
    const auto r = components::switch_sized_labeled(ui, "export-include-alpha",
                                                    components::switch_state(state.include_alpha), false, alpha_label);
    if (r.new_value && format.alpha_supported) state.include_alpha = *r.new_value;
  });
  ImGui::EndGroup();
  ImGui::EndDisabled();
  if (!format.alpha_supported && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::SetTooltip("%s", export_text(language, "export.alpha_unavailable").c_str());
  }
  const std::string keep_label = export_text(language, "export.keep_intermediates");
  components::field_row(ui, keep_label, true, [&] {
    const auto r = components::switch_sized_labeled(ui, "export-keep-intermediates",
                                                    components::switch_state(state.keep_intermediates), false,
                                                    keep_label);
    if (r.new_value) state.keep_intermediates = *r.new_value;
  });
  ImGui::Dummy(ImVec2(0.0f, 2.0f));
  const auto backend = export_::resolve_video_backend(state.video_format);
  std::string_view note = "export.backend_unavailable";
  if (backend) {
    note = *backend == export_::VideoBackend::Ffmpeg ? "export.ffmpeg_note" : "export.avfoundation_note";
  }
  ImGui::BeginDisabled();
  ImGui::TextWrapped("%s", export_text(language, note).c_str());
  ImGui::EndDisabled();
}

void show_output_settings(toolkit::Context& ui, UiLanguage language, GlobalExportState& state,
                          const std::optional<std::filesystem::path>& start_folder,
                          std::optional<editor_state::editor_intent::NativeDialog>& request) {
  const components::KitTheme k = components::kit_theme(ui);
  components::field_row(
      ui, export_text(language, state.png_sequence ? "export.output_dir" : "export.output_file"), true, [&] {
        const float button = std::max(28.0f, 28.0f * k.scale());
        const float width =
            std::max(ImGui::GetContentRegionAvail().x - button - ImGui::GetStyle().ItemSpacing.x, 60.0f);
        ImGui::PushID("export-output-dir");
        components::text_field(ui, state.output_folder, width);
        ImGui::PopID();
        ImGui::SameLine();
        const std::string tip =
            export_text(language, state.png_sequence ? "export.choose_output_dir" : "export.choose_output_file");
        ImGui::PushID("export-choose-output");
        const auto r = components::icon_action_sized(ui, kExportGlyphFolderOpen, std::nullopt, true, tip, button,
                                                     button, 16.0f * k.scale());
        ImGui::PopID();
        if (r.clicked) {
          editor_state::editor_intent::NativeDialog next;
          next.start_folder = start_folder;
          if (state.png_sequence) {
            next.kind = editor_state::editor_intent::DialogRequestKind::ExportOutputDir;
          } else {
            const std::string ext(export_::video_format(state.video_format).extension);
            next.kind = editor_state::editor_intent::DialogRequestKind::ExportOutputFile;
            next.extension = ext;
            next.suggested_name = state.file_name + "." + ext;
          }
          request = std::move(next);
        }
      });
  components::field_row(ui, export_text(language, "export.filename_prefix"), true, [&] {
    ImGui::PushID("export-file-name");
    components::text_field(ui, state.file_name, std::max(ImGui::GetContentRegionAvail().x, 60.0f));
    ImGui::PopID();
  });
  if (!export_::coordinator::is_blank(state.output_folder) && !export_::coordinator::is_blank(state.file_name)) {
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    const auto path = selected_output_path(state);
    const std::string full = core::utf8_lossy(path.string());
    const std::string shown = path.has_filename() ? core::utf8_lossy(path.filename().string()) : full;
    export_label(shown);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", full.c_str());
  }
}

std::optional<std::filesystem::path> export_project_folder(const editor_state::EditorState& state) {
  if (!state.frame.project_file_path) return std::nullopt;
  auto parent = state.frame.project_file_path->parent_path();
  if (parent.empty()) return std::nullopt;
  return parent;
}

// The closing request of the modal or the Cancel Export button: a running
// job is asked to stop; the dialog closes either way.
void export_request_close(UiLanguage language, editor_state::EditorState& state, bool cancel_job) {
  auto& s = state.export_state;
  if (cancel_job) {
    if (s.cancel) s.cancel->store(true, std::memory_order_relaxed);
    s.status_text = export_text(language, "export.cancelling");
  }
  s.dialog_open = false;
}

}  // namespace

void show_export_progress(toolkit::Context& ui, UiLanguage language, editor_state::EditorState& state) {
  auto& s = state.export_state;
  const std::string subtitle = progress_subtitle(language, s);
  components::panel_header(ui, export_text(language, "export.exporting"), subtitle, [] {});
  ImGui::Dummy(ImVec2(0.0f, 8.0f));
  export_label(s.status_text);
  ImGui::ProgressBar(std::clamp(s.progress_fraction, 0.0f, 1.0f), ImVec2(-1.0f, 0.0f), "");
  ImGui::Dummy(ImVec2(0.0f, 8.0f));
  const auto r = components::action_button_with_min_width(ui, std::nullopt, export_text(language, "export.cancel_export"),
                                                          components::ActionKind::Destructive, true, {},
                                                          kExportButtonMinWidth);
  if (r.clicked) export_request_close(language, state, true);
}

void show_export_dialog(toolkit::Context& ui, editor_state::EditorState& state, const StartExport& start_export) {
  auto& s = state.export_state;
  if (!s.dialog_open) return;
  const UiLanguage language = state.ui_language;
  std::optional<export_::ExportJobConfig> pending_job;
  std::optional<editor_state::editor_intent::NativeDialog> request;
  const auto project_folder = export_project_folder(state);
  bool open = true;
  bool cancelled = false;
  const bool was_exporting = state.frame.export_running;
  components::show_modal_shell(
      ui,
      {.salt = "export",
       .title = export_text(language, "export.title"),
       .close_label = export_text(language, "common.close"),
       .preferred_width = 520.0f,
       .scroll = true},
      open, [&] {
        if (state.frame.export_running) {
          show_export_progress(ui, language, state);
          return;
        }
        std::optional<std::string> problem;
        const auto section = [&](std::string_view salt, std::string_view title, std::uint32_t icon,
                                 const std::function<void()>& body) {
          // The header holds views: the label's text must outlive it.
          const std::string toggle_label = export_text(language, "export.toggle_section");
          components::ComponentHeader header;
          header.scope_id = toolkit::salt_id(0x657870'6f7274ULL, salt);
          header.id = header.scope_id;
          header.title = title;
          header.toggle_label = toggle_label;
          header.icon = icon;
          header.default_open = true;
          components::collapsible_section(ui, header, body);
        };
        section("export-section-settings", export_text(language, "export.section.settings"), icons::glyph::kSettings,
                [&] { show_basic_settings(ui, language, s); });
        if (!s.png_sequence) {
          section("export-section-video", export_text(language, "export.section.video"), icons::glyph::kVideo,
                  [&] { show_video_settings(ui, language, s); });
        }
        section("export-section-output", export_text(language, "export.section.output"), kExportGlyphFolderOpen,
                [&] { show_output_settings(ui, language, s, project_folder, request); });
        problem = validation_error(language, s);
        if (problem) {
          ImGui::Dummy(ImVec2(0.0f, 8.0f));
          components::inline_message(ui, components::FeedbackKind::Warning,
                                     export_text(language, "export.validation_title"), *problem);
        }
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0.0f, 3.0f));
        const auto go = components::action_button_with_min_width(ui, std::nullopt,
                                                                 export_text(language, "export.export_button"),
                                                                 components::ActionKind::Primary, !problem, {},
                                                                 kExportButtonMinWidth);
        ImGui::SameLine();
        const auto cancel = components::action_button_with_min_width(
            ui, std::nullopt, export_text(language, "common.cancel"), components::ActionKind::Secondary, true, {}, 0.0f);
        if (go.clicked && !problem) {
          pending_job = export_job_from_state(s);
          state.frame.export_running = true;
          s.status_text = export_text(language, "export.starting");
        }
        if (cancel.clicked) cancelled = true;
      });
  if (cancelled) s.dialog_open = false;
  if (!open) export_request_close(language, state, was_exporting && state.frame.export_running);
  if (request) state.intents.emplace_back(std::move(*request));
  if (pending_job && start_export) start_export(state, std::move(*pending_job));
}

}  // namespace quorble::ui::panels::export_dialog
