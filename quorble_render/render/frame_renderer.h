#pragma once

// Renders one composition frame in two calls after the snapshot build:
// `prepare` does the CPU and upload work (sizes, per-frame state, the
// layers' geometry and media), `execute` records the GPU work into the
// caller's encoder by executing the composition's render graph (see
// render/passes/execute_graph.h), for which this class supplies the
// prepared layers' pixels. Nested compositions render recursively on the
// same renderer. The caller submits the encoder.

#include <tl/expected.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <variant>

#include "render/effects/handler_registry.h"
#include "render/frame.h"
#include "render/passes/execute_graph.h"
#include "render/renderer.h"

namespace quorble::render {

struct PreparedFrame {
  std::uint64_t revision = 0;
  double request_time = 0.0;
  double time = 0.0;
  std::uint32_t pipeline_version = kFramePipelineVersion;
  std::uint32_t composition_id = 0;
  std::uint32_t frame_index = 0;
  bool preview_cache_was_enabled = true;
};

struct RenderedFrame {
  RenderDiagnostics diagnostics;
  std::uint64_t revision = 0;
  double request_time = 0.0;
  double time = 0.0;
  std::uint32_t pipeline_version = kFramePipelineVersion;
  std::uint32_t composition_id = 0;
  std::uint32_t frame_index = 0;
  std::uint32_t logical_width = 0;
  std::uint32_t logical_height = 0;
  std::uint32_t render_width = 0;
  std::uint32_t render_height = 0;
};

struct CancelledFrame {
  RenderDiagnostics diagnostics;
};

using RenderOutcome = std::variant<RenderedFrame, CancelledFrame>;

class FrameRenderer : private GraphExecutionHost {
 public:
  // Builds the effect handlers for the renderer's device.
  explicit FrameRenderer(Renderer& renderer);

  tl::expected<PreparedFrame, RenderFailure> prepare(const CompositionLookup& project,
                                                     const FrameRequest& request,
                                                     const EvaluationSnapshot& snapshot);
  tl::expected<RenderOutcome, RenderFailure> execute(const CompositionLookup& project,
                                                     const FrameRequest& request,
                                                     const EvaluationSnapshot& snapshot,
                                                     const PreparedFrame& prepared,
                                                     gpu::CommandEncoder& encoder);

  const EffectHandlerRegistry& effects() const { return registry_; }
  RenderCache& render_cache() { return renderer_.render_cache; }
  MediaTextures& media() { return renderer_.media; }

 private:
  struct PreparedLayer {
    std::uint64_t content_version = 0;
    bool prepared = false;
    // The child composition of a precomposition layer.
    std::optional<std::uint32_t> nested;
    std::optional<RenderData> data;
  };
  using LayerKey = std::pair<std::uint32_t, core::EntityId>;  // (composition, layer)

  bool cancelled(const FrameRequest& request) const;
  void open_frame_cycle();
  void close_frame_cycle();
  // The rendered frame's diagnostics under the missing-resource policy.
  tl::expected<RenderOutcome, RenderFailure> finish_frame(const FrameRequest& request,
                                                          const EvaluationSnapshot& snapshot);
  // Geometry and media of each layer, kept while its content version holds.
  void prepare_layers(const core::Composition& composition, const EvaluatedLayerSet& layers);

  // What the render-graph nodes ask of the prepared layers.
  std::optional<LayerContentResult> layer_content(const core::Composition& composition,
                                                  core::EntityId layer, double time,
                                                  gpu::CommandEncoder& encoder) override;
  void prepare_nested(core::Composition& child, const EvaluatedLayerSet& layers) override;
  void draw_adjustment_layer(const core::Composition& composition, core::EntityId layer,
                             const LayerRenderInfo& info, std::span<const core::EntityId> below,
                             const LayerInfos& infos, const LayerOutputs& outputs,
                             std::uint32_t slot_base, const gpu::Color& background,
                             gpu::CommandEncoder& encoder) override;
  const EffectPassLookup& effect_lookup() const override { return lookup_; }
  bool cancelled() const override;

  Renderer& renderer_;
  EffectHandlerRegistry registry_;
  EffectPassLookup lookup_;
  // The frame's media marking cycle, opened by prepare and swept when the
  // frame is executed (or when the next frame is prepared instead).
  bool frame_cycle_open_ = false;
  std::map<LayerKey, PreparedLayer> prepared_;
  // The request being executed, for its cancellation flag.
  const FrameRequest* active_request_ = nullptr;
};

}  // namespace quorble::render
