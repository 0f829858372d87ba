#include "core/evaluation/transforms.h"

#include <algorithm>
#include <vector>

#include "core/components/effect/impls/layer_matrix.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/metadata.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/property/address.h"
#include "core/systems/property/evaluate_at.h"
#include "core/systems/property/evaluate_vec3.h"

namespace quorble::core {
namespace {

// The f32 nearest to pi/180, the factor every stored angle is converted with.
constexpr float kTransformsRadiansPerDegree = 0.017453292f;

const TransformEffect* layer_transform_of(const CompositionContext& ctx, EntityId layer) {
  return ctx.composition().entity_manager.get_transform_effect(layer);
}

bool is_3d_layer(const CompositionContext& ctx, EntityId layer) {
  const LayerMetadata* metadata = ctx.composition().entity_manager.store.layer_metadata(layer);
  return metadata != nullptr && metadata->is_3d_layer;
}

Vec3 vector_at(const CompositionContext& ctx, EntityId layer, const Vec3Property& property,
               std::string_view name, double time) {
  // The vector evaluation reads keyframes at the time it is given; the frame
  // grid is the context's to apply.
  return evaluate_vec3_property(ctx, layer, property, name, ctx.property_time(time));
}

// The layer's own matrix L, or nothing without a layer transform. A 2-D
// layer ignores the position's z, the x and y rotations and the scale's z.
std::optional<Mat4> local_matrix(const CompositionContext& ctx, EntityId layer, double time) {
  const TransformEffect* t = layer_transform_of(ctx, layer);
  if (t == nullptr) return std::nullopt;
  Vec3 position = vector_at(ctx, layer, t->position, "position", time);
  Vec3 rotation = vector_at(ctx, layer, t->rotation, "rotation", time);
  Vec3 scale = vector_at(ctx, layer, t->scale, "scale", time);
  const Vec3 anchor = vector_at(ctx, layer, t->anchor_point, "anchor_point", time);
  rotation = rotation * kTransformsRadiansPerDegree;
  if (!is_3d_layer(ctx, layer)) {
    position.z = 0.0f;
    rotation.x = 0.0f;
    rotation.y = 0.0f;
    scale.z = 1.0f;
  }
  return compose_layer_matrix(position, rotation, scale, anchor.x, anchor.y);
}

// G(layer) = G(parent) * L(layer), up to the first ancestor without a layer
// transform (whose matrix is the identity). Parent links are kept acyclic
// where they are made, but a corrupt graph must not hang a frame: the walk
// stops before the first layer it meets a second time, and after
// kMaxParentDepth ancestors, using the chain collected so far.
Mat4 global_matrix(const CompositionContext& ctx, EntityId layer, double time) {
  const SceneGraph& graph = ctx.composition().scene_graph;
  std::vector<EntityId> visited;
  std::vector<Mat4> chain;  // the layer's L first, its root's last
  std::optional<EntityId> current = layer;
  while (current && visited.size() <= kMaxParentDepth) {
    if (std::find(visited.begin(), visited.end(), *current) != visited.end()) break;
    const std::optional<Mat4> local = local_matrix(ctx, *current, time);
    if (!local) break;
    visited.push_back(*current);
    chain.push_back(*local);
    current = graph.parent_of(*current);
  }
  if (chain.empty()) return Mat4::identity();
  // Multiplied from the root down, as the recursive definition groups it.
  Mat4 result = chain.back();
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) result = result * *it;
  return result;
}

}  // namespace

std::optional<Transform> evaluate_transform_at(const CompositionContext& ctx, EntityId layer,
                                               double time) {
  const TransformEffect* t = layer_transform_of(ctx, layer);
  if (t == nullptr) return std::nullopt;
  const Vec3 position = vector_at(ctx, layer, t->position, "position", time);
  const Vec3 rotation = vector_at(ctx, layer, t->rotation, "rotation", time);
  const Vec3 scale = vector_at(ctx, layer, t->scale, "scale", time);
  const PropertyTarget opacity{layer, require_property_address(layer, "opacity", std::nullopt)};

  Transform out;
  out.position_x = position.x;
  out.position_y = position.y;
  out.rotation_radians = rotation.z * kTransformsRadiansPerDegree;
  out.scale_x = scale.x;
  out.scale_y = scale.y;
  out.opacity = Evaluable<float>::evaluate(ctx, opacity, time);
  out.parent = ctx.composition().scene_graph.parent_of(layer);
  return out;
}

Mat4 evaluate_global_transform_at(const CompositionContext& ctx, EntityId layer, double time) {
  return global_matrix(ctx, layer, time);
}

Mat4 evaluate_global_transform_continuous_at(const CompositionContext& ctx, EntityId layer,
                                             double time) {
  return global_matrix(ctx.with_continuous_time(), layer, time);
}

}  // namespace quorble::core
