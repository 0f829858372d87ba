#pragma once

// How much of a composition's render graph may be kept from one frame to
// the next. Building the graph costs time, so the execution driver keeps
// it; whether that is safe depends on what can change the graph's shape
// over time: an effect switched on and off by keyframes or an expression,
// a layer entering or leaving the timeline, an effect that reads other
// layers or other times. The answer describes the composition's structure,
// not one frame, and is asked again only when the composition changes.

#include <cstdint>

namespace quorble::core {
class Composition;
}  // namespace quorble::core

namespace quorble::render {

// The numbering is stored beside the cached graph; values above 1 need the
// visible layer order.
enum class RenderGraphCacheScope : std::uint8_t {
  Uncached = 0,           // nothing is reused
  Static = 1,             // the graph, without any check
  VisibleLayerOrder = 2,  // the graph, while the visible layer order holds
  StaticPlanOnly = 3,     // only the static plan, while the visible order holds
};

RenderGraphCacheScope render_graph_cache_scope(const core::Composition& composition);

}  // namespace quorble::render
