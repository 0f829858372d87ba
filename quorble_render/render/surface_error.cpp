#include "render/surface_error.h"

namespace quorble::render {

std::string_view display_text(RenderSurfaceError error) {
  switch (error) {
    case RenderSurfaceError::Lost:
      return "surface lost";
    case RenderSurfaceError::OutOfMemory:
      return "GPU memory exhausted";
    case RenderSurfaceError::InvalidGraph:
      return "invalid render graph";
    case RenderSurfaceError::MissingInput:
      return "render input missing";
    case RenderSurfaceError::ExecutionFailed:
      return "render execution failed";
    case RenderSurfaceError::Cancelled:
      return "render cancelled";
  }
  return "render execution failed";
}

std::string_view debug_name(RenderSurfaceError error) {
  switch (error) {
    case RenderSurfaceError::Lost:
      return "Lost";
    case RenderSurfaceError::OutOfMemory:
      return "OutOfMemory";
    case RenderSurfaceError::InvalidGraph:
      return "InvalidGraph";
    case RenderSurfaceError::MissingInput:
      return "MissingInput";
    case RenderSurfaceError::ExecutionFailed:
      return "ExecutionFailed";
    case RenderSurfaceError::Cancelled:
      return "Cancelled";
  }
  return "ExecutionFailed";
}

}  // namespace quorble::render
