#pragma once

// A seam for crash tests. Every step of a project save or an export publish
// that changes what is on disk (a write, a flush, a rename, a removal) is
// announced here first, by a short name. A crash test runs the save in a
// child copy of the test program whose hook kills it at a chosen step, then
// checks what the destination holds. Without a hook an announcement costs
// one atomic load.

#include <string_view>

namespace quorble::core {

using DiskStepHook = void (*)(std::string_view step);

// Installs the hook (nullptr removes it); meant for a test's child process.
void set_disk_step_hook(DiskStepHook hook) noexcept;

void disk_step(std::string_view step) noexcept;

}  // namespace quorble::core
