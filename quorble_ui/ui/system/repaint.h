#pragma once

// Repaints asked for without input: a widget that changes by itself (a
// fade, a progress bar) asks for the next frame now or after a delay; the
// UI renderer folds the earliest request of the frame into its repaint
// delay when the frame ends.

#include <chrono>
#include <optional>

namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::system {

void request_repaint(toolkit::Context& ui);
void request_repaint_after(toolkit::Context& ui, std::chrono::nanoseconds delay);
// The earliest request since the last call, and forgets it.
std::optional<std::chrono::nanoseconds> take_repaint_request(toolkit::Context& ui);
// The same without forgetting it.
std::optional<std::chrono::nanoseconds> pending_repaint_request(const toolkit::Context& ui);

}  // namespace quorble::ui::system
