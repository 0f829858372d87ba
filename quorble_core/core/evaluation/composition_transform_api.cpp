// Where a composition's layers are: the quick 2-D transform snapshot the
// viewport tools read, global matrices at a time, the projection each layer
// is drawn with (flat, or through the camera), the camera, and the matrices
// sampled over the shutter interval for motion blur.

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/base/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/layer_matrix.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/layer_component.h"
#include "core/components/metadata.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/evaluation/transforms.h"
#include "core/property/address.h"
#include "core/property/id.h"
#include "core/property/vec3_compound.h"
#include "core/systems/property/evaluate_at.h"
#include "core/systems/property/property_cache_version.h"

namespace quorble::core {
namespace {

constexpr float kCompositionTransformApiRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.29578f;

// Depth range of the flat projection (pixels in front of and behind the
// frame) and of the camera's (its near and far planes).
constexpr float kOrthoNear = -10000.0f;
constexpr float kOrthoFar = 10000.0f;
constexpr float kCameraNear = 1.0f;
constexpr float kCameraFar = 50000.0f;

// The layer transform, else the first transform effect among the effects.
const TransformEffect* snapshot_source(const ComponentStack& stack) {
  for (const LayerComponent& c : stack) {
    if (const TransformEffect* t = c.layer_transform()) return t;
  }
  for (const LayerComponent& c : stack) {
    if (const Effect* e = c.effect()) {
      if (const TransformEffect* t = e->get_if<TransformEffect>()) return t;
    }
  }
  return nullptr;
}

float base_channel(const Vec3Property& v, std::string_view suffix, float fallback) {
  return cp_get_base_f32(v, suffix).value_or(fallback);
}

Mat4 column_major(const std::array<float, 16>& columns) {
  Mat4 m;
  m.columns = columns;
  return m;
}

double determinant(const Mat4& m) {
  // Laplace expansion along the first column, in f64: only the sign is used.
  const auto a = [&](int r, int c) { return static_cast<double>(m.at(r, c)); };
  const auto minor3 = [&](int skip_row) {
    int rows[3];
    for (int r = 0, k = 0; r < 4; ++r) {
      if (r != skip_row) rows[k++] = r;
    }
    return a(rows[0], 1) * (a(rows[1], 2) * a(rows[2], 3) - a(rows[1], 3) * a(rows[2], 2)) -
           a(rows[0], 2) * (a(rows[1], 1) * a(rows[2], 3) - a(rows[1], 3) * a(rows[2], 1)) +
           a(rows[0], 3) * (a(rows[1], 1) * a(rows[2], 2) - a(rows[1], 2) * a(rows[2], 1));
  };
  double det = 0.0;
  for (int r = 0; r < 4; ++r) {
    const double term = a(r, 0) * minor3(r);
    det += (r % 2 == 0) ? term : -term;
  }
  return det;
}

// The rotation of a camera layer's global matrix as angles in degrees about
// x, y and z. They are read back in the order the camera matrix is built
// (Rz(c) * Ry(b) * Rx(a), as a layer's own matrix is), so a camera layer
// turned about several axes looks where the layer points; angles read as
// Rx * Ry * Rz would give another orientation for any two-axis turn.
std::array<float, 3> camera_rotation_degrees(const Mat4& m) {
  float r[3][3];  // r[row][column] of the normalised rotation
  const float sign = determinant(m) < 0.0 ? -1.0f : 1.0f;
  for (int c = 0; c < 3; ++c) {
    float length_sq = 0.0f;
    for (int k = 0; k < 4; ++k) length_sq += m.at(k, c) * m.at(k, c);
    float length = std::sqrt(length_sq);
    if (c == 0) length *= sign;
    for (int k = 0; k < 3; ++k) r[k][c] = m.at(k, c) / length;
  }
  // A camera layer scaled to zero has no orientation; NaN angles would turn
  // the whole frame's projection into NaN, so it looks straight ahead.
  for (const auto& row : r) {
    for (float v : row) {
      if (!std::isfinite(v)) return {0.0f, 0.0f, 0.0f};
    }
  }
  // r = Rz(c) * Ry(b) * Rx(a): r[2][0] = -sin b, r[2][1] / r[2][2] give a,
  // r[1][0] / r[0][0] give c. At b = +-90 degrees only a + c or a - c is
  // fixed; c is taken as 0.
  const float s = std::clamp(-r[2][0], -1.0f, 1.0f);
  const float b = std::asin(s);
  float a = 0.0f;
  float c = 0.0f;
  if (std::fabs(s) > 0.99999f) {
    a = std::atan2(s * r[0][1], r[1][1]);
  } else {
    a = std::atan2(r[2][1], r[2][2]);
    c = std::atan2(r[1][0], r[0][0]);
  }
  return {a * kDegreesPerRadian, b * kDegreesPerRadian, c * kDegreesPerRadian};
}

}  // namespace

std::optional<Transform> Composition::get_transform(EntityId layer) const {
  const ComponentStack* stack = entity_manager.store.stack(layer);
  if (stack == nullptr) return std::nullopt;
  const TransformEffect* t = snapshot_source(*stack);
  if (t == nullptr) return std::nullopt;

  struct Channel {
    std::string_view name;
    float value;
  };
  Channel channels[] = {
      {"position_x", base_channel(t->position, "_x", t->position.combined().base().x)},
      {"position_y", base_channel(t->position, "_y", t->position.combined().base().y)},
      {"rotation_z", base_channel(t->rotation, "_z", t->rotation.combined().base().z)},
      {"scale_x", base_channel(t->scale, "_x", t->scale.combined().base().x)},
      {"scale_y", base_channel(t->scale, "_y", t->scale.combined().base().y)},
      {"opacity", t->opacity.base()},
  };
  // Whatever the property system already evaluated for this frame wins over
  // the base; nothing is evaluated here (the viewport tools call this often).
  const auto& results = evaluator.property_cache.f32_results;
  const std::uint64_t time_bits = std::bit_cast<std::uint64_t>(current_time);
  for (Channel& channel : channels) {
    const PropertyId id = PropertyId::from_str(channel.name);
    const PropertyCacheKey key{
        layer, id, time_bits,
        property_cache_version_with_id(version_tracker, evaluator, layer, channel.name, id), false};
    if (const float* found = results.find(key)) channel.value = *found;
  }

  Transform out;
  out.position_x = channels[0].value;
  out.position_y = channels[1].value;
  out.rotation_radians = channels[2].value * kCompositionTransformApiRadiansPerDegree;
  out.scale_x = channels[3].value;
  out.scale_y = channels[4].value;
  out.opacity = channels[5].value;
  out.parent = scene_graph.parent_of(layer);
  return out;
}

Mat4 Composition::compute_global_matrix_at(EntityId layer, double t) const {
  return evaluate_global_transform_at(CompositionContext(*this, t), layer, t);
}

Mat4 Composition::layer_projection_matrix_at(EntityId layer, std::uint32_t width,
                                             std::uint32_t height, double t) const {
  const LayerMetadata* metadata = get_layer(layer);
  if (metadata != nullptr && metadata->is_3d_layer) {
    return camera_view_projection_matrix_at(width, height, t);
  }
  // x over [-w/2, w/2], y over [-h/2, h/2] (y up), depth mapped to 0..1.
  const float half_w = static_cast<float>(width) / 2.0f;
  const float half_h = static_cast<float>(height) / 2.0f;
  const float sx = 2.0f * (1.0f / (half_w - (-half_w)));
  const float sy = 2.0f * (1.0f / (half_h - (-half_h)));
  const float depth = 1.0f / (kOrthoNear - kOrthoFar);
  const float depth_offset = kOrthoNear / (kOrthoNear - kOrthoFar);
  return column_major({sx, 0.0f, 0.0f, 0.0f,  //
                       0.0f, sy, 0.0f, 0.0f,  //
                       0.0f, 0.0f, depth, 0.0f,  //
                       0.0f, 0.0f, depth_offset, 1.0f});
}

Mat4 Composition::camera_view_projection_matrix_at(std::uint32_t width, std::uint32_t height,
                                                   double t) const {
  std::array<float, 3> position = config.camera_position;
  std::array<float, 3> rotation = config.camera_rotation_deg;
  float fov_deg = config.camera_fov_deg;

  // The camera layer nearest the bottom of the order wins.
  const bool any_solo = is_any_layer_soloed();
  const auto& order = scene_graph.layer_order;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const LayerMetadata* metadata = get_layer(*it);
    if (metadata == nullptr || !metadata->is_camera_layer || !metadata->visible) continue;
    if (!is_layer_active_at_with_solo(*it, any_solo, t)) continue;
    const Mat4 m = compute_global_matrix_at(*it, t);
    position = {m.at(0, 3), m.at(1, 3), m.at(2, 3)};
    rotation = camera_rotation_degrees(m);
    fov_deg = metadata->camera_fov_deg;
    break;
  }

