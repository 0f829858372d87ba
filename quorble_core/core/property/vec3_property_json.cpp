#include "core/property/vec3_property_json.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/json_write.h"
#include "core/property/property_json.h"
#include "core/property/property_json_support.h"
#include "core/property/value_json.h"

namespace quorble::core {

namespace {

constexpr std::array<std::string_view, 3> kSplitKeys = {"split_x", "split_y", "split_z"};
constexpr std::array<Axis, 3> kVec3PropertyJsonAxes = {Axis::X, Axis::Y, Axis::Z};

// Whether the axis track is written: always while split (null when absent),
// otherwise only a track the stored form keeps.
bool writes_track(const Vec3Property& p, Axis a) {
  return p.is_split() || p.stored_axis_track(a) != nullptr;
}

Vec3 loose_vec3(const Json* x, const Json* y, const Json* z) {
  return Vec3{loose_f32(x), loose_f32(y), loose_f32(z)};
}

const Json* element(const Json& array, std::size_t i) {
  const auto& a = array.get_ref<const Json::array_t&>();
  return i < a.size() ? &a[i] : nullptr;
}

const Json* member(const Json& object, const char* key) {
  const auto& o = object.get_ref<const Json::object_t&>();
  auto it = o.find(key);
  return it == o.end() ? nullptr : &it->second;
}

struct TangentRead {
  TimedSpatialTangent tangent;
  bool time_null = false;
};

// "time" is read first, whatever the key order; the vectors after it.
JsonResult<TangentRead> read_tangent(const Json& v) {
  if (!v.is_object()) return tl::unexpected(json_invalid_type(v, "struct TimedSpatialTangent"));
  TangentRead out;
  const Json* time = member(v, "time");
  if (time == nullptr) return tl::unexpected(json_missing_field("time"));
  if (time->is_null()) {
    out.time_null = true;
  } else {
    auto t = read_json_f64(*time);
    if (!t) return tl::unexpected(std::move(t.error()).within("time"));
    out.tangent.time = *t;
  }
  for (const char* key : {"incoming", "outgoing"}) {
    const Json* vec = member(v, key);
    if (vec == nullptr) continue;
    auto r = read_vec3_array(*vec);
    if (!r) return tl::unexpected(std::move(r.error()).within(key));
    (key[0] == 'i' ? out.tangent.incoming : out.tangent.outgoing) = *r;
  }
  return out;
}

JsonResult<std::vector<TimedSpatialTangent>> read_tangents(const Json& v) {
  if (!v.is_array()) return tl::unexpected(json_invalid_type(v, "a sequence"));
  const auto& elements = v.get_ref<const Json::array_t&>();
  std::vector<TimedSpatialTangent> out;
  out.reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    auto t = read_tangent(elements[i]);
    if (!t) return tl::unexpected(std::move(t.error()).within(i));
    if (t->time_null) {
      property_json_detail::warn_time_null("spatial tangent");
      continue;
    }
    out.push_back(t->tangent);
  }
  return out;
}

JsonResult<Vec3Property> read_object_form(const Json& v) {
  std::optional<Property<Vec3>> combined;
  bool is_split = false;
  std::array<std::optional<Property<float>>, 3> tracks;
  std::vector<TimedSpatialTangent> tangents;

  for (const auto& [key, value] : v.get_ref<const Json::object_t&>()) {
    if (key == "combined") {
      if (value.is_null()) continue;
      auto p = read_property<Vec3>(value);
      if (!p) return tl::unexpected(std::move(p.error()).within(key));
      combined = std::move(*p);
    } else if (key == "is_split") {
      auto b = read_json_bool(value);
      if (!b) return tl::unexpected(std::move(b.error()).within(key));
      is_split = *b;
    } else if (key == "spatial_tangents") {
      auto t = read_tangents(value);
      if (!t) return tl::unexpected(std::move(t.error()).within(key));
      tangents = std::move(*t);
    } else {
      for (std::size_t a = 0; a < 3; ++a) {
        if (key != kSplitKeys[a]) continue;
        if (value.is_null()) break;
        auto p = read_property<float>(value);
        if (!p) return tl::unexpected(std::move(p.error()).within(key));
        tracks[a] = std::move(*p);
      }
    }
  }

  Vec3Property out;
  if (combined) out.combined() = std::move(*combined);
  out.restore_is_split(is_split);
  for (std::size_t a = 0; a < 3; ++a) out.split_track(kVec3PropertyJsonAxes[a]) = std::move(tracks[a]);

  // A tangent belongs to the combined keyframe within 1e-6 s of it; one that
  // no keyframe claims is dropped, whatever the split flag says.
  const auto keyframes = out.combined().keyframes();
  std::erase_if(tangents, [&](const TimedSpatialTangent& t) {
    for (const auto& k : keyframes) {
      const double d = t.time - k.time;
      if (d < kTangentTimeTolerance && d > -kTangentTimeTolerance) return false;
    }
    return true;
  });
  if (!out.restore_spatial_tangents(std::move(tangents))) {
    return tl::unexpected(json_custom_error("spatial tangent is not finite"));
  }
  return out;
}

}  // namespace

