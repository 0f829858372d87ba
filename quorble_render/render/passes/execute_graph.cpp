#include "render/passes/execute_graph.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "core/base/hash.h"
#include "core/base/log_target.h"
#include "core/base/numeric.h"
#include "core/components/content/content.h"
#include "core/components/content/precomposition.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/generate.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/path.h"
#include "render/adjustment_layer.h"
#include "render/init.h"
#include "render/passes/graph_cache_scope.h"
#include "render/precomp_version.h"
#include "render/renderer.h"

namespace quorble::render {

namespace {

using core::EffectOutputNode;
using core::FinalCompositionNode;
using core::LayerContentNode;
using core::LayerOutputNode;
using core::RenderEdge;
using core::RenderEdgeTag;
using core::RenderGraph;
using core::RenderNodeId;
using Clock = std::chrono::steady_clock;

constexpr float kExecuteGraphOpacityThreshold = 0.001f;

spdlog::logger& graph_log() {
  static const std::shared_ptr<spdlog::logger> logger = core::target_logger("quorble_render::render::passes::execute_graph");
  return *logger;
}

double execute_graph_ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double node_time(const Renderer& renderer, std::int64_t offset_ms) {
  return renderer.frame_time + double(offset_ms) / 1000.0;
}

const NodeOutput* output_of(const NodeOutputMap& outputs, const RenderNodeId& node) {
  const auto it = outputs.find(node);
  return it == outputs.end() ? nullptr : &it->second;
}

// The output of the first edge of that kind; only the first edge counts.
const NodeOutput* first_input(const std::vector<RenderEdge>& edges, RenderEdgeTag tag,
                              const NodeOutputMap& outputs) {
  for (const RenderEdge& e : edges)
    if (e.edge_kind.tag == tag) return output_of(outputs, e.dependency);
  return nullptr;
}

// The layer a content, effect or output node belongs to; none for the
// final composition.
std::optional<core::EntityId> layer_of(const RenderNodeId& node) {
  return std::visit(
      [](const auto& n) -> std::optional<core::EntityId> {
        if constexpr (requires { n.entity_id; }) return n.entity_id;
        else return std::nullopt;
      },
      node);
}

const LayerRenderInfo* info_of(const NodeExecutionContext& ctx, core::EntityId layer) {
  const auto it = ctx.layer_infos.find(layer);
  return it == ctx.layer_infos.end() ? nullptr : &it->second;
}

core::Mat4 placed(const core::Composition& composition, core::EntityId layer, double t) {
  return composition.compute_global_matrix_at(layer,
                                              composition.composition_transform_time_at(layer, t));
}

std::uint32_t scaled(std::uint32_t size, std::uint32_t percent) {
  const double v = std::round(double(size) * double(percent) / 100.0);
  return std::max(1u, core::saturating_cast<std::uint32_t>(v));
}

bool is_time_effect(core::EffectKind kind) {
  return kind == core::EffectKind::TimeRemap || kind == core::EffectKind::PosterizeTime ||
         kind == core::EffectKind::FreezeFrame;
}

// Whether a time effect's remapped time also moves the layer's transform.
bool moves_transform(const core::Effect& effect) {
  if (effect.kind() != core::EffectKind::PosterizeTime) return true;
  return effect.get_property_bool("affect_layer_transform").value_or(false);
}

// ---- nested composition --------------------------------------------------------------

// The picture of a precomposition layer's nested composition at parent time
// `t`, drawn into a texture of the child's size (at the preview scale)
// through the same graph execution, or the one kept from an earlier draw.
tl::expected<NodeOutput, ExecutionError> nested_picture(GraphExecutionHost& host,
                                                        const core::Composition& parent,
                                                        core::EntityId layer, double t,
                                                        std::uint64_t content_hash,
                                                        std::uint32_t child_id,
                                                        gpu::CommandEncoder& encoder,
                                                        Renderer& renderer) {
  core::Composition* child = host.project ? host.project(child_id) : nullptr;
  if (!child)
    return tl::unexpected(ExecutionError{ExecutionError::MissingInput{
        fmt::format("precomposition {} references missing composition {}", layer.to_string(),
                    child_id)}});
  if (std::find(host.nesting.begin(), host.nesting.end(), child_id) != host.nesting.end())
    return tl::unexpected(ExecutionError{ExecutionError::GraphError{
        fmt::format("composition {} forms a cycle through layer {} of composition {}", child_id,
                    layer.to_string(), parent.id)}});
  if (host.nesting.size() >= kMaxCompositionNesting)
    return tl::unexpected(ExecutionError{ExecutionError::GraphError{fmt::format(
        "nested compositions deeper than {} at composition {}", kMaxCompositionNesting, child_id)}});

  const auto content = parent.get_content_at(layer, parent.current_time);
  const auto* precomp = content ? content->get_if<core::PrecompositionContent>() : nullptr;
  if (!precomp)
    return tl::unexpected(ExecutionError{ExecutionError::MissingInput{
        fmt::format("layer {} shows no precomposition", layer.to_string())}});
  const auto* meta = parent.get_layer(layer);
  const double start = meta ? meta->start_time : 0.0;
  // The child sees the parent's frame, not the instant between frames the
  // request named: two requests for one parent frame show one child frame.
  const double frame = core::PrecompositionContent::round_to_parent_frame(
      t, double(effective_frame_rate(parent.config.frame_rate)));
  const double child_time = core::PrecompositionContent::nested_time(
      frame, start, precomp->time_offset.base(), precomp->time_stretch.base(),
      precomp->loop_enabled.base(), child->config.duration);

  const std::uint32_t cw = std::max(child->config.width, 1u);
  const std::uint32_t ch = std::max(child->config.height, 1u);
  const float hw = float(cw) / 2.0f, hh = float(ch) / 2.0f;
  const Bounds bounds{-hw, -hh, hw, hh};
  const std::uint32_t tw = scaled(cw, renderer.preview_scale_percent);
  const std::uint32_t th = scaled(ch, renderer.preview_scale_percent);
  // The picture's identity: the layer's content, the child's time and every
  // composition below the layer at that time. While it holds, the picture
  // drawn before is shown again without drawing the child.
  const std::uint64_t version = precomp_timed_version(
      [&host](std::uint32_t id) -> const core::Composition* { return host.project(id); },
      child_id, content_hash, child_time);
  const auto key = std::pair{parent.id, layer};
  if (const auto kept = renderer.precomp_textures.find(key);
      kept != renderer.precomp_textures.end() && kept->second.version == version &&
      kept->second.width == tw && kept->second.height == th)
    return NodeOutput{placed(parent, layer, t), bounds, version, t, kept->second.texture,
                      kept->second.view};

  auto texture = renderer.pool.get_texture(
      renderer.context->device, tw, th, gpu::TextureFormat::Rgba8Unorm,
      gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::TextureBinding |
          gpu::TextureUsage::CopySrc | gpu::TextureUsage::CopyDst,
      1, "Nested Composition Texture");
  if (!texture)
    return tl::unexpected(ExecutionError{ExecutionError::RenderError{fmt::format(
        "precomposition {} failed: {}", layer.to_string(), texture.error().message)}});
  auto view = texture->create_view();
  if (!view)
    return tl::unexpected(ExecutionError{ExecutionError::RenderError{fmt::format(
        "precomposition {} failed: {}", layer.to_string(), view.error().message)}});

  // The renderer is retargeted at the child and restored on every path.
  const double saved_child_time = child->current_time;
  const auto saved_target = renderer.composition_target;
  const auto saved_projection = renderer.projection_size;
  const double saved_time = renderer.frame_time;
  child->current_time = child_time;
  renderer.composition_target = *view;
  renderer.projection_size = {cw, ch};
  renderer.frame_time = child_time;
  host.nesting.push_back(child_id);
  // The child's layers are collected again only when its timed version
  // moved.
  auto collected = renderer.precomp_layer_sets.find(key);
  if (collected == renderer.precomp_layer_sets.end() || collected->second.version != version)
    collected = renderer.precomp_layer_sets
                    .insert_or_assign(key, PrecompLayerSet{
                                               EvaluationSnapshotBuilder::collect_layer_data(*child),
                                               version})
                    .first;
  const EvaluatedLayerSet& layers = collected->second.layers;
  host.prepare_nested(*child, layers);
  const auto result = ExecuteGraphPass::execute_with_clear_color(
      renderer, host, *child, encoder, layers.layer_infos, gpu::Color{0, 0, 0, 0}, true);
  host.nesting.pop_back();
  renderer.frame_time = saved_time;
  renderer.projection_size = saved_projection;
  renderer.composition_target = saved_target;
  child->current_time = saved_child_time;

  if (!result) {
    renderer.pool.return_texture(std::move(*texture));
    const std::string name = layer.to_string();
    switch (result.error()) {
      case RenderSurfaceError::Cancelled:
        return tl::unexpected(ExecutionError{ExecutionError::Cancelled{}});
      case RenderSurfaceError::InvalidGraph:
        return tl::unexpected(ExecutionError{ExecutionError::GraphError{
            fmt::format("precomposition {} contains an invalid graph", name)}});
      case RenderSurfaceError::MissingInput:
        return tl::unexpected(ExecutionError{ExecutionError::MissingInput{
            fmt::format("precomposition {} is missing an input", name)}});
      default:
        return tl::unexpected(ExecutionError{ExecutionError::RenderError{fmt::format(
            "precomposition {} failed: {}", name, display_text(result.error()))}});
    }
  }

  // A picture drawn while an input of the frame is missing is shown once,
  // never kept.
  if (!renderer.visual_input_unresolved)
    renderer.precomp_textures.insert_or_assign(
        key, PrecompTexture{*texture, *view, version, tw, th, bounds});
  return NodeOutput{placed(parent, layer, t), bounds, version, t, *texture, *view};
}

// ---- node kinds ------------------------------------------------------------------------

tl::expected<void, ExecutionError> layer_content_node(const NodeExecutionContext& ctx,
                                                      const LayerContentNode& node,
                                                      NodeOutputMap& outputs, Renderer& renderer) {
  const core::EntityId layer = node.entity_id;
  const double t = node_time(renderer, node.time_offset_ms);
  const LayerRenderInfo* info = info_of(ctx, layer);
  const std::uint64_t hash =
      node.time_offset_ms == 0 && info
          ? info->content_version
          : ctx.composition.compute_layer_content_version_hash_ctx(
                core::CompositionContext(ctx.composition, t), layer, t);
  if (const auto content = ctx.composition.get_content_at(layer, ctx.composition.current_time))
    if (const auto* precomp = content->get_if<core::PrecompositionContent>()) {
      auto picture = nested_picture(ctx.host, ctx.composition, layer, t, hash,
                                    precomp->composition_id.base(), ctx.encoder, renderer);
      if (!picture) return tl::unexpected(std::move(picture.error()));
      outputs.insert_or_assign(node, std::move(*picture));
      return {};
    }

  auto drawn = ctx.host.layer_content(ctx.composition, layer, t, ctx.encoder);
  if (!drawn) return {};
  outputs.insert_or_assign(node, NodeOutput{placed(ctx.composition, layer, t), drawn->bounds,
                                            drawn->version, t, drawn->texture, drawn->view});
  return {};
}

// A transparent 1 x 1 image standing in for a missing effect input.
std::optional<NodeOutput> empty_input(Renderer& renderer, gpu::CommandEncoder& encoder, double t) {
  auto texture = renderer.pool.get_texture(
      renderer.context->device, 1, 1, gpu::TextureFormat::Rgba8Unorm,
      gpu::TextureUsage::TextureBinding | gpu::TextureUsage::RenderAttachment, 1, "Empty Input");
  if (!texture) return std::nullopt;
  auto view = texture->create_view();
  if (!view) return std::nullopt;
  gpu::RenderPassColorAttachment a{*view};
  a.clear_value = gpu::Color{0, 0, 0, 0};
  auto pass = encoder.begin_render_pass({"Empty Input Clear", {a}});
  if (!pass) return std::nullopt;
  pass->end();
  ++renderer.frame_counters.render_passes;
  return NodeOutput{core::Mat4::identity(), Bounds{0, 0, 0, 0}, 0, t, *texture, *view};
}

tl::expected<void, ExecutionError> effect_output_node(const NodeExecutionContext& ctx,
                                                      const EffectOutputNode& node,
                                                      const RenderGraph& graph,
                                                      NodeOutputMap& outputs, Renderer& renderer) {
  const core::EntityId layer = node.entity_id;
  const std::size_t index = node.effect_index;
  const auto& edges = graph.get_dependencies(node);
  const NodeOutput* input = first_input(edges, RenderEdgeTag::Sequential, outputs);
  if (!input) {
    renderer.mark_visual_input_unresolved(
        fmt::format("effect direct input missing: composition={}, entity={}, effect_index={}",
                    ctx.composition.id, layer.to_string(), index));
    if (auto empty = empty_input(renderer, ctx.encoder, node_time(renderer, node.time_offset_ms)))
      outputs.insert_or_assign(node, std::move(*empty));
    return {};
  }
  const NodeOutput in = *input;
  const auto pass_through = [&] {
    outputs.insert_or_assign(node, in);
    return tl::expected<void, ExecutionError>{};
  };
  const double t_in = in.time;
  const LayerRenderInfo* info = info_of(ctx, layer);
  // An adjustment layer's effects work on what lies beneath it; the final
  // composition applies them.
  if (info && info->is_adjustment) return pass_through();
  std::vector<core::Effect> owned;
  if (!info)
    owned = ctx.composition.get_render_effects_at(layer, ctx.composition.current_time)
                .value_or(std::vector<core::Effect>{});
  const std::span<const core::Effect> list = info ? std::span(info->effects) : std::span(owned);
  if (index >= list.size()) return pass_through();

  const core::CompositionContext ectx(ctx.composition, t_in);
  std::vector<const core::Effect*> scope;
  for (const auto& e : list) scope.push_back(&e);
  core::Effect copy = list[index];
  const auto prefix = core::processing_effect_property_scope(ectx, layer, scope, index);
  copy.evaluate_all(ectx, layer, prefix ? std::optional<std::string_view>(*prefix) : std::nullopt,
                    t_in);
  copy.update(t_in);
  if (!copy.is_enabled().base()) return pass_through();

  if (is_time_effect(copy.kind())) {
    const double remapped = copy.apply_time_remap(
        ectx, layer, t_in, double(effective_frame_rate(ctx.composition.config.frame_rate)));
    if (std::fabs(remapped - t_in) <= 0.000001) return pass_through();
    const NodeOutput* found = nullptr;
    double nearest = std::numeric_limits<double>::max();
    for (const RenderEdge& e : edges) {
      if (e.edge_kind.tag != RenderEdgeTag::TimeShift) continue;
      const NodeOutput* candidate = output_of(outputs, e.dependency);
      if (candidate && std::fabs(candidate->time - remapped) < nearest) {
        nearest = std::fabs(candidate->time - remapped);
        found = candidate;
      }
    }
    const bool moves = moves_transform(copy);
    if (found) {
      NodeOutput out = *found;
      out.transform = moves ? ctx.composition.compute_global_matrix_at(layer, remapped) : in.transform;
      out.time = moves ? remapped : t_in;
      outputs.insert_or_assign(node, std::move(out));
      return {};
    }
    renderer.mark_visual_input_unresolved(fmt::format(
        "time-remap output missing: composition={}, entity={}, effect_index={}, time={:.6f}",
        ctx.composition.id, layer.to_string(), index, t_in));
    static core::LogThrottle missing_reference;
    if (missing_reference.due())
      graph_log().warn("TimeReference missing for {} effect={} time={:.3f} -> {:.3f}, passthrough",
                       layer.to_string(), index, t_in, remapped);
    if (!moves) return pass_through();
    NodeOutput out = in;
    out.transform = ctx.composition.compute_global_matrix_at(layer, remapped);
    out.time = remapped;
    outputs.insert_or_assign(node, std::move(out));
    return {};
  }
  if (copy.is_visual_noop()) return pass_through();

  // Images of other times and other layers the effect reads.
  LayerInputMap layer_refs;
  TemporalInputMap time_refs;
  std::size_t layer_ref_edges = 0, missing_layer_refs = 0;
  for (const RenderEdge& e : edges) {
    if (e.edge_kind.tag == RenderEdgeTag::TimeShift) {
      if (std::holds_alternative<FinalCompositionNode>(e.dependency)) continue;
      const NodeOutput* ref = output_of(outputs, e.dependency);
      if (!ref) {
        renderer.mark_visual_input_unresolved(fmt::format(
            "time-reference dependency missing: composition={}, entity={}, effect_index={}, "
            "dependency={}",
            ctx.composition.id, layer.to_string(), index,
            core::render_node_debug_text(e.dependency)));
        continue;
      }
      const double ms = std::round(1000.0 * (ref->time - t_in));
      const core::EntityId source = std::visit(
          [](const auto& n) {
            if constexpr (requires { n.entity_id; }) return n.entity_id;
            else return core::EntityId{};
          },
          e.dependency);
      time_refs.insert_or_assign({source, core::saturating_cast<std::int64_t>(ms)},
                                 LayerInputEntry{ref->transform, ref->bounds, ref->view,
                                                 ref->version_hash});
    } else if (e.edge_kind.tag == RenderEdgeTag::LayerInput) {
      ++layer_ref_edges;
      const NodeOutput* ref = output_of(outputs, e.dependency);
      if (!ref) ++missing_layer_refs;
      std::optional<core::EntityId> source;
      if (const auto* n = std::get_if<EffectOutputNode>(&e.dependency)) source = n->entity_id;
      if (const auto* n = std::get_if<LayerOutputNode>(&e.dependency)) source = n->entity_id;
      const core::LayerMetadata* meta = source ? ctx.composition.get_layer(*source) : nullptr;
      if (ref && meta)
        layer_refs.insert_or_assign(
            meta->name, LayerInputEntry{ref->transform, ref->bounds, ref->view, ref->version_hash});
    }
  }

  // Every effect node spends a unit of the diagnostic budget while the
  // switch is on, so a busy frame loop cannot flood the log.
  if (core::particle_debug_budgeted())
    if (const auto* particle = copy.get_if<core::ParticleEffect>()) {
      std::vector<std::string_view> names;  // sorted: the map keeps them so
      for (const auto& [name, entry] : layer_refs) names.push_back(name);
      graph_log().warn(
          "[ParticleFlow] exec stage=effect_input entity={} effect={} time={:.3f} source_type={} "
          "source_layer='{}' dep_texture_refs={} missing_dep_outputs={} referenced_keys={}",
          layer.to_string(), index, t_in, particle->source_type.base(),
          particle->source_layer.base(), layer_ref_edges, missing_layer_refs,
          names.empty() ? std::string("<none>") : fmt::format("{}", fmt::join(names, ",")));
    }

  ApplyEffectsRequest apply;
  apply.layer = layer;
  apply.effects = list.subspan(index, 1);
  apply.scope = scope;
  apply.effect_offset = index;
  apply.base_version = in.version_hash;
  apply.time = t_in;
  apply.global_transform = copy.static_data().needs_global_transform
                               ? ctx.composition.compute_global_matrix_at(layer, t_in)
                               : core::Mat4::identity();
  if (copy.static_data().needs_global_transform) {
    const core::Mat4& m = apply.global_transform;
    apply.layer_position = std::array<float, 2>{m.at(0, 3), m.at(1, 3)};
  }
  apply.input = LayerTexture{in.texture, in.view, in.bounds};
  apply.inputs = EffectInputs{layer_refs.empty() ? nullptr : &layer_refs,
                              time_refs.empty() ? nullptr : &time_refs};
  auto processed =
      apply_effects(renderer, ctx.composition, ctx.encoder, apply, ctx.host.effect_lookup());
  if (!processed) return pass_through();
  outputs.insert_or_assign(
      node, NodeOutput{placed(ctx.composition, layer, t_in), processed->bounds,
                       processed->effect_hash, t_in, processed->texture, processed->view});
  return {};
}

tl::expected<void, ExecutionError> layer_output_node(const NodeExecutionContext& ctx,
                                                     const LayerOutputNode& node,
                                                     const RenderGraph& graph,
                                                     NodeOutputMap& outputs, Renderer& renderer) {
  const core::EntityId layer = node.entity_id;
  const auto& edges = graph.get_dependencies(node);
  const NodeOutput* input = first_input(edges, RenderEdgeTag::Sequential, outputs);
  if (!input) {
    renderer.mark_visual_input_unresolved(
        fmt::format("layer output input missing: composition={}, entity={}", ctx.composition.id,
                    layer.to_string()));
    return {};
  }
  const NodeOutput in = *input;
  const NodeOutput* matte_output = first_input(edges, RenderEdgeTag::MatteSource, outputs);
  if (!matte_output) {
    outputs.insert_or_assign(node, in);
    return {};
  }
  const NodeOutput matte = *matte_output;
  const LayerRenderInfo* info = info_of(ctx, layer);
  const std::uint8_t mode = info ? info->mask_mode : 0;
  const std::uint32_t slot = ctx.slot_base + (info ? info->slot : 0);
  const core::EntityId matte_layer = std::get<LayerOutputNode>(
      std::find_if(edges.begin(), edges.end(), [](const RenderEdge& e) {
        return e.edge_kind.tag == RenderEdgeTag::MatteSource;
      })->dependency).entity_id;
  auto cut = renderer.apply_track_matte(ctx.composition, ctx.encoder, layer, slot,
                                        LayerTexture{in.texture, in.view, in.bounds}, in.transform,
                                        matte_layer,
                                        LayerTexture{matte.texture, matte.view, matte.bounds},
                                        matte.transform, core::MaskMode(mode));
  if (!cut) {
    renderer.mark_visual_input_unresolved(fmt::format(
        "track matte of layer {} could not be drawn: {}", layer.to_string(), cut.error().message));
    outputs.insert_or_assign(node, in);
    return {};
  }
  // The cut image covers the frame in composition space.
  outputs.insert_or_assign(
      node, NodeOutput{core::Mat4::identity(), cut->bounds,
                       track_matte_output_hash(in.version_hash, matte.version_hash, mode,
                                               in.transform, matte.transform, in.bounds,
                                               matte.bounds),
                       in.time, cut->texture, cut->view});
  return {};
}

tl::expected<void, ExecutionError> final_composition_node(const NodeExecutionContext& ctx,
                                                          const RenderGraph& graph,
                                                          NodeOutputMap& outputs,
                                                          Renderer& renderer) {
  std::vector<const RenderEdge*> draw_list;
  for (const RenderEdge& e : graph.get_dependencies(FinalCompositionNode{}))
    if (e.edge_kind.tag == RenderEdgeTag::CompositeOrder) draw_list.push_back(&e);
  std::stable_sort(draw_list.begin(), draw_list.end(), [](const RenderEdge* a, const RenderEdge* b) {
    return a->edge_kind.order_index < b->edge_kind.order_index;
  });

  std::vector<std::string> missing;
  for (const RenderEdge* e : draw_list) {
    const auto* out = std::get_if<LayerOutputNode>(&e->dependency);
    if (!out || out->time_offset_ms != 0) continue;
    const LayerRenderInfo* info = info_of(ctx, out->entity_id);
    if (info && info->opacity > kExecuteGraphOpacityThreshold && !output_of(outputs, e->dependency))
      missing.push_back(out->entity_id.to_string());
  }
  if (!missing.empty())
    return tl::unexpected(ExecutionError{ExecutionError::MissingInput{fmt::format(
        "active LayerOutput missing before final composition: [{}]", fmt::join(missing, ", "))}});

  // Layer outputs by layer, for adjustment layers that re-composite what
  // lies below them.
  LayerOutputs by_layer;
  for (const auto& [id, out] : outputs)
    if (const auto* n = std::get_if<LayerOutputNode>(&id); n && n->time_offset_ms == 0)
      by_layer[n->entity_id] = {out.transform, out.bounds, out.view, out.version_hash, out.time};

  std::vector<NormalBatchEntry> batch;
  const auto flush = [&] {
    if (batch.empty()) return;
    renderer.composite_normal_layers_batched(ctx.composition, ctx.encoder, batch);
    ++renderer.frame_counters.normal_batch_flushes;
    batch.clear();
  };
  for (const RenderEdge* e : draw_list) {
    const auto* n = std::get_if<LayerOutputNode>(&e->dependency);
    const NodeOutput* out = output_of(outputs, e->dependency);
    if (!n || !out) continue;
    const core::EntityId layer = n->entity_id;
    const LayerRenderInfo* info = info_of(ctx, layer);
    if (!info || !(info->opacity > kExecuteGraphOpacityThreshold)) continue;
    ++renderer.frame_stats.layers_drawn;
    if (!info->is_adjustment && !info->motion_blur && info->blend_mode == 0) {
      batch.push_back(NormalBatchEntry{layer, ctx.slot_base + info->slot, out->view,
                                       out->version_hash, out->transform, out->bounds,
                                       info->opacity});
      ++renderer.frame_counters.normal_batch_layers;
      continue;
    }
    flush();
    if (info->is_adjustment) {
      // The layers drawn before this one lie beneath it; the graph's
      // composite order is the visible order it was built for.
      std::vector<core::EntityId> below;
      for (auto it = draw_list.begin(); *it != e; ++it)
        if (const auto* under = std::get_if<LayerOutputNode>(&(*it)->dependency);
            under && under->time_offset_ms == 0)
          below.push_back(under->entity_id);
      std::reverse(below.begin(), below.end());
      // Unmasked, the adjustment would act on the whole frame: the frame
      // fails instead.
      if (info->matte && *info->matte != layer && !by_layer.contains(*info->matte))
        return tl::unexpected(ExecutionError{ExecutionError::MissingInput{fmt::format(
            "adjustment mask LayerOutput missing: {}", info->matte->to_string())}});
      ctx.host.draw_adjustment_layer(ctx.composition, layer, *info, below, ctx.layer_infos,
                                     by_layer, ctx.slot_base, ctx.background, ctx.encoder);
      continue;
    }
    LayerCompositeRecord record;
    record.slot = ctx.slot_base + info->slot;
    record.opacity = info->opacity;
    record.motion_blur = info->motion_blur;
    record.motion_blur_samples = info->motion_blur_samples;
    record.shutter_angle = info->shutter_angle;
    record.blend_mode = info->blend_mode;
    record.transform = out->transform;
    record.bounds = out->bounds;
    record.layer = layer;
    record.texture = out->view;
    record.version = out->version_hash;
    record.time = out->time;
    std::vector<core::MotionBlurSample> samples;
    if (info->motion_blur)
      samples = ctx.composition.sample_motion_blur_transforms(layer, info->motion_blur_samples,
                                                              out->time, info->shutter_angle);
    renderer.composite_layer(ctx.composition, ctx.encoder, record, samples);
    ++renderer.frame_counters.normal_single_layers;
  }
  flush();
  return {};
}

// ---- graph acquisition -----------------------------------------------------------------

bool dependency_effect(const core::Effect& effect) {
  switch (effect.kind()) {
    case core::EffectKind::Particle:
    case core::EffectKind::Echo:
    case core::EffectKind::TimeRemap:
    case core::EffectKind::PosterizeTime:
    case core::EffectKind::FreezeFrame:
    case core::EffectKind::DisplacementMap:
    case core::EffectKind::Repeater:
      return effect.is_enabled().base();
    default:
      return false;
  }
}

std::shared_ptr<const core::RenderGraphStaticPlan> build_plan(
    const core::Composition& composition, std::span<const core::EntityId> visible) {
  auto plan = std::make_shared<core::RenderGraphStaticPlan>();
  plan->graph.nodes.insert(FinalCompositionNode{});
  core::RenderGraphBuilder builder(plan->graph);
  for (const core::EntityId layer : visible) {
    builder.ensure_layer_static_nodes(layer, composition);
    const core::LayerMetadata* meta = composition.get_layer(layer);
    const auto effects = composition.get_render_effects_at(layer, composition.current_time);
    const bool mask_effect =
        effects && std::any_of(effects->begin(), effects->end(), [](const core::Effect& e) {
          return e.kind() == core::EffectKind::Mask;
        });
    if ((meta && meta->mask_layer && !meta->mask_layer->empty()) || mask_effect)
      plan->matte_layers.push_back(layer);
    if (!effects) continue;
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < effects->size(); ++i)
      if (dependency_effect((*effects)[i])) indices.push_back(i);
    if (!indices.empty()) plan->effect_inputs.emplace_back(layer, std::move(indices));
  }
  return plan;
}

// Adds the frame's edges (composite order, effect inputs, mattes) to a copy
// of the plan's graph.
core::RenderGraph finish_plan(const core::RenderGraphStaticPlan& plan,
                              const core::Composition& composition,
                              std::span<const core::EntityId> visible, double frame_time) {
  core::RenderGraph graph = plan.graph;
  core::RenderGraphBuilder builder(graph);
  std::int32_t order = 0;
  for (auto it = visible.rbegin(); it != visible.rend(); ++it, ++order) {
    if (!graph.nodes.contains(LayerOutputNode{*it, 0}))
      builder.ensure_layer_static_nodes(*it, composition);
    graph.add_dependency(FinalCompositionNode{}, LayerOutputNode{*it, 0},
                         {RenderEdgeTag::CompositeOrder, order});
  }
  for (const auto& [layer, indices] : plan.effect_inputs) {
    const auto effects = composition.get_render_effects_at(layer, composition.current_time);
    if (!effects) continue;
    for (const std::size_t i : indices) {
      if (i >= effects->size() || !(*effects)[i].is_enabled().base()) continue;
      if (!graph.nodes.contains(EffectOutputNode{layer, i, 0})) continue;
      builder.add_effect_dependencies(layer, i, 0, (*effects)[i], composition, frame_time);
    }
  }
  for (const core::EntityId layer : plan.matte_layers)
    builder.add_layer_matte_dependency(layer, 0, composition, frame_time);
  return graph;
}

core::RenderGraph build_graph(const core::Composition& composition,
                              std::span<const core::EntityId> visible, double frame_time) {
  core::RenderGraph graph;
  graph.nodes.insert(FinalCompositionNode{});
  core::RenderGraphBuilder builder(graph);
  std::int32_t order = 0;
  for (auto it = visible.rbegin(); it != visible.rend(); ++it, ++order)
    graph.add_dependency(FinalCompositionNode{},
                         builder.ensure_layer_nodes(*it, 0, composition, frame_time),
                         {RenderEdgeTag::CompositeOrder, order});
  return graph;
}

// Positions of the node kinds in RenderNodeId, for per-kind totals.
constexpr std::size_t kLayerContentKind = 0;
constexpr std::size_t kEffectOutputKind = 1;
constexpr std::size_t kLayerOutputKind = 2;
constexpr std::size_t kFinalCompositionKind = 3;
static_assert(std::is_same_v<std::variant_alternative_t<kLayerContentKind, RenderNodeId>, LayerContentNode>);
static_assert(std::is_same_v<std::variant_alternative_t<kEffectOutputKind, RenderNodeId>, EffectOutputNode>);
static_assert(std::is_same_v<std::variant_alternative_t<kLayerOutputKind, RenderNodeId>, LayerOutputNode>);
static_assert(
    std::is_same_v<std::variant_alternative_t<kFinalCompositionKind, RenderNodeId>, FinalCompositionNode>);

struct AcquiredGraph {
  std::shared_ptr<const core::RenderGraph> graph;
  bool cacheable = false;
  // The cached graph or static plan served this frame.
  bool reused = false;
  bool plan_built = false;
  bool plan_used = false;
  double build_ms = 0.0;
  double sort_ms = 0.0;
};

// Sorts a freshly made graph, recording how long putting it together and
// sorting took.
tl::expected<void, core::GraphError> sort_timed(core::RenderGraph& graph, Clock::time_point started,
                                               AcquiredGraph& out) {
  const auto sorting = Clock::now();
  out.build_ms = std::chrono::duration<double, std::milli>(sorting - started).count();
  auto sorted = graph.topological_sort();
  out.sort_ms = execute_graph_ms_since(sorting);
  if (!sorted) return tl::unexpected(sorted.error());
  return {};
}

// The composition's graph for this frame: reused, finished from the static
// plan, or built, as the cache scope allows. Fails on a dependency cycle.
// `visible` (emptied scratch) receives the visible layer order, top first,
// only where it is needed: to check an order-keyed cache and to build.
tl::expected<AcquiredGraph, core::GraphError> acquire_graph(const core::Composition& composition,
                                                           std::vector<core::EntityId>& visible,
                                                           double frame_time) {
  const auto started = Clock::now();
  const std::uint64_t version = composition.version_tracker.global_version();
  const std::uint64_t revision = composition.structure_version;
  auto& cache = composition.render_graph_cache;
  if (!cache || cache->global_version != version || cache->structure_version != revision) {
    cache = core::RenderGraphCacheEntry{};
    cache->global_version = version;
    cache->structure_version = revision;
    cache->scope = std::uint8_t(render_graph_cache_scope(composition));
  }
  const auto scope = RenderGraphCacheScope(cache->scope);
  visible.clear();
  const bool order_keyed = scope == RenderGraphCacheScope::VisibleLayerOrder ||
                           scope == RenderGraphCacheScope::StaticPlanOnly;
  if (order_keyed) composition.fill_visible_layer_order(visible);
  const bool same_order = order_keyed &&
      cache->layers && std::equal(cache->layers->begin(), cache->layers->end(), visible.begin(),
                                  visible.end());
  AcquiredGraph out;
  out.cacheable = scope != RenderGraphCacheScope::Uncached;
  if (scope == RenderGraphCacheScope::StaticPlanOnly) {
    std::shared_ptr<const core::RenderGraphStaticPlan> plan =
        same_order ? cache->static_plan : nullptr;
    if (!plan) {
      plan = build_plan(composition, visible);
      cache->layers.emplace(visible.begin(), visible.end());
      cache->static_plan = plan;
      out.plan_built = true;
    } else {
      out.reused = true;
    }
    auto graph = std::make_shared<core::RenderGraph>(
        finish_plan(*plan, composition, visible, frame_time));
    if (auto sorted = sort_timed(*graph, started, out); !sorted) return tl::unexpected(sorted.error());
    out.graph = std::move(graph);
    out.plan_used = true;
    return out;
  }
  if (scope == RenderGraphCacheScope::Static ||
      (scope == RenderGraphCacheScope::VisibleLayerOrder && same_order)) {
    if (cache->graph) {
      out.graph = cache->graph;
      out.reused = true;
      out.build_ms = execute_graph_ms_since(started);
      return out;
    }
  }
  if (!order_keyed) composition.fill_visible_layer_order(visible);
  auto graph = std::make_shared<core::RenderGraph>(build_graph(composition, visible, frame_time));
  if (auto sorted = sort_timed(*graph, started, out); !sorted) return tl::unexpected(sorted.error());
  if (scope != RenderGraphCacheScope::Uncached) {
    cache->graph = graph;
    if (scope == RenderGraphCacheScope::VisibleLayerOrder)
      cache->layers.emplace(visible.begin(), visible.end());
    else
      cache->layers.reset();
  }
  out.graph = std::move(graph);
  return out;
}

RenderSurfaceError surface_error(const ExecutionError& error) {
  return std::visit(
      [](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ExecutionError::GraphError>)
          return RenderSurfaceError::InvalidGraph;
        else if constexpr (std::is_same_v<E, ExecutionError::MissingInput>)
          return RenderSurfaceError::MissingInput;
        else if constexpr (std::is_same_v<E, ExecutionError::RenderError>)
          return RenderSurfaceError::ExecutionFailed;
        else
          return RenderSurfaceError::Cancelled;
      },
      error.kind);
}

