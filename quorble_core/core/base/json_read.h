#pragma once

// Typed reading of JSON values with the model's exact error texts.
//
// Values are read from nlohmann-json's document tree. Text is first parsed
// into the tree (json_parse.h); a read from text that fails then gets the
// position of the failing value: every error records the path (member keys
// and array indices) from the document root to the value where it arose,
// and json_parse.h re-locates that path in the text. The position is the
// line and column (1-based, columns counted in bytes) of the last character
// of that value, e.g. the closing quote of a string, the last digit of a
// number, or the closing brace of an object missing a field.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>
#include <tl/expected.hpp>

#include "core/base/function_ref.h"

namespace quorble::core {

using Json = nlohmann::json;

// Line and column of a JSON text, both 1-based.
struct JsonPosition {
  std::size_t line = 1;
  std::size_t column = 0;
  bool operator==(const JsonPosition&) const = default;
};

// One step from a value to a member (by key) or an element (by index).
using JsonPathSegment = std::variant<std::string, std::size_t>;

// The one error type of every JSON reader.
struct JsonError {
  std::string message;
  // Present when the value was read from JSON text.
  std::optional<JsonPosition> position;
  // From the document root to the value where the error arose.
  std::vector<JsonPathSegment> path;

  // The message, plus " at line {line} column {column}" when positioned.
  std::string text() const;

  // Prepends one step to the path while the error travels outwards.
  JsonError&& within(std::string_view key) &&;
  JsonError&& within(std::size_t index) &&;
};

template <class T>
using JsonResult = tl::expected<T, JsonError>;

// ---- Messages -------------------------------------------------------------

// What the reader met: "unit value", "boolean `true`", "integer `5`",
// "floating point `0.5`", "string \"abc\"", "sequence", "map".
std::string json_unexpected_text(const Json& found);
// The floating-point form of a found number: shortest round-trip digits,
// positional, with ".0" appended to whole numbers ("7.0", "0.5", "1e21" as
// "1000000000000000000000.0"); non-finite values as "NaN", "inf", "-inf".
std::string json_float_found_text(double v);

// "invalid type: {found}, expected {expected}"
JsonError json_invalid_type(const Json& found, std::string_view expected);
JsonError json_invalid_type_text(std::string_view found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
JsonError json_invalid_value(const Json& found, std::string_view expected);
JsonError json_invalid_value_text(std::string_view found, std::string_view expected);
// "invalid length {n}, expected {expected}"
JsonError json_invalid_length(std::size_t n, std::string_view expected);
// "missing field `{field}`"
JsonError json_missing_field(std::string_view field);
// "duplicate field `{field}`"
JsonError json_duplicate_field(std::string_view field);
// "unknown variant `{name}`, expected {expected}" with the names listed as
// "one of `A`, `B`, `C`", "`A` or `B`", "`A`", or "there are no variants".
JsonError json_unknown_variant(std::string_view name, std::span<const std::string_view> names);
JsonError json_unknown_variant(std::string_view name, std::initializer_list<std::string_view> names);
// A message of the program's own.
JsonError json_custom_error(std::string message);

// ---- Scalars ----------------------------------------------------------------

// Any JSON number, to the nearest f32. Magnitudes beyond the f32 range
// saturate at +-3.4028235e38 rather than becoming infinite, so one
// out-of-range number cannot bring an infinity into the model.
// Expected text "f32".
JsonResult<float> read_json_f32(const Json& v);
// Any JSON number; beyond the f64 range saturates likewise. Expected "f64".
JsonResult<double> read_json_f64(const Json& v);
// Integers 0..4294967295 only: 7.0 is an invalid type, -1 and 2^32 are
// invalid values. Expected "u32".
JsonResult<std::uint32_t> read_json_u32(const Json& v);
JsonResult<std::uint64_t> read_json_u64(const Json& v);  // "u64"
JsonResult<std::int32_t> read_json_i32(const Json& v);   // "i32"
JsonResult<std::int64_t> read_json_i64(const Json& v);   // "i64"
JsonResult<bool> read_json_bool(const Json& v);          // "a boolean"
JsonResult<std::string> read_json_string(const Json& v); // "a string"

// Elements of an array, or an invalid type expecting "a sequence". Errors of
// the element reader get the element's index on their path.
JsonResult<void> read_json_sequence(const Json& v,
                                    FunctionRef<JsonResult<void>(std::size_t index, const Json& element)> element);

// ---- Records ------------------------------------------------------------------

// One field of a record, in declaration order.
struct JsonFieldSpec {
  std::string_view key;
  // Required fields must be present; the others keep their default when absent.
  bool required = true;
  // A second accepted spelling of the key; both present is a duplicate field.
  std::string_view alias = {};
};

// Reads a record from an object (keys matched exactly, any order, unknown
// keys ignored, required keys checked in declaration order after all present
// fields were read) or from an array holding the fields in declaration order
// (trailing fields with defaults may be left off; a missing required element
// is "invalid length {n}, expected struct {name} with {N} element(s)"; more
// elements than fields is "invalid length {n}, expected fewer elements in
// array"). Any other value is "invalid type: ..., expected struct {name}".
// `read_field(i, value)` reads field i; its errors get the member key or the
// element index on their path. The first error ends the read.
JsonResult<void> read_json_record(const Json& v, std::string_view record_name,
                                  std::span<const JsonFieldSpec> fields,
                                  FunctionRef<JsonResult<void>(std::size_t field, const Json& value)> read_field);

// ---- Variants -------------------------------------------------------------------

// An externally tagged variant: "Name" (no data) or {"Name": data}.
struct JsonVariantTag {
  std::string_view name;  // points into the document
  const Json* data;       // nullptr when given as a bare string
};

// A string gives the name; an object with exactly one member gives its key
// and value; any other object is "invalid value: map, expected map with a
// single key"; any other value "invalid type: ..., expected string or map".
JsonResult<JsonVariantTag> read_json_variant_tag(const Json& v);

// Checks that a unit variant carries no data: absent or null is fine,
// anything else is "invalid type: ..., expected unit". The error's path
// includes the variant name.
JsonResult<void> expect_json_unit_variant(const JsonVariantTag& tag);

// Index of `name` among `names` (exact, case-sensitive), or the
// unknown-variant error listing them.
JsonResult<std::size_t> match_json_variant_name(std::string_view name,
                                                std::span<const std::string_view> names);

// Reads an enum without data: its index among `names`.
JsonResult<std::size_t> read_json_unit_enum(const Json& v, std::span<const std::string_view> names);

// ---- Diagnostics ------------------------------------------------------------------

// Compact JSON text of a value for log and error messages; nesting deeper
// than 128 levels is shown as "…".
std::string json_debug_text(const Json& v);

// Appends `s` in double quotes with quotes, backslashes and control
// characters escaped, for texts quoted inside messages.
void append_quoted_debug_string(std::string& out, std::string_view s);

inline constexpr std::size_t kJsonMaxDepth = 128;

}  // namespace quorble::core
