#pragma once

// Renders one composition frame by executing its render graph: the graph is
// reused across frames as far as the composition's cache scope allows, the
// nodes the frame needs run in dependency order (a layer's content, each of
// its effects, its output cut by its track matte, and the final
// composition), and every node leaves its image in a per-frame output map
// for the nodes that consume it. A precomposition layer's content runs the
// same driver for the child composition, retargeting the renderer at a
// texture of the child's size. All GPU work is recorded on the caller's
// encoder; the caller submits it.

#include <tl/expected.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/render_graph.h"
#include "render/adjustment_scope.h"
#include "render/bridge.h"
#include "render/effect_pipeline.h"
#include "render/frame.h"
#include "render/node_output.h"
#include "render/surface_error.h"

namespace quorble::render {

using LayerInfos = std::map<core::EntityId, LayerRenderInfo>;

// Nested compositions deeper than this fail their layer's node: the
// nesting list catches a composition that contains itself, the cap anything
// else that would exhaust the stack.
inline constexpr std::uint32_t kMaxCompositionNesting = 32;

// What graph execution asks of the frame renderer that owns the layers'
// prepared drawings, and the state one frame's executions share.
class GraphExecutionHost {
 public:
  virtual ~GraphExecutionHost() = default;

  // The layer's own pixels at `time`, before its effects (bounds in layer
  // pixels); nothing when it could not be drawn.
  virtual std::optional<LayerContentResult> layer_content(const core::Composition& composition,
                                                          core::EntityId layer, double time,
                                                          gpu::CommandEncoder& encoder) = 0;
  // Prepares the drawing and media of a nested composition's layers at its
  // current time.
  virtual void prepare_nested(core::Composition& child, const EvaluatedLayerSet& layers) = 0;
  // Applies an adjustment layer's effects to what lies below it (`below`
  // front to back, drawn from `outputs`).
  virtual void draw_adjustment_layer(const core::Composition& composition, core::EntityId layer,
                                     const LayerRenderInfo& info,
                                     std::span<const core::EntityId> below,
                                     const LayerInfos& infos, const LayerOutputs& outputs,
                                     std::uint32_t slot_base, const gpu::Color& background,
                                     gpu::CommandEncoder& encoder) = 0;
  virtual const EffectPassLookup& effect_lookup() const = 0;
  // The request's or the renderer's cancellation flag (acquire).
  virtual bool cancelled() const = 0;

  // Finds the project's compositions by id.
  CompositionLookup project;
  // Compositions being executed, outermost first.
  std::vector<std::uint32_t> nesting;
  // Per-layer buffer slots handed out in this frame: each composition
  // executed owns its own range, so a nested composition never overwrites
  // its parent's uniforms before the frame is submitted.
  std::uint32_t slots_used = 0;
  // The message of the first node that failed in this frame.
  std::optional<std::string> node_error;
};

// Everything a node's execution reads besides the graph and the outputs.
struct NodeExecutionContext {
  gpu::CommandEncoder& encoder;
  const LayerInfos& layer_infos;
  const core::Composition& composition;
  GraphExecutionHost& host;
  // The composition's first per-layer buffer slot.
  std::uint32_t slot_base = 0;
  gpu::Color background{0, 0, 0, 0};
  bool nested = false;
};

class ExecuteGraphPass {
 public:
  // Renders the composition at its current time (the renderer's
  // `frame_time`) into the renderer's composition target, cleared first
  // with `clear`. Empty `layer_infos` runs every node of the graph.
  static tl::expected<void, RenderSurfaceError> execute_with_clear_color(
      Renderer& renderer, GraphExecutionHost& host, const core::Composition& composition,
      gpu::CommandEncoder& encoder, const LayerInfos& layer_infos, const gpu::Color& clear,
      bool nested);

  // Runs one node, reading its dependencies' outputs from `outputs` and
  // storing its own there.
  static tl::expected<void, ExecutionError> execute_node(const NodeExecutionContext& ctx,
                                                         const core::RenderNodeId& node,
                                                         const core::RenderGraph& graph,
                                                         NodeOutputMap& outputs,
                                                         Renderer& renderer);
};

// The per-layer GPU times of the nodes the profiler last read back: each
// layer's content, effect and output nodes summed under its id; the final
// composition's time belongs to no layer. `times` is emptied first.
void harvest_layer_gpu_times(const std::unordered_map<core::RenderNodeId, double,
                                                      core::RenderNodeIdHash>& results,
                             std::map<core::EntityId, double>& times);

// A precomposition layer rendered on demand (another layer's effect reads
// it, or a time effect reads it at another time): its nested composition at
// parent time `t`, drawn through the frame's graph execution as the frame
// draws it and kept under the same timed version. Nothing for other content
// or outside a frame's execution; the failure's text when the nested
// composition cannot be drawn.
tl::expected<std::optional<NodeOutput>, std::string> render_precomposition_on_demand(
    Renderer& renderer, const core::Composition& composition, core::EntityId layer, double t,
    std::uint64_t content_version, gpu::CommandEncoder& encoder);

// The identity of a layer cut by its track matte: both images, the mode,
// where each lies in the composition and both rectangles. The cut image
// covers the frame in composition space, so a moved matte or layer (or
// both moved together) is a different image.
std::uint64_t track_matte_output_hash(std::uint64_t input_hash, std::uint64_t matte_hash,
                                      std::uint8_t mode, const core::Mat4& input_transform,
                                      const core::Mat4& matte_transform,
                                      const Bounds& input_bounds, const Bounds& matte_bounds);

}  // namespace quorble::render
