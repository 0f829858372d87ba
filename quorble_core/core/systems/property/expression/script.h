#pragma once

// The text and value helpers of the script form: splitting an assignment or
// an object-literal item, parsing a reference such as value[0].x into a base
// name and steps, naming the channels of a vector and writing a value into a
// nested value along steps. They read nothing but their arguments.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/systems/property/expression/parse.h"
#include "core/systems/property/expression/value.h"

namespace quorble::core::expression {

// One step of a script reference: an array index or an object key (or a
// channel name of a vector).
struct ScriptIndex {
  struct Index {
    std::uint64_t value = 0;
    bool operator==(const Index&) const = default;
  };
  struct Key {
    std::string value;
    bool operator==(const Key&) const = default;
  };
  std::variant<Index, Key> step;
  bool operator==(const ScriptIndex&) const = default;
};

struct ScriptReference {
  std::string_view base;
  std::vector<ScriptIndex> steps;
};

// The byte scanner of the script form: quotes with backslash escapes and
// parenthesis, bracket and brace depths.
using ScriptScanner = TopLevelScanner;

// "target = expression" at the first top-level '=' that has no '=' on
// either side and gives two non-empty trimmed parts.
std::optional<std::pair<std::string_view, std::string_view>> split_assignment_statement(
    std::string_view text);

// "key: value" at the first top-level ':'; none when either side is empty.
std::optional<std::pair<std::string_view, std::string_view>> split_object_colon_field(
    std::string_view text);

std::optional<ScriptReference> parse_script_reference(std::string_view text);

// x/r 0, y/g 1, z/b 2, w/a 3 (ASCII case ignored); anything else none.
std::optional<std::size_t> vector_channel_index(std::string_view name);

// Writes `value` into `target` along `steps` (not empty). Arrays never grow;
// an object gains a key only at the last step. On an error `target` is left
// as it was.
Result<void> assign_json_indexed(Json& target, const std::vector<ScriptIndex>& steps, Json value);

// The entry of exactly that key, else the first in key order equal to it
// when ASCII letters are folded; null when none.
const Json* get_object_key_case_insensitive(const Json& object, std::string_view key);

}  // namespace quorble::core::expression
