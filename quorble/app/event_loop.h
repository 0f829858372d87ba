#pragma once

// The window event loop on SDL2 and the process entry. The loop owns the
// route from every SDL event to a `GuiApp` entry point: window and input
// events of the editor window, removed audio devices, memory warnings and
// the user events workers post. Between passes it draws when the editor
// needs a repaint and otherwise sleeps until the editor's idle deadline or
// the next event, whichever comes first.

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <tl/expected.hpp>

#include "app/gui_app.h"
#include "app/user_event.h"

namespace quorble::app {

class EventLoop {
 public:
  // Starts SDL's video and event subsystems on the main thread and
  // registers the user event type. "Failed to create event loop: ...".
  static tl::expected<std::unique_ptr<EventLoop>, StartupError> create();
  // Frees the payloads of user events still queued.
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  EventLoopProxy proxy() const { return EventLoopProxy(event_type_); }

  // Runs until the editor asks to exit.
  void run(GuiApp& app, SDL_Window* window);
  // One pass: the first time, the synthesised resume (accessibility, the
  // window shown, a redraw); then every queued event; then the redraw if one
  // was requested; then, when the editor needs no repaint and `wait` is
  // set, a sleep until the idle deadline or the next event. False once the
  // loop must exit.
  bool pump(GuiApp& app, SDL_Window* window, bool wait);

  void request_redraw() { redraw_requested_ = true; }

  struct Stats {
    // Returns from a sleep, by an event or by the deadline.
    std::uint64_t wakeups = 0;
    std::uint64_t sleeps = 0;
    std::uint64_t redraws = 0;
    std::uint64_t user_events = 0;
    std::uint64_t render_errors = 0;
  };
  const Stats& stats() const { return stats_; }
  bool exited() const { return exit_; }

 private:
  explicit EventLoop(std::uint32_t event_type) : event_type_(event_type) {}
  void dispatch(GuiApp& app, SDL_Window* window, const SDL_Event& event);
  void redraw(GuiApp& app, SDL_Window* window);

  std::uint32_t event_type_ = 0;
  bool resumed_ = false;
  bool redraw_requested_ = false;
  bool exit_ = false;
  Stats stats_;
};

// The process entry: logging, the loop, the window and the editor, with an
// optional project path as the only argument. Returns the exit status;
// errors go to standard error as "Error: " and the message.
int run_editor(std::span<char*> args);

}  // namespace quorble::app
