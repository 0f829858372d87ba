#include "render/frame.h"

#include <bit>
#include <cmath>

#include "core/base/numeric.h"
#include "core/composition/composition.h"
#include "render/renderer.h"

namespace quorble::render {

std::string_view to_string(RenderFailureCode code) {
  switch (code) {
    case RenderFailureCode::InvalidRequest: return "InvalidRequest";
    case RenderFailureCode::CompositionNotFound: return "CompositionNotFound";
    case RenderFailureCode::SnapshotTimeMismatch: return "SnapshotTimeMismatch";
    case RenderFailureCode::MissingRequiredResource: return "MissingRequiredResource";
    case RenderFailureCode::ResourceLimitExceeded: return "ResourceLimitExceeded";
    case RenderFailureCode::DeviceLost: return "DeviceLost";
    case RenderFailureCode::OutOfMemory: return "OutOfMemory";
    case RenderFailureCode::InvalidGraph: return "InvalidGraph";
    case RenderFailureCode::RenderExecutionFailed: return "RenderExecutionFailed";
  }
  return "RenderExecutionFailed";
}

RenderFailure RenderFailure::make(RenderFailureCode code, const FrameRequest& request,
                                  std::string detail) {
  RenderFailure f;
  f.code = code;
  f.composition_id = request.composition_id;
  if (request.cache_key) f.frame_index = request.cache_key->frame_index;
  f.context = {request.source, request.request_id};
  f.detail = std::move(detail);
  return f;
}

std::string RenderFailure::to_string() const {
  return std::string(render::to_string(code)) + " while rendering composition " +
         std::to_string(composition_id) + " from " + context.source + ": " + detail;
}

namespace {

template <class T>
std::string optional_text(const std::optional<T>& v) {
  return v ? "Some(" + std::to_string(*v) + ")" : std::string("None");
}

}  // namespace

std::string RenderFailure::debug_string() const {
  return "RenderFailure { code: " + std::string(render::to_string(code)) +
         ", composition_id: " + std::to_string(composition_id) +
         ", frame_index: " + optional_text(frame_index) +
         ", context: FrameDiagnosticContext { source: \"" + context.source +
         "\", request_id: " + optional_text(context.request_id) + " }, detail: \"" + detail +
         "\" }";
}

std::string ExecutionError::debug_string() const {
  struct Visitor {
    std::string operator()(const GraphError& e) const { return "GraphError(" + e.text + ")"; }
    std::string operator()(const MissingInput& e) const { return "MissingInput(" + e.text + ")"; }
    std::string operator()(const RenderError& e) const { return "RenderError(" + e.text + ")"; }
    std::string operator()(const Cancelled&) const { return "Cancelled"; }
  };
  return std::visit(Visitor{}, kind);
}

std::uint32_t effective_frame_rate(std::uint32_t frame_rate) {
  return frame_rate <= 1 ? 1u : frame_rate;
}

tl::expected<EvaluationSnapshot, RenderFailure> EvaluationSnapshotBuilder::build(
    const CompositionLookup& project, const FrameRequest& request) {
  using Code = RenderFailureCode;
  const auto fail = [&](Code code, std::string detail) {
    return tl::unexpected(RenderFailure::make(code, request, std::move(detail)));
  };
  const core::Composition* composition = project ? project(request.composition_id) : nullptr;
  if (!composition)
    return fail(Code::CompositionNotFound,
                "composition " + std::to_string(request.composition_id) + " not found");
  if (request.pipeline_version != kFramePipelineVersion)
    return fail(Code::InvalidRequest, "unsupported frame pipeline version " +
                                          std::to_string(request.pipeline_version));
  // -0.0 compares equal to 0 and passes.
  if (!std::isfinite(request.time) || request.time < 0.0)
    return fail(Code::InvalidRequest, "frame time must be finite and non-negative");
  if (request.logical_width == 0 || request.logical_height == 0)
    return fail(Code::InvalidRequest, "logical frame size must be non-zero");
  if (request.render_width == 0 || request.render_height == 0)
    return fail(Code::InvalidRequest, "render frame size must be non-zero");
  if (request.full_resolution != 1 &&
      (request.preview_scale_percent < 25 || request.preview_scale_percent > 100))
    return fail(Code::InvalidRequest,
                "preview resolution scale must be in the inclusive range 25..=100");
  const std::uint32_t rate = effective_frame_rate(composition->config.frame_rate);
  const double position = std::round(request.time * double(rate));
  if (position > 4294967295.0) return fail(Code::InvalidRequest, "frame index exceeds u32 range");
  const auto frame_index = static_cast<std::uint32_t>(position);
  if (request.cache_key && request.cache_key->frame_index != frame_index)
    return fail(Code::InvalidRequest,
                "cache frame " + std::to_string(request.cache_key->frame_index) +
                    " does not match request frame " + std::to_string(frame_index));
  const double current = composition->current_time;
  if (!(std::fabs(current - request.time) <= (1.0 / double(rate)) * 1e-6))
    return fail(Code::SnapshotTimeMismatch,
                "composition evaluation time " + core::plain_text(current) +
                    " does not match request time " + core::plain_text(request.time));

  EvaluationSnapshot snapshot;
  snapshot.skip_layer_collection = request.skip_layer_collection;
  if (!request.skip_layer_collection) snapshot.layer_data = collect_layer_data(*composition);
  snapshot.revision = request.revision;
  snapshot.request_time = request.time;
  snapshot.time = double(frame_index) / double(rate);
  snapshot.pipeline_version = kFramePipelineVersion;
  snapshot.composition_id = request.composition_id;
  snapshot.frame_index = frame_index;
  return snapshot;
}

EvaluatedLayerSet EvaluationSnapshotBuilder::collect_layer_data(
    const core::Composition& composition) {
  FrameLayers layers = collect_layer_info(composition);
  EvaluatedLayerSet out;
  out.render_order = std::move(layers.active);
  out.layer_infos = std::move(layers.info);
  for (const auto& [id, info] : out.layer_infos)
    if (info.matte) out.matte_layers.insert(*info.matte);
  return out;
}

tl::expected<void, RenderFailure> validate_snapshot(const FrameRequest& request,
                                                    const EvaluationSnapshot& snapshot) {
  const bool same_time = std::bit_cast<std::uint64_t>(snapshot.request_time) ==
                         std::bit_cast<std::uint64_t>(request.time);
  if (snapshot.pipeline_version != request.pipeline_version ||
      snapshot.revision != request.revision ||
      snapshot.composition_id != request.composition_id || !same_time)
    return tl::unexpected(RenderFailure::make(
        RenderFailureCode::InvalidRequest, request,
        "frame request and evaluation snapshot identities differ"));
  return {};
}

tl::expected<void, RenderFailure> enforce_missing_resource_policy(
    const FrameRequest& request, const std::vector<RenderIssue>& issues) {
  if (issues.empty() || !request.strict_missing_resources) return {};
  std::string detail;
  for (std::size_t i = 0; i < issues.size(); ++i) {
    if (i) detail += "; ";
    detail += issues[i].message;
  }
  return tl::unexpected(RenderFailure::make(RenderFailureCode::MissingRequiredResource, request,
                                            std::move(detail)));
}

std::optional<RenderFailure> failure_for(RenderSurfaceError error, const FrameRequest& request) {
  using Code = RenderFailureCode;
  switch (error) {
    case RenderSurfaceError::Lost:
      return RenderFailure::make(Code::DeviceLost, request,
                                 "render graph execution lost its GPU resource");
    case RenderSurfaceError::OutOfMemory:
      return RenderFailure::make(Code::OutOfMemory, request,
                                 "render graph execution exhausted GPU memory");
    case RenderSurfaceError::InvalidGraph:
      return RenderFailure::make(Code::InvalidGraph, request, "render graph validation failed");
    case RenderSurfaceError::MissingInput:
      return RenderFailure::make(Code::MissingRequiredResource, request,
                                 "render graph input was not resolved");
    case RenderSurfaceError::ExecutionFailed:
      return RenderFailure::make(Code::RenderExecutionFailed, request,
                                 "render graph execution failed");
    case RenderSurfaceError::Cancelled: return std::nullopt;
  }
  return std::nullopt;
}

RenderDiagnostics render_diagnostics(const Renderer& renderer, const FrameRequest& request,
                                     const EvaluationSnapshot& snapshot) {
  RenderDiagnostics d;
  d.context = {request.source, request.request_id};
  if (renderer.visual_input_unresolved) {
    std::string joined;
    for (std::size_t i = 0; i < renderer.unresolved_visual_inputs.size(); ++i) {
      if (i) joined += "; ";
      joined += renderer.unresolved_visual_inputs[i];
    }
    d.issues.push_back({std::move(joined)});
  }
  d.frame_stats = renderer.frame_stats;
  d.revision = snapshot.revision;
  d.request_time = snapshot.request_time;
  d.time = snapshot.time;
  d.pipeline_version = snapshot.pipeline_version;
  d.composition_id = snapshot.composition_id;
  d.frame_index = snapshot.frame_index;
  d.layer_count = snapshot.layer_data ? snapshot.layer_data->layer_infos.size() : 0;
  d.from_preview_cache = renderer.frame_stats.from_preview_cache != 0;
  return d;
}

}  // namespace quorble::render
