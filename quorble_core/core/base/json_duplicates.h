#pragma once

// Finding a key given twice in one JSON object. The document tree keeps
// only the last of them, so readers that must refuse a repeated key (a file
// with two answers to one question is not trusted) look at the text once
// more, without building a tree.

#include <optional>
#include <string_view>

#include "core/base/json_read.h"

namespace quorble::core {

// The first repeated key of any object, as "duplicate field `<key>`" with
// the path to the repeated member and its position in the text; nothing
// when every object's keys are distinct or the text does not parse (parse
// errors are the parser's to report). Nesting deeper than 128 levels is
// "recursion limit exceeded".
std::optional<JsonError> find_duplicate_json_key(std::string_view text);

}  // namespace quorble::core
