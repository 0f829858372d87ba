#include "ui/frame/standins/modal_shell_standin.h"

#include <algorithm>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/system/region.h"

namespace quorble::ui::standin {

ModalShellResponse show_modal_shell(toolkit::Context&, std::uint64_t id, float width, float max_height,
                                    std::string_view title, std::string_view close_label, bool scroll,
                                    const std::function<void()>& body) {
  ModalShellResponse response;
  // The id is ours alone: titles may carry user text (a project's name).
  const std::string name = "##quorble_modal_" + std::to_string(id);
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  const float w = std::min(std::max(viewport->WorkSize.x - 80.0f, 1.0f), width);
  const float h = std::min(std::max(viewport->WorkSize.y - 80.0f, 1.0f), std::min(max_height, 720.0f));
  if (!ImGui::IsPopupOpen(name.c_str())) ImGui::OpenPopup(name.c_str());
  ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(w, 0.0f), ImVec2(w, h));
  ImGui::PushStyleColor(ImGuiCol_ModalWindowDimBg, ImVec4(0.0f, 0.0f, 0.0f, 140.0f / 255.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(16.0f, 16.0f));
  const bool open = ImGui::BeginPopupModal(name.c_str(), nullptr,
                                           ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_AlwaysAutoResize |
                                               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
  if (!open) return response;
  ImGui::AlignTextToFramePadding();
  ImGui::TextUnformatted(title.data(), title.data() + title.size());
  ImGui::SameLine(std::max(w - 16.0f - ImGui::CalcTextSize(close_label.data(), close_label.data() + close_label.size()).x -
                               ImGui::GetStyle().FramePadding.x * 2.0f,
                           0.0f));
  ImGui::PushID("close");
  if (ImGui::Button(std::string(close_label).c_str())) response.close_requested = true;
  ImGui::PopID();
  ImGui::Separator();
  if (scroll) {
    ImGui::BeginChild("##body", ImVec2(0.0f, std::max(h - ImGui::GetCursorPosY() - 16.0f, 1.0f)));
    body();
    ImGui::EndChild();
  } else {
    body();
  }
  if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && system::key_pressed(ImGui::GetCurrentContext(), system::escape_scan_code())) {
    response.close_requested = true;
  }
  if (response.close_requested) ImGui::CloseCurrentPopup();
  ImGui::EndPopup();
  return response;
}

}  // namespace quorble::ui::standin
