#include "ui/i18n/search.h"

#include <algorithm>
#include <optional>

#include <unicode/ucasemap.h>

#include "api/component_descriptors/catalogue.h"
#include "core/base/text.h"
#include "ui/i18n/catalogue.h"
#include "ui/i18n/labels.h"

namespace quorble::ui::i18n {

namespace {

namespace actions = api::actions;
namespace descriptors = api::component_descriptors;

bool is_ascii(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }


// Whether the lower-cased candidate contains the (lower-cased) query. ASCII
// candidates are compared in place; others are lower-cased into `scratch`.
bool lower_contains(std::string_view candidate, std::string_view query, std::string& scratch) {
  if (is_ascii(candidate)) {
    if (query.size() > candidate.size()) return false;
    for (std::size_t start = 0; start + query.size() <= candidate.size(); ++start) {
      std::size_t k = 0;
      while (k < query.size() && ascii_lower(candidate[start + k]) == query[k]) ++k;
      if (k == query.size()) return true;
    }
    return false;
  }
  unicode_lower(candidate, scratch);
  return scratch.find(query) != std::string::npos;
}

// Every non-overlapping occurrence of `from`, left to right, replaced.
// Returns whether anything was replaced.
bool replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = text.find(from);
  if (at == std::string::npos) return false;
  std::string out;
  out.reserve(text.size());
  std::size_t done = 0;
  while (at != std::string::npos) {
    out.append(text, done, at - done);
    out += to;
    done = at + from.size();
    at = text.find(from, done);
  }
  out.append(text, done, std::string::npos);
  text = std::move(out);
  return true;
}

// The action's label in one table: its label key's text, or the English
// label the descriptor carries.
std::string_view action_label(const CatalogueTable& table, const actions::EditorActionDescriptor& d) {
  return table.get(d.label_key).value_or(d.english_label);
}

const CatalogueTable& other_table(UiLanguage language) noexcept {
  return language == UiLanguage::English ? JA : EN;
}

std::string effect_label(UiLanguage language, const descriptors::EffectDescriptor& d) {
  if (auto text = catalogue_table(language).get(d.label_key)) return std::string(*text);
  return effect_display_name(language, d.type_name);
}

}  // namespace

void unicode_lower(std::string_view text, std::string& out) {
  out.clear();
  if (is_ascii(text)) {
    out.reserve(text.size());
    for (char c : text) out.push_back(ascii_lower(c));
    return;
  }
  static UCaseMap* const case_map = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* map = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) ? map : nullptr;
  }();
  if (case_map != nullptr && text.size() < 0x10000000) {
    // Lower-casing grows UTF-8 text by at most a factor of three.
    out.resize(text.size() * 3 + 4);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucasemap_utf8ToLower(case_map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                                static_cast<int32_t>(text.size()), &status);
    if (U_SUCCESS(status) && length >= 0 && static_cast<std::size_t>(length) <= out.size()) {
      out.resize(static_cast<std::size_t>(length));
      return;
    }
  }
  out.clear();
  for (char c : text) out.push_back(ascii_lower(c));
}

std::string normalized_romaji(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const char lower = ascii_lower(c);
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) out.push_back(lower);
  }
  static constexpr std::pair<std::string_view, std::string_view> kSpellings[] = {
      {"sha", "sya"}, {"shu", "syu"}, {"sho", "syo"}, {"cha", "tya"}, {"chu", "tyu"}, {"cho", "tyo"},
      {"shi", "si"},  {"chi", "ti"},  {"tsu", "tu"},  {"fu", "hu"},   {"ji", "zi"},
  };
  for (const auto& [from, to] : kSpellings) replace_all(out, from, to);
  static constexpr std::pair<std::string_view, std::string_view> kLongSounds[] = {
      {"nn", "n"}, {"ou", "o"}, {"oo", "o"}, {"uu", "u"}, {"aa", "a"}, {"ii", "i"}, {"ee", "e"},
  };
  for (const auto& [from, to] : kLongSounds) {
    while (replace_all(out, from, to)) {
    }
  }
  return out;
}

std::string normalized_query(std::string_view query) {
  std::string out;
  unicode_lower(core::trim_white_space(query), out);
  return out;
}

bool action_matches_query(UiLanguage language, actions::EditorAction action, std::string_view query) {
  const std::string q = normalized_query(query);
  if (q.empty()) return true;
  const actions::EditorActionDescriptor& d = actions::descriptor(action);
  std::string scratch;
  const auto hit = [&](std::string_view candidate) { return lower_contains(candidate, q, scratch); };

  const CatalogueTable& own = catalogue_table(language);
  const CatalogueTable& other = other_table(language);
  constexpr std::string_view kLabelSuffix = ".label";
  std::string_view persisted_id = d.label_key;
  if (persisted_id.ends_with(kLabelSuffix)) persisted_id.remove_suffix(kLabelSuffix.size());
  const std::string_view category_key = actions::action_category_key(d.category);

  if (hit(action_label(own, d)) || hit(action_label(other, d)) || hit(d.english_label) || hit(persisted_id) ||
      hit(own.get(category_key).value_or(category_key)) || hit(other.get(category_key).value_or(category_key))) {
    return true;
  }
  for (std::string_view keyword : d.keywords) {
    if (hit(keyword)) return true;
  }

  if (!is_ascii(q)) return false;
  const std::string r = normalized_romaji(q);
  if (r.empty()) return false;
  for (std::string_view keyword : d.keywords) {
    if (is_ascii(keyword) && normalized_romaji(keyword).find(r) != std::string::npos) return true;
  }
  return false;
}

bool effect_matches_query(std::string_view effect_name, std::string_view query) {
  const std::string q = normalized_query(query);
  const descriptors::EffectDescriptor* d = descriptors::effect_descriptor(effect_name);
  if (d == nullptr) return false;
  if (q.empty()) return true;

  if (is_ascii(q)) {
    const std::string r = normalized_romaji(q);
    if (!r.empty()) {
      std::string key = "effect_search.";
      key += d->id;
      if (auto spellings = JA.get(key)) {
        if (normalized_romaji(*spellings).find(r) != std::string::npos) return true;
      }
    }
  }

  std::string scratch;
  const auto hit = [&](std::string_view candidate) { return lower_contains(candidate, q, scratch); };
  if (hit(d->id) || hit(d->type_name)) return true;
  for (std::string_view alias : d->aliases) {
    if (hit(alias)) return true;
  }
  std::string category_key = "effects_library.category.";
  category_key += descriptors::effect_category_name(d->category);
  return hit(effect_label(UiLanguage::Japanese, *d)) || hit(JA.get(category_key).value_or(category_key)) ||
         hit(effect_label(UiLanguage::English, *d)) || hit(EN.get(category_key).value_or(category_key));
}

}  // namespace quorble::ui::i18n