JsonResult<Json> write_vec3_property(const Vec3Property& p) {
  Json object = Json::object();
  auto combined = write_property(p.combined());
  if (!combined) return tl::unexpected(std::move(combined.error()));
  object["combined"] = std::move(*combined);
  object["is_split"] = p.is_split();
  for (std::size_t a = 0; a < 3; ++a) {
    if (!writes_track(p, kVec3PropertyJsonAxes[a])) continue;
    if (auto r = write_optional_property_field(object, kSplitKeys[a], p.split_track(kVec3PropertyJsonAxes[a])); !r) {
      return tl::unexpected(std::move(r.error()));
    }
  }
  const auto tangents = p.spatial_tangents();
  if (!tangents.empty()) {
    Json list = Json::array();
    list.get_ref<Json::array_t&>().reserve(tangents.size());
    for (const TimedSpatialTangent& t : tangents) {
      Json entry = Json::object();
      entry["time"] = f64_to_tree(t.time);
      entry["incoming"] = vec3_to_tree(t.incoming);
      entry["outgoing"] = vec3_to_tree(t.outgoing);
      list.push_back(std::move(entry));
    }
    object["spatial_tangents"] = std::move(list);
  }
  return object;
}

JsonResult<void> write_vec3_property_field(Json& object, std::string_view key, const Vec3Property& p) {
  if (!object.is_object() && !object.is_null()) {
    return tl::unexpected(json_custom_error("a property can only be written as a member of an object"));
  }
  auto value = write_vec3_property(p);
  if (!value) return tl::unexpected(std::move(value.error()));
  object[std::string(key)] = std::move(*value);
  return {};
}

void write_vec3_property(JsonWriter& w, const Vec3Property& p) {
  w.begin_object();
  w.key("combined");
  write_property(w, p.combined());
  w.member("is_split", p.is_split());
  for (std::size_t a = 0; a < 3; ++a) {
    if (writes_track(p, kVec3PropertyJsonAxes[a])) write_optional_property_field(w, kSplitKeys[a], p.split_track(kVec3PropertyJsonAxes[a]));
  }
  const auto tangents = p.spatial_tangents();
  if (!tangents.empty()) {
    w.key("spatial_tangents");
    w.begin_array();
    for (const TimedSpatialTangent& t : tangents) {
      w.begin_object();
      w.member("time", t.time);
      w.key("incoming");
      write_vec3(w, t.incoming);
      w.key("outgoing");
      write_vec3(w, t.outgoing);
      w.end_object();
    }
    w.end_array();
  }
  w.end_object();
}

void write_vec3_property_field(JsonWriter& w, std::string_view key, const Vec3Property& p) {
  w.key(key);
  write_vec3_property(w, p);
}

JsonResult<void> write_vec3_property_tree_text(JsonWriter& w, const Vec3Property& p) {
  const auto vec3 = [&w](Vec3 v) {
    w.begin_array();
    w.number_f64(static_cast<double>(v.x));
    w.number_f64(static_cast<double>(v.y));
    w.number_f64(static_cast<double>(v.z));
    w.end_array();
  };
  // Byte order: combined, is_split, spatial_tangents, split_x/y/z.
  w.begin_object();
  w.key("combined");
  if (auto r = write_property_tree_text(w, p.combined()); !r) return r;
  w.member("is_split", p.is_split());
  const auto tangents = p.spatial_tangents();
  if (!tangents.empty()) {
    w.key("spatial_tangents");
    w.begin_array();
    for (const TimedSpatialTangent& t : tangents) {
      w.begin_object();
      w.key("incoming");
      vec3(t.incoming);
      w.key("outgoing");
      vec3(t.outgoing);
      w.member("time", t.time);
      w.end_object();
    }
    w.end_array();
  }
  for (std::size_t a = 0; a < 3; ++a) {
    if (!writes_track(p, kVec3PropertyJsonAxes[a])) continue;
    w.key(kSplitKeys[a]);
    const auto& track = p.split_track(kVec3PropertyJsonAxes[a]);
    if (!track) {
      w.null();
    } else if (auto r = write_property_tree_text(w, *track); !r) {
      return r;
    }
  }
  w.end_object();
  return {};
}

JsonResult<Vec3Property> read_vec3_property(const Json& v) {
  if (v.is_array()) return Vec3Property(loose_vec3(element(v, 0), element(v, 1), element(v, 2)));
  if (v.is_object()) {
    if (v.contains("combined")) return read_object_form(v);
    return Vec3Property(loose_vec3(member(v, "x"), member(v, "y"), member(v, "z")));
  }
  return Vec3Property();
}

}  // namespace quorble::core
