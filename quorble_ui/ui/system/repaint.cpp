#include "ui/system/repaint.h"

#include <algorithm>

#include "ui/toolkit/context.h"

namespace quorble::ui::system {

namespace {
constexpr toolkit::MemoryKey kRepaintKey = 0x5245'5041'494E'5431ULL;
}

void request_repaint(toolkit::Context& ui) { request_repaint_after(ui, std::chrono::nanoseconds{0}); }

void request_repaint_after(toolkit::Context& ui, std::chrono::nanoseconds delay) {
  delay = std::max(delay, std::chrono::nanoseconds{0});
  const auto current = ui.get<std::chrono::nanoseconds>(kRepaintKey);
  ui.set(kRepaintKey, current ? std::min(*current, delay) : delay);
}

std::optional<std::chrono::nanoseconds> take_repaint_request(toolkit::Context& ui) {
  auto current = ui.get<std::chrono::nanoseconds>(kRepaintKey);
  ui.remove(kRepaintKey);
  return current;
}

std::optional<std::chrono::nanoseconds> pending_repaint_request(const toolkit::Context& ui) {
  return ui.get<std::chrono::nanoseconds>(kRepaintKey);
}

}  // namespace quorble::ui::system