  const float fov = std::clamp(fov_deg * kCompositionTransformApiRadiansPerDegree, 0.1f, 3.0f);
  const float f = std::cos(fov / 2.0f) / std::sin(fov / 2.0f);
  float aspect = static_cast<float>(width) / static_cast<float>(std::max<std::uint32_t>(height, 1));
  if (aspect < 0.0001f) aspect = 0.0001f;

  const Mat4 camera = ((translation_matrix(position[0], position[1], position[2]) *
                        rotation_z_matrix(rotation[2] * kCompositionTransformApiRadiansPerDegree)) *
                       rotation_y_matrix(rotation[1] * kCompositionTransformApiRadiansPerDegree)) *
                      rotation_x_matrix(rotation[0] * kCompositionTransformApiRadiansPerDegree);
  const float depth = kCameraFar / (kCameraNear - kCameraFar);
  const Mat4 projection = column_major({f / aspect, 0.0f, 0.0f, 0.0f,  //
                                        0.0f, f, 0.0f, 0.0f,           //
                                        0.0f, 0.0f, depth, -1.0f,      //
                                        0.0f, 0.0f, depth * kCameraNear, 0.0f});
  // A camera built from finite settings always has an inverse; one that
  // does not (a corrupt, non-finite placement) is left out rather than
  // filling the frame with NaN.
  return projection * invert_matrix(camera).value_or(Mat4::identity());
}

