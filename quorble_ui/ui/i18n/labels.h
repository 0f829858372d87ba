#pragma once

// Texts the user reads for names the model writes in English identifiers:
// property row labels ("Blur Radius"), enumeration values ("Soft Light"),
// effect and content kinds ("DropShadow", "drop_shadow"). Unlike tr, these
// fall back to a name made from the input, never to a dotted key. Every
// function is total and keeps no state.

#include <string>
#include <string_view>

#include "editor_state/ui_settings.h"

namespace quorble::ui::i18n {

using editor_state::UiLanguage;

// The catalogue key suffix of a label: "%" read as " percent ", ASCII
// letters lower-cased, digits kept, every other character a separator, runs
// of separators one "_", none at either end. "Time Stretch (%)" gives
// "time_stretch_percent"; a label of only Japanese characters gives "".
std::string label_key_suffix(std::string_view label);

// English: the label unchanged. Japanese: the text of
// "property_label.<suffix>" of the label without surrounding white space and
// trailing colons, or the label exactly as passed when there is no such row.
std::string property_label(UiLanguage language, std::string_view label);

// The text of "enum.<suffix>", or the name unchanged.
std::string enum_variant_label(UiLanguage language, std::string_view name);

// The text of "enum.<property>.<suffix>" (the property's name verbatim), or
// else enum_variant_label: the same English name may need another word under
// one property ("Horizontal" of a text layout is not a direction).
std::string property_enum_variant_label(UiLanguage language, std::string_view property, std::string_view name);

// A space before every upper-case ASCII letter that follows a lower-case
// ASCII letter or a digit: "DropShadow" gives "Drop Shadow".
std::string humanize_identifier(std::string_view identifier);

// English: "Transform (Effect)" for "Transform", else the humanized type
// name. Japanese: the built-in Japanese name of the effect type, else the
// humanized name.
std::string effect_display_name(UiLanguage language, std::string_view type_name);

// The label of an effect named by id, type name or alias: its label key's
// text when the catalogue has it, else effect_display_name of its type name
// (of the given name when no effect has that name).
std::string effect_descriptor_label(UiLanguage language, std::string_view name);

// The same for content kinds; the fallback is the humanized type name (or
// given name).
std::string content_descriptor_label(UiLanguage language, std::string_view name);

}  // namespace quorble::ui::i18n
