// Window events, worker wake-ups, and the loop's repaint and sleep
// decisions: input always takes priority over background cache work, and
// an idle editor sleeps until the next thing that can change what it
// shows.
#include <spdlog/spdlog.h>

#include "app/gui_app.h"
#include "app/ipc_server.h"
#include <SDL_vulkan.h>
#include "core/base/log_target.h"
#include "editor_state/layout.h"
#include "render/cache/preview_cache/preview_cache.h"
#include "ui/renderer/sdl_window.h"
#include "ui/panels/hotkeys.h"
#include "ui/system/hotkeys.h"
#include "ui/system/region.h"
#include "ui/viewport/interaction.h"

namespace quorble::app {

namespace {

bool is_input(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: return true;
    default: return false;
  }
}

}  // namespace

void GuiApp::input_activity() {
  last_input_at = Clock::now();
  interrupt_cache_workers();
}

bool GuiApp::handle_event(const SDL_Event& event, SDL_Window* window) {
  if (is_input(event)) input_activity();
  if (event.type == SDL_MOUSEMOTION) {
    const auto& config = application.composition().config;
    ui::viewport::handle_cursor_moved(
        state.viewport, std::array<float, 2>{static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)},
        config.width, config.height);
  }

  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
    state.keyboard_modifiers = 0;
  }
  if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
    state.keyboard_modifiers = static_cast<std::uint32_t>(event.key.keysym.mod);
  }
  if (event.type == SDL_TEXTEDITING) state.ime_active = event.edit.text[0] != '\0';
  if (event.type == SDL_TEXTINPUT) state.ime_active = false;

  // STAND-IN: gesture cancel on Escape or focus loss and key capture come
  // with the UI frame's issue.

  // Keys go to the bindings before the toolkit; a consumed key never
  // reaches a widget.
  if (const auto key = ui::system::hotkeys::key_event_from_sdl(event)) {
    // While the key-binding editor records, the next press is the binding.
    if (ui::panels::hotkeys::capture_window_key_input(*key, ui::system::hotkeys::modifiers_of(state), state.hotkeys,
                                                      state.hotkey_editor)) {
      state.repaint_requested = true;
      ui_repaint_delay = std::chrono::nanoseconds::zero();
      return false;
    }
    const auto m = ui::system::hotkeys::modifiers_of(state);
    const bool plain_or_shift = !m.cmd && !m.ctrl && !m.alt;
    const bool control_keeps_it = key->pressed && plain_or_shift &&
                                  ui::system::hotkeys::focused_control_owns_navigation_key(ui->toolkit(), *key);
    const bool text_input = ui::system::text_editor_has_focus(ui->context());
    auto [composition, history] = application.composition_and_history_mut();
    if (!control_keeps_it && ui::system::hotkeys::handle_hotkeys(*key, composition, state, history, text_input)) {
      ui_repaint_delay = std::chrono::nanoseconds::zero();
      return false;
    }
  }

  std::vector<std::string> dropped;
  (void)ui->handle_event(event, dropped);
  for (auto& path : dropped) state.pending_dropped_files.emplace_back(std::move(path));
  if (ui->repaint_delay() == std::chrono::nanoseconds::zero() || is_input(event)) {
    ui_repaint_delay = std::chrono::nanoseconds::zero();
  }

  if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT) {
    scrubbing = false;
    return false;
  }

  if (event.type == SDL_WINDOWEVENT) {
    switch (event.window.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESIZED:
      case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
        int w = 0, h = 0;
        SDL_Vulkan_GetDrawableSize(window, &w, &h);
        if (w > 0 && h > 0) gpu->resize(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
        return false;
      }
      case SDL_WINDOWEVENT_CLOSE: {
        application.session.observe_content_revision();
        if (application.session.persistence.dirty()) {
          // STAND-IN: the quit prompt comes with the dialogs; until then the
          // unsaved document is announced and the editor stays open.
          state.push_toast(editor_state::ToastSeverity::Warning, toast_text("project.unsaved_title"), 6.0f);
          state.repaint_requested = true;
          ui_repaint_delay = std::chrono::nanoseconds::zero();
          return false;
        }
        persist_state_before_exit(window);
        return true;
      }
      default: break;
    }
  }
  return false;
}

