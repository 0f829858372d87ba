#pragma once

// Looking up user-visible texts by key in the language the editor state
// holds. A key the catalogue lacks is shown as the key itself, so an
// omission appears on screen as a dotted key rather than as an empty label.
// Nothing here fails, keeps state or logs.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "ui/i18n/catalogue.h"
#include "ui/i18n/keys.h"

namespace quorble::ui::i18n {

// The key's text in the language's table, or the key string. Never
// allocates; the result lives for the whole run.
std::string_view tr(UiLanguage language, TextKey key) noexcept;
// The same for a literal key ("menu.file"), hashed at compile time. Keys
// made at run time are not accepted here: look them up in a table.
inline std::string_view tr(UiLanguage language, LiteralKey key) noexcept {
  return catalogue_table(language).get(key).value_or(key.text());
}

// One named argument of tf: the placeholder name without braces and the
// already formatted value.
struct TextArg {
  std::string_view name;
  std::string_view value;
};

// The key's text (its ".one" row when an argument named "count" is exactly
// "1" and that row exists; the key string when the key is missing)
// with every "{name}" of an argument replaced by the argument's value. The
// substitution is one pass over the template: values are inserted as they
// are and never searched for placeholders, so a file name such as
// "a{total}.mov" shows unchanged. When two arguments share a name the first
// one counts. Placeholders without an argument and other braces stay.
std::string tf(UiLanguage language, std::string_view key, std::span<const TextArg> args);
inline std::string tf(UiLanguage language, std::string_view key, std::initializer_list<TextArg> args) {
  return tf(language, key, std::span<const TextArg>(args.begin(), args.size()));
}

// Status bar: how many layers an action will affect ("Target: 3 layers").
std::string format_action_scope(UiLanguage language, std::uint64_t count);
// Status bar while cache files are generated
// ("Generating Cache: clip.mov (3/10)").
std::string format_cache_progress(UiLanguage language, std::string_view file, std::uint64_t done,
                                  std::uint64_t total);
// Toast after expression reference links were created: the plain text for 0
// or 1, with the count for more ("Created reference link (3)").
std::string format_reference_toast(UiLanguage language, std::uint64_t count);

}  // namespace quorble::ui::i18n
