#include "core/types/keyframe.h"

#include <array>

#include <nlohmann/json.hpp>

#include "core/base/json_write.h"
#include "core/types/color_json.h"
#include "core/types/enums.h"

namespace quorble::core {
namespace {

// An ease control point: only an array of exactly two numbers.
JsonResult<Vec2> read_ease(const Json& v) {
  if (!v.is_array()) return tl::unexpected(json_invalid_type(v, "struct Vec2"));
  if (v.size() < 2) {
    return tl::unexpected(json_invalid_length(v.size(), "struct Vec2 with 2 elements"));
  }
  auto x = read_json_f32(v[0]);
  if (!x) return tl::unexpected(std::move(x.error()).within(std::size_t{0}));
  auto y = read_json_f32(v[1]);
  if (!y) return tl::unexpected(std::move(y.error()).within(std::size_t{1}));
  if (v.size() > 2) {
    return tl::unexpected(json_invalid_length(v.size(), "fewer elements in array"));
  }
  return Vec2{*x, *y};
}

constexpr std::array<JsonFieldSpec, 6> kKeyframeFields = {{
    {"time", true},
    {"value", true},
    {"color_value", false},
    {"ease_in", false},
    {"ease_out", false},
    {"interpolation", false},
}};

JsonResult<Keyframe> read_keyframe(const Json& v) {
  Keyframe k;
  auto read = read_json_record(
      v, "Keyframe", kKeyframeFields, [&](std::size_t field, const Json& value) -> JsonResult<void> {
        switch (field) {
          case 0: {
            auto time = read_json_f64(value);
            if (!time) return tl::unexpected(std::move(time.error()));
            k.time = *time;
            return {};
          }
          case 1: {
            auto number = read_json_f32(value);
            if (!number) return tl::unexpected(std::move(number.error()));
            k.value = *number;
            return {};
          }
          case 2: {
            if (value.is_null()) {
              k.color_value.reset();
              return {};
            }
            auto colour = read_color_value_json(value);
            if (!colour) return tl::unexpected(std::move(colour.error()));
            k.color_value = std::move(*colour);
            return {};
          }
          case 3:
          case 4: {
            auto ease = read_ease(value);
            if (!ease) return tl::unexpected(std::move(ease.error()));
            (field == 3 ? k.ease_in : k.ease_out) = *ease;
            return {};
          }
          default: {
            auto interpolation = read_enum_json<InterpolationType>(value);
            if (!interpolation) return tl::unexpected(std::move(interpolation.error()));
            k.interpolation = *interpolation;
            return {};
          }
        }
      });
  if (!read) return tl::unexpected(std::move(read.error()));
  return k;
}

void write_ease(JsonWriter& writer, std::string_view key, Vec2 ease) {
  writer.key(key);
  writer.begin_array();
  writer.number_f32(ease.x);
  writer.number_f32(ease.y);
  writer.end_array();
}

}  // namespace

JsonResult<std::vector<Keyframe>> read_keyframes_json(const nlohmann::json& value) {
  std::vector<Keyframe> keyframes;
  auto read = read_json_sequence(value, [&](std::size_t, const Json& element) -> JsonResult<void> {
    auto k = read_keyframe(element);
    if (!k) return tl::unexpected(std::move(k.error()));
    keyframes.push_back(std::move(*k));
    return {};
  });
  if (!read) return tl::unexpected(std::move(read.error()));
  return keyframes;
}

void write_keyframe_json(JsonWriter& writer, const Keyframe& keyframe) {
  writer.begin_object();
  writer.member("time", keyframe.time);
  writer.member("value", keyframe.value);
  if (keyframe.color_value) {
    writer.key("color_value");
    write_color_value_json(writer, *keyframe.color_value);
  }
  write_ease(writer, "ease_in", keyframe.ease_in);
  write_ease(writer, "ease_out", keyframe.ease_out);
  writer.member("interpolation", enum_json_name(keyframe.interpolation));
  writer.end_object();
}

}  // namespace quorble::core
