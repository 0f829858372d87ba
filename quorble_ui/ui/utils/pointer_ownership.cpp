#include "ui/utils/pointer_ownership.h"

#include <imgui.h>
#include <imgui_internal.h>

namespace quorble::ui::utils {

std::optional<std::pair<float, float>> ownership_position(const toolkit::Context& context) {
  const ImGuiContext* imgui = context.imgui();
  if (!imgui) return std::nullopt;
  const ImGuiIO& io = imgui->IO;
  if (io.MousePos.x > -FLT_MAX && io.MousePos.y > -FLT_MAX) return std::make_pair(io.MousePos.x, io.MousePos.y);
  if (io.MouseClicked[0] || io.MouseDown[0]) return std::make_pair(io.MouseClickedPos[0].x, io.MouseClickedPos[0].y);
  return std::nullopt;
}

bool ui_owns_pointer(const toolkit::Context& context, toolkit::LayerId region) {
  const auto position = ownership_position(context);
  if (!position) return true;
  return context.layers().topmost_at(position->first, position->second) == region;
}

bool response_owns_pointer(const toolkit::Context& context, const toolkit::Response& response) {
  return ui_owns_pointer(context, response.layer);
}

}  // namespace quorble::ui::utils