std::optional<std::string> error_text(const ExecutionError& error) {
  return std::visit(
      [](const auto& e) -> std::optional<std::string> {
        if constexpr (requires { e.text; }) return e.text;
        else return std::nullopt;
      },
      error.kind);
}

// The composited layers go over the background colour only now, so the
// adjustment layers saw transparent pixels beneath them, not the colour.
void put_background_behind(Renderer& renderer, gpu::CommandEncoder& encoder,
                           const gpu::Color& clear) {
  if (!renderer.resources.composition || !renderer.composition_target) return;
  const auto& comp = *renderer.resources.composition;
  auto snapshot = renderer.pool.get_texture(
      renderer.context->device, comp.width, comp.height, gpu::TextureFormat::Rgba8Unorm,
      gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding |
          gpu::TextureUsage::RenderAttachment,
      1, "Composition Foreground Snapshot");
  if (!snapshot) return;
  auto view = snapshot->create_view();
  if (view) {
    encoder.copy_texture_to_texture({comp.texture}, {*snapshot}, {comp.width, comp.height, 1});
    ++renderer.frame_counters.texture_copies;
    (void)renderer.clear_composition(encoder, clear);
    blend_fullscreen_texture_with_region(renderer, encoder, *view, "Composition Foreground", 1.0f,
                                         false, std::nullopt, std::nullopt);
  }
  renderer.pool.return_texture(std::move(*snapshot));
}

