#include "core/property/value_json.h"

#include <array>
#include <cmath>
#include <string_view>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "core/base/json_write.h"
#include "core/base/numeric.h"

namespace quorble::core {

namespace {

std::string fmt_struct(std::string_view name) { return "struct " + std::string(name); }

std::string fmt_struct_len(std::string_view name, std::size_t n) {
  return "struct " + std::string(name) + " with " + std::to_string(n) +
         (n == 1 ? " element" : " elements");
}

// Reads `n` numbers of a fixed-length array in order, the way a sequence of
// a known length is read: the first bad element ends the read, a short array
// is reported with the count read, a long one after the last wanted element
// with its whole length.
template <std::size_t N>
JsonResult<std::array<float, N>> read_float_array(const Json& v, std::string_view type_name,
                                                  const std::array<float, N>& fallback) {
  if (!v.is_array()) return tl::unexpected(json_invalid_type(v, fmt_struct(type_name)));
  std::array<float, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    if (i >= v.size()) {
      return tl::unexpected(json_invalid_length(i, fmt_struct_len(type_name, N)));
    }
    auto c = read_f32_or_null(v[i], fallback[i]);
    if (!c) return tl::unexpected(std::move(c.error()).within(i));
    out[i] = *c;
  }
  if (v.size() > N) return tl::unexpected(json_invalid_length(v.size(), "fewer elements in array"));
  return out;
}

}  // namespace

JsonResult<float> read_f32_or_null(const Json& v, float fallback) {
  if (v.is_null()) {
    // Older files wrote a NaN as null; one such number must not make the
    // whole project unreadable.
    spdlog::warn("JSON null where a number was expected; read as {}", fallback);
    return fallback;
  }
  return read_json_f32(v);
}

JsonResult<Vec2> read_vec2_array(const Json& v, Vec2 fallback) {
  auto a = read_float_array<2>(v, "Vec2", {fallback.x, fallback.y});
  if (!a) return tl::unexpected(std::move(a.error()));
  return Vec2{(*a)[0], (*a)[1]};
}

JsonResult<Vec3> read_vec3_array(const Json& v) {
  auto a = read_float_array<3>(v, "Vec3", {0.0f, 0.0f, 0.0f});
  if (!a) return tl::unexpected(std::move(a.error()));
  return Vec3{(*a)[0], (*a)[1], (*a)[2]};
}

float loose_f32(const Json* v) noexcept {
  if (v == nullptr || !v->is_number()) return 0.0f;
  return narrow_f32_saturating(v->get<double>());
}

Json f32_to_tree(float v) {
  if (!std::isfinite(v)) return Json(nullptr);
  // The tree holds the f64 of exactly the same value.
  return Json(static_cast<double>(v));
}

Json f64_to_tree(double v) {
  if (!std::isfinite(v)) return Json(nullptr);
  return Json(v);
}

Json vec2_to_tree(Vec2 v) {
  Json a = Json::array();
  a.get_ref<Json::array_t&>().reserve(2);
  a.push_back(f32_to_tree(v.x));
  a.push_back(f32_to_tree(v.y));
  return a;
}

Json vec3_to_tree(Vec3 v) {
  Json a = Json::array();
  a.get_ref<Json::array_t&>().reserve(3);
  a.push_back(f32_to_tree(v.x));
  a.push_back(f32_to_tree(v.y));
  a.push_back(f32_to_tree(v.z));
  return a;
}

void write_vec2(JsonWriter& w, Vec2 v) {
  w.begin_array();
  w.number_f32(v.x);
  w.number_f32(v.y);
  w.end_array();
}

void write_vec3(JsonWriter& w, Vec3 v) {
  w.begin_array();
  w.number_f32(v.x);
  w.number_f32(v.y);
  w.number_f32(v.z);
  w.end_array();
}

// ---- f32 ----------------------------------------------------------------------

JsonResult<float> ValueJson<float>::read(const Json& v) { return read_f32_or_null(v, 0.0f); }
JsonResult<Json> ValueJson<float>::to_tree(float v) { return f32_to_tree(v); }
void ValueJson<float>::write(JsonWriter& w, float v) { w.number_f32(v); }

// ---- u32 ----------------------------------------------------------------------

JsonResult<std::uint32_t> ValueJson<std::uint32_t>::read(const Json& v) { return read_json_u32(v); }
JsonResult<Json> ValueJson<std::uint32_t>::to_tree(std::uint32_t v) { return Json(v); }
void ValueJson<std::uint32_t>::write(JsonWriter& w, std::uint32_t v) { w.number_u64(v); }

// ---- bool ---------------------------------------------------------------------

JsonResult<bool> ValueJson<bool>::read(const Json& v) { return read_json_bool(v); }
JsonResult<Json> ValueJson<bool>::to_tree(bool v) { return Json(v); }
void ValueJson<bool>::write(JsonWriter& w, bool v) { w.boolean(v); }

// ---- text ---------------------------------------------------------------------

JsonResult<std::string> ValueJson<std::string>::read(const Json& v) { return read_json_string(v); }
JsonResult<Json> ValueJson<std::string>::to_tree(const std::string& v) { return Json(v); }
void ValueJson<std::string>::write(JsonWriter& w, const std::string& v) { w.string(v); }

// ---- vectors ------------------------------------------------------------------

JsonResult<Vec2> ValueJson<Vec2>::read(const Json& v) { return read_vec2_array(v); }
JsonResult<Json> ValueJson<Vec2>::to_tree(Vec2 v) { return vec2_to_tree(v); }
void ValueJson<Vec2>::write(JsonWriter& w, Vec2 v) { write_vec2(w, v); }

JsonResult<Vec3> ValueJson<Vec3>::read(const Json& v) { return read_vec3_array(v); }
JsonResult<Json> ValueJson<Vec3>::to_tree(Vec3 v) { return vec3_to_tree(v); }
void ValueJson<Vec3>::write(JsonWriter& w, Vec3 v) { write_vec3(w, v); }

}  // namespace quorble::core
