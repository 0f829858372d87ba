#include "core/render_graph.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <deque>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "core/base/log_target.h"
#include "core/base/numeric.h"
#include "core/base/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/expression_control.h"
#include "core/components/effect/impls/distort.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/mask.h"
#include "core/composition/composition.h"
#include "core/composition/entity_manager.h"
#include "core/evaluation/composition_context.h"
#include "core/property/path.h"
#include "core/systems/property/evaluate_at.h"

namespace quorble::core {
namespace {

constexpr std::uint64_t kRenderGraphMix = 0x9E3779B97F4A7C15ull;

std::uint64_t render_graph_mix(std::uint64_t h, std::uint64_t v) { return (h ^ v) * kRenderGraphMix + (h >> 29); }

std::string entity_text(EntityId id) { return fmt::format("EntityId({}v{})", id.index(), id.version()); }

std::string quoted_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += '"';
    for (char c : items[i]) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  out += ']';
  return out;
}

spdlog::logger& graph_log() {
  static const std::shared_ptr<spdlog::logger> logger = core::target_logger("quorble_core::core::render_graph");
  return *logger;
}

bool forms_stage(const Effect& effect) {
  if (!effect.is_enabled().base() || is_expression_control(effect.kind())) return false;
  switch (effect.kind()) {
    case EffectKind::Blend:
    case EffectKind::Mask:
    case EffectKind::TextAnimator:
    case EffectKind::TextSelector:
      return false;
    default:
      return true;
  }
}

std::vector<Effect> render_effects(const Composition& c, EntityId e) {
  return c.get_render_effects_at(e, c.current_time).value_or(std::vector<Effect>{});
}

const char* env_first(const char* primary, const char* fallback) {
  const char* v = std::getenv(primary);
  return v != nullptr ? v : std::getenv(fallback);
}

// "'Sprite'" and "\"Sprite\"" name the layer Sprite.
std::string clean_layer_name(std::string_view text) {
  std::string_view s = trim_white_space(text);
  if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front()) {
    s = trim_white_space(s.substr(1, s.size() - 2));
  }
  return std::string(s);
}

}  // namespace

std::size_t RenderNodeIdHash::operator()(const RenderNodeId& id) const noexcept {
  std::uint64_t h = render_graph_mix(0, id.index());
  std::visit(
      [&](const auto& n) {
        using N = std::decay_t<decltype(n)>;
        if constexpr (!std::is_same_v<N, FinalCompositionNode>) {
          h = render_graph_mix(h, std::hash<EntityId>{}(n.entity_id));
          h = render_graph_mix(h, static_cast<std::uint64_t>(n.time_offset_ms));
        }
        if constexpr (std::is_same_v<N, EffectOutputNode>) h = render_graph_mix(h, n.effect_index);
      },
      id);
  return static_cast<std::size_t>(h);
}

std::string render_node_debug_text(const RenderNodeId& id) {
  return std::visit(
      [](const auto& n) -> std::string {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, LayerContentNode>) {
          return fmt::format("LayerContent {{ entity_id: {}, time_offset_ms: {} }}",
                             entity_text(n.entity_id), n.time_offset_ms);
        } else if constexpr (std::is_same_v<N, EffectOutputNode>) {
          return fmt::format("EffectOutput {{ entity_id: {}, effect_index: {}, time_offset_ms: {} }}",
                             entity_text(n.entity_id), n.effect_index, n.time_offset_ms);
        } else if constexpr (std::is_same_v<N, LayerOutputNode>) {
          return fmt::format("LayerOutput {{ entity_id: {}, time_offset_ms: {} }}",
                             entity_text(n.entity_id), n.time_offset_ms);
        } else {
          return "FinalComposition";
        }
      },
      id);
}

void RenderGraph::add_dependency(const RenderNodeId& dependent, const RenderNodeId& dependency,
                                 RenderEdgeKind kind) {
  nodes.insert(dependent);
  nodes.insert(dependency);
  edges[dependent].push_back(RenderEdge{dependency, kind});
  cached_order.reset();
}

