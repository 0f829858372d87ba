#include "core/types/shape_type.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"
#include "core/base/lua_value.h"
#include "core/base/text.h"
#include "core/types/path_json.h"

namespace quorble::core {

namespace {

constexpr std::array<std::string_view, 5> kShapeTypeNames = {"Rect", "Circle", "Star", "Polygon", "Custom"};

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

Json shape_type_f32_to_json(float f) { return std::isfinite(f) ? Json(static_cast<double>(f)) : Json(nullptr); }

// Star and Polygon data: an object only (no positional form).
template <class Read>
JsonResult<void> read_struct_variant(const Json& data, std::string_view expected, Read&& read) {
  if (!data.is_object()) return tl::unexpected(json_invalid_type(data, expected));
  return read(data);
}

JsonResult<std::uint32_t> required_u32(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end()) return tl::unexpected(json_missing_field(key));
  auto v = read_json_u32(*it);
  if (!v) return tl::unexpected(std::move(v.error()).within(key));
  return *v;
}

JsonResult<float> required_f32(const Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end()) return tl::unexpected(json_missing_field(key));
  auto v = read_json_f32(*it);
  if (!v) return tl::unexpected(std::move(v.error()).within(key));
  return *v;
}

JsonResult<ShapeType> read_kind(std::size_t index, std::string_view name, const Json* data) {
  switch (index) {
    case 0:
    case 1: {
      if (data != nullptr && !data->is_null()) return tl::unexpected(json_invalid_type(*data, "unit"));
      return index == 0 ? ShapeType(ShapeType::Rect{}) : ShapeType(ShapeType::Circle{});
    }
    case 2: {
      if (data == nullptr) return tl::unexpected(json_invalid_type_text("unit variant", "struct variant"));
      ShapeType::Star star;
      auto r = read_struct_variant(*data, "struct variant ShapeType::Star", [&](const Json& obj) -> JsonResult<void> {
        // Fields are read in key order, then missing ones reported in
        // declaration order (points, inner_radius).
        const bool has_points = obj.contains("points");
        const bool has_inner = obj.contains("inner_radius");
        if (has_inner) {
          auto ir = required_f32(obj, "inner_radius");
          if (!ir) return tl::unexpected(std::move(ir.error()));
          star.inner_radius = *ir;
        }
        if (has_points) {
          auto p = required_u32(obj, "points");
          if (!p) return tl::unexpected(std::move(p.error()));
          star.points = *p;
        }
        if (!has_points) return tl::unexpected(json_missing_field("points"));
        if (!has_inner) return tl::unexpected(json_missing_field("inner_radius"));
        return {};
      });
      if (!r) return tl::unexpected(std::move(r.error()).within(name));
      return ShapeType(star);
    }
    case 3: {
      if (data == nullptr) return tl::unexpected(json_invalid_type_text("unit variant", "struct variant"));
      ShapeType::Polygon polygon;
      auto r = read_struct_variant(*data, "struct variant ShapeType::Polygon", [&](const Json& obj) -> JsonResult<void> {
        auto p = required_u32(obj, "points");
        if (!p) return tl::unexpected(std::move(p.error()));
        polygon.points = *p;
        return {};
      });
      if (!r) return tl::unexpected(std::move(r.error()).within(name));
      return ShapeType(polygon);
    }
    default: {
      if (data == nullptr) return tl::unexpected(json_invalid_type_text("unit variant", "newtype variant"));
      auto path = path_from_json(*data);
      if (!path) return tl::unexpected(std::move(path.error()).within(name));
      return ShapeType(ShapeType::Custom{std::move(*path)});
    }
  }
}

}  // namespace

void hash_content(const ShapeType& shape, Hasher& h) noexcept {
  h.write_u64(shape.variant_number());
  std::visit(Overloaded{
                 [](const ShapeType::Rect&) {},
                 [](const ShapeType::Circle&) {},
                 [&](const ShapeType::Star& s) {
                   h.write_u32(s.points);
                   h.write_f32(s.inner_radius);
                 },
                 [&](const ShapeType::Polygon& p) { h.write_u32(p.points); },
                 [&](const ShapeType::Custom& c) { hash_content(c.path, h); },
             },
             shape.kind);
}

bool is_finite(const ShapeType& shape) noexcept {
  if (const auto* s = std::get_if<ShapeType::Star>(&shape.kind)) return std::isfinite(s->inner_radius);
  if (const auto* c = std::get_if<ShapeType::Custom>(&shape.kind)) return is_finite(c->path);
  return true;
}

Json shape_type_to_json(const ShapeType& shape) {
  return std::visit(Overloaded{
                        [](const ShapeType::Rect&) { return Json("Rect"); },
                        [](const ShapeType::Circle&) { return Json("Circle"); },
                        [](const ShapeType::Star& s) {
                          Json data = Json::object();
                          data["inner_radius"] = shape_type_f32_to_json(s.inner_radius);
                          data["points"] = s.points;
                          Json out = Json::object();
                          out["Star"] = std::move(data);
                          return out;
                        },
                        [](const ShapeType::Polygon& p) {
                          Json data = Json::object();
                          data["points"] = p.points;
                          Json out = Json::object();
                          out["Polygon"] = std::move(data);
                          return out;
                        },
                        [](const ShapeType::Custom& c) {
                          Json out = Json::object();
                          out["Custom"] = path_to_json(c.path);
                          return out;
                        },
                    },
                    shape.kind);
}

JsonResult<ShapeType> shape_type_from_json(const Json& v) {
  if (!v.is_string() && !v.is_object()) return tl::unexpected(json_invalid_type(v, "enum ShapeType"));
  auto tag = read_json_variant_tag(v);
  if (!tag) return tl::unexpected(std::move(tag.error()));
  auto index = match_json_variant_name(tag->name, kShapeTypeNames);
  if (!index) return tl::unexpected(std::move(index.error()));
  return read_kind(*index, tag->name, tag->data);
}

std::optional<ShapeType> Animatable<ShapeType>::from_lua_value(lua_State* L, int index) {
  if (lua_kind(L, index) != LuaKind::String) return std::nullopt;
  auto bytes = lua_string_bytes(L, index);
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  std::string quoted;
  quoted.reserve(bytes->size() + 2);
  quoted += '"';
  quoted += *bytes;
  quoted += '"';
  auto shape = read_json_text(quoted, shape_type_from_json);
  if (!shape) return std::nullopt;
  return std::move(*shape);
}

}  // namespace quorble::core
