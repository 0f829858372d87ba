#include "core/systems/property/expression/value.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "core/base/json_write.h"
#include "core/base/numeric.h"
#include "core/systems/property/expression/parse.h"
#include "core/systems/property/expression/script.h"

namespace quorble::core::expression {
namespace {

// What the last two characters of a property name select.
struct ChannelKeys {
  std::size_t index = 0;
  std::string_view key;  // empty: no object key
  std::array<std::string_view, 4> further{};  // empty entries unused
};

ChannelKeys channel_keys(std::string_view name) {
  if (name.size() >= 2 && (name[name.size() - 2] == '_' || name[name.size() - 2] == '.')) {
    switch (name.back()) {
      case 'x': return {0, "x", {"position_x", "pos_x", "left", "center_x"}};
      case 'y': return {1, "y", {"position_y", "pos_y", "top", "center_y"}};
      case 'z': return {2, "z", {}};
      case 'r': return {0, "r", {"red"}};
      case 'g': return {1, "g", {"green"}};
      case 'b': return {2, "b", {"blue"}};
      case 'a': return {3, "a", {"alpha", "opacity"}};
      default: break;
    }
  }
  return {0, {}, {}};
}

std::optional<float> number_of(const Json& v) {
  if (v.is_number_unsigned()) return static_cast<float>(static_cast<double>(v.get<std::uint64_t>()));
  if (v.is_number_integer()) return static_cast<float>(static_cast<double>(v.get<std::int64_t>()));
  if (v.is_number_float()) return static_cast<float>(v.get<double>());
  return std::nullopt;
}

}  // namespace

Result<float> json_value_to_f32(const Json& value, std::string_view name) {
  if (value.is_null()) return fail("cannot convert value to number");
  if (value.is_boolean()) return value.get<bool>() ? 1.0f : 0.0f;
  if (const auto n = number_of(value)) return *n;
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    if (const auto n = parse_f32_literal(text)) return *n;
    return fail("cannot convert string to number: " + text);
  }
  if (value.is_array()) {
    if (value.empty()) return fail("cannot convert empty array to number");
    const std::size_t index = std::min(channel_keys(name).index, value.size() - 1);
    return json_value_to_f32(value[index], name);
  }
  // An object.
  const ChannelKeys channel = channel_keys(name);
  if (channel.key.empty()) {
    if (const Json* x = get_object_key_case_insensitive(value, "x")) return json_value_to_f32(*x, name);
    if (const Json* v = get_object_key_case_insensitive(value, "value")) {
      return json_value_to_f32(*v, name);
    }
    return fail("cannot convert object to number (missing channel key)");
  }
  if (const Json* v = get_object_key_case_insensitive(value, channel.key)) {
    return json_value_to_f32(*v, name);
  }
  for (std::string_view key : channel.further) {
    if (key.empty()) break;
    if (const Json* v = get_object_key_case_insensitive(value, key)) return json_value_to_f32(*v, name);
  }
  if (channel.key == "x" || channel.key == "y") {
    if (const Json* v = get_object_key_case_insensitive(value, "position")) {
      return json_value_to_f32(*v, name);
    }
  }
  for (const Json& entry : value) {
    if (!entry.is_array() && !entry.is_object()) continue;
    if (auto n = json_value_to_f32(entry, name)) return n;
  }
  if (const Json* v = get_object_key_case_insensitive(value, "value")) return json_value_to_f32(*v, name);
  return fail("cannot convert object to number (missing channel key)");
}

std::array<float, 2> json_value_to_vec2(const Json& value, std::array<float, 2> fallback) {
  if (value.is_boolean()) return value.get<bool>() ? std::array{1.0f, 1.0f} : std::array{0.0f, 0.0f};
  if (const auto n = number_of(value)) return {*n, *n};
  std::array<float, 2> out = fallback;
  if (value.is_array()) {
    for (std::size_t i = 0; i < 2 && i < value.size(); ++i) out[i] = number_of(value[i]).value_or(fallback[i]);
  } else if (value.is_object()) {
    constexpr std::string_view kKeys[2] = {"x", "y"};
    for (std::size_t i = 0; i < 2; ++i) {
      const auto it = value.find(kKeys[i]);
      if (it != value.end()) out[i] = number_of(*it).value_or(fallback[i]);
    }
  }
  return out;
}

std::array<float, 3> json_value_to_vec3(const Json& value, std::array<float, 3> fallback) {
  if (value.is_boolean()) {
    const float v = value.get<bool>() ? 1.0f : 0.0f;
    return {v, v, v};
  }
  std::array<float, 3> out = fallback;
  if (value.is_array()) {
    for (std::size_t i = 0; i < 3 && i < value.size(); ++i) out[i] = number_of(value[i]).value_or(fallback[i]);
  } else if (value.is_object()) {
    constexpr std::string_view kKeys[3] = {"x", "y", "z"};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto it = value.find(kKeys[i]);
      if (it != value.end()) out[i] = number_of(*it).value_or(fallback[i]);
    }
  }
  return out;
}

Result<std::string> json_value_to_string(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return json_to_text(value, JsonStyle::Compact);
}

std::string number_to_string(float x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
  if (std::fabs(x - std::trunc(x)) < 1e-6f) return std::to_string(saturating_cast<std::int64_t>(x));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(x));
  std::string text(buf);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

Json finite_number(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

}  // namespace quorble::core::expression
