#include "core/types/path_json.h"

#include <array>
#include <cmath>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/base/json_write.h"

namespace quorble::core {

namespace {

constexpr std::array<std::string_view, 5> kKindNames = {"MoveTo", "LineTo", "QuadTo", "CubicTo",
                                                        "Close"};

std::string_view kind_name(PathSegmentKind k) { return kKindNames[static_cast<std::size_t>(k)]; }

Json f32_to_json(float f) { return std::isfinite(f) ? Json(static_cast<double>(f)) : Json(nullptr); }

Json point_to_json(Vec2 p) { return Json::array({f32_to_json(p.x), f32_to_json(p.y)}); }

Json segment_to_json(const PathSegment& s) {
  if (s.kind == PathSegmentKind::Close) return Json("Close");
  Json data;
  if (s.point_count() == 1) {
    data = point_to_json(s.points[0]);
  } else {
    data = Json::array();
    for (const Vec2& p : s.used_points()) data.push_back(point_to_json(p));
  }
  Json out = Json::object();
  out[std::string(kind_name(s.kind))] = std::move(data);
  return out;
}

Json item_to_json(const PathItem& item) {
  Json out = Json::object();
  out["name"] = item.name;
  out["path"] = path_to_json(item.path);
  out["operation"] = write_enum_json(item.operation);
  out["enabled"] = item.enabled;
  return out;
}

void write_point(JsonWriter& out, Vec2 p) {
  out.begin_array();
  out.number_f32(p.x);
  out.number_f32(p.y);
  out.end_array();
}

void write_segment(JsonWriter& out, const PathSegment& s) {
  if (s.kind == PathSegmentKind::Close) {
    out.string("Close");
    return;
  }
  out.begin_object();
  out.key(kind_name(s.kind));
  if (s.point_count() == 1) {
    write_point(out, s.points[0]);
  } else {
    out.begin_array();
    for (const Vec2& p : s.used_points()) write_point(out, p);
    out.end_array();
  }
  out.end_object();
}

}  // namespace

JsonResult<Vec2> vec2_from_json(const Json& v) {
  if (!v.is_array()) return tl::unexpected(json_invalid_type(v, "struct Vec2"));
  float c[2] = {0.0f, 0.0f};
  for (std::size_t i = 0; i < 2; ++i) {
    if (i >= v.size()) return tl::unexpected(json_invalid_length(i, "struct Vec2"));
    auto f = read_json_f32(v[i]);
    if (!f) return tl::unexpected(std::move(f.error()).within(i));
    c[i] = *f;
  }
  if (v.size() > 2) return tl::unexpected(json_invalid_length(v.size(), "fewer elements in array"));
  return Vec2{c[0], c[1]};
}

namespace {

// The data of QuadTo / CubicTo: a tuple of `count` points.
JsonResult<PathSegment> tuple_segment_from_json(PathSegmentKind kind, const Json* data) {
  const std::string_view variant =
      kind == PathSegmentKind::QuadTo ? "tuple variant PathSegment::QuadTo" : "tuple variant PathSegment::CubicTo";
  const std::size_t count = PathSegment::point_count(kind);
  if (data == nullptr) return tl::unexpected(json_invalid_type_text("unit variant", "tuple variant"));
  if (!data->is_array()) return tl::unexpected(json_invalid_type(*data, "tuple variant"));
  if (data->empty()) return tl::unexpected(json_invalid_type_text("unit value", variant));
  PathSegment s{kind, {}};
  for (std::size_t i = 0; i < count; ++i) {
    if (i >= data->size()) {
      return tl::unexpected(
          json_invalid_length(i, std::string(variant) + " with " + std::to_string(count) + " elements"));
    }
    auto p = vec2_from_json((*data)[i]);
    if (!p) return tl::unexpected(std::move(p.error()).within(i));
    s.points[i] = *p;
  }
  if (data->size() > count) {
    return tl::unexpected(json_invalid_length(data->size(), "fewer elements in array"));
  }
  return s;
}

}  // namespace

Json path_to_json(const Path& path) {
  Json segments = Json::array();
  for (const PathSegment& s : path.segments) segments.push_back(segment_to_json(s));
  Json out = Json::object();
  out["segments"] = std::move(segments);
  return out;
}

Json path_stack_to_json(const PathStack& stack) {
  Json items = Json::array();
  for (const PathItem& item : stack.items) items.push_back(item_to_json(item));
  Json out = Json::object();
  out["items"] = std::move(items);
  return out;
}

void write_path_json(JsonWriter& out, const Path& path) {
  out.begin_object();
  out.key("segments");
  out.begin_array();
  for (const PathSegment& s : path.segments) write_segment(out, s);
  out.end_array();
  out.end_object();
}

void write_path_stack_json(JsonWriter& out, const PathStack& stack) {
  out.begin_object();
  out.key("items");
  out.begin_array();
  for (const PathItem& item : stack.items) {
    out.begin_object();
    out.member("name", std::string_view(item.name));
    out.key("path");
    write_path_json(out, item.path);
    out.member("operation", enum_json_name(item.operation));
    out.member("enabled", item.enabled);
    out.end_object();
  }
  out.end_array();
  out.end_object();
}

JsonResult<PathSegment> path_segment_from_json(const Json& v) {
  auto tag = read_json_variant_tag(v);
  if (!tag) return tl::unexpected(std::move(tag.error()));
  auto index = match_json_variant_name(tag->name, kKindNames);
  if (!index) return tl::unexpected(std::move(index.error()));
  const auto kind = static_cast<PathSegmentKind>(*index);
  switch (kind) {
    case PathSegmentKind::MoveTo:
    case PathSegmentKind::LineTo: {
      if (tag->data == nullptr) {
        return tl::unexpected(json_invalid_type_text("unit variant", "newtype variant"));
      }
      auto p = vec2_from_json(*tag->data);
      if (!p) return tl::unexpected(std::move(p.error()).within(tag->name));
      return PathSegment{kind, {*p, {}, {}}};
    }
    case PathSegmentKind::QuadTo:
    case PathSegmentKind::CubicTo: {
      auto s = tuple_segment_from_json(kind, tag->data);
      if (!s && tag->data != nullptr) return tl::unexpected(std::move(s.error()).within(tag->name));
      return s;
    }
    case PathSegmentKind::Close: {
      auto unit = expect_json_unit_variant(*tag);
      if (!unit) return tl::unexpected(std::move(unit.error()));
      return PathSegment::close();
    }
  }
  return PathSegment::close();
}

JsonResult<Path> path_from_json(const Json& v) {
  static constexpr JsonFieldSpec kFields[] = {{"segments"}};
  Path path;
  auto r = read_json_record(v, "Path", kFields, [&](std::size_t, const Json& segments) {
    return read_json_sequence(segments, [&](std::size_t, const Json& element) -> JsonResult<void> {
      auto s = path_segment_from_json(element);
      if (!s) return tl::unexpected(std::move(s.error()));
      path.segments.push_back(*s);
      return {};
    });
  });
  if (!r) return tl::unexpected(std::move(r.error()));
  return path;
}

JsonResult<PathItem> path_item_from_json(const Json& v) {
  static constexpr JsonFieldSpec kFields[] = {
      {"name", false}, {"path", true}, {"operation", false, "mode"}, {"enabled", false}};
  PathItem item;
  auto r = read_json_record(v, "PathItem", kFields, [&](std::size_t field, const Json& value) -> JsonResult<void> {
    switch (field) {
      case 0: {
        auto name = read_json_string(value);
        if (!name) return tl::unexpected(std::move(name.error()));
        item.name = std::move(*name);
        return {};
      }
      case 1: {
        auto path = path_from_json(value);
        if (!path) return tl::unexpected(std::move(path.error()));
        item.path = std::move(*path);
        return {};
      }
      case 2: {
        auto op = read_enum_json<PathOperation>(value);
        if (!op) return tl::unexpected(std::move(op.error()));
        item.operation = *op;
        return {};
      }
      default: {
        auto enabled = read_json_bool(value);
        if (!enabled) return tl::unexpected(std::move(enabled.error()));
        item.enabled = *enabled;
        return {};
      }
    }
  });
  if (!r) return tl::unexpected(std::move(r.error()));
  return item;
}

JsonResult<PathStack> path_stack_from_json(const Json& v) {
  static constexpr JsonFieldSpec kFields[] = {{"items"}};
  PathStack stack;
  auto r = read_json_record(v, "PathStack", kFields, [&](std::size_t, const Json& items) {
    return read_json_sequence(items, [&](std::size_t, const Json& element) -> JsonResult<void> {
      auto item = path_item_from_json(element);
      if (!item) return tl::unexpected(std::move(item.error()));
      stack.items.push_back(std::move(*item));
      return {};
    });
  });
  if (!r) return tl::unexpected(std::move(r.error()));
  return stack;
}

}  // namespace quorble::core
