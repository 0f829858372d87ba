#include "ui/welcome/welcome_overlay.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <optional>
#include <variant>

#include "core/base/text.h"
#include "editor_state/editor_state.h"
#include "ui/actions/dispatch.h"
#include "ui/i18n/lookup.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/style.h"

#ifndef QUORBLE_SUPPORT_URL
#define QUORBLE_SUPPORT_URL "https://quorble.app/support"
#endif

namespace quorble::ui::welcome_overlay {

namespace {

struct Close {};
struct NewProject {};
struct OpenProject {};
struct OpenRecent {
  std::filesystem::path path;
};
struct OpenSample {
  std::filesystem::path path;
};
using Action = std::optional<std::variant<Close, NewProject, OpenProject, OpenRecent, OpenSample>>;

ImU32 to_u32(theme::Color32 c) { return ImGui::ColorConvertFloat4ToU32(toolkit::straight_alpha(c)); }

void text(std::string_view t) { ImGui::TextUnformatted(t.data(), t.data() + t.size()); }

// A clickable card the width of the column; true when clicked.
bool project_card(const theme::AppTheme& t, float column, int id, std::string_view title, std::string_view subtitle,
                  bool primary, bool compact, ImVec2* centre = nullptr) {
  ImGui::PushID(id);
  const float height = compact ? 58.0f : 90.0f;
  const ImVec2 min = ImGui::GetCursorScreenPos();
  const float width = std::max(column, 1.0f);
  const bool clicked = ImGui::InvisibleButton("##card", ImVec2(width, height));
  const bool hovered = ImGui::IsItemHovered();
  const bool held = ImGui::IsItemActive();
  const ImVec2 max(min.x + width, min.y + height);
  if (centre) *centre = ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
  theme::Color32 fill = compact ? theme::Color32{0, 0, 0, 0} : t.core.surface_raised;
  if (primary) fill = t.core.primary_action;
  if (held) {
    fill = primary ? t.core.primary_action : t.core.surface_active;
  } else if (hovered) {
    fill = primary ? t.core.primary_action : t.core.surface_hover;
  }
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(min, max, to_u32(fill), 8.0f);
  if (ImGui::IsItemFocused()) dl->AddRect(min, max, to_u32(t.core.accent), 8.0f, 0, 1.0f);
  const ImU32 title_colour = primary ? IM_COL32_WHITE : to_u32(t.core.text_primary);
  const ImU32 sub_colour = primary ? IM_COL32_WHITE : to_u32(t.core.text_secondary);
  const float line = ImGui::GetTextLineHeight();
  const float block = line * 2.0f + 6.0f;
  const float top = min.y + (height - block) * 0.5f;
  dl->AddText(ImVec2(min.x + 16.0f, top), title_colour, title.data(), title.data() + title.size());
  dl->AddText(ImVec2(min.x + 16.0f, top + line + 6.0f), sub_colour, subtitle.data(), subtitle.data() + subtitle.size());
  ImGui::PopID();
  return clicked;
}

void start_actions(const theme::AppTheme& t, float column, editor_state::UiLanguage lang, Action& action) {
  text(i18n::tr(lang, "welcome.start"));
  ImGui::Dummy(ImVec2(0, 14.0f));
  if (project_card(t, column, 1, i18n::tr(lang, "welcome.new_project"), i18n::tr(lang, "welcome.new_project_hint"), true,
                   false)) {
    action = NewProject{};
  }
  ImGui::Dummy(ImVec2(0, 14.0f));
  if (project_card(t, column, 2, i18n::tr(lang, "welcome.open_project"), i18n::tr(lang, "welcome.open_project_hint"), false,
                   false)) {
    action = OpenProject{};
  }
}

void sample_projects(const theme::AppTheme& t, float column, editor_state::UiLanguage lang,
                     const std::vector<std::filesystem::path>& samples, Action& action, FrameRecord* record) {
  if (samples.empty()) return;
  ImGui::Dummy(ImVec2(0, 14.0f));
  text(i18n::tr(lang, "welcome.samples"));
  ImGui::Dummy(ImVec2(0, 10.0f));
  ImGui::PushID("samples");
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ImVec2 centre;
    const std::string title = file_stem_title(samples[i]);
    if (project_card(t, column, static_cast<int>(i), title, i18n::tr(lang, "welcome.sample_hint"), false, true, &centre)) {
      action = OpenSample{samples[i]};
    }
    if (i == 0 && record) {
      record->first_sample_x = centre.x;
      record->first_sample_y = centre.y;
    }
  }
  ImGui::PopID();
}

void recent_projects(const theme::AppTheme& t, float column, editor_state::UiLanguage lang,
                     const std::vector<std::filesystem::path>& recent, Action& action, FrameRecord* record) {
  text(i18n::tr(lang, "welcome.recent"));
  ImGui::Dummy(ImVec2(0, 10.0f));
  if (recent.empty()) {
    ImGui::PushStyleColor(ImGuiCol_Text, toolkit::straight_alpha(t.core.text_muted));
    text(i18n::tr(lang, "welcome.no_recent"));
    ImGui::PopStyleColor();
    return;
  }
  ImGui::PushID("recent");
  const std::size_t n = std::min(recent.size(), kMaxRecentProjects);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& path = recent[i];
    const std::string name = core::utf8_lossy(path.has_filename() ? path.filename().string() : path.string());
    const std::string parent = core::utf8_lossy(path.parent_path().string());
    if (project_card(t, column, static_cast<int>(i), name, parent, false, true)) action = OpenRecent{path};
    if (ImGui::IsItemHovered()) {
      const std::string full = core::utf8_lossy(path.string());
      ImGui::BeginTooltip();
      text(full);
      ImGui::EndTooltip();
    }
    if (record) ++record->recent_cards;
  }
  ImGui::PopID();
}

}  // namespace

