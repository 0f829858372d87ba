#pragma once

// The closed set of failures a frame render reports to the window loop.

#include <string_view>

namespace quorble::render {

enum class RenderSurfaceError {
  Lost,
  OutOfMemory,
  InvalidGraph,
  MissingInput,
  ExecutionFailed,
  Cancelled,
};

// "surface lost", "GPU memory exhausted", ...
std::string_view display_text(RenderSurfaceError error);
// The value's name ("Lost", ...).
std::string_view debug_name(RenderSurfaceError error);

}  // namespace quorble::render
