#pragma once

// Tells live compositions apart. State kept outside a composition and keyed
// on its counters (a system's plan, its "last seen" counters) must also know
// which composition it was built for: two compositions, or a composition and
// its copy, can show equal counters. Every new object and every copy draws a
// fresh value; a move carries the value along with the state it names.

#include <cstdint>

namespace quorble::core {

class InstanceToken {
 public:
  InstanceToken() noexcept : value_(next()) {}
  InstanceToken(const InstanceToken&) noexcept : value_(next()) {}
  InstanceToken& operator=(const InstanceToken&) noexcept {
    value_ = next();
    return *this;
  }
  InstanceToken(InstanceToken&&) noexcept = default;
  InstanceToken& operator=(InstanceToken&&) noexcept = default;

  std::uint64_t value() const noexcept { return value_; }

 private:
  static std::uint64_t next() noexcept;
  std::uint64_t value_;
};

}  // namespace quorble::core
