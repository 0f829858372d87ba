#include "core/systems/property/expression/script_values.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"
#include "core/base/json_write.h"
#include "core/base/numeric.h"

namespace quorble::core::expression {

namespace apply_script_binary_detail {

Result<double> scalar_op(char op, double a, double b) {
  switch (op) {
    case '+': return a + b;
    case '-': return a - b;
    case '*': return a * b;
    case '/':
      if (!(std::fabs(b) >= 1e-12)) return fail("Division by zero");
      return a / b;
    case '%':
      if (!(std::fabs(b) >= 1e-12)) return fail("Modulo by zero");
      return std::fmod(a, b);
    default: return fail(fmt::format("unsupported operator: {}", op));
  }
}

std::optional<std::vector<double>> numeric_array(const Json& elements) {
  std::vector<double> out;
  out.reserve(elements.size());
  for (const Json& e : elements) {
    if (!e.is_number()) return std::nullopt;
    out.push_back(e.get<double>());
  }
  return out;
}

}  // namespace apply_script_binary_detail

namespace {

std::string script_values_ascii_upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

using apply_script_binary_detail::numeric_array;
using apply_script_binary_detail::scalar_op;

// Element by element; the first error ends the whole operation.
template <class Op>
Result<Json> map_elements(std::size_t n, Op&& op) {
  Json out = Json::array();
  for (std::size_t i = 0; i < n; ++i) {
    const auto v = op(i);
    if (!v) return fail(v.error());
    out.push_back(finite_number(*v));
  }
  return out;
}

}  // namespace

Result<Json> apply_script_binary(char op, Json left, Json right) {
  if (left.is_number() && right.is_number()) {
    const auto v = scalar_op(op, left.get<double>(), right.get<double>());
    if (!v) return fail(v.error());
    return finite_number(*v);
  }
  if (left.is_number() && right.is_array()) {
    if (op == '%') return fail("vector modulo is not supported");
    const auto r = numeric_array(right);
    if (!r) return fail("vector arithmetic requires numeric elements");
    const double a = left.get<double>();
    return map_elements(r->size(), [&](std::size_t i) { return scalar_op(op, a, (*r)[i]); });
  }
  if (left.is_array() && right.is_number()) {
    if (op == '%') return fail("vector modulo is not supported");
    const auto l = numeric_array(left);
    if (!l) return fail("vector arithmetic requires numeric elements");
    const double b = right.get<double>();
    return map_elements(l->size(), [&](std::size_t i) { return scalar_op(op, (*l)[i], b); });
  }
  if (left.is_array() && right.is_array()) {
    const auto l = numeric_array(left);
    if (!l) {
      if (op != '+') return fail("vector arithmetic requires numeric elements");
      for (Json& e : right) left.push_back(std::move(e));
      return left;
    }
    const auto r = numeric_array(right);
    if (!r) return fail("vector arithmetic requires numeric elements");
    if (l->size() != r->size()) return fail(fmt::format("vector dimensions differ: {} and {}", l->size(), r->size()));
    return map_elements(l->size(), [&](std::size_t i) { return scalar_op(op, (*l)[i], (*r)[i]); });
  }
  if (left.is_string() && right.is_string() && op == '+') {
    return Json(left.get<std::string>() + right.get<std::string>());
  }
  return fail(fmt::format("unsupported '{}' between {} and {}", op, debug_notation(left), debug_notation(right)));
}

std::string debug_notation(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "Null";
    case Json::value_t::boolean: return value.get<bool>() ? "Bool(true)" : "Bool(false)";
    case Json::value_t::number_unsigned: return fmt::format("Number({})", value.get<std::uint64_t>());
    case Json::value_t::number_integer: return fmt::format("Number({})", value.get<std::int64_t>());
    case Json::value_t::number_float: {
      std::string text = "Number(";
      text += json_to_text(value);
      return text + ")";
    }
    case Json::value_t::string: {
      std::string text = "String(";
      append_json_string(text, value.get_ref<const std::string&>());
      return text + ")";
    }
    case Json::value_t::array: {
      std::string text = "Array [";
      bool first = true;
      for (const Json& e : value) {
        if (!first) text += ", ";
        first = false;
        text += debug_notation(e);
      }
      return text + "]";
    }
    case Json::value_t::object: {
      std::string text = "Object {";
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) text += ", ";
        first = false;
        append_json_string(text, it.key());
        text += ": ";
        text += debug_notation(it.value());
      }
      return text + "}";
    }
    default: return "Null";
  }
}

Json coerce_path_data_json_value(std::string_view property_name, Json value) {
  if (property_name != "path_data" || !value.is_string()) return value;
  auto parsed = parse_json(value.get_ref<const std::string&>());
  if (!parsed) return value;
  return std::move(*parsed);
}

Result<Json> normalize_path_script_value(Json value) {
  if (value.is_array()) {
    Json out = Json::array();
    for (Json& segment : value) {
      auto normal = normalize_segment(std::move(segment));
      if (!normal) return normal;
      out.push_back(std::move(*normal));
    }
    return out;
  }
  if (value.is_object()) {
    auto normal = normalize_segment(std::move(value));
    if (!normal) return normal;
    return Json::array({std::move(*normal)});
  }
  return value;
}

Result<Json> normalize_segment(Json segment) {
  if (segment.is_object()) {
    const auto type = segment.find("type");
    if (type == segment.end() || !type->is_string()) return fail("path segment object must contain 'type'");
    *type = script_values_ascii_upper(type->get<std::string>());
    return segment;
  }
  if (!segment.is_array()) return fail("path segment must be object or tuple array");
  if (segment.empty()) return fail("empty path segment tuple");
  if (!segment[0].is_string()) return fail("path segment tuple first element must be string");
  const std::string type = script_values_ascii_upper(segment[0].get<std::string>());
  if (type.size() != 1 || std::string_view("CLMQZ").find(type[0]) == std::string_view::npos) {
    return fail("unknown path segment type: " + type);
  }
  struct Shape {
    std::size_t count;
    std::vector<const char*> keys;
    const char* message;
  };
  Shape shape;
  switch (type[0]) {
    case 'M':
    case 'L': shape = {2, {"p"}, nullptr}; break;
    case 'Q': shape = {3, {"cp", "p"}, "Q tuple requires 3 elements"}; break;
    case 'C': shape = {4, {"cp1", "cp2", "p"}, "C tuple requires 4 elements"}; break;
    default: shape = {1, {}, "Z tuple requires 1 element"}; break;
  }
  if (segment.size() != shape.count) {
    return fail(shape.message != nullptr ? std::string(shape.message) : type + " tuple requires 2 elements");
  }
  Json out = Json::object();
  out["type"] = type;
  for (std::size_t i = 0; i < shape.keys.size(); ++i) {
    auto point = as_vec2(segment[i + 1]);
    if (!point) return point;
    out[shape.keys[i]] = std::move(*point);
  }
  return out;
}

Result<Json> as_vec2(const Json& point) {
  if (point.is_array() && point.size() == 2) return point;
  if (point.is_object()) {
    auto pick = [&](const char* lower, const char* upper) -> const Json* {
      if (const auto it = point.find(lower); it != point.end()) return &*it;
      if (const auto it = point.find(upper); it != point.end()) return &*it;
      return nullptr;
    };
    const Json* x = pick("x", "X");
    const Json* y = pick("y", "Y");
    if (x != nullptr && y != nullptr) return Json::array({*x, *y});
  }
  return fail("vec2 expects [x,y] or {x,y}");
}

}  // namespace quorble::core::expression
