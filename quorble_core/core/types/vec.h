#pragma once

// Two- and three-component f32 vectors: the plain vector values of animated
// properties (positions, scales, anchor points, easing control points).

namespace quorble::core {

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  // IEEE comparison: -0 equals +0 and NaN equals nothing, as every model
  // equality does.
  friend constexpr bool operator==(const Vec2& a, const Vec2& b) noexcept {
    return a.x == b.x && a.y == b.y;
  }
};

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  friend constexpr bool operator==(const Vec3& a, const Vec3& b) noexcept {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) noexcept { return {a.x + b.x, a.y + b.y}; }
constexpr Vec2 operator-(Vec2 a, Vec2 b) noexcept { return {a.x - b.x, a.y - b.y}; }
constexpr Vec2 operator*(Vec2 a, float s) noexcept { return {a.x * s, a.y * s}; }

constexpr Vec3 operator+(Vec3 a, Vec3 b) noexcept { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(Vec3 a, Vec3 b) noexcept { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator*(Vec3 a, float s) noexcept { return {a.x * s, a.y * s, a.z * s}; }

}  // namespace quorble::core
