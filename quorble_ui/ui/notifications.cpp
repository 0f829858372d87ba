#include "ui/notifications.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <imgui.h>
#include <imgui_internal.h>
#include <spdlog/spdlog.h>

#include "core/base/log_target.h"
#include "ui/i18n/lookup.h"
#include "ui/system/repaint.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/style.h"

namespace quorble::ui {

using editor_state::ToastNotification;
using editor_state::ToastSeverity;

namespace {

constexpr toolkit::MemoryKey kLayoutKey = 0x544F'4153'544C'4159ULL;
constexpr const char* kLayerName = "##quorble_toasts";

float elapsed_secs(editor_state::MonotonicInstant now, editor_state::MonotonicInstant created) {
  if (now < created) return 0.0f;
  return std::chrono::duration<float>(now - created).count();
}

struct SeverityLook {
  theme::Color32 accent;
  // Until the icon font is in, a plain glyph stands for the icon.
  const char* glyph;
  std::string_view title;
};

SeverityLook look_of(const theme::AppTheme& t, editor_state::UiLanguage lang, ToastSeverity s) {
  switch (s) {
    case ToastSeverity::Info:
      return {t.core.info, "i", i18n::tr(lang, "toast.title.info")};
    case ToastSeverity::Success:
      return {t.core.success, "+", i18n::tr(lang, "toast.title.success")};
    case ToastSeverity::Warning:
      return {t.core.warning, "!", i18n::tr(lang, "toast.title.warning")};
    case ToastSeverity::Error:
      break;
  }
  return {t.core.error, "!", i18n::tr(lang, "toast.title.error")};
}

ImU32 to_u32(theme::Color32 c) { return ImGui::ColorConvertFloat4ToU32(toolkit::straight_alpha(c)); }

}  // namespace

float toast_opacity(float elapsed, float duration, float fade_in, float fade_out) {
  const float a_in = fade_in > 0.0f ? std::min(elapsed / fade_in, 1.0f) : 1.0f;
  const float remaining = std::max(duration - elapsed, 0.0f);
  const float a_out = fade_out > 0.0f ? std::min(remaining / fade_out, 1.0f) : 1.0f;
  return a_in * a_out;
}

theme::Color32 faded(theme::Color32 c, float alpha) {
  auto f = [alpha](std::uint8_t v) {
    return static_cast<std::uint8_t>(std::min(std::lround(static_cast<float>(v) * alpha), 255L));
  };
  return {f(c.r), f(c.g), f(c.b), f(c.a)};
}

std::vector<ToastCardLayout> last_toast_layout(const toolkit::Context& ui) {
  return ui.get<std::vector<ToastCardLayout>>(kLayoutKey).value_or(std::vector<ToastCardLayout>{});
}

void draw_notifications(toolkit::Context& ui, editor_state::EditorState& state) {
  const auto now = std::chrono::steady_clock::now();
  std::erase_if(state.toasts, [&](const ToastNotification& t) {
    return elapsed_secs(now, t.created_at) >= t.duration_secs;
  });
  std::vector<ToastCardLayout> layout;
  if (state.toasts.empty()) {
    ui.set(kLayoutKey, std::move(layout));
    return;
  }

  const theme::AppTheme t = theme::theme(ui);
  const float s = theme::current_ui_scale(ui);
  const float m = 12.0f * s;
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const ImVec2 r_min = viewport->WorkPos;
  const ImVec2 r_max(viewport->WorkPos.x + viewport->WorkSize.x, viewport->WorkPos.y + viewport->WorkSize.y);
  const float width = std::max(std::min(324.0f * s, (r_max.x - m) - (r_min.x + m)), 1.0f);
  const float max_height = std::max((r_max.y - m) - (r_min.y + m), 1.0f);
  const float fade_in = theme::motion_duration(ui, kToastFadeInSecs);
  const float fade_out = theme::motion_duration(ui, kToastFadeOutSecs);
  const auto sorted = editor_state::toasts_in_display_order(state.toasts);

  ImGui::SetNextWindowPos(ImVec2(r_max.x - m, r_max.y - m), ImGuiCond_Always, ImVec2(1.0f, 1.0f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, max_height));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 8.0f * s));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                                 ImGuiWindowFlags_NoBackground;
  ImGui::SetNextWindowBgAlpha(0.0f);
  ImGui::Begin(kLayerName, nullptr, flags & ~ImGuiWindowFlags_NoScrollbar);
  // Above panels, windows and popups, as tooltips are.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  const float scrollbar = ImGui::GetCurrentWindow()->ScrollbarY ? ImGui::GetStyle().ScrollbarSize : 0.0f;
  const float card_width = width - scrollbar;

  std::vector<std::uint64_t> dismissed;
  for (const ToastNotification* toast : sorted) {
    const float e = elapsed_secs(now, toast->created_at);
    const float alpha = toast_opacity(e, toast->duration_secs, fade_in, fade_out);
    const float remaining = std::max(toast->duration_secs - e, 0.0f);
    if (e < fade_in || remaining < fade_out) {
      system::request_repaint(ui);
    } else {
      system::request_repaint_after(
          ui, std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::duration<float>(std::max(remaining - fade_out, 0.0f))));
    }
    const SeverityLook look = look_of(t, state.ui_language, toast->severity);
    const theme::Color32 accent = faded(look.accent, alpha);

    ImGui::PushID(static_cast<int>(toast->id ^ (toast->id >> 32)));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float pad_x = std::clamp(std::trunc(12.0f * s), -128.0f, 127.0f);
    const float pad_y = std::clamp(std::trunc(9.0f * s), -128.0f, 127.0f);
    const float content_width = std::max(card_width - 26.0f * s - ImGui::GetStyle().ScrollbarSize, 1.0f);
    ImGui::SetCursorScreenPos(ImVec2(start.x + pad_x, start.y + pad_y));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + content_width);
    ImGui::PushStyleColor(ImGuiCol_Text, toolkit::straight_alpha(accent));
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(look.glyph);
    ImGui::SameLine();
    ImGui::TextUnformatted(look.title.data(), look.title.data() + look.title.size());
    ImGui::PopStyleColor();
    // The close button at the right end of the header row.
    ImGui::SameLine(start.x - ImGui::GetWindowPos().x + card_width - pad_x - ImGui::GetFrameHeight());
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, toolkit::straight_alpha(faded(t.core.text_secondary, alpha)));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    const std::string_view close_label = i18n::tr(state.ui_language, "common.close");
    const bool close = ImGui::Button("x##close", ImVec2(ImGui::GetFrameHeight(), ImGui::GetFrameHeight()));
    const ImVec2 close_min = ImGui::GetItemRectMin();
    const ImVec2 close_max = ImGui::GetItemRectMax();
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", static_cast<int>(close_label.size()), close_label.data());
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(4);
    if (close) dismissed.push_back(toast->id);
    ImGui::Dummy(ImVec2(0.0f, 4.0f * s));
    ImGui::PushStyleColor(ImGuiCol_Text, toolkit::straight_alpha(faded(t.core.text_primary, alpha)));
    ImGui::TextUnformatted(toast->message.data(), toast->message.data() + toast->message.size());
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    const ImVec2 end(start.x + card_width, ImGui::GetItemRectMax().y + pad_y);
    dl->ChannelsSetCurrent(0);
    dl->AddRectFilled(start, end, to_u32(faded(t.core.surface_panel, alpha)), 2.0f);
    dl->AddRect(start, end, to_u32(faded(t.core.border_subtle, alpha)), 2.0f, 0, 1.0f);
    dl->ChannelsMerge();
    dl->AddRectFilled(start, ImVec2(start.x + 3.0f * s, end.y), to_u32(accent));
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(end.x - start.x, end.y - start.y));
    ImGui::PopID();
    layout.push_back({toast->id, start.x, start.y, end.x, end.y, (close_min.x + close_max.x) * 0.5f,
                      (close_min.y + close_max.y) * 0.5f, alpha});
  }
  ImGui::End();
  ImGui::PopStyleVar(3);
  ui.set(kLayoutKey, std::move(layout));

  if (!dismissed.empty()) {
    std::erase_if(state.toasts, [&](const ToastNotification& toast) {
      return std::find(dismissed.begin(), dismissed.end(), toast.id) != dismissed.end();
    });
  }
}

void notify_preferences_save_result(editor_state::EditorState& state, std::optional<std::string> error) {
  if (!error) return;
  static const auto logger = core::target_logger("quorble_ui::ui");
  logger->warn("Failed to save preferences: {}", *error);
  state.push_toast(ToastSeverity::Warning, i18n::tr(state.ui_language, "toast.preferences_save_failed"), 7.0f);
}

}  // namespace quorble::ui
