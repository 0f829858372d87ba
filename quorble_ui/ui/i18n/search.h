#pragma once

// Whether an editor action or an effect matches what the user typed into a
// search field, in English, in Japanese or in romaji (Japanese in Latin
// letters) with the usual spelling variants folded together. The palettes
// filter their whole lists through these on every frame they are drawn.

#include <string>
#include <string_view>

#include "api/actions/editor_action.h"
#include "editor_state/ui_settings.h"

namespace quorble::ui::i18n {

// Full Unicode lower-casing (root locale, so final sigma and the like follow
// the Unicode rules) of valid UTF-8 text into `out`; text ICU refuses is
// lower-cased in ASCII only.
void unicode_lower(std::string_view text, std::string& out);

using editor_state::UiLanguage;

// The romaji form of a text: ASCII letters lower-cased, everything but
// ASCII letters and digits dropped, then the spelling variants folded
// ("sha" to "sya", "tsu" to "tu", "fu" to "hu", ...) and doubled vowels and
// "nn" collapsed: "doroppu shadou" gives "doroppusyado".
std::string normalized_romaji(std::string_view text);

// The query trimmed of white space and fully lower-cased (Unicode).
std::string normalized_query(std::string_view query);

// An empty or all-space query matches every action. Otherwise the lower-cased
// query is looked for in the action's label in both languages, its English
// label, its persisted id ("action.copy"), its category's name in both
// languages and its keywords; failing that, an ASCII query's romaji form is
// looked for in the romaji form of each ASCII keyword.
bool action_matches_query(UiLanguage language, api::actions::EditorAction action, std::string_view query);

// An unknown effect never matches. An empty query matches every known
// effect. An ASCII query matches through the romaji spellings of the
// effect's Japanese name; any query matches as a substring of the effect's
// id, type name, aliases, Japanese and English label and category names.
// Both languages are always searched.
bool effect_matches_query(std::string_view effect_name, std::string_view query);

}  // namespace quorble::ui::i18n
