#include "core/base/disk_step.h"

#include <atomic>

namespace quorble::core {

namespace {

std::atomic<DiskStepHook> g_hook{nullptr};

}  // namespace

void set_disk_step_hook(DiskStepHook hook) noexcept { g_hook.store(hook, std::memory_order_release); }

void disk_step(std::string_view step) noexcept {
  if (const DiskStepHook hook = g_hook.load(std::memory_order_acquire)) hook(step);
}

}  // namespace quorble::core
