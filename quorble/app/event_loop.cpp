#include "app/event_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <spdlog/spdlog.h>

#include "core/base/log_target.h"
#include "logging/logging.h"
#include "core/base/detached_work.h"

namespace quorble::app {

namespace {

// Posts fail once the loop is gone: the payload is then freed by the sender.
std::atomic<bool> g_loop_alive{false};

std::optional<std::uint32_t> event_window_id(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPBEGIN:
    case SDL_DROPCOMPLETE: return e.drop.windowID;
    default: return std::nullopt;
  }
}

}  // namespace

bool EventLoopProxy::post(AppUserEvent event) const {
  if (event_type_ == 0 || !g_loop_alive.load(std::memory_order_acquire)) return false;
  auto payload = std::make_unique<AppUserEvent>(std::move(event));
  SDL_Event e{};
  e.type = event_type_;
  e.user.data1 = payload.get();
  if (SDL_PushEvent(&e) != 1) return false;
  (void)payload.release();  // the loop owns it now
  return true;
}

std::string StartupError::to_string() const {
  std::string out = message;
  for (const auto& cause : causes) {
    out += ": ";
    out += cause;
  }
  return out;
}

tl::expected<std::unique_ptr<EventLoop>, StartupError> EventLoop::create() {
  // Closing the editor window is the editor's decision (unsaved changes
  // are asked about first), so SDL must not turn it into a quit of its own.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return tl::unexpected(StartupError{std::string("Failed to create event loop: ") + SDL_GetError(), {}});
  }
  const Uint32 type = SDL_RegisterEvents(1);
  if (type == static_cast<Uint32>(-1)) {
    return tl::unexpected(StartupError{std::string("Failed to create event loop: ") + SDL_GetError(), {}});
  }
  g_loop_alive.store(true, std::memory_order_release);
  return std::unique_ptr<EventLoop>(new EventLoop(type));
}

EventLoop::~EventLoop() {
  g_loop_alive.store(false, std::memory_order_release);
  SDL_Event events[64];
  while (true) {
    const int n = SDL_PeepEvents(events, 64, SDL_GETEVENT, event_type_, event_type_);
    if (n <= 0) break;
    for (int i = 0; i < n; ++i) delete static_cast<AppUserEvent*>(events[i].user.data1);
  }
}

void EventLoop::dispatch(GuiApp& app, SDL_Window* window, const SDL_Event& e) {
  if (exit_) return;
  if (e.type == event_type_) {
    std::unique_ptr<AppUserEvent> payload(static_cast<AppUserEvent*>(e.user.data1));
    ++stats_.user_events;
    if (payload) app.handle_user_event(std::move(*payload), window);
    request_redraw();
    return;
  }
  switch (e.type) {
    case SDL_QUIT:
      // Only a signal or the end of the session (closing the window arrives
      // as its own window event): the editor saves its state and ends.
      app.persist_state_before_exit(window);
      exit_ = true;
      return;
    case SDL_AUDIODEVICEREMOVED:
      if (!e.adevice.iscapture) app.handle_audio_device_removed(e.adevice.which);
      return;
    case SDL_APP_LOWMEMORY:
      app.handle_memory_warning();
      request_redraw();
      return;
    default: break;
  }
  const auto id = event_window_id(e);
  if (!id) return;
  if (*id != SDL_GetWindowID(window)) return;  // another window's event
  if (e.type == SDL_MOUSEMOTION && SDL_GetRelativeMouseMode()) {
    app.handle_mouse_motion(e.motion.xrel, e.motion.yrel);
  }
  if (app.handle_event(e, window)) {
    exit_ = true;
    return;
  }
  if (e.type == SDL_WINDOWEVENT &&
      (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
    request_redraw();
  }
}

void EventLoop::redraw(GuiApp& app, SDL_Window* window) {
  redraw_requested_ = false;
  ++stats_.redraws;
  app.update_frame();
  if (auto rendered = app.render(window); !rendered) {
    ++stats_.render_errors;
    core::target_logger("quorble.render")->error("render_failed: {}", rendered.error().to_string());
  }
  if (app.take_exit_request()) {
    app.persist_state_before_exit(window);
    exit_ = true;
  }
}

bool EventLoop::pump(GuiApp& app, SDL_Window* window, bool wait) {
  if (exit_) return false;
  if (!resumed_) {
    resumed_ = true;
    if (!app.accessibility_initialized) app.init_accessibility(window);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    request_redraw();
  }
  SDL_Event e;
  while (!exit_ && SDL_PollEvent(&e)) dispatch(app, window, e);
  if (exit_) return false;
  // No system memory-warning event here: the pressure is read instead.
  if (app.poll_memory_pressure(Clock::now())) {
    app.handle_memory_warning();
    request_redraw();
  }
  if (redraw_requested_) redraw(app, window);
  if (exit_) return false;
  // About to wait.
  if (app.needs_repaint()) {
    request_redraw();
    return true;
  }
  if (!wait || redraw_requested_) return true;
  const Instant now = Clock::now();
  const Instant deadline = app.next_idle_wake_deadline(now);
  const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(std::max(deadline - now, Clock::duration::zero()));
  const int timeout = static_cast<int>(std::min<std::chrono::milliseconds::rep>(remaining.count(), 1'000'000'000));
  ++stats_.sleeps;
  const int got = SDL_WaitEventTimeout(&e, timeout);
  ++stats_.wakeups;
  if (got == 1) dispatch(app, window, e);
  return !exit_;
}

void EventLoop::run(GuiApp& app, SDL_Window* window) {
  while (pump(app, window, true)) {
  }
}

int run_editor(std::span<char*> args) {
  logging::init();
  const auto fail = [](const std::string& message) {
    std::fprintf(stderr, "Error: %s\n", message.c_str());
    return 1;
  };
  std::optional<std::filesystem::path> project;
  if (args.size() > 2) return fail("too many arguments (usage: quorble [project file])");
  if (args.size() == 2) {
    const std::string arg = args[1];
    if (arg.empty() || arg.starts_with("-")) {
      return fail("unknown argument \"" + arg + "\" (usage: quorble [project file])");
    }
    project = std::filesystem::path(arg);
  }

  auto loop = EventLoop::create();
  if (!loop) return fail(loop.error().to_string());
  SDL_Window* window =
      SDL_CreateWindow("Quorble", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1600, 1000,
                       SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) return fail(std::string("Failed to create window: ") + SDL_GetError());
  // STAND-IN: the window icon comes with the branding package.
  // SDL_SetWindowIcon(window, branding::window_icon());

  int status = 0;
  {
    auto app = GuiApp::create(window, (*loop)->proxy());
    if (!app) {
      status = fail(app.error().to_string());
    } else {
      if (project) (*app)->open_project_argument(*project, window);
      (*loop)->run(**app, window);
    }
  }
  loop->reset();
  SDL_DestroyWindow(window);
  SDL_Quit();
  // A worker left to finish past its shutdown wait may still be rendering:
  // the static destructors that a normal return runs would tear its GPU
  // driver down beneath it. Everything of ours is saved by now, so such a
  // worker gets a last wait and then the process ends without them.
  if (!core::wait_for_detached_work(std::chrono::steady_clock::now() + std::chrono::seconds(5))) {
    spdlog::warn("{} background worker(s) still running at exit; ending without static destruction",
                 core::running_detached_work());
    spdlog::shutdown();
    std::fflush(nullptr);
    std::_Exit(status);
  }
  return status;
}

}  // namespace quorble::app
