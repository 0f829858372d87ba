#pragma once

// Which field of a component a property name names, and which channel it
// selects. A name is an optional type prefix ("ExposureEffect." or the short
// form "Exposure."), the field name, and an optional two-character channel
// suffix (".x", "_r", ...). Every by-name operation of every component runs
// the name test once per field, so these work on the given bytes and never
// allocate.

#include <optional>
#include <string_view>

namespace quorble::core {

// The type name with every trailing "Effect" removed ("ExposureEffect" ->
// "Exposure", "Effect" -> "").
[[nodiscard]] std::string_view short_type_name(std::string_view type_name) noexcept;

// Whether `suffix` is one of the fourteen channel suffixes ('.' or '_'
// followed by x, y, z, r, g, b or a; lower case only); the letter if so.
[[nodiscard]] std::optional<char> channel_suffix_letter(std::string_view suffix) noexcept;

// `rest` (prefix already removed) is the field name, or the field name plus
// a channel suffix.
[[nodiscard]] bool matches_field_or_channel(std::string_view rest, std::string_view field) noexcept;

// Whether `name` names the field `field` of the component type `type_name`.
[[nodiscard]] bool check_property_match(std::string_view name, std::string_view field,
                                        std::string_view type_name) noexcept;

// `name` without the type prefix of `type_name` (removed once), or `name`
// itself when it has none.
[[nodiscard]] std::string_view strip_type_prefix(std::string_view name,
                                                 std::string_view type_name) noexcept;

// check_property_match for one name against many fields of one type, the
// prefix removed once: a by-name lookup tests every field of a kind in turn.
class PropertyNameTest {
 public:
  PropertyNameTest(std::string_view name, std::string_view type_name) noexcept
      : name_(name), rest_(strip_type_prefix(name, type_name)) {}
  [[nodiscard]] bool matches(std::string_view field) const noexcept {
    return name_ == field || matches_field_or_channel(rest_, field);
  }

 private:
  std::string_view name_;
  std::string_view rest_;
};

// What follows the field name once the type prefix is removed; empty when
// the remainder does not begin with the field name. A bare `rotation`
// gives "_z": the single rotation of a layer is its z angle.
[[nodiscard]] std::string_view extract_compound_suffix(std::string_view name,
                                                       std::string_view field,
                                                       std::string_view type_name) noexcept;

// The channel letter of the compound suffix, when it is a channel suffix.
[[nodiscard]] std::optional<char> property_channel(std::string_view name, std::string_view field,
                                                   std::string_view type_name) noexcept;

// The channel an accessor edits, read case-insensitively from the last two
// characters. Colour mode never answers none (red by default); vector mode
// answers x, y, z or none.
[[nodiscard]] std::optional<char> detect_f32_channel_suffix(std::string_view name,
                                                            bool color_mode) noexcept;

}  // namespace quorble::core