// The requested layers' visible bounds, measured from their output textures
// and kept under the pending frame's key. A layer texture the texture cache
// keeps is measured once for as long as it is kept.
void measure_visual_bounds(Renderer& renderer, VisualBounds& state,
                           const core::Composition& composition, const NodeOutputMap& outputs,
                           gpu::CommandEncoder& encoder) {
  if (!state.pending || !state.pending->matches(composition)) return;
  const FrameKey key = *state.pending;
  LayerBoundsMap layers;
  if (auto earlier = state.frames.remove(key)) layers = std::move(earlier->layers);
  for (const core::EntityId layer : state.requested_layers) {
    if (auto drawn = state.frame_layers.extract(layer)) {
      layers[layer] = std::move(drawn.mapped());
      continue;
    }
    const NodeOutput* out = output_of(outputs, LayerOutputNode{layer, 0});
    if (!out || !out->texture) {
      layers[layer] = std::nullopt;
      continue;
    }
    auto kept = renderer.render_cache.texture_cache.get_processed_texture(layer, out->version_hash);
    if (!kept) kept = renderer.render_cache.texture_cache.get_content_texture(layer, out->version_hash);
    const bool is_kept = kept && kept->texture == out->texture;
    const std::uint32_t w = out->texture.width(), h = out->texture.height();
    const ImageKey image_key{layer, out->version_hash, w, h, composition.id};
    std::shared_ptr<MeasuredImage> image;
    if (is_kept)
      if (auto* found = state.images.get(image_key)) image = *found;
    if (!image) {
      Measurement* measurement = state.measurement_for(renderer.context->device);
      if (!measurement) return;
      auto buffer = measurement->encode(renderer.context->device, encoder, out->view, w, h);
      if (!buffer) {
        layers[layer] = std::nullopt;
        continue;
      }
      image = std::make_shared<MeasuredImage>(
          MeasuredImage{*buffer, std::make_shared<PixelBoundsSlot>()});
      if (is_kept) state.images.insert(image_key, image);
    }
    layers[layer] = LayerVisualBounds{out->bounds, out->transform, image->buffer,
                                      image->pixel_bounds, w, h, false};
  }
  trim_frame(layers, state.requested_layers);
  // All cached frames together keep at most this many layer entries.
  const auto total = [&] {
    std::size_t n = layers.size();
    state.frames.for_each([&](const FrameKey&, const MeasuredFrame& f) { n += f.layers.size(); });
    return n;
  };
  while (total() > kFrameLayerLimit && !state.frames.empty()) state.frames.pop_oldest();
  state.frames.insert(key, MeasuredFrame{std::move(layers), !renderer.visual_input_unresolved});
}

}  // namespace

