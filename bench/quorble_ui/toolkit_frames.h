#pragma once

// A toolkit context with ImGui's built-in font that draws one full-size
// panel per frame, for benchmarks of widgets and dialogs.

#include <imgui.h>

#include <memory>

#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::bench_support {

class ToolkitFrames {
 public:
  ToolkitFrames(float width, float height) : width_(width), height_(height) {
    imgui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.Fonts->AddFontDefault();
    unsigned char* px = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    io.Fonts->SetTexID(1);
    toolkit::install_key_map(io);
    context_ = std::make_unique<toolkit::Context>(imgui_);
    theme::apply_ui_scale(*context_, 1.0f);
  }
  ~ToolkitFrames() { ImGui::DestroyContext(imgui_); }
  ToolkitFrames(const ToolkitFrames&) = delete;
  ToolkitFrames& operator=(const ToolkitFrames&) = delete;

  template <class F>
  void frame(F&& body) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width_, height_);
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    toolkit::bind_frame_input(*context_, {});
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width_, height_));
    ImGui::Begin("##bench", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
    body(*context_);
    ImGui::End();
    ImGui::Render();
  }

 private:
  float width_;
  float height_;
  ImGuiContext* imgui_ = nullptr;
  std::unique_ptr<toolkit::Context> context_;
};

}  // namespace quorble::ui::bench_support
