#pragma once

// The composition reports refusals with its own error value; commands pass
// them on as theirs.

#include <utility>

#include "command/error.h"
#include "core/composition/composition.h"

namespace quorble::command {

inline CommandResult from_composition(tl::expected<void, core::CompositionError> result) {
  if (!result) return command_error(std::move(result.error().message));
  return {};
}

}  // namespace quorble::command
