#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include <nlohmann/json_fwd.hpp>

#include "core/base/hash.h"
#include "core/base/json_read.h"
#include "core/types/animatable.h"
#include "core/types/hashable_content.h"
#include "core/types/path.h"

// The kind of a parametric shape: the value of the animated `shape_type`
// property of shape contents. Width and height are separate properties;
// stars and polygons become paths through Path::radial_polygon.

namespace quorble::core {

struct ShapeType {
  struct Rect {
    friend bool operator==(const Rect&, const Rect&) = default;
  };
  struct Circle {
    friend bool operator==(const Circle&, const Circle&) = default;
  };
  struct Star {
    std::uint32_t points = 5;    // number of tips
    float inner_radius = 0.5f;   // as a ratio of the outer radius
    friend bool operator==(const Star&, const Star&) = default;
  };
  struct Polygon {
    std::uint32_t points = 6;    // number of corners
    friend bool operator==(const Polygon&, const Polygon&) = default;
  };
  struct Custom {
    Path path;
    friend bool operator==(const Custom&, const Custom&) = default;
  };

  // The alternative index is the variant number fed to hashes and the order
  // of names in the reader's messages.
  using Kind = std::variant<Rect, Circle, Star, Polygon, Custom>;
  Kind kind;

  ShapeType() = default;
  template <class K>
    requires std::is_constructible_v<Kind, K&&>
  ShapeType(K&& k) : kind(std::forward<K>(k)) {}  // NOLINT: implicit from a kind

  std::uint64_t variant_number() const noexcept { return kind.index(); }

  friend bool operator==(const ShapeType&, const ShapeType&) = default;
};

// Variant number as u64, then Star: points (u32), inner_radius; Polygon:
// points; Custom: the path's content hash.
void hash_content(const ShapeType& shape, Hasher& hasher) noexcept;
static_assert(HashableContentField<ShapeType>);

bool is_finite(const ShapeType& shape) noexcept;

// Tree form: "Rect", "Circle", {"Star": {"inner_radius": r, "points": n}},
// {"Polygon": {"points": n}}, {"Custom": path}.
Json shape_type_to_json(const ShapeType& shape);
// Names are exact (case-sensitive); {"Rect": null} is accepted.
JsonResult<ShapeType> shape_type_from_json(const Json& v);

template <>
struct Animatable<ShapeType> {
  // Switches at the eased midpoint; NaN progress gives b.
  static ShapeType lerp(const ShapeType& a, const ShapeType& b, float t) { return t < 0.5f ? a : b; }
  static float get_channel(const ShapeType&, char) noexcept { return 0.0f; }
  static void set_channel(ShapeType&, char, float) noexcept {}
  static std::optional<float> to_f32_scalar(const ShapeType&) noexcept { return std::nullopt; }
  static std::optional<ShapeType> from_f32_scalar(float) { return std::nullopt; }
  // Only a Lua string, read as the JSON text of that string in double
  // quotes: in effect "Rect" and "Circle".
  static std::optional<ShapeType> from_lua_value(lua_State* L, int index);
  static bool is_finite(const ShapeType& s) noexcept { return quorble::core::is_finite(s); }
};
static_assert(AnimatableValue<ShapeType>);

}  // namespace quorble::core
