// STAND-IN for the UI frame; see ui_pass_standin.h.
#include "app/ui_pass_standin.h"

#include <imgui.h>

#include <algorithm>

#include "core/project/project.h"
#include "ui/toolkit/context.h"

namespace quorble::app {

void draw_ui(ui::toolkit::Context& context, core::Composition& /*composition*/,
             std::shared_ptr<const core::Project> /*snapshot*/, editor_state::EditorState& /*state*/,
             command::CommandHistory& /*history*/, std::optional<ui::renderer::TextureId> composition_texture,
             std::uint32_t composition_width, std::uint32_t composition_height, render::Renderer& /*renderer*/) {
  if (!context.imgui()) return;
  ImGui::SetCurrentContext(context.imgui());
  const ImGuiViewport* viewport = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(viewport->Pos);
  ImGui::SetNextWindowSize(viewport->Size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.11f, 0.11f, 0.12f, 1.0f));
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                 ImGuiWindowFlags_NoNav;
  ImGui::Begin("##dock_area", nullptr, flags);
  if (composition_texture && composition_width > 0 && composition_height > 0) {
    // Fitted into the area with a margin, keeping the composition's shape.
    const float margin = 16.0f;
    const float avail_w = std::max(viewport->Size.x - 2.0f * margin, 1.0f);
    const float avail_h = std::max(viewport->Size.y - 2.0f * margin, 1.0f);
    const float scale = std::min(avail_w / static_cast<float>(composition_width),
                                 avail_h / static_cast<float>(composition_height));
    const ImVec2 size(static_cast<float>(composition_width) * scale, static_cast<float>(composition_height) * scale);
    const ImVec2 min(viewport->Pos.x + (viewport->Size.x - size.x) * 0.5f,
                     viewport->Pos.y + (viewport->Size.y - size.y) * 0.5f);
    ImGui::GetWindowDrawList()->AddImage(static_cast<ImTextureID>(*composition_texture), min,
                                         ImVec2(min.x + size.x, min.y + size.y));
  }
  ImGui::End();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(2);
}

}  // namespace quorble::app
