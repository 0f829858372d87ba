#include "api/diagnostics/general_error.h"

namespace quorble::api::diagnostics {

GeneralError GeneralError::from_chain(std::vector<std::string> links) {
  GeneralError error;
  error.chain_ = std::move(links);
  if (error.chain_.empty()) error.chain_.emplace_back();
  return error;
}

GeneralError GeneralError::from_app_error(AppError app) {
  GeneralError error;
  error.chain_.push_back(app.display_text());
  error.app_error_ = std::make_shared<const AppError>(std::move(app));
  return error;
}

GeneralError GeneralError::context(std::string message) && {
  chain_.insert(chain_.begin(), std::move(message));
  return std::move(*this);
}

}  // namespace quorble::api::diagnostics
