#pragma once

// The general error value used inside the application: a message, the
// context messages added on its way outwards and the causes below it, kept
// as one chain of link texts, outermost first. A typed error (an AppError,
// an AutomationError, ...) can travel inside one unchanged, its link text
// being its display text, and be taken back out by its type, so functions
// that report general errors still carry a typed error to its reader whole.

#include <any>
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
  // Carries a typed error (anything with display_text()); its link text is
  // that display text.
  template <class E>
  static GeneralError from_typed(E error) {
    GeneralError out;
    out.chain_.push_back(error.display_text());
    out.payload_ = std::make_shared<const std::any>(std::move(error));
    return out;
  }
  static GeneralError from_app_error(AppError error) { return from_typed(std::move(error)); }

  // Wraps the error in one more context message, which becomes the
  // outermost link.
  GeneralError context(std::string message) &&;

  // Each link's own message, outermost first; never empty.
  const std::vector<std::string>& chain() const noexcept { return chain_; }
  // The outermost message.
  const std::string& text() const noexcept { return chain_.front(); }

  // The typed error this error carries, if it was built from one of type E.
  template <class E>
  const E* get_if() const noexcept {
    return payload_ ? std::any_cast<E>(payload_.get()) : nullptr;
  }
  const AppError* app_error() const noexcept { return get_if<AppError>(); }

 private:
  GeneralError() = default;

  std::vector<std::string> chain_;
  std::shared_ptr<const std::any> payload_;
};

}  // namespace quorble::api::diagnostics
