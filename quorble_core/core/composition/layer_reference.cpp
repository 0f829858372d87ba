#include "core/composition/layer_reference.h"

namespace quorble::core {

std::optional<std::string> layer_property_reference(std::string_view layer_name,
                                                    std::string_view path) {
  const bool has_double = layer_name.find('"') != std::string_view::npos;
  const bool has_single = layer_name.find('\'') != std::string_view::npos;
  if (has_double && has_single) return std::nullopt;
  const char quote = has_double ? '\'' : '"';
  std::string out = "Layer(";
  out += quote;
  out += layer_name;
  out += quote;
  out += ").";
  out += path;
  return out;
}

}  // namespace quorble::core
