#include "branding/platform.h"

namespace quorble::ui::branding {

// There is no Dock and no process transformation on Linux: the desktop entry
// names the program's icon and the window gets its own from the shell.
void prepare_macos_app() {}

void apply_platform_branding() {}

}  // namespace quorble::ui::branding