CardLayout card_layout(float window_width, float window_height) {
  CardLayout out;
  out.width = std::min(std::fmax(window_width - 48.0f, 1.0f), kMaxCardWidth);
  out.max_height = std::fmax(window_height - 48.0f, 1.0f);
  out.two_columns = out.width >= kTwoColumnWidth;
  return out;
}

std::string file_stem_title(const std::filesystem::path& path) {
  if (!path.has_filename()) return core::utf8_lossy(path.string());
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  // A leading dot is part of the name, not an extension.
  if (dot == std::string::npos || dot == 0) return core::utf8_lossy(name);
  return core::utf8_lossy(std::string_view(name).substr(0, dot));
}

void open_support_page() {
  // The address is a fixed setting of the build, never text built at run
  // time, and goes to the platform's opener rather than a shell.
  if (SDL_OpenURL(QUORBLE_SUPPORT_URL) != 0) spdlog::warn("[quorble_ui::ui] support page did not open: {}", SDL_GetError());
}

void draw(toolkit::Context& ui, core::Composition& composition, command::CommandHistory& history,
          editor_state::EditorState& state, FrameRecord* record) {
  if (!state.show_welcome) return;
  const theme::AppTheme t = theme::theme(ui);
  const auto lang = state.ui_language;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const CardLayout layout = card_layout(viewport->WorkSize.x, viewport->WorkSize.y);
  if (record) *record = FrameRecord{.layout = layout};
  Action action;

  ImGui::SetNextWindowPos(ImVec2(viewport->WorkPos.x + viewport->WorkSize.x * 0.5f,
                                 viewport->WorkPos.y + viewport->WorkSize.y * 0.5f),
                          ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(layout.width, 64.0f), ImVec2(layout.width, layout.max_height));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 12.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(28.0f, 28.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, toolkit::straight_alpha(t.core.surface_panel));
  ImGui::PushStyleColor(ImGuiCol_Border, toolkit::straight_alpha(t.core.border_strong));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
                                 ImGuiWindowFlags_AlwaysAutoResize;
  if (ImGui::Begin("##quorble_welcome_card", nullptr, flags)) {
    ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
    if (record) {
      record->card_min_x = ImGui::GetWindowPos().x;
      record->card_min_y = ImGui::GetWindowPos().y;
    }
    // Close button over the top right corner.
    const ImVec2 win = ImGui::GetWindowPos();
    const ImVec2 saved = ImGui::GetCursorPos();
    ImGui::SetCursorScreenPos(ImVec2(win.x + layout.width - 44.0f, win.y + 12.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 16.0f);
    if (ImGui::Button("x##welcome_close", ImVec2(32.0f, 32.0f))) action = Close{};
    if (ImGui::IsItemHovered()) {
      ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
      ImGui::SetTooltip("%s", std::string(i18n::tr(lang, "welcome.close")).c_str());
    }
    ImGui::PopStyleVar();
    ImGui::SetCursorPos(saved);
    ImGui::Dummy(ImVec2(0, 32.0f));

    const float inner = layout.width - 56.0f;
    if (layout.two_columns) {
      const float column = std::max((inner - 40.0f) * 0.5f, 1.0f);
      const ImVec2 top = ImGui::GetCursorScreenPos();
      ImGui::BeginGroup();
      start_actions(t, column, lang, action);
      sample_projects(t, column, lang, state.sample_projects, action, record);
      ImGui::EndGroup();
      const float left_bottom = ImGui::GetItemRectMax().y;
      ImGui::SameLine(0.0f, 40.0f);
      ImGui::BeginGroup();
      recent_projects(t, column, lang, state.recent_projects, action, record);
      ImGui::EndGroup();
      const float bottom = std::max({left_bottom, ImGui::GetItemRectMax().y, top.y + 290.0f});
      const float line_x = top.x + column + 20.0f;
      ImGui::GetWindowDrawList()->AddLine(ImVec2(line_x, top.y), ImVec2(line_x, bottom), to_u32(t.core.border_subtle));
      ImGui::SetCursorScreenPos(ImVec2(top.x, bottom));
      ImGui::Dummy(ImVec2(inner, 0.0f));
    } else {
      start_actions(t, inner, lang, action);
      sample_projects(t, inner, lang, state.sample_projects, action, record);
      ImGui::Dummy(ImVec2(0, 24.0f));
      ImGui::Separator();
      ImGui::Dummy(ImVec2(0, 12.0f));
      recent_projects(t, inner, lang, state.recent_projects, action, record);
    }
    ImGui::Dummy(ImVec2(0, 20.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, toolkit::straight_alpha(t.core.text_muted));
    ImGui::TextWrapped("%s", std::string(i18n::tr(lang, "welcome.support_hint")).c_str());
    ImGui::PopStyleColor();
    if (ImGui::SmallButton(std::string(i18n::tr(lang, "help.support_development")).append("##support").c_str())) {
      open_support_page();
    }
  }
  ImGui::End();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(3);

  if (!action) return;
  std::visit(
      [&](auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, Close>) {
          state.show_welcome = false;
        } else if constexpr (std::is_same_v<A, OpenRecent>) {
          state.intents.emplace_back(editor_state::editor_intent::OpenProject{core::utf8_lossy(a.path.string()), 1});
        } else if constexpr (std::is_same_v<A, OpenSample>) {
          state.intents.emplace_back(editor_state::editor_intent::OpenProject{core::utf8_lossy(a.path.string()), 2});
        } else {
          // New and open go through the editor's actions, as a button of
          // the UI would run them, so unsaved changes are asked about there.
          const auto which = std::is_same_v<A, NewProject> ? actions::EditorAction::NewProject
                                                           : actions::EditorAction::OpenProject;
          (void)actions::dispatch_action(which, actions::ActionSource::PanelControl, false, false, composition, state,
                                         history);
        }
      },
      *action);
}

}  // namespace quorble::ui::welcome_overlay