const std::vector<RenderEdge>& RenderGraph::get_dependencies(const RenderNodeId& node) const {
  static const std::vector<RenderEdge> kNone;
  const auto it = edges.find(node);
  return it == edges.end() ? kNone : it->second;
}

tl::expected<std::reference_wrapper<const std::vector<RenderNodeId>>, GraphError>
RenderGraph::topological_sort() {
  if (cached_order) return std::cref(*cached_order);
  std::unordered_map<RenderNodeId, std::size_t, RenderNodeIdHash> in_degree;
  std::unordered_map<RenderNodeId, std::vector<RenderNodeId>, RenderNodeIdHash> consumers;
  for (const RenderNodeId& n : nodes) in_degree.emplace(n, 0);
  for (const auto& [node, inputs] : edges) {
    in_degree[node] += inputs.size();
    for (const RenderEdge& e : inputs) consumers[e.dependency].push_back(node);
  }
  std::deque<RenderNodeId> queue;
  for (const auto& [node, degree] : in_degree) {
    if (degree == 0) queue.push_back(node);
  }
  std::vector<RenderNodeId> order;
  order.reserve(nodes.size());
  while (!queue.empty()) {
    RenderNodeId node = queue.front();
    queue.pop_front();
    if (const auto it = consumers.find(node); it != consumers.end()) {
      for (const RenderNodeId& consumer : it->second) {
        if (--in_degree[consumer] == 0) queue.push_back(consumer);
      }
    }
    order.push_back(std::move(node));
  }
  if (order.size() == nodes.size()) {
    cached_order = std::move(order);
    return std::cref(*cached_order);
  }
  std::vector<std::string> remaining;
  for (const RenderNodeId& n : nodes) {
    if (in_degree[n] > 0) remaining.push_back(render_node_debug_text(n));
  }
  std::string message = "Cyclic dependency detected. Remaining nodes: " + quoted_list(remaining);
  last_error = message;
  return tl::unexpected(GraphError{std::move(message)});
}

RenderNodeId RenderGraphBuilder::ensure_layer_content_node(EntityId entity, std::int64_t offset) {
  const RenderNodeId node = LayerContentNode{entity, offset};
  if (graph_.nodes.insert(node).second) graph_.cached_order.reset();
  return node;
}

RenderNodeId RenderGraphBuilder::ensure_layer_nodes(EntityId entity, std::int64_t offset,
                                                    const Composition& comp, double frame_time) {
  const RenderNodeId output = LayerOutputNode{entity, offset};
  if (!graph_.nodes.insert(output).second) return output;
  graph_.cached_order.reset();
  RenderNodeId prev = ensure_layer_content_node(entity, offset);
  const std::vector<Effect> effects = render_effects(comp, entity);
  for (std::size_t i = 0; i < effects.size(); ++i) {
    if (!forms_stage(effects[i])) continue;
    const RenderNodeId stage = EffectOutputNode{entity, i, offset};
    graph_.add_dependency(stage, prev, RenderEdgeKind{RenderEdgeTag::Sequential});
    add_effect_dependencies(entity, i, offset, effects[i], comp, frame_time);
    prev = stage;
  }
  graph_.add_dependency(output, prev, RenderEdgeKind{RenderEdgeTag::Sequential});
  add_layer_matte_dependency(entity, offset, comp, frame_time);
  return output;
}

RenderNodeId RenderGraphBuilder::ensure_layer_static_nodes(EntityId entity,
                                                           const Composition& comp) {
  const RenderNodeId output = LayerOutputNode{entity, 0};
  if (!graph_.nodes.insert(output).second) return output;
  graph_.cached_order.reset();
  RenderNodeId prev = ensure_layer_content_node(entity, 0);
  const std::vector<Effect> effects = render_effects(comp, entity);
  for (std::size_t i = 0; i < effects.size(); ++i) {
    if (!forms_stage(effects[i])) continue;
    const RenderNodeId stage = EffectOutputNode{entity, i, 0};
    graph_.add_dependency(stage, prev, RenderEdgeKind{RenderEdgeTag::Sequential});
    prev = stage;
  }
  graph_.add_dependency(output, prev, RenderEdgeKind{RenderEdgeTag::Sequential});
  return output;
}