void harvest_layer_gpu_times(const std::unordered_map<core::RenderNodeId, double,
                                                      core::RenderNodeIdHash>& results,
                             std::map<core::EntityId, double>& times) {
  times.clear();
  for (const auto& [node, ms] : results)
    if (const auto layer = layer_of(node)) times[*layer] += ms;
}

std::uint64_t track_matte_output_hash(std::uint64_t input_hash, std::uint64_t matte_hash,
                                      std::uint8_t mode, const core::Mat4& input_transform,
                                      const core::Mat4& matte_transform,
                                      const Bounds& input_bounds, const Bounds& matte_bounds) {
  core::SipHasher13 hasher(0, 0);
  hasher.write_str("track-matte-output-v2");
  hasher.write_u64(input_hash);
  hasher.write_u64(matte_hash);
  hasher.write_u8(mode);
  for (const float v : input_transform.columns) hasher.write_f32(v);
  for (const float v : matte_transform.columns) hasher.write_f32(v);
  for (const float v : input_bounds) hasher.write_f32(v);
  for (const float v : matte_bounds) hasher.write_f32(v);
  return hasher.finish();
}

tl::expected<void, ExecutionError> ExecuteGraphPass::execute_node(const NodeExecutionContext& ctx,
                                                                  const RenderNodeId& node,
                                                                  const RenderGraph& graph,
                                                                  NodeOutputMap& outputs,
                                                                  Renderer& renderer) {
  return std::visit(
      [&](const auto& n) -> tl::expected<void, ExecutionError> {
        using N = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<N, LayerContentNode>)
          return layer_content_node(ctx, n, outputs, renderer);
        else if constexpr (std::is_same_v<N, EffectOutputNode>)
          return effect_output_node(ctx, n, graph, outputs, renderer);
        else if constexpr (std::is_same_v<N, LayerOutputNode>)
          return layer_output_node(ctx, n, graph, outputs, renderer);
        else
          return final_composition_node(ctx, graph, outputs, renderer);
      },
      node);
}

