#include "ui/status_bar/status_bar.h"

#include <algorithm>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "core/video/proxy/proxy_manager.h"
#include "editor_state/editor_state.h"
#include "ui/i18n/lookup.h"
#include "ui/system/repaint.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/style.h"

namespace quorble::ui {

std::uint64_t selected_layer_count(const editor_state::EditorState& state) {
  const auto& sel = state.selection;
  std::uint64_t count = sel.layers.size();
  if (sel.primary && std::find(sel.layers.begin(), sel.layers.end(), *sel.primary) == sel.layers.end()) ++count;
  return count;
}

StatusBarContent status_bar_content(editor_state::UiLanguage language, const editor_state::EditorState& state,
                                    const StatusColors& colors, theme::Color32 hint, std::uint64_t target_count,
                                    const std::optional<CacheProgress>& cache) {
  StatusBarContent content;
  auto add = [&](std::string_view text, std::optional<theme::Color32> color) {
    content.items.push_back({std::string(text), color});
  };
  add(i18n::tr(language, "status.ready"), std::nullopt);
  if (state.is_playing) add(i18n::tr(language, "status.playing"), colors.success);
  add(i18n::format_action_scope(language, target_count), colors.info);
  if (state.frame.export_running) add(i18n::tr(language, "status.exporting"), colors.warning);
  if (state.frame.pick_whip_active) add(i18n::tr(language, "status.whip"), colors.whip);
  if (state.frame.eyedropper_active) add(i18n::tr(language, "status.color_pick"), colors.color_pick);
  if (state.path_editing.editing) add(i18n::tr(language, "status.path_edit"), colors.path_edit);
  if (state.frame.status_hint) {
    const auto& key = *state.frame.status_hint;
    add(i18n::catalogue_table(language).get(key).value_or(key), hint);
  }
  if (cache && cache->done < cache->total) {
    content.cache_fraction =
        std::min(static_cast<float>(static_cast<double>(cache->done) / static_cast<double>(cache->total)), 1.0f);
    content.cache_text = i18n::format_cache_progress(language, cache->file, cache->done, cache->total);
    content.cache_hourglass = std::string(i18n::tr(language, "status.cache_hourglass"));
  }
  return content;
}

void draw_status_bar(toolkit::Context& ui, editor_state::UiLanguage language, const editor_state::EditorState& state,
                     const StatusColors& colors, std::uint64_t target_count) {
  const core::ProxyGenerationStatus status = core::get_cache_generation_status();
  std::optional<CacheProgress> cache;
  if (status.active) cache = CacheProgress{status.current_source_name, status.finished, status.submitted};
  draw_status_bar_with(ui, language, state, colors, target_count, cache);
}

void draw_status_bar_with(toolkit::Context& ui, editor_state::UiLanguage language,
                          const editor_state::EditorState& state, const StatusColors& colors,
                          std::uint64_t target_count, const std::optional<CacheProgress>& cache) {
  const StatusBarContent content =
      status_bar_content(language, state, colors, ui.style().visuals.warn_fg, target_count, cache);
  const float right_edge = ImGui::GetWindowContentRegionMax().x + ImGui::GetWindowPos().x;
  bool first = true;
  for (const StatusItem& item : content.items) {
    if (!first) {
      // Wrap onto a further line when the item does not fit.
      const float w = ImGui::CalcTextSize(item.text.c_str()).x + ImGui::GetStyle().ItemSpacing.x * 2.0f + 1.0f;
      ImGui::SameLine();
      if (ImGui::GetCursorScreenPos().x + w > right_edge) ImGui::NewLine();
      ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
      ImGui::SameLine();
    }
    first = false;
    ImGui::AlignTextToFramePadding();
    if (item.color) {
      ImGui::TextColored(toolkit::straight_alpha(*item.color), "%s", item.text.c_str());
    } else {
      ImGui::TextUnformatted(item.text.c_str());
    }
  }
  if (content.cache_fraction) {
    system::request_repaint(ui);
    const float bar_width = 300.0f;
    const float hourglass = ImGui::CalcTextSize(content.cache_hourglass.c_str()).x;
    ImGui::SameLine();
    const float start = right_edge - bar_width - hourglass - ImGui::GetStyle().ItemSpacing.x;
    if (ImGui::GetCursorScreenPos().x > start) ImGui::NewLine();
    ImGui::SetCursorScreenPos(ImVec2(start, ImGui::GetCursorScreenPos().y));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(content.cache_hourglass.c_str());
    ImGui::SameLine();
    ImGui::ProgressBar(*content.cache_fraction, ImVec2(bar_width, 0.0f), content.cache_text.c_str());
  }
}

}  // namespace quorble::ui
