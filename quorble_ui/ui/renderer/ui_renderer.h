#pragma once

// Joins the main window, the toolkit and the GPU: window events go into the
// input log between frames, a frame is begun with the logged input and ended
// by painting the toolkit's draw lists into the target view.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "render/gpu/gpu.h"
#include "ui/renderer/fonts.h"
#include "ui/renderer/painter.h"
#include "ui/renderer/user_textures.h"
#include "ui/toolkit/context.h"
#include "ui/toolkit/event_log.h"

union SDL_Event;
struct SDL_Window;

namespace quorble::editor_state {
struct EditorState;
class WindowHandle;
}  // namespace quorble::editor_state
struct ImGuiContext;
struct ImDrawData;

namespace quorble::ui::renderer {

class UiRenderer {
 public:
  // A fresh toolkit context with the fonts baked for the given code points
  // (the texts the UI shows) at the body text size of the default theme;
  // keyboard navigation stays off.
  static tl::expected<std::unique_ptr<UiRenderer>, std::string> create(
      const render::gpu::Device& device, const render::gpu::Queue& queue,
      render::gpu::TextureFormat target_format, const FontFiles& fonts, std::vector<uint32_t> code_points);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // The window that carries out the UI's window commands (cursor grab,
  // visibility and position) at the end of each frame.
  void set_window(SDL_Window* window) { window_ = window; }

  // Feeds one window event between frames; returns whether the UI consumed
  // it. A dropped file never reaches the toolkit: its path is appended to
  // `dropped_files` and the event counts as consumed.
  bool handle_event(const SDL_Event& event, std::vector<std::string>& dropped_files);

  // Derives the UI scale from the window (or the manual setting) and applies
  // the reduced-motion preference; called at the start of every frame,
  // before `begin_frame`. A changed scale bakes the fonts again at the body
  // text size of the new scale. Errors are those of the atlas upload.
  tl::expected<void, std::string> update_presentation(const render::gpu::Queue& queue,
                                                      const editor_state::WindowHandle& window,
                                                      editor_state::EditorState& state);
  // The pixel size the fonts were last baked at.
  float baked_font_size() const { return baked_font_size_; }

  // Events of the accessibility bridge, fed between frames.
  enum class AccessibilityEvent { InitialTreeRequested, ActionRequested, BridgeDeactivated };
  // An action names what to do ("Click", "Focus") and the widget id.
  void handle_accessibility_event(AccessibilityEvent event, std::string_view action = {}, uint64_t target = 0);

  // Starts a toolkit pass over a window of this size in points.
  void begin_frame(float width, float height, float pixels_per_point, double delta_seconds);
  // Ends the pass and records its painting into the encoder.
  tl::expected<void, std::string> end_frame_and_draw(const render::gpu::Queue& queue,
                                                     render::gpu::CommandEncoder& encoder,
                                                     const render::gpu::TextureView& target);

  // Where the input method's window was last told the caret is (window
  // points); nothing while no text field has the keyboard.
  const std::optional<toolkit::Rect>& text_input_rect() const { return text_input_rect_; }

  ImGuiContext* context() const { return context_; }
  toolkit::Context& toolkit() { return *toolkit_; }
  toolkit::EventLog& event_log() { return log_; }
  Painter& painter() { return *painter_; }
  // The draw lists of the last ended frame (null before the first).
  const ImDrawData* draw_data() const { return draw_data_; }
  // How long the UI may wait before its next frame: zero to draw at once,
  // `kNoRepaint` when nothing asks for one (input, a held button, a drag, a
  // blinking caret).
  std::chrono::nanoseconds repaint_delay() const { return repaint_delay_; }
  static constexpr std::chrono::nanoseconds kNoRepaint = std::chrono::nanoseconds::max();

 private:
  UiRenderer() = default;
  // Bakes the text styles' fonts and the requested sizes (see toolkit/text.h).
  tl::expected<void, std::string> bake_fonts(const render::gpu::Queue& queue);

  ImGuiContext* context_ = nullptr;
  SDL_Window* window_ = nullptr;
  std::optional<bool> text_input_;  // what the window was last told
  std::optional<toolkit::Rect> text_input_rect_;
  std::unique_ptr<toolkit::Context> toolkit_;
  FontFiles fonts_;
  std::vector<uint32_t> code_points_;
  float baked_font_size_ = 0.0f;
  toolkit::EventLog log_;
  std::unique_ptr<Painter> painter_;
  std::unique_ptr<GpuUserTextures> user_textures_;
  const ImDrawData* draw_data_ = nullptr;
  std::chrono::nanoseconds repaint_delay_{0};
};

}  // namespace quorble::ui::renderer
