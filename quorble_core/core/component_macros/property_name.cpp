#include "core/component_macros/property_name.h"

#include "core/property/path.h"

namespace quorble::core {

namespace {

constexpr std::string_view kEffect = "Effect";
constexpr std::string_view kTransformEffect = "TransformEffect";

bool has_prefix(std::string_view name, std::string_view prefix) noexcept {
  return name.size() > prefix.size() && name.starts_with(prefix) && name[prefix.size()] == '.';
}

// The name without its type prefix. The layer transform answers to every
// spelling of its scope that older scripts and expressions use.
std::string_view strip_prefix(std::string_view name, std::string_view type_name) noexcept {
  if (type_name == kTransformEffect) {
    for (std::string_view scope : kLayerTransformScopes) {
      if (has_prefix(name, scope)) return name.substr(scope.size() + 1);
    }
    return name;
  }
  if (has_prefix(name, type_name)) return name.substr(type_name.size() + 1);
  const std::string_view short_name = short_type_name(type_name);
  if (has_prefix(name, short_name)) return name.substr(short_name.size() + 1);
  return name;
}

char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

std::string_view short_type_name(std::string_view type_name) noexcept {
  while (type_name.ends_with(kEffect)) type_name.remove_suffix(kEffect.size());
  return type_name;
}

std::optional<char> channel_suffix_letter(std::string_view suffix) noexcept {
  if (suffix.size() != 2 || (suffix[0] != '.' && suffix[0] != '_')) return std::nullopt;
  switch (suffix[1]) {
    case 'x': case 'y': case 'z': case 'r': case 'g': case 'b': case 'a':
      return suffix[1];
    default:
      return std::nullopt;
  }
}

bool matches_field_or_channel(std::string_view rest, std::string_view field) noexcept {
  if (rest == field) return true;
  return rest.size() == field.size() + 2 && rest.starts_with(field) &&
         channel_suffix_letter(rest.substr(field.size())).has_value();
}

std::string_view strip_type_prefix(std::string_view name, std::string_view type_name) noexcept {
  return strip_prefix(name, type_name);
}

bool check_property_match(std::string_view name, std::string_view field,
                          std::string_view type_name) noexcept {
  if (name == field) return true;
  return matches_field_or_channel(strip_prefix(name, type_name), field);
}

std::string_view extract_compound_suffix(std::string_view name, std::string_view field,
                                         std::string_view type_name) noexcept {
  const std::string_view rest = strip_prefix(name, type_name);
  std::string_view suffix = rest.starts_with(field) ? rest.substr(field.size()) : std::string_view{};
  if (suffix.empty() && field == "rotation") suffix = "_z";
  return suffix;
}

std::optional<char> property_channel(std::string_view name, std::string_view field,
                                     std::string_view type_name) noexcept {
  return channel_suffix_letter(extract_compound_suffix(name, field, type_name));
}

// Only the last two bytes decide, and no non-ASCII character lower-cases to
// a full stop, an underscore or a channel letter, so ASCII lower-casing of
// those two bytes gives what a full Unicode mapping would.
std::optional<char> detect_f32_channel_suffix(std::string_view name, bool color_mode) noexcept {
  std::optional<char> letter;
  if (name.size() >= 2) {
    const char sep = name[name.size() - 2];
    const char c = ascii_lower(name.back());
    if (sep == '.' || sep == '_') letter = c;
  }
  if (color_mode) {
    if (letter == 'g' || letter == 'b' || letter == 'a') return letter;
    return 'r';
  }
  if (letter == 'x' || letter == 'y' || letter == 'z') return letter;
  return std::nullopt;
}

}  // namespace quorble::core
