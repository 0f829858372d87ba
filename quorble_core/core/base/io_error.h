#pragma once

// A failed operating-system call as a value: its errno (0 for failures of
// our own, such as a short write) and its display text, "No such file or
// directory (os error 2)". Stores, recovery and diagnostics put this text
// into user-facing errors and name the error's kind ("NotFound",
// "PermissionDenied", ...) in diagnostics exports.

#include <string>
#include <string_view>

namespace quorble::core {

struct IoError {
  // errno of the failed call; 0 when the failure is not a system error.
  int os_error = 0;
  std::string message;

  // The current errno.
  static IoError last();
  static IoError from_errno(int error_number);
  // A failure of our own with a fixed text and the kind it counts as.
  static IoError custom(std::string message, int kind_errno = 0);

  const std::string& text() const noexcept { return message; }
  // Name of the error's kind: "NotFound", "PermissionDenied",
  // "AlreadyExists", "StorageFull", ... "WriteZero" for a short write,
  // "Other" when no kind fits.
  std::string_view kind_name() const noexcept;

  // Kind of a short write (a write call that took no bytes).
  bool write_zero = false;
};

// "<strerror text> (os error N)".
std::string os_error_text(int error_number);

}  // namespace quorble::core