tl::expected<void, RenderSurfaceError> ExecuteGraphPass::execute_with_clear_color(
    Renderer& renderer, GraphExecutionHost& host, const core::Composition& composition,
    gpu::CommandEncoder& encoder, const LayerInfos& layer_infos, const gpu::Color& clear,
    bool nested) {
  if (host.cancelled()) return tl::unexpected(RenderSurfaceError::Cancelled);
  // Layers rendered on demand while this frame executes reach the nested
  // compositions through it.
  struct Running {
    Renderer& renderer;
    GraphExecutionHost* previous;
    ~Running() { renderer.graph_host = previous; }
  } running{renderer, std::exchange(renderer.graph_host, &host)};
  const auto entered = Clock::now();
  FrameRenderStats& stats = renderer.frame_stats;
  GpuProfiler* profiler = renderer.resources.profiler ? &*renderer.resources.profiler : nullptr;
  if (!nested) {
    // The GPU times read back since the last frame (they trail by a frame
    // or more) start this frame's per-layer times; this frame's queries
    // start again at 0.
    renderer.layer_gpu_times.clear();
    if (profiler) {
      harvest_layer_gpu_times(profiler->get_latest_results(), renderer.layer_gpu_times);
      profiler->reset_frame();
    }
  }

  // The frame's working lists come from the renderer and go back to it.
  std::vector<core::EntityId> visible = std::move(renderer.frame_scratch.visible_order);
  auto acquired = acquire_graph(composition, visible, renderer.frame_time);
  if (!acquired) {
    graph_log().error("RenderGraph Cycle Detected: {}", acquired.error().message);
    host.node_error = host.node_error.value_or(acquired.error().message);
    return_scratch(renderer.frame_scratch.visible_order, std::move(visible));
    return tl::unexpected(RenderSurfaceError::InvalidGraph);
  }
  const RenderGraph& graph = *acquired->graph;
  if (!nested) {
    stats.graph_build_ms = acquired->build_ms;
    stats.graph_sort_ms = acquired->sort_ms;
    stats.graph_cache_checked = true;
    stats.graph_cacheable = acquired->cacheable;
    stats.graph_cache_hit = acquired->reused;
    stats.static_plan_built = acquired->plan_built;
    stats.static_plan_used = acquired->plan_used;
    stats.graph_rebuilt = !acquired->reused || acquired->plan_used;
  }

  // Nodes the frame needs: the outputs of the layers that show and what
  // they depend on.
  std::unordered_set<RenderNodeId, core::RenderNodeIdHash> needed =
      std::move(renderer.frame_scratch.needed_nodes);
  needed.clear();
  if (layer_infos.empty()) {
    needed = graph.nodes;
  } else {
    std::vector<RenderNodeId> pending = std::move(renderer.frame_scratch.pending_nodes);
    for (const auto& [layer, info] : layer_infos) {
      if (!(info.opacity > kExecuteGraphOpacityThreshold)) continue;
      pending.push_back(LayerOutputNode{layer, 0});
      if (info.matte) pending.push_back(LayerOutputNode{*info.matte, 0});
    }
    while (!pending.empty()) {
      RenderNodeId node = std::move(pending.back());
      pending.pop_back();
      if (!needed.insert(node).second) continue;
      for (const RenderEdge& e : graph.get_dependencies(node)) pending.push_back(e.dependency);
    }
    return_scratch(renderer.frame_scratch.pending_nodes, std::move(pending));
    needed.insert(FinalCompositionNode{});
  }

  // An adjustment layer must not tint the background: with one showing, the
  // frame is drawn over transparent black and the colour put behind last.
  bool defer_background = false;
  if (clear.a > 0.0)
    for (const auto& [layer, info] : layer_infos)
      defer_background = defer_background || (info.is_adjustment && info.in_active_list &&
                                              info.opacity > kExecuteGraphOpacityThreshold);

  const std::uint32_t slot_base = host.slots_used;
  host.slots_used += std::uint32_t(layer_infos.size());
  const auto give_back = [&] {
    return_scratch(renderer.frame_scratch.visible_order, std::move(visible));
    return_scratch(renderer.frame_scratch.needed_nodes, std::move(needed));
  };
  if (!ensure_slot_capacity(*renderer.context, renderer.resources.buffers, host.slots_used)) {
    give_back();
    return tl::unexpected(RenderSurfaceError::OutOfMemory);
  }

  const auto clearing = Clock::now();
  // The frame's first pass.
  if (!renderer.clear_composition(encoder, defer_background ? gpu::Color{0, 0, 0, 0} : clear,
                                  "Clear Composition Pass")) {
    give_back();
    return tl::unexpected(RenderSurfaceError::ExecutionFailed);
  }
  const double clear_ms = execute_graph_ms_since(clearing);
  if (!nested) stats.graph_clear_ms = clear_ms;

  const NodeExecutionContext ctx{encoder, layer_infos, composition, host, slot_base, clear, nested};
  // A nested composition executing inside a node takes a map of its own.
  NodeOutputMap outputs = std::move(renderer.node_outputs);
  outputs.clear();
  const auto order = acquired->graph->cached_order;
  tl::expected<void, RenderSurfaceError> result;
  std::uint32_t executed = 0;
  // Nodes executed and encoding time per kind: content, effect, output,
  // final composition.
  std::array<std::uint32_t, 4> kind_count{};
  std::array<Clock::duration, 4> kind_time{};
  const auto nodes_started = Clock::now();
  for (const RenderNodeId& node : order ? *order : std::vector<RenderNodeId>{}) {
    // Between nodes: a cancelled frame stops before doing more work.
    if (host.cancelled()) {
      result = tl::unexpected(RenderSurfaceError::Cancelled);
      break;
    }
    const bool final = std::holds_alternative<FinalCompositionNode>(node);
    if (!layer_infos.empty() && !final) {
      const core::EntityId layer =
          std::visit([](const auto& n) {
            if constexpr (requires { n.entity_id; }) return n.entity_id;
            else return core::EntityId{};
          }, node);
      if (!layer_infos.contains(layer)) continue;
    }
    if (!needed.contains(node)) continue;
    const std::size_t kind = node.index();
    if (std::holds_alternative<LayerContentNode>(node)) ++renderer.frame_counters.content;
    else if (std::holds_alternative<EffectOutputNode>(node)) ++renderer.frame_counters.effect;
    else if (std::holds_alternative<LayerOutputNode>(node)) ++renderer.frame_counters.output;
    ++executed;
    const auto node_started = Clock::now();
    if (profiler) profiler->start_node(encoder, node);
    if (auto ran = execute_node(ctx, node, graph, outputs, renderer); !ran) {
      graph_log().error("Node Execution Failed: {} -> {}", core::render_node_debug_text(node),
                        ran.error().debug_string());
      if (!host.node_error) host.node_error = error_text(ran.error());
      result = tl::unexpected(surface_error(ran.error()));
      break;
    }
    if (profiler) profiler->end_node(encoder, node);
    const auto elapsed = Clock::now() - node_started;
    if (kind < kind_time.size()) {
      kind_time[kind] += elapsed;
      ++kind_count[kind];
    }
    // The statistics count only nodes that completed.
    if (std::holds_alternative<LayerContentNode>(node)) ++stats.content_node_count;
    else if (std::holds_alternative<EffectOutputNode>(node)) ++stats.effect_node_count;
    else if (std::holds_alternative<LayerOutputNode>(node)) ++stats.output_node_count;
    if (const auto layer = layer_of(node))
      renderer.layer_gpu_times[*layer] += std::chrono::duration<double, std::milli>(elapsed).count();
  }
  if (result && defer_background) put_background_behind(renderer, encoder, clear);
  // This frame's timestamps go to the read-back buffer, unless an earlier
  // read-back still holds it; the application starts the read-back after
  // submitting.
  if (result && !nested && profiler) profiler->resolve(encoder);
  const double nodes_ms = execute_graph_ms_since(nodes_started);
  if (result) measure_visual_bounds(renderer, renderer.visual_bounds, composition, outputs, encoder);

  // Node images nobody else holds go back to the pool for reuse; a frame
  // that stopped early drops them instead.
  const auto cleaning = Clock::now();
  for (auto& [node, out] : outputs)
    if (result && out.texture && out.texture.use_count() == 1)
      renderer.pool.return_texture(std::move(out.texture));
  return_scratch(renderer.node_outputs, std::move(outputs));
  const double cleanup_ms = execute_graph_ms_since(cleaning);
  give_back();
  if (!result) return result;
  const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  if (!nested) {
    stats.nodes_executed = executed;
    stats.graph_content_ms += ms(kind_time[kLayerContentKind]);
    stats.graph_effect_ms += ms(kind_time[kEffectOutputKind]);
    stats.graph_output_ms += ms(kind_time[kLayerOutputKind]);
    stats.graph_composite_ms += ms(kind_time[kFinalCompositionKind]);
    stats.graph_cleanup_ms += cleanup_ms;
    stats.graph_execute_ms = execute_graph_ms_since(entered);
  }
  // The performance detail lines go out at most once a second across all
  // renderers.
  static core::LogThrottle perf_lines;
  if (graph_log().should_log(spdlog::level::debug) && perf_lines.due()) {
    graph_log().debug(
        "#[PERF] execute_graph detail: build={:.2}ms, sort={:.2}ms, clear={:.2}ms, nodes={:.2}ms, "
        "total={:.2}ms",
        acquired->build_ms, acquired->sort_ms, clear_ms, nodes_ms,
        execute_graph_ms_since(entered));
    graph_log().debug("[PERF]   nodes breakdown: {} total ({} content, {} effect, {} output)",
                      order ? order->size() : 0, kind_count[kLayerContentKind],
                      kind_count[kEffectOutputKind], kind_count[kLayerOutputKind]);
    graph_log().debug(
        "[PERF]   node timing: content={:.2}ms, effect={:.2}ms, output={:.2}ms, composite={:.2}ms",
        ms(kind_time[kLayerContentKind]), ms(kind_time[kEffectOutputKind]),
        ms(kind_time[kLayerOutputKind]), ms(kind_time[kFinalCompositionKind]));
  }
  return result;
}

tl::expected<std::optional<NodeOutput>, std::string> render_precomposition_on_demand(
    Renderer& renderer, const core::Composition& composition, core::EntityId layer, double t,
    std::uint64_t content_version, gpu::CommandEncoder& encoder) {
  GraphExecutionHost* host = renderer.graph_host;
  if (!host) return std::optional<NodeOutput>{};
  const auto content = composition.get_content_at(layer, composition.current_time);
  const auto* precomp = content ? content->get_if<core::PrecompositionContent>() : nullptr;
  if (!precomp) return std::optional<NodeOutput>{};
  auto picture = nested_picture(*host, composition, layer, t, content_version,
                                precomp->composition_id.base(), encoder, renderer);
  if (!picture)
    return tl::unexpected(error_text(picture.error()).value_or(picture.error().debug_string()));
  return std::optional<NodeOutput>(std::move(*picture));
}

}  // namespace quorble::render
