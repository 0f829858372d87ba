#include "ui/viewport/selection_overlay.h"

#include <bit>
#include <algorithm>
#include <cmath>

namespace quorble::ui::viewport::selection_overlay {

namespace {

float overlay_mix(float a, float b, float t) { return a + (b - a) * t; }

std::array<float, 2> overlay_corner_to_screen(const Uniforms& u, float tx, float ty) {
  const float x = overlay_mix(u.texture_aabb[0], u.texture_aabb[2], tx / u.texture[0]);
  const float y = overlay_mix(u.texture_aabb[3], u.texture_aabb[1], ty / u.texture[1]);
  const core::Mat4& m = u.transform;
  const float t0 = m.at(0, 0) * x + m.at(0, 1) * y + m.at(0, 3);
  const float t1 = m.at(1, 0) * x + m.at(1, 1) * y + m.at(1, 3);
  const float t3 = m.at(3, 0) * x + m.at(3, 1) * y + m.at(3, 3);
  std::array<float, 2> world = {t0, t1};
  if (u.settings[2] > 0.5f) {
    const float w = std::fabs(t3) <= 0.000001f ? 1.0f : t3;
    world = {t0 / w * u.settings[0] * 0.5f, t1 / w * u.settings[1] * 0.5f};
  }
  const float s = u.image[2] / u.settings[0];
  return {u.image[0] + u.image[2] * 0.5f + world[0] * s, u.image[1] + u.image[3] * 0.5f - world[1] * s};
}

}  // namespace

std::array<float, 40> Uniforms::packed() const {
  std::array<float, 40> out{};
  for (std::size_t i = 0; i < 16; ++i) out[i] = transform.columns[i];
  const std::array<const std::array<float, 4>*, 6> rest = {&texture_aabb, &image, &viewport, &settings, &texture,
                                                            &color};
  for (std::size_t r = 0; r < rest.size(); ++r) {
    for (std::size_t i = 0; i < 4; ++i) out[16 + r * 4 + i] = (*rest[r])[i];
  }
  return out;
}

std::optional<ScreenQuad> box_corners(const Uniforms& u, const BoundsRecord& b) {
  if (std::bit_cast<float>(b.peak) == 0.0f || b.max_x <= b.min_x || b.max_y <= b.min_y) return std::nullopt;
  const auto fx0 = static_cast<float>(b.min_x), fx1 = static_cast<float>(b.max_x);
  const auto fy0 = static_cast<float>(b.min_y), fy1 = static_cast<float>(b.max_y);
  const ScreenQuad q = {overlay_corner_to_screen(u, fx0, fy1), overlay_corner_to_screen(u, fx1, fy1),
                        overlay_corner_to_screen(u, fx1, fy0), overlay_corner_to_screen(u, fx0, fy0)};
  const std::array<float, 2> h = {q[1][0] - q[0][0], q[1][1] - q[0][1]};
  const std::array<float, 2> v = {q[3][0] - q[0][0], q[3][1] - q[0][1]};
  if (std::fabs(h[0] * v[1] - h[1] * v[0]) < 0.000001f) return std::nullopt;
  return q;
}

std::array<float, 4> vertex_position(const Uniforms& u, const BoundsRecord& b, std::uint32_t instance,
                                     std::uint32_t vertex) {
  const auto q = box_corners(u, b);
  if (!q || instance > 7 || vertex > 5) return {2.0f, 2.0f, 0.0f, 1.0f};
  static constexpr std::array<std::array<float, 2>, 6> kUnit = {
      {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}}};
  const auto unit = kUnit[vertex];
  const float aa = 1.0f / u.settings[3];
  std::array<float, 2> screen{};
  if (instance < 4) {
    const auto& a = (*q)[instance];
    const auto& c = (*q)[(instance + 1) % 4];
    const float length = std::hypot(c[0] - a[0], c[1] - a[1]);
    const float inv = 1.0f / std::max(length, 0.000001f);
    const std::array<float, 2> t = {(c[0] - a[0]) * inv, (c[1] - a[1]) * inv};
    const std::array<float, 2> n = {-t[1], t[0]};
    const float ox = unit[0] * length * 0.5f;
    const float oy = unit[1] * (0.5f + aa);
    screen = {(a[0] + c[0]) * 0.5f + t[0] * ox + n[0] * oy, (a[1] + c[1]) * 0.5f + t[1] * ox + n[1] * oy};
  } else {
    const auto& corner = (*q)[instance - 4];
    screen = {corner[0] + unit[0] * (4.0f + aa), corner[1] + unit[1] * (4.0f + aa)};
  }
  const float ndc_x = (screen[0] - u.viewport[0]) / u.viewport[2] * 2.0f - 1.0f;
  const float ndc_y = (screen[1] - u.viewport[1]) / u.viewport[3] * 2.0f - 1.0f;
  return {ndc_x, -ndc_y, 0.0f, 1.0f};
}

}  // namespace quorble::ui::viewport::selection_overlay
