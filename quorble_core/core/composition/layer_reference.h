#pragma once

// The expression text that reads a property of another layer by its name:
// Layer("name").path. The expression language reads a name between
// matching quotes and has no escapes, so the name goes in double quotes, in
// single quotes when it holds a double quote, and a name holding both
// cannot be written at all.

#include <optional>
#include <string>
#include <string_view>

namespace quorble::core {

// None when the name holds both quote characters.
std::optional<std::string> layer_property_reference(std::string_view layer_name,
                                                    std::string_view path);

}  // namespace quorble::core
