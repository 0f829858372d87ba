#pragma once

// The event background threads post to wake the window loop. Any thread
// holding an `EventLoopProxy` may post one; the loop delivers them on the
// main thread in posting order, each followed by a redraw.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "editor_state/layout.h"
#include "ui/renderer/ui_renderer.h"

namespace quorble::app {

namespace user_event {
struct PrerenderReady {};
struct CacheValidationReady {};
struct AutoBackupFinished {};
struct IpcRequestsPending {};
// The chosen paths (none when cancelled) and the request's name.
struct NativeDialogFinished {
  std::optional<std::vector<std::string>> paths;
  std::string request;
};
struct ApplyWindowGeometry {
  editor_state::WindowGeometry geometry;
};
struct Accessibility {
  ui::renderer::UiRenderer::AccessibilityEvent event = ui::renderer::UiRenderer::AccessibilityEvent::InitialTreeRequested;
  std::string action;
  std::uint64_t target = 0;
};
}  // namespace user_event

using AppUserEvent =
    std::variant<user_event::PrerenderReady, user_event::CacheValidationReady, user_event::AutoBackupFinished,
                 user_event::IpcRequestsPending, user_event::NativeDialogFinished, user_event::ApplyWindowGeometry,
                 user_event::Accessibility>;

// Posts user events into the loop's queue from any thread. A post after
// the loop has ended is dropped (false); senders ignore that.
class EventLoopProxy {
 public:
  EventLoopProxy() = default;
  explicit EventLoopProxy(std::uint32_t event_type) : event_type_(event_type) {}
  bool post(AppUserEvent event) const;
  std::uint32_t event_type() const { return event_type_; }
  bool valid() const { return event_type_ != 0; }

 private:
  std::uint32_t event_type_ = 0;
};

}  // namespace quorble::app
