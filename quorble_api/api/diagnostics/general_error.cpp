#include "api/diagnostics/general_error.h"

namespace quorble::api::diagnostics {

GeneralError GeneralError::from_chain(std::vector<std::string> links) {
  GeneralError error;
  error.chain_ = std::move(links);
  if (error.chain_.empty()) error.chain_.emplace_back();
  return error;
}

GeneralError GeneralError::context(std::string message) && {
  chain_.insert(chain_.begin(), std::move(message));
  return std::move(*this);
}

}  // namespace quorble::api::diagnostics
