#pragma once

// The general error value used inside the application: a message, the
// context messages added on its way outwards and the causes below it, kept
// as one chain of link texts, outermost first. An AppError can travel inside
// one unchanged (its link text is its display text) and be taken back out by
// `app_error()`, so functions that report general errors still carry a
// user-facing error to the user whole.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/diagnostics/app_error.h"

namespace quorble::api::diagnostics {

class GeneralError {
 public:
  // A single link with this message.
  explicit GeneralError(std::string message) { chain_.push_back(std::move(message)); }
  // Links outermost first; an empty list gets one empty link.
  static GeneralError from_chain(std::vector<std::string> links);
  // Carries an AppError; its link text is the error's display text.
  static GeneralError from_app_error(AppError error);

  // Wraps the error in one more context message, which becomes the
  // outermost link.
  GeneralError context(std::string message) &&;

  // Each link's own message, outermost first; never empty.
  const std::vector<std::string>& chain() const noexcept { return chain_; }
  // The outermost message.
  const std::string& text() const noexcept { return chain_.front(); }

  // The AppError this error carries, if it was built from one.
  const AppError* app_error() const noexcept { return app_error_.get(); }

 private:
  GeneralError() = default;

  std::vector<std::string> chain_;
  std::shared_ptr<const AppError> app_error_;
};

}  // namespace quorble::api::diagnostics
