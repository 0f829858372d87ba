#include "core/base/json_read.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/base/json_u128.h"
#include "core/base/json_write.h"
#include "core/base/numeric.h"

namespace quorble::core {

std::string JsonError::text() const {
  if (!position) return message;
  return fmt::format("{} at line {} column {}", message, position->line, position->column);
}

JsonError&& JsonError::within(std::string_view key) && {
  path.insert(path.begin(), JsonPathSegment(std::string(key)));
  return std::move(*this);
}

JsonError&& JsonError::within(std::size_t index) && {
  path.insert(path.begin(), JsonPathSegment(index));
  return std::move(*this);
}

std::string json_float_found_text(double v) {
  std::string s = plain_text(v);
  if (std::isfinite(v) && s.find('.') == std::string::npos) s += ".0";
  return s;
}

std::string json_unexpected_text(const Json& found) {
  switch (found.type()) {
    case Json::value_t::null:
      return "unit value";
    case Json::value_t::boolean:
      return found.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", found.get<std::uint64_t>());
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", found.get<std::int64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", json_float_found_text(found.get<double>()));
    case Json::value_t::string: {
      std::string out = "string ";
      append_quoted_debug_string(out, found.get_ref<const std::string&>());
      return out;
    }
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
      if (const auto digits = json_wide_integer_digits(found)) return fmt::format("integer `{}`", *digits);
      return "byte array";
    case Json::value_t::discarded:
      return "unit value";
  }
  return "unit value";
}

JsonError json_invalid_type_text(std::string_view found, std::string_view expected) {
  return JsonError{fmt::format("invalid type: {}, expected {}", found, expected), {}, {}};
}
JsonError json_invalid_type(const Json& found, std::string_view expected) {
  return json_invalid_type_text(json_unexpected_text(found), expected);
}
JsonError json_invalid_value_text(std::string_view found, std::string_view expected) {
  return JsonError{fmt::format("invalid value: {}, expected {}", found, expected), {}, {}};
}
JsonError json_invalid_value(const Json& found, std::string_view expected) {
  return json_invalid_value_text(json_unexpected_text(found), expected);
}
JsonError json_invalid_length(std::size_t n, std::string_view expected) {
  return JsonError{fmt::format("invalid length {}, expected {}", n, expected), {}, {}};
}
JsonError json_missing_field(std::string_view field) {
  return JsonError{fmt::format("missing field `{}`", field), {}, {}};
}
JsonError json_duplicate_field(std::string_view field) {
  return JsonError{fmt::format("duplicate field `{}`", field), {}, {}};
}
JsonError json_unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string expected;
  if (names.empty()) {
    expected = "there are no variants";
  } else if (names.size() == 1) {
    expected = fmt::format("`{}`", names[0]);
  } else if (names.size() == 2) {
    expected = fmt::format("`{}` or `{}`", names[0], names[1]);
  } else {
    expected = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) expected += ", ";
      expected += fmt::format("`{}`", names[i]);
    }
  }
  return JsonError{fmt::format("unknown variant `{}`, expected {}", name, expected), {}, {}};
}
JsonError json_unknown_variant(std::string_view name, std::initializer_list<std::string_view> names) {
  return json_unknown_variant(name, std::span<const std::string_view>(names.begin(), names.size()));
}
JsonError json_custom_error(std::string message) { return JsonError{std::move(message), {}, {}}; }

// ---- Scalars ----------------------------------------------------------------

namespace {

double saturate_f64(double v) {
  if (std::isinf(v)) return v > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
  return v;
}

// Integer readers: unsigned and negative integers are checked against the
// target range; floats are a type mismatch even when whole (7.0).
template <class I>
JsonResult<I> read_integer(const Json& v, std::string_view expected) {
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
      return tl::unexpected(json_invalid_value(v, expected));
    }
    return static_cast<I>(u);
  }
  if (v.is_number_integer()) {
    const auto i = v.get<std::int64_t>();
    if constexpr (std::is_unsigned_v<I>) {
      if (i < 0) return tl::unexpected(json_invalid_value(v, expected));
      if (static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
        return tl::unexpected(json_invalid_value(v, expected));
      }
    } else {
      if (i < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
          i > static_cast<std::int64_t>(std::numeric_limits<I>::max())) {
        return tl::unexpected(json_invalid_value(v, expected));
      }
    }
    return static_cast<I>(i);
  }
  return tl::unexpected(json_invalid_type(v, expected));
}

}  // namespace

JsonResult<float> read_json_f32(const Json& v) {
  if (v.is_number_unsigned()) return static_cast<float>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<float>(v.get<std::int64_t>());
  if (v.is_number_float()) return narrow_f32_saturating(saturate_f64(v.get<double>()));
  return tl::unexpected(json_invalid_type(v, "f32"));
}

JsonResult<double> read_json_f64(const Json& v) {
  if (v.is_number_unsigned()) return static_cast<double>(v.get<std::uint64_t>());
  if (v.is_number_integer()) return static_cast<double>(v.get<std::int64_t>());
  if (v.is_number_float()) return saturate_f64(v.get<double>());
  return tl::unexpected(json_invalid_type(v, "f64"));
}

JsonResult<std::uint32_t> read_json_u32(const Json& v) { return read_integer<std::uint32_t>(v, "u32"); }
JsonResult<std::uint64_t> read_json_u64(const Json& v) { return read_integer<std::uint64_t>(v, "u64"); }
JsonResult<std::int32_t> read_json_i32(const Json& v) { return read_integer<std::int32_t>(v, "i32"); }
JsonResult<std::int64_t> read_json_i64(const Json& v) { return read_integer<std::int64_t>(v, "i64"); }

