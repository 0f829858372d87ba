#pragma once

// The application a script run acts on, shared between the script session
// and the handle userdata the script holds. Single-threaded; borrows are
// real counters so that a nested call (a finalizer or metamethod running
// while an API method holds the application exclusively) is refused instead
// of aliasing it.

#include <cstdint>
#include <memory>
#include <utility>

#include "api/session/application.h"

namespace quorble::api::lua {

class ApplicationCell {
 public:
  explicit ApplicationCell(session::Application app) : app_(std::move(app)) {}

  // Shared borrows count up; an exclusive borrow is -1.
  bool try_borrow() noexcept {
    if (borrows_ < 0) return false;
    ++borrows_;
    return true;
  }
  bool try_borrow_mut() noexcept {
    if (borrows_ != 0) return false;
    borrows_ = -1;
    return true;
  }
  void release() noexcept { borrows_ = borrows_ < 0 ? 0 : borrows_ - 1; }
  bool borrowed() const noexcept { return borrows_ != 0; }

  // Direct access for the owner between resumes, when no script code runs.
  session::Application& get() noexcept { return app_; }
  session::Application take() && { return std::move(app_); }

 private:
  session::Application app_;
  std::int32_t borrows_ = 0;
};

using SharedApplication = std::shared_ptr<ApplicationCell>;

}  // namespace quorble::api::lua