void GuiApp::handle_mouse_motion(double /*dx*/, double /*dy*/) {
  // The UI renderer feeds relative motion to the toolkit itself; the shell
  // only notes the input while a button is held.
  if (SDL_GetMouseState(nullptr, nullptr) == 0) return;
  input_activity();
  ui_repaint_delay = std::chrono::nanoseconds::zero();
}

void GuiApp::handle_user_event(AppUserEvent event, SDL_Window* window) {
  user_event_trail.push_back(event.index());
  if (user_event_trail.size() > 32) user_event_trail.pop_front();
  std::visit(
      [&](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, user_event::PrerenderReady>) {
          prerender_ready = true;
          last_worker_wake_at = Clock::now();
        } else if constexpr (std::is_same_v<E, user_event::CacheValidationReady>) {
          validation_ready = true;
          last_worker_wake_at = Clock::now();
        } else if constexpr (std::is_same_v<E, user_event::ApplyWindowGeometry>) {
          ui::renderer::SdlWindowHandle handle(window);
          editor_state::apply_window_geometry(handle, e.geometry);
        } else if constexpr (std::is_same_v<E, user_event::Accessibility>) {
          ui->handle_accessibility_event(e.event, e.action, e.target);
        } else if constexpr (std::is_same_v<E, user_event::AutoBackupFinished>) {
          handle_auto_backup_finished();
        } else if constexpr (std::is_same_v<E, user_event::NativeDialogFinished>) {
          finish_native_dialog(std::move(e.paths), window);
        } else if constexpr (std::is_same_v<E, user_event::IpcRequestsPending>) {
          process_ipc_requests();
        }
      },
      event);
}

void GuiApp::handle_audio_device_removed(std::uint32_t device_id) {
  if (audio_player) audio_player->on_device_removed(device_id);
}

bool GuiApp::has_pending_background_work() const {
  if (prerender_ready || validation_ready || disk_status_scan_requested) return true;
  if (auto* cache = renderer->render_cache.preview_cache_if_made()) {
    if (!cache->pending_evictions.empty() || cache->has_pending_background_work()) return true;
  }
  return false;
}

bool GuiApp::needs_repaint() const {
  const Instant now = Clock::now();
  if (now >= last_backup_check_at + kBackupCheckInterval) return true;
  if (application.playback.playing || scrubbing) return true;
  if (ui_repaint_delay == std::chrono::nanoseconds::zero()) return true;
  if (ui_pass_ended_at) {
    if (const auto due = repaint_due_at(*ui_pass_ended_at, ui_repaint_delay); due && now >= *due) return true;
  }
  if (state.repaint_requested) return true;
  // A running script is resumed on time, and socket work is answered.
  if (script_run || !pending_ipc_screenshots.empty() || !pending_screenshots.empty()) return true;
  if (ipc_server && ipc_server->has_pending()) return true;
  if (has_pending_background_work() && now >= last_worker_wake_at && now - last_input_at >= kInputQuiet) return true;
  return false;
}

Instant GuiApp::next_idle_wake_deadline(Instant now) const {
  IdleWakeInputs in;
  in.now = now;
  in.backup_job_running = backup_job.has_value();
  in.last_backup_check_at = last_backup_check_at;
  in.ui_pass_ended_at = ui_pass_ended_at;
  in.ui_repaint_delay = ui_repaint_delay;
  in.pending_background_work = has_pending_background_work();
  in.last_worker_wake_at = last_worker_wake_at;
  in.last_input_at = last_input_at;
  return app::next_idle_wake_deadline(in);
}

}  // namespace quorble::app