std::vector<MotionBlurSample> Composition::sample_motion_blur_transforms(
    EntityId layer, std::uint32_t sample_count, double t, float shutter_angle_deg) const {
  const std::uint32_t n = std::clamp<std::uint32_t>(sample_count, 2, 64);
  // A frame rate of 0 (a corrupt setting) would make the span infinite and
  // every sample time NaN; it counts as 1 as it does on the frame grid.
  const double fps = std::fmax(static_cast<double>(config.frame_rate), 1.0);
  const double span =
      std::fmax(static_cast<double>(shutter_angle_deg), 0.0) / 360.0 * (1.0 / fps);
  const double last = static_cast<double>(std::max<std::uint32_t>(n - 1, 1));
  const float weight = 1.0f / static_cast<float>(n);

  std::vector<MotionBlurSample> samples;
  samples.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const double ti = t + span * (static_cast<double>(i) / last - 0.5);
    samples.push_back(MotionBlurSample{
        evaluate_global_transform_continuous_at(CompositionContext(*this, ti), layer, ti), weight});
  }
  return samples;
}

float Composition::evaluate_at_ctx(const EvaluationContext& ctx, EntityId layer,
                                   std::string_view name, double t) const {
  std::optional<PropertyAddress> address;
  if (id != 0) address = address_from_legacy_property_name(layer, name, id);
  if (!address) address = address_from_legacy_property_name(layer, name, std::nullopt);
  if (!address) {
    PropertyAddress fallback;
    fallback.field = std::string(trim_white_space(name));
    fallback.component = ComponentSlot::layer_transform();
    fallback.entity = layer;
    address = std::move(fallback);
  }
  return Evaluable<float>::evaluate(ctx, PropertyTarget{layer, *address}, t);
}

}  // namespace quorble::core
