#pragma once

// A headless toolkit pass for the frame's tests: a Dear ImGui context with
// its font atlas built and a fixed display size, stepped frame by frame
// with scripted pointer input; and a command that counts in a shared value.

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <memory>
#include <string>

#include "command/history.h"
#include "core/composition/composition.h"
#include "ui/toolkit/context.h"

namespace quorble::ui::testing {

class HeadlessUi {
 public:
  explicit HeadlessUi(float width = 1280.0f, float height = 800.0f) {
    previous_ = ImGui::GetCurrentContext();
    imgui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = 1.0f / 60.0f;
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    toolkit_ = std::make_unique<toolkit::Context>(imgui_);
  }
  ~HeadlessUi() {
    toolkit_.reset();
    ImGui::DestroyContext(imgui_);
    ImGui::SetCurrentContext(previous_);
  }
  HeadlessUi(const HeadlessUi&) = delete;
  HeadlessUi& operator=(const HeadlessUi&) = delete;

  toolkit::Context& toolkit() { return *toolkit_; }
  ImGuiContext* imgui() { return imgui_; }
  ImGuiIO& io() { return imgui_->IO; }

  // Pointer input for the next frame.
  void move(float x, float y) { io().MousePos = ImVec2(x, y); }
  void button(int b, bool down) { io().MouseDown[b] = down; }

  // One toolkit pass around `build`.
  void frame(const std::function<void()>& build) {
    ImGui::SetCurrentContext(imgui_);
    ImGui::NewFrame();
    build();
    ImGui::Render();
  }

 private:
  ImGuiContext* previous_ = nullptr;
  ImGuiContext* imgui_ = nullptr;
  std::unique_ptr<toolkit::Context> toolkit_;
};

// Adds `delta` to a shared value; undo takes it back.
class AddStep final : public command::Command {
 public:
  AddStep(int& value, int delta) : value_(&value), delta_(delta) {}
  command::CommandResult execute(core::Composition&) override {
    *value_ += delta_;
    return {};
  }
  command::CommandResult undo(core::Composition&) override {
    *value_ -= delta_;
    return {};
  }
  std::string_view id() const override { return "AddStep"; }
  bool can_merge_with(const command::Command&) const override { return false; }
  void merge_with(command::CommandPtr) override {}

 private:
  int* value_;
  int delta_;
};

}  // namespace quorble::ui::testing
