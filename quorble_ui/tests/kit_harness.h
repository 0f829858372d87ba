#pragma once

// The headless harness of the widget kit: a toolkit context with the
// built-in font and the theme at a UI scale, one full-window panel per
// frame, and input pushed through the input log as the renderer feeds it.
// Frames are 1/60 s apart.

#include <imgui.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/theme/apply.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/event_log.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::testing {

class KitHarness {
 public:
  explicit KitHarness(float width = 500.0f, float height = 400.0f, float scale = 1.0f)
      : width_(width), height_(height) {
    previous_ = ImGui::GetCurrentContext();
    imgui_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.Fonts->SetTexID(1);
    toolkit::install_key_map(io);
    context_ = std::make_unique<toolkit::Context>(imgui_);
    theme::apply_ui_scale(*context_, scale);
  }
  ~KitHarness() {
    ImGui::DestroyContext(imgui_);
    ImGui::SetCurrentContext(previous_);
  }
  KitHarness(const KitHarness&) = delete;
  KitHarness& operator=(const KitHarness&) = delete;

  toolkit::Context& ui() { return *context_; }
  void set_size(float width, float height) {
    width_ = width;
    height_ = height;
  }

  // Input for the next frame.
  void move(float x, float y) { push({.kind = toolkit::InputKind::PointerMove, .x = x, .y = y}); }
  void button(float x, float y, bool down, toolkit::PointerButton b = toolkit::PointerButton::Primary) {
    push({.kind = toolkit::InputKind::PointerButton, .x = x, .y = y, .button = b, .down = down, .click_count = 1});
  }
  void key(int32_t key_code, int32_t scan_code, bool down = true, toolkit::Modifiers m = {}) {
    push({.kind = toolkit::InputKind::Key, .down = down, .key_code = key_code, .scan_code = scan_code, .modifiers = m});
  }
  void text(std::string t) { push({.kind = toolkit::InputKind::Text, .text = std::move(t)}); }
  void composition(std::string t) { push({.kind = toolkit::InputKind::ImeComposition, .text = std::move(t)}); }
  void push(toolkit::InputEvent e) { log_.push(std::move(e)); }

  // A press at a point in one frame and the release in the next.
  void click(float x, float y, const std::function<void()>& build) {
    move(x, y);
    step(build);
    button(x, y, true);
    step(build);
    button(x, y, false);
    step(build);
  }
  // A key press and its release in one frame each.
  void tap(int32_t key_code, int32_t scan_code, const std::function<void()>& build) {
    key(key_code, scan_code, true);
    step(build);
    key(key_code, scan_code, false);
    step(build);
  }

  // One frame: the body runs inside a panel covering the window.
  void step(const std::function<void()>& build) {
    ImGui::SetCurrentContext(imgui_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width_, height_);
    io.DeltaTime = 1.0f / 60.0f;
    log_.feed(io);
    ImGui::NewFrame();
    toolkit::bind_frame_input(*context_, {log_.fed().begin(), log_.fed().end()});
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(width_, height_));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##kit_panel", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove);
    ImGui::PopStyleVar();
    build();
    ImGui::End();
    ImGui::Render();
  }

 private:
  float width_;
  float height_;
  ImGuiContext* previous_ = nullptr;
  ImGuiContext* imgui_ = nullptr;
  std::unique_ptr<toolkit::Context> context_;
  toolkit::EventLog log_;
};

}  // namespace quorble::ui::testing
