#include <gtest/gtest.h>

#include <set>
#include <string>

#include "api/actions/editor_action.h"
#include "api/component_descriptors/catalogue.h"
#include "ui/i18n/search.h"

namespace quorble::ui::i18n {
namespace {

using api::actions::EditorAction;

constexpr UiLanguage SearchEN_ = UiLanguage::English;
constexpr UiLanguage SearchJA_ = UiLanguage::Japanese;

std::set<std::string_view> effects_matching(std::string_view query) {
  std::set<std::string_view> ids;
  for (const auto& effect : api::component_descriptors::all_effect_descriptors()) {
    if (effect_matches_query(effect.id, query)) ids.insert(effect.id);
  }
  return ids;
}

std::set<EditorAction> actions_matching(UiLanguage language, std::string_view query) {
  std::set<EditorAction> found;
  for (const auto& d : api::actions::all_action_descriptors()) {
    if (action_matches_query(language, d.action, query)) found.insert(d.action);
  }
  return found;
}

TEST(Romaji, FoldsSpellingVariants) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"doroppu shadou", "doroppusyado"},
      {"shikishusa", "sikisyusa"},
      {"sikisyusa", "sikisyusa"},
      {"buraa", "bura"},
      {"Kyuu", "kyu"},
      {"tsuu", "tu"},
      {"nnnn", "n"},
      {"ooou", "o"},
      {"chi-chan", "tityan"},
      {"Fuji 3", "huzi3"},
      {"グロー", ""},
      {"", ""},
  };
  for (const auto& [text, romaji] : cases) EXPECT_EQ(normalized_romaji(text), romaji) << text;
}

TEST(ActionSearch, EveryActionMatchesItsIdPrefixAndAnEmptyQuery) {
  const std::size_t all = api::actions::all_action_descriptors().size();
  ASSERT_EQ(all, 107u);
  for (std::string_view query : {"action", "a", "C", "t", "i", "o", "n", "ACTION.", "", "   ", " \u3000"}) {
    EXPECT_EQ(actions_matching(SearchEN_, query).size(), all) << query;
    EXPECT_EQ(actions_matching(SearchJA_, query).size(), all) << query;
  }
}

TEST(ActionSearch, MatchesLabelsCategoriesKeywordsAndRomaji) {
  struct Case {
    UiLanguage language;
    std::string_view query;
    EditorAction action;
    bool matches;
  };
  const Case cases[] = {
      {SearchEN_, "copy", EditorAction::Copy, true},
      {SearchJA_, "COPY", EditorAction::Copy, true},
      // The label in the other language.
      {SearchEN_, "新規プロジェクト", EditorAction::NewProject, true},
      {SearchJA_, "new proj", EditorAction::NewProject, true},
      // Category names in both languages.
      {SearchJA_, "clipboard", EditorAction::Copy, true},
      {SearchEN_, "クリップボード", EditorAction::Copy, true},
      {SearchEN_, "hotkeys.category", EditorAction::Copy, false},
      // Keywords, and their romaji forms for ASCII queries.
      {SearchEN_, "新規", EditorAction::NewProject, true},
      {SearchEN_, "shinki", EditorAction::NewProject, true},
      {SearchEN_, "sinki", EditorAction::NewProject, true},
      {SearchEN_, "shinkipurojekuto", EditorAction::NewProject, true},
      {SearchEN_, "Sinki-Purojekuto", EditorAction::NewProject, true},
      // The description is not searched; unrelated text does not match.
      {SearchEN_, "zzzz", EditorAction::NewProject, false},
      // Full-width letters never take the romaji path.
      {SearchEN_, "\uFF53\uFF49\uFF4E\uFF4B\uFF49", EditorAction::NewProject, false},
      // A query that is all punctuation has no romaji form.
      {SearchEN_, "--", EditorAction::NewProject, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(action_matches_query(c.language, c.action, c.query), c.matches) << c.query;
  }
}

TEST(ActionSearch, QueryIsLowerCasedBeyondAscii) {
  // Upper-case Greek or Cyrillic in the query finds lower-case keyword text
  // only through full lower-casing.
  EXPECT_EQ(normalized_query("  ΣΙΓΜΑ Привет "), "σιγμα привет");
  EXPECT_EQ(normalized_query("\u3000Blur\u3000"), "blur");
}

TEST(EffectSearch, FindsEffectsInAnyLanguageAndRomaji) {
  for (std::string_view query : {"buraa", "bura", "ブラー", "blur", "Blur", " BLUR "}) {
    EXPECT_TRUE(effect_matches_query("blur", query)) << query;
    EXPECT_TRUE(effect_matches_query("Blur", query)) << query;
  }
  EXPECT_TRUE(effects_matching("kyuu").contains("nine_slice"));
  EXPECT_TRUE(effects_matching("kyuu").contains("spherize"));
  const auto shadows = effects_matching("shadou");
  for (std::string_view id : {"drop_shadow", "flat_shadow", "inner_shadow"}) EXPECT_TRUE(shadows.contains(id)) << id;
  const auto blurs = effects_matching("buraa");
  for (std::string_view id : {"blur", "radial_blur", "venetian_blinds"}) EXPECT_TRUE(blurs.contains(id)) << id;
  // Category names in both languages.
  EXPECT_TRUE(effect_matches_query("sharpen", "ディテール"));
  EXPECT_TRUE(effect_matches_query("sharpen", "blur / detail"));
  EXPECT_FALSE(effect_matches_query("sharpen", "zzzz"));
}

TEST(EffectSearch, EmptyQueryMatchesEveryKnownEffectAndUnknownEffectsNever) {
  EXPECT_EQ(effects_matching("").size(), 86u);
  EXPECT_EQ(effects_matching("  ").size(), 86u);
  EXPECT_FALSE(effect_matches_query("no_such_effect", ""));
  EXPECT_FALSE(effect_matches_query("no_such_effect", "no_such_effect"));
}

}  // namespace
}  // namespace quorble::ui::i18n