void RenderGraphBuilder::add_effect_dependencies(EntityId entity, std::uint64_t index,
                                                 std::int64_t offset, const Effect& effect,
                                                 const Composition& comp, double frame_time) {
  const double t_eff = static_cast<double>(offset) / 1000.0 + frame_time;
  const CompositionContext ctx(comp, t_eff);
  const RenderNodeId node = EffectOutputNode{entity, index, offset};
  for (const double t : effect.get_time_dependencies(ctx, entity, t_eff)) {
    if (std::fabs(t - t_eff) <= 1e-6) continue;
    const double ms = round_half_away((t - frame_time) * 1000.0);
    if (!std::isfinite(ms)) continue;
    // An echo far away in time saturates at the ends of the offset range
    // instead of wrapping round to the other side.
    const auto o2 = saturating_cast<std::int64_t>(ms);
    RenderNodeId src = ensure_layer_content_node(entity, o2);
    if (index > 0) {
      const std::vector<Effect> effects = render_effects(comp, entity);
      for (std::size_t i = 0; i < index && i < effects.size(); ++i) {
        if (!forms_stage(effects[i])) continue;
        const RenderNodeId stage = EffectOutputNode{entity, i, o2};
        if (!graph_.nodes.contains(stage)) {
          graph_.add_dependency(stage, src, RenderEdgeKind{RenderEdgeTag::Sequential});
          add_effect_dependencies(entity, i, o2, effects[i], comp, frame_time);
        }
        src = stage;
      }
    }
    // The difference of two offsets near the ends of the range does not fit
    // an i64; it is then taken in f64.
    std::int64_t difference = 0;
    const double delta_ms = __builtin_sub_overflow(o2, offset, &difference)
                                ? static_cast<double>(o2) - static_cast<double>(offset)
                                : static_cast<double>(difference);
    graph_.add_dependency(node, src, RenderEdgeKind{RenderEdgeTag::TimeShift, 0, delta_ms / 1000.0});
  }

  const auto input_layer = [&](const std::string& name, RenderEdgeTag tag) {
    if (name.empty()) return;
    const auto source = ctx.find_entity_by_name_at(name, t_eff);
    if (!source) return;
    graph_.add_dependency(node, ensure_layer_nodes(*source, offset, comp, frame_time),
                          RenderEdgeKind{tag});
  };
  switch (effect.kind()) {
    case EffectKind::Particle: {
      const std::vector<Effect> effects = render_effects(comp, entity);
      std::vector<const Effect*> pointers;
      for (const Effect& e : effects) pointers.push_back(&e);
      const auto scope = processing_effect_property_scope(ctx, entity, pointers, index);
      const auto named = [&](std::string_view field) {
        return scope ? *scope + "." + std::string(field) : std::string(field);
      };
      const std::optional<std::uint32_t> id =
          comp.id == 0 ? std::nullopt : std::optional<std::uint32_t>(comp.id);
      const std::uint32_t source_type = Evaluable<std::uint32_t>::evaluate(
          ctx, PropertyTarget{entity, require_property_address(entity, named("source_type"), id)},
          t_eff);
      if (source_type != 1) break;
      const std::string name = clean_layer_name(Evaluable<std::string>::evaluate(
          ctx, PropertyTarget{entity, require_property_address(entity, named("source_layer"), id)},
          t_eff));
      if (name.empty()) {
        if (particle_debug_budgeted()) {
          graph_log().debug(
              "[ParticleFlow] graph stage=skip_dep owner={} effect={} time={:.3f} source_type=1 "
              "source_layer_empty=true",
              entity_text(entity), index, t_eff);
        }
        break;
      }
      const auto source = ctx.find_entity_by_name_at(name, t_eff);
      if (!source) {
        if (particle_debug_budgeted()) {
          graph_log().debug(
              "[ParticleFlow] graph stage=missing_dep owner={} effect={} time={:.3f} "
              "ref_time={:.3f} source_layer='{}' reason=name_unresolved",
              entity_text(entity), index, t_eff, t_eff, name);
        }
        break;
      }
      graph_.add_dependency(node, ensure_layer_nodes(*source, offset, comp, frame_time),
                            RenderEdgeKind{RenderEdgeTag::LayerInput});
      if (particle_debug_budgeted()) {
        const LayerMetadata* m = comp.get_layer(*source);
        const bool active = m == nullptr || (m->visible && m->start_time <= t_eff &&
                                             t_eff < m->start_time + m->duration);
        graph_log().debug(
            "[ParticleFlow] graph stage=add_dep owner={} effect={} time={:.3f} ref_time={:.3f} "
            "source_layer='{}' source_id={} source_active={}",
            entity_text(entity), index, t_eff, t_eff, name, entity_text(*source), active);
      }
      break;
    }
    case EffectKind::DisplacementMap:
      if (const auto* map = effect.get_if<DisplacementMapEffect>()) {
        input_layer(map->map_layer.base(), RenderEdgeTag::LayerInput);
      }
      break;
    case EffectKind::Mask:
      if (const auto* mask = effect.get_if<MaskEffect>()) {
        input_layer(mask->source.base().layer, RenderEdgeTag::MatteSource);
      }
      break;
    default:
      break;
  }
}

