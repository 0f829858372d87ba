#pragma once

// JSON text into nlohmann-json's document tree, with positioned errors.
//
// The text is first checked by a small scanner of our own (strict RFC 8259
// grammar, UTF-8 inside strings, nesting limited to 128 levels, nothing but
// white space after the value) so that syntax errors carry our messages and
// a line/column; only then does nlohmann build the tree (without
// exceptions). A key repeated in an object keeps its last value.

#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>
#include <tl/expected.hpp>

#include "core/base/function_ref.h"
#include "core/base/json_read.h"

namespace quorble::core {

struct JsonParseOptions {
  // Member keys whose unsigned integer values may exceed 64 bits: such a
  // value is kept exactly as a wide integer (json_u128.h) instead of
  // becoming the nearest double. Values elsewhere are parsed as usual.
  std::span<const std::string_view> wide_integer_keys;
};

// Parses one JSON value (surrounded by optional white space). Syntax errors:
// "expected value", "EOF while parsing a value", "trailing characters",
// "recursion limit exceeded", "invalid number", "invalid escape",
// "control character (\\u0000-\\u001F) found while parsing a string",
// "invalid unicode code point", "key must be a string", "expected `:`",
// "expected `,` or `]`", "expected `,` or `}`", "EOF while parsing a string",
// "number out of range" (beyond the f64 range, which the tree cannot hold),
// ... each with the position where it was detected. Callers that use the
// returned tree include <nlohmann/json.hpp>; read_json_text below does not
// need it.
tl::expected<Json, JsonError> parse_json(std::string_view text, const JsonParseOptions& options = {});

// Checks the text without building a tree (same messages as parse_json).
tl::expected<void, JsonError> validate_json_text(std::string_view text);

// Position of the last character of the value reached by `path` in `text`
// (valid JSON); for a repeated key the last occurrence, as in the tree.
// Nothing when the path does not lead to a value.
std::optional<JsonPosition> locate_json_value_end(std::string_view text,
                                                  std::span<const JsonPathSegment> path);

// Gives a reading error of a tree parsed from `text` its text position.
JsonError with_json_text_position(JsonError error, std::string_view text);

// Parses `text` and calls `visit` with the root of the tree; the parse
// error when the text does not parse.
std::optional<JsonError> parse_json_and_visit(std::string_view text, FunctionRef<void(const Json&)> visit);

// Parses `text` and applies `reader` (a callable taking const Json& and
// returning JsonResult<T>) to the root; errors of either step carry their
// line and column.
template <class Reader>
auto read_json_text(std::string_view text, Reader&& reader)
    -> decltype(std::forward<Reader>(reader)(std::declval<const Json&>())) {
  using Result = decltype(std::forward<Reader>(reader)(std::declval<const Json&>()));
  std::optional<Result> result;
  if (auto error = parse_json_and_visit(text, [&](const Json& root) { result.emplace(reader(root)); })) {
    return tl::unexpected(std::move(*error));
  }
  if (!*result) return tl::unexpected(with_json_text_position(std::move(result->error()), text));
  return std::move(*result);
}

}  // namespace quorble::core
