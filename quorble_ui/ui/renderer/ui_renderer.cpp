#include "ui/renderer/ui_renderer.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "core/base/log_target.h"
#include "editor_state/editor_state.h"
#include "ui/relative_pointer.h"
#include "ui/system/repaint.h"
#include "ui/theme/apply.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/window_layers.h"
#include "ui/toolkit/widgets.h"

namespace quorble::ui::renderer {

tl::expected<std::unique_ptr<UiRenderer>, std::string> UiRenderer::create(
    const render::gpu::Device& device, const render::gpu::Queue& queue, render::gpu::TextureFormat target_format,
    const FontFiles& fonts, std::vector<uint32_t> code_points) {
  auto painter = Painter::create(device, target_format);
  if (!painter) return tl::unexpected(painter.error());
  std::unique_ptr<UiRenderer> r(new UiRenderer());
  r->painter_ = std::make_unique<Painter>(std::move(*painter));
  r->user_textures_ = std::make_unique<GpuUserTextures>(device, queue, *r->painter_);
  ImGuiContext* previous = ImGui::GetCurrentContext();
  r->context_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(r->context_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags &= ~(ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad);
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  io.BackendPlatformName = "quorble_sdl";
  io.BackendRendererName = "quorble_gpu";
  toolkit::install_key_map(io);
  ImGui::StyleColorsDark();
  r->toolkit_ = std::make_unique<toolkit::Context>(r->context_);
  set_user_textures(*r->toolkit_, r->user_textures_.get());
  // The theme is in place before the first frame: the default density.
  theme::apply_theme(*r->toolkit_, theme::AppTheme::dark_with_density(theme::ThemeDensity::for_scale(1.0f)));
  r->fonts_ = fonts;
  r->code_points_ = std::move(code_points);
  auto uploaded = r->bake_fonts(queue);
  ImGui::SetCurrentContext(previous);
  if (!uploaded) return tl::unexpected(uploaded.error());
  return r;
}

UiRenderer::~UiRenderer() {
  if (context_) ImGui::DestroyContext(context_);
}

bool UiRenderer::handle_event(const SDL_Event& event, std::vector<std::string>& dropped_files) {
  if (event.type == SDL_DROPFILE) {
    if (event.drop.file) {
      dropped_files.emplace_back(event.drop.file);
      SDL_free(event.drop.file);
    }
    return true;
  }
  if (event.type == SDL_DROPTEXT || event.type == SDL_DROPBEGIN || event.type == SDL_DROPCOMPLETE) {
    // Dropped text is not an import; SDL hands over its copy to free.
    if (event.drop.file) SDL_free(event.drop.file);
    return true;
  }
  if (!log_.record(event)) return false;
  repaint_delay_ = std::chrono::nanoseconds{0};
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  const ImGuiIO& io = ImGui::GetIO();
  const bool consumed = io.WantCaptureMouse || io.WantCaptureKeyboard || io.WantTextInput;
  ImGui::SetCurrentContext(previous);
  return consumed;
}

tl::expected<void, std::string> UiRenderer::bake_fonts(const render::gpu::Queue& queue) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  const theme::AppTheme th = theme::theme(*toolkit_);
  const std::vector<theme::FontId> ids = toolkit::fonts_to_bake(*toolkit_, th.density.caption_text_size);
  const std::vector<ImFont*> built = build_font_atlas(*io.Fonts, fonts_, ids, code_points_);
  std::vector<toolkit::BakedFont> baked;
  if (built.size() == ids.size()) {
    for (size_t i = 0; i < ids.size(); ++i) baked.push_back({ids[i], built[i]});
  } else {
    // An atlas that cannot be built degrades text to the toolkit's own font.
    io.Fonts->Clear();
    ImFont* fallback = io.Fonts->AddFontDefault();
    io.Fonts->Build();
    for (const theme::FontId& id : ids) baked.push_back({id, fallback});
  }
  // Unstyled text is body text.
  io.FontDefault = nullptr;
  const theme::FontId body = toolkit_->style().text.text_style(theme::TextStyle::Body);
  for (const toolkit::BakedFont& f : baked) {
    if (f.id == body) io.FontDefault = f.font;
  }
  toolkit::set_baked_fonts(*toolkit_, std::move(baked));
  auto uploaded = painter_->upload_font_atlas(queue, *io.Fonts);
  ImGui::SetCurrentContext(previous);
  if (uploaded) baked_font_size_ = body.size;
  return uploaded;
}

tl::expected<void, std::string> UiRenderer::update_presentation(const render::gpu::Queue& queue,
                                                                const editor_state::WindowHandle& window,
                                                                editor_state::EditorState& state) {
  theme::update_ui_scale_for_window(*toolkit_, window, state);
  theme::set_reduced_motion(*toolkit_, state.reduced_motion);
  const float size = theme::theme(*toolkit_).density.body_text_size;
  if (size != baked_font_size_ || toolkit::fonts_requested(*toolkit_)) return bake_fonts(queue);
  return {};
}

namespace {

spdlog::logger& accessibility_log() {
  static const std::shared_ptr<spdlog::logger> logger = core::target_logger("quorble.accessibility");
  return *logger;
}

}  // namespace

void UiRenderer::handle_accessibility_event(AccessibilityEvent event, std::string_view action, uint64_t target) {
  switch (event) {
    case AccessibilityEvent::InitialTreeRequested:
      accessibility_log().info("native_initial_tree_requested");
      repaint_delay_ = std::chrono::nanoseconds{0};
      break;
    case AccessibilityEvent::ActionRequested: {
      accessibility_log().debug("native_action_requested action={}", action);
      toolkit::InputEvent e;
      e.kind = toolkit::InputKind::AccessibilityAction;
      e.text = std::string(action);
      e.target = target;
      log_.push(std::move(e));
      repaint_delay_ = std::chrono::nanoseconds{0};
      break;
    }
    case AccessibilityEvent::BridgeDeactivated:
      accessibility_log().info("native_bridge_deactivated");
      break;
  }
}

void UiRenderer::begin_frame(float width, float height, float pixels_per_point, double delta_seconds) {
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(width, height);
  io.DisplayFramebufferScale = ImVec2(pixels_per_point, pixels_per_point);
  io.DeltaTime = delta_seconds > 0.0 ? static_cast<float>(delta_seconds) : 1.0f / 60.0f;
  relative_pointer::PointerMemory memory;
  memory.primary_held = io.MouseDown[0];
  if (ImGui::IsMousePosValid(&io.MousePos)) memory.position = std::make_pair(io.MousePos.x, io.MousePos.y);
  relative_pointer::filter_input(*toolkit_, log_, pixels_per_point, memory);
  // Accessibility actions reach the widgets they name: a click is
  // synthesised, focus moved. What the widgets know themselves stays logged.
  toolkit::route_accessibility_actions(log_, toolkit_->interaction());
  // The widgets read this frame's share of the log (typed text, the input
  // method's composition, Enter); what the feed defers waits for the next.
  log_.feed(io);
  std::vector<toolkit::InputEvent> frame_events(log_.fed().begin(), log_.fed().end());
  toolkit_->layers().begin_frame();
  toolkit_->accessibility().begin_frame();
  ImGui::NewFrame();
  toolkit::bind_frame_input(*toolkit_, std::move(frame_events));
  {
    toolkit::PointerFrame pointer;
    if (ImGui::IsMousePosValid(&io.MousePos)) pointer.position = std::make_pair(io.MousePos.x, io.MousePos.y);
    pointer.pressed = io.MouseClicked[0];
    pointer.released = io.MouseReleased[0];
    toolkit_->interaction().begin_frame(pointer);
  }
  if (!io.MouseDown[0]) relative_pointer::end(*toolkit_);
}

tl::expected<void, std::string> UiRenderer::end_frame_and_draw(const render::gpu::Queue& queue,
                                                               render::gpu::CommandEncoder& encoder,
                                                               const render::gpu::TextureView& target) {
  ImGui::SetCurrentContext(context_);
  ImGui::EndFrame();
  toolkit_->interaction().end_frame();
  // The toolkit's popups, modals and tooltips join this frame's layers.
  toolkit::register_toolkit_windows(toolkit_->layers(), context_);
  ImGui::Render();
  draw_data_ = ImGui::GetDrawData();
  {
    // The toolkit keeps its own timers; the next frame is due when one of
    // them changes what is shown.
    const ImGuiIO& io = ImGui::GetIO();
    const bool busy = !log_.events().empty() || ImGui::IsAnyMouseDown() || relative_pointer::state(*toolkit_) ||
                      ImGui::IsAnyItemActive();
    if (busy) {
      repaint_delay_ = std::chrono::nanoseconds{0};
    } else if (io.WantTextInput) {
      // The caret blinks on a 1.2 s cycle, visible for its first 0.8 s.
      repaint_delay_ = std::chrono::milliseconds(400);
    } else {
      repaint_delay_ = kNoRepaint;
    }
    // Widgets that change by themselves asked for a frame of their own.
    if (const auto asked = system::take_repaint_request(*toolkit_)) repaint_delay_ = std::min(repaint_delay_, *asked);
  }
  // Text input (and with it the input method) is on only while a text
  // field wants it, so plain keys reach shortcuts unchanged.
  if (window_) {
    const bool want_text = ImGui::GetIO().WantTextInput;
    if (text_input_ != want_text) {
      if (want_text) {
        SDL_StartTextInput();
      } else {
        SDL_StopTextInput();
      }
      text_input_ = want_text;
    }
    // The input method's candidate window opens at the focused field's
    // caret: its top left, one line of the field's text high.
    std::optional<toolkit::Rect> caret;
    if (want_text) {
      const ImGuiContext& g = *context_;
      const ImVec2 top_left = g.PlatformImePos;
      caret = toolkit::Rect{top_left.x, top_left.y, top_left.x + 1.0f, top_left.y + g.FontSize};
    }
    if (caret && (!text_input_rect_ || caret->min_x != text_input_rect_->min_x ||
                  caret->min_y != text_input_rect_->min_y || caret->max_y != text_input_rect_->max_y)) {
      SDL_Rect r{static_cast<int>(std::floor(caret->min_x)), static_cast<int>(std::floor(caret->min_y)), 1,
                 std::max(1, static_cast<int>(std::ceil(caret->max_y - caret->min_y)))};
      SDL_SetTextInputRect(&r);
    }
    text_input_rect_ = caret;
  }
  // Window commands in the order the UI issued them.
  for (const relative_pointer::WindowCommand& c : relative_pointer::take_window_commands(*toolkit_)) {
    using Kind = relative_pointer::WindowCommand::Kind;
    switch (c.kind) {
      case Kind::GrabLocked: SDL_SetRelativeMouseMode(SDL_TRUE); break;
      case Kind::GrabNone: SDL_SetRelativeMouseMode(SDL_FALSE); break;
      case Kind::HideCursor: SDL_ShowCursor(SDL_DISABLE); break;
      case Kind::ShowCursor: SDL_ShowCursor(SDL_ENABLE); break;
      case Kind::SetCursorPosition:
        if (window_) SDL_WarpMouseInWindow(window_, static_cast<int>(c.x), static_cast<int>(c.y));
        break;
    }
  }
  auto drawn = painter_->draw(queue, encoder, target, draw_data_);
  user_textures_->end_frame();
  if (!drawn) return drawn;
  // Text sizes this frame asked for are baked now, between frames: the pass
  // just recorded keeps the atlas it was recorded with.
  if (toolkit::fonts_requested(*toolkit_)) return bake_fonts(queue);
  return {};
}

}  // namespace quorble::ui::renderer