void RenderGraphBuilder::add_layer_matte_dependency(EntityId entity, std::int64_t offset,
                                                    const Composition& comp, double frame_time) {
  const RenderNodeId output = LayerOutputNode{entity, offset};
  if (!graph_.nodes.contains(output)) return;
  const LayerMetadata* meta = comp.get_layer(entity);
  std::optional<EntityId> matte;
  if (meta != nullptr && meta->mask_layer && !meta->mask_layer->empty()) {
    const CompositionContext ctx(comp, frame_time);
    matte = ctx.find_entity_by_name_at(*meta->mask_layer,
                                       frame_time + static_cast<double>(offset) / 1000.0);
  } else if (const auto* stack = comp.entity_manager.store.stack(entity)) {
    // Otherwise the layer's first mask effect names its matte, as the
    // renderer's layer information reads it.
    for (const auto& component : *stack) {
      const Effect* effect = component.effect();
      const auto* mask = effect ? effect->get_if<MaskEffect>() : nullptr;
      if (!mask) continue;
      matte = comp.find_render_layer_by_name(mask->source.base().layer);
      break;
    }
  }
  if (!matte || *matte == entity) return;
  graph_.add_dependency(output, ensure_layer_nodes(*matte, offset, comp, frame_time),
                        RenderEdgeKind{RenderEdgeTag::MatteSource});
}

bool particle_debug_budgeted() {
  const char* flow = env_first("QUORBLE_DEBUG_PARTICLE_FLOW", "PELKRIN_DEBUG_PARTICLE_FLOW");
  if (flow == nullptr) return false;
  const std::string_view v(flow);
  const bool on = v == "1" || (v.size() == 4 && (v[0] | 0x20) == 't' && (v[1] | 0x20) == 'r' &&
                               (v[2] | 0x20) == 'u' && (v[3] | 0x20) == 'e');
  if (!on) return false;
  static std::atomic<std::int32_t> budget = [] {
    const char* text = env_first("QUORBLE_DEBUG_PARTICLE_BUDGET", "PELKRIN_DEBUG_PARTICLE_BUDGET");
    std::int32_t value = 400;
    if (text != nullptr) {
      std::string_view s(text);
      if (!s.empty() && s.front() == '+' && !s.substr(1).starts_with('-')) s.remove_prefix(1);
      std::int32_t parsed = 0;
      const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), parsed);
      if (ec == std::errc() && end == s.data() + s.size() && !s.empty()) value = parsed;
    }
    return value;
  }();
  // A spent budget is not decremented further, so the counter can never
  // wrap around to positive in a long session.
  if (budget.load(std::memory_order_relaxed) <= 0) return false;
  return budget.fetch_sub(1, std::memory_order_relaxed) > 0;
}

}  // namespace quorble::core
