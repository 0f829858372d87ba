#include "core/base/log_target.h"

#include <spdlog/spdlog.h>

namespace quorble::core {

std::shared_ptr<spdlog::logger> target_logger(const char* target) {
  if (auto existing = spdlog::get(target)) return existing;
  auto made = spdlog::default_logger()->clone(target);
  try {
    spdlog::register_logger(made);
  } catch (const spdlog::spdlog_ex&) {
    // Another thread registered the same target in between: use theirs.
    if (auto existing = spdlog::get(target)) return existing;
  }
  return made;
}

}  // namespace quorble::core
