#include "core/systems/property/expression_engine.h"

#include <atomic>

namespace quorble::core {
namespace {

// Read on every expression application, possibly from an export thread;
// written once at start-up (or around a test).
std::atomic<const ExpressionEngine*> g_engine{nullptr};

}  // namespace

const ExpressionEngine* installed_expression_engine() noexcept {
  return g_engine.load(std::memory_order_acquire);
}

const ExpressionEngine* install_expression_engine(const ExpressionEngine* engine) noexcept {
  return g_engine.exchange(engine, std::memory_order_acq_rel);
}

}  // namespace quorble::core
