#include "ui/panels/palette_parts.h"

#include <imgui.h>

#include <algorithm>
#include <string>

namespace quorble::ui::panels {

float palette_results_height() {
  // Bounded by the screen alone: the palette's modal sizes itself to its
  // contents, so the room left inside it would shrink the list to nothing.
  const float screen_h = ImGui::GetIO().DisplaySize.y;
  return std::clamp(screen_h - 260.0f, 168.0f, 300.0f);
}

void keep_palette_row_visible(const toolkit::WidgetResponse& row) {
  const float step = (row.rect.max_y - row.rect.min_y) + ImGui::GetStyle().ItemSpacing.y;
  const float top = row.rect.min_y - step;
  const float bottom = row.rect.max_y + 2.0f * step;
  const float visible_top = ImGui::GetWindowPos().y;
  const float visible_bottom = visible_top + ImGui::GetWindowHeight();
  if (top < visible_top) {
    ImGui::SetScrollY(std::max(ImGui::GetScrollY() - (visible_top - top), 0.0f));
  } else if (bottom > visible_bottom) {
    ImGui::SetScrollY(ImGui::GetScrollY() + (bottom - visible_bottom));
  }
}

int palette_footer(std::string_view apply, std::string_view cancel, bool apply_enabled, std::string_view id) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const float control_h = ImGui::GetFrameHeight();
  ImGui::Dummy(ImVec2(0.0f, 6.0f));
  ImGui::Separator();
  ImGui::Dummy(ImVec2(0.0f, 3.0f));
  const float apply_w =
      std::max(88.0f, ImGui::CalcTextSize(apply.data(), apply.data() + apply.size()).x + 2.0f * style.FramePadding.x);
  const float cancel_w = ImGui::CalcTextSize(cancel.data(), cancel.data() + cancel.size()).x + 2.0f * style.FramePadding.x;
  const float right = ImGui::GetContentRegionMax().x - 8.0f;
  ImGui::SetCursorPosX(std::max(right - apply_w - style.ItemSpacing.x - cancel_w, 8.0f));
  int result = 0;
  // Labels are fixed translations; the ids are pushed apart from them.
  ImGui::PushID(id.data(), id.data() + id.size());
  const std::string cancel_label = std::string(cancel) + "##cancel";
  if (ImGui::Button(cancel_label.c_str(), ImVec2(cancel_w, control_h))) result = -1;
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%.*s", static_cast<int>(cancel.size()), cancel.data());
  ImGui::SameLine();
  ImGui::BeginDisabled(!apply_enabled);
  const std::string apply_label = std::string(apply) + "##apply";
  if (ImGui::Button(apply_label.c_str(), ImVec2(apply_w, control_h)) && apply_enabled) result = 1;
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    ImGui::SetTooltip("%.*s", static_cast<int>(apply.size()), apply.data());
  }
  ImGui::EndDisabled();
  ImGui::PopID();
  return result;
}

}  // namespace quorble::ui::panels
