#pragma once

// STAND-IN for the widget kit's modal dialog shell until it lands: the same
// parameters and close request, drawn as a centred toolkit modal popup with
// the title, a close button and the body. The lead swaps the frame's calls
// to the real shell when both are merged.

#include <cstdint>
#include <functional>
#include <string_view>

namespace quorble::ui::toolkit {
class Context;
}

namespace quorble::ui::standin {

struct ModalShellResponse {
  // The close button, Escape, or a click outside the dialog.
  bool close_requested = false;
};

ModalShellResponse show_modal_shell(toolkit::Context& ui, std::uint64_t id, float width, float max_height,
                                    std::string_view title, std::string_view close_label, bool scroll,
                                    const std::function<void()>& body);

}  // namespace quorble::ui::standin
