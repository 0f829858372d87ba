#pragma once

// The render work of one frame in dependency order. Nodes are a layer's
// content, the output of each effect stage of a layer, a layer's finished
// output and the final composition; layer nodes are taken at a time offset
// from the frame time. An edge from A to B says that A consumes B's output
// and what kind of input that is. The builder fills a graph from a
// composition; the sort puts every node after everything it consumes, or
// names the nodes caught in a cycle.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

#include "core/types/entity.h"

namespace quorble::core {

class Composition;
class Effect;

struct LayerContentNode {
  EntityId entity_id;
  std::int64_t time_offset_ms = 0;
  bool operator==(const LayerContentNode&) const = default;
};
struct EffectOutputNode {
  EntityId entity_id;
  std::uint64_t effect_index = 0;
  std::int64_t time_offset_ms = 0;
  bool operator==(const EffectOutputNode&) const = default;
};
struct LayerOutputNode {
  EntityId entity_id;
  std::int64_t time_offset_ms = 0;
  bool operator==(const LayerOutputNode&) const = default;
};
struct FinalCompositionNode {
  bool operator==(const FinalCompositionNode&) const = default;
};

using RenderNodeId =
    std::variant<LayerContentNode, EffectOutputNode, LayerOutputNode, FinalCompositionNode>;

struct RenderNodeIdHash {
  std::size_t operator()(const RenderNodeId& id) const noexcept;
};

// "LayerOutput { entity_id: EntityId(3v1), time_offset_ms: 0 }".
std::string render_node_debug_text(const RenderNodeId& id);

enum class RenderEdgeTag : std::uint32_t {
  Sequential = 0,      // the previous stage of the same layer
  MatteSource = 1,     // a layer used as a mask
  TimeShift = 2,       // the same layer at another time
  LayerInput = 3,      // another layer read by an effect
  CompositeOrder = 4,  // an input of the final composition, by position
};

struct RenderEdgeKind {
  RenderEdgeTag tag = RenderEdgeTag::Sequential;
  std::int32_t order_index = 0;  // CompositeOrder
  double delta_seconds = 0.0;    // TimeShift
  bool operator==(const RenderEdgeKind&) const = default;
};

struct RenderEdge {
  RenderNodeId dependency;
  RenderEdgeKind edge_kind;
};

struct GraphError {
  std::string message;  // "Cyclic dependency detected. Remaining nodes: [...]"
};

struct RenderGraph {
  std::unordered_set<RenderNodeId, RenderNodeIdHash> nodes;
  std::unordered_map<RenderNodeId, std::vector<RenderEdge>, RenderNodeIdHash> edges;
  std::optional<std::vector<RenderNodeId>> cached_order;
  std::optional<std::string> last_error;

  // `dependent` consumes `dependency`; an equal edge added twice is listed
  // twice.
  void add_dependency(const RenderNodeId& dependent, const RenderNodeId& dependency,
                      RenderEdgeKind kind);
  // In insertion order; empty for a node without inputs or not in the graph.
  const std::vector<RenderEdge>& get_dependencies(const RenderNodeId& node) const;
  // Kahn's order, kept until the graph changes.
  tl::expected<std::reference_wrapper<const std::vector<RenderNodeId>>, GraphError>
  topological_sort();
};

// The part of a composition's graph that holds while its visible layers
// stay the same: every visible layer's stage chain at offset 0, plus the
// layers whose per-frame edges (effect inputs at other times or of other
// layers, track mattes) must be added to a copy of it for each frame.
struct RenderGraphStaticPlan {
  RenderGraph graph;
  // (layer, positions of its enabled effects that read other layers or
  // other times), in visible order.
  std::vector<std::pair<EntityId, std::vector<std::size_t>>> effect_inputs;
  std::vector<EntityId> matte_layers;
};

class RenderGraphBuilder {
 public:
  explicit RenderGraphBuilder(RenderGraph& graph) : graph_(graph) {}

  RenderNodeId ensure_layer_content_node(EntityId entity, std::int64_t offset_ms);
  // The layer's stages, the inputs its effects read and its track matte;
  // a layer already built at that offset is returned at once, which also
  // ends the walk through layers that read each other.
  RenderNodeId ensure_layer_nodes(EntityId entity, std::int64_t offset_ms,
                                  const Composition& composition, double frame_time);
  // Only the stage chain at offset 0.
  RenderNodeId ensure_layer_static_nodes(EntityId entity, const Composition& composition);
  void add_effect_dependencies(EntityId entity, std::uint64_t effect_index,
                               std::int64_t offset_ms, const Effect& effect,
                               const Composition& composition, double frame_time);
  void add_layer_matte_dependency(EntityId entity, std::int64_t offset_ms,
                                  const Composition& composition, double frame_time);

  RenderGraph& graph() { return graph_; }

 private:
  RenderGraph& graph_;
};

// Whether one particle-wiring debug message may be written: the debug
// switch is on and the process-wide budget is not spent.
bool particle_debug_budgeted();

}  // namespace quorble::core
