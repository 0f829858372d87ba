#include "core/composition/instance_token.h"

#include <atomic>

namespace quorble::core {

std::uint64_t InstanceToken::next() noexcept {
  // Compositions are created on several threads (export jobs copy them).
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace quorble::core