JsonResult<bool> read_json_bool(const Json& v) {
  if (!v.is_boolean()) return tl::unexpected(json_invalid_type(v, "a boolean"));
  return v.get<bool>();
}

JsonResult<std::string> read_json_string(const Json& v) {
  if (!v.is_string()) return tl::unexpected(json_invalid_type(v, "a string"));
  return v.get<std::string>();
}

JsonResult<void> read_json_sequence(const Json& v,
                                    FunctionRef<JsonResult<void>(std::size_t, const Json&)> element) {
  if (!v.is_array()) return tl::unexpected(json_invalid_type(v, "a sequence"));
  for (std::size_t i = 0; i < v.size(); ++i) {
    auto r = element(i, v[i]);
    if (!r) return tl::unexpected(std::move(r.error()).within(i));
  }
  return {};
}

// ---- Records ------------------------------------------------------------------

JsonResult<void> read_json_record(const Json& v, std::string_view record_name,
                                  std::span<const JsonFieldSpec> fields,
                                  FunctionRef<JsonResult<void>(std::size_t, const Json&)> read_field) {
  if (v.is_object()) {
    // Which field each present key fills, in the object's own (sorted) order
    // so that the first error is the same for every reader of the document.
    std::vector<const std::string*> seen_key(fields.size(), nullptr);
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string& key = it.key();
      for (std::size_t f = 0; f < fields.size(); ++f) {
        const JsonFieldSpec& spec = fields[f];
        if (key != spec.key && (spec.alias.empty() || key != spec.alias)) continue;
        if (seen_key[f] != nullptr) return tl::unexpected(json_duplicate_field(spec.key));
        seen_key[f] = &key;
        auto r = read_field(f, it.value());
        if (!r) return tl::unexpected(std::move(r.error()).within(key));
        break;
      }
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
      if (seen_key[f] == nullptr && fields[f].required) {
        return tl::unexpected(json_missing_field(fields[f].key));
      }
    }
    return {};
  }
  if (v.is_array()) {
    const std::size_t n = v.size();
    for (std::size_t f = 0; f < fields.size(); ++f) {
      if (f >= n) {
        if (fields[f].required) {
          return tl::unexpected(json_invalid_length(
              f, fmt::format("struct {} with {} element{}", record_name, fields.size(),
                             fields.size() == 1 ? "" : "s")));
        }
        continue;
      }
      auto r = read_field(f, v[f]);
      if (!r) return tl::unexpected(std::move(r.error()).within(f));
    }
    if (n > fields.size()) return tl::unexpected(json_invalid_length(n, "fewer elements in array"));
    return {};
  }
  return tl::unexpected(json_invalid_type(v, fmt::format("struct {}", record_name)));
}

// ---- Variants -------------------------------------------------------------------

JsonResult<JsonVariantTag> read_json_variant_tag(const Json& v) {
  if (v.is_string()) return JsonVariantTag{v.get_ref<const std::string&>(), nullptr};
  if (v.is_object()) {
    if (v.size() != 1) return tl::unexpected(json_invalid_value_text("map", "map with a single key"));
    auto it = v.begin();
    return JsonVariantTag{it.key(), &it.value()};
  }
  return tl::unexpected(json_invalid_type(v, "string or map"));
}

JsonResult<void> expect_json_unit_variant(const JsonVariantTag& tag) {
  if (tag.data == nullptr || tag.data->is_null()) return {};
  return tl::unexpected(json_invalid_type(*tag.data, "unit").within(tag.name));
}

JsonResult<std::size_t> match_json_variant_name(std::string_view name,
                                                std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return tl::unexpected(json_unknown_variant(name, names));
}

JsonResult<std::size_t> read_json_unit_enum(const Json& v, std::span<const std::string_view> names) {
  auto tag = read_json_variant_tag(v);
  if (!tag) return tl::unexpected(std::move(tag.error()));
  auto index = match_json_variant_name(tag->name, names);
  if (!index) {
    // The failing value is the key inside the object (or the string itself).
    return tl::unexpected(std::move(index.error()));
  }
  auto unit = expect_json_unit_variant(*tag);
  if (!unit) return tl::unexpected(std::move(unit.error()));
  return *index;
}

// ---- Diagnostics ------------------------------------------------------------------

namespace {

void debug_text(std::string& out, const Json& v, std::size_t depth) {
  if (depth >= kJsonMaxDepth && (v.is_array() || v.is_object())) {
    out += "\xE2\x80\xA6";  // …
    return;
  }
  if (v.is_array()) {
    out.push_back('[');
    bool first = true;
    for (const auto& e : v) {
      if (!first) out.push_back(',');
      first = false;
      debug_text(out, e, depth + 1);
    }
    out.push_back(']');
  } else if (v.is_object()) {
    out.push_back('{');
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out.push_back(',');
      first = false;
      append_json_string(out, it.key());
      out.push_back(':');
      debug_text(out, it.value(), depth + 1);
    }
    out.push_back('}');
  } else {
    out += json_to_text(v);
  }
}

}  // namespace

// Quoted with quotes, backslashes and control characters escaped (\n, \0,
// \u{1f}), so a message never carries raw control bytes.
void append_quoted_debug_string(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

std::string json_debug_text(const Json& v) {
  std::string out;
  debug_text(out, v, 0);
  return out;
}

}  // namespace quorble::core
