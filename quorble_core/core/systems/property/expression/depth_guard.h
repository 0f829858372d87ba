#pragma once

// Counts the nesting of the evaluators on the calling thread so that a
// deeply nested text ends in an error instead of exhausting the stack.

#include "core/systems/property/expression/parse.h"

namespace quorble::core::expression {

// Evaluation levels allowed on one thread: each compiled node, sub-text and
// script value takes one.
inline constexpr int kMaxEvaluationDepth = 4 * kMaxNestingDepth;

class DepthGuard {
 public:
  // `levels`: how many levels the guarded step stands for (a compiled
  // program run in one go counts its whole tree depth).
  explicit DepthGuard(int levels = 1) noexcept : levels_(levels) { depth() += levels_; }
  ~DepthGuard() { depth() -= levels_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool exceeded() const noexcept { return depth() > kMaxEvaluationDepth; }

 private:
  int levels_;
  static int& depth() noexcept {
    thread_local int level = 0;
    return level;
  }
};

// Deepest nesting of parentheses, brackets and braces outside quotes.
int max_bracket_depth(std::string_view text) noexcept;

}  // namespace quorble::core::expression
