#pragma once

// One frame's request, its validated identity with the composition's
// per-layer data (the evaluation snapshot), and every way rendering it can
// fail or finish: typed failures with fixed English texts and the
// diagnostics record a finished or cancelled frame carries.

#include <tl/expected.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/types/entity.h"
#include "render/bridge.h"
#include "render/frame_stats.h"
#include "render/surface_error.h"

namespace quorble::core {
class Composition;
}  // namespace quorble::core

namespace quorble::render {

class Renderer;

// The only frame pipeline version this renderer understands.
inline constexpr std::uint32_t kFramePipelineVersion = 1;

struct FrameCacheKey {
  std::uint64_t world_hash = 0;
  std::uint32_t frame_index = 0;
};

struct FrameRequest {
  std::optional<FrameCacheKey> cache_key;
  std::optional<std::uint64_t> request_id;
  std::string source = "preview";
  std::uint32_t full_resolution = 0;
  std::uint32_t preview_scale_percent = 100;
  std::uint64_t revision = 0;
  double time = 0.0;
  std::uint32_t logical_width = 1920;
  std::uint32_t logical_height = 1080;
  std::uint32_t render_width = 1920;
  std::uint32_t render_height = 1080;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::uint32_t pipeline_version = kFramePipelineVersion;
  std::uint32_t composition_id = 0;
  bool transparent_background = false;
  bool bypass_preview_cache = false;
  bool strict_missing_resources = false;
  bool skip_layer_collection = false;

  bool cancelled() const { return cancel && cancel->load(std::memory_order_acquire); }
};

// The identity fields (pipeline version, revision, composition, request
// time, snapped time, frame index) travel on into the prepared and the
// rendered frame.
struct EvaluationSnapshot {
  std::optional<EvaluatedLayerSet> layer_data;
  bool skip_layer_collection = false;
  std::uint64_t revision = 0;
  double request_time = 0.0;
  double time = 0.0;
  std::uint32_t pipeline_version = kFramePipelineVersion;
  std::uint32_t composition_id = 0;
  std::uint32_t frame_index = 0;
};

enum class RenderFailureCode : std::uint8_t {
  InvalidRequest,
  CompositionNotFound,
  SnapshotTimeMismatch,
  MissingRequiredResource,
  ResourceLimitExceeded,
  DeviceLost,
  OutOfMemory,
  InvalidGraph,
  RenderExecutionFailed,
};

// The variant's name ("InvalidRequest", ...).
std::string_view to_string(RenderFailureCode code);

struct FrameDiagnosticContext {
  std::string source;
  std::optional<std::uint64_t> request_id;
};

struct RenderFailure {
  RenderFailureCode code = RenderFailureCode::InvalidRequest;
  std::uint32_t composition_id = 0;
  // The request's cache-key frame; absent for a request without a key.
  std::optional<std::uint32_t> frame_index;
  FrameDiagnosticContext context;
  std::string detail;

  static RenderFailure make(RenderFailureCode code, const FrameRequest& request,
                            std::string detail);

  // "{code} while rendering composition {id} from {source}: {detail}"
  std::string to_string() const;
  // Type name and fields in declaration order.
  std::string debug_string() const;
};

// The render-graph executor's error.
struct ExecutionError {
  struct GraphError {
    std::string text;
  };
  struct MissingInput {
    std::string text;
  };
  struct RenderError {
    std::string text;
  };
  struct Cancelled {};
  std::variant<GraphError, MissingInput, RenderError, Cancelled> kind;

  // "GraphError(text)", ..., "Cancelled".
  std::string debug_string() const;
};

struct RenderIssue {
  std::string message;
};

struct RenderDiagnostics {
  FrameDiagnosticContext context;
  std::vector<RenderIssue> issues;
  FrameRenderStats frame_stats;
  std::uint64_t revision = 0;
  double request_time = 0.0;
  double time = 0.0;
  std::uint32_t pipeline_version = kFramePipelineVersion;
  std::uint32_t composition_id = 0;
  std::uint32_t frame_index = 0;
  std::uint64_t layer_count = 0;
  bool from_preview_cache = false;
};

// Finds a composition of the project by its id; null when there is none.
// Rendering a nested composition sets its current time (and restores it).
using CompositionLookup = std::function<core::Composition*(std::uint32_t)>;

// 0 and 1 both count as one frame per second: a zero rate must still give
// every time its own frame index and cache hash.
std::uint32_t effective_frame_rate(std::uint32_t frame_rate);

class EvaluationSnapshotBuilder {
 public:
  // Checks the request against the project (stops at the first failure) and
  // captures the frame's identity and, unless skipped, its layer data. The
  // caller evaluates the composition at the request time first.
  static tl::expected<EvaluationSnapshot, RenderFailure> build(const CompositionLookup& project,
                                                               const FrameRequest& request);
  static EvaluatedLayerSet collect_layer_data(const core::Composition& composition);
};

tl::expected<void, RenderFailure> validate_snapshot(const FrameRequest& request,
                                                    const EvaluationSnapshot& snapshot);

tl::expected<void, RenderFailure> enforce_missing_resource_policy(
    const FrameRequest& request, const std::vector<RenderIssue>& issues);

// The failure a graph run's outcome maps to; nothing for a cancelled run.
std::optional<RenderFailure> failure_for(RenderSurfaceError error, const FrameRequest& request);

// The renderer's unresolved inputs (one issue of all messages joined by
// "; ") and statistics with the request's context and the frame identity.
RenderDiagnostics render_diagnostics(const Renderer& renderer, const FrameRequest& request,
                                     const EvaluationSnapshot& snapshot);

}  // namespace quorble::render
