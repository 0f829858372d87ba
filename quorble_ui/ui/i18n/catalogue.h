#pragma once

// The built-in English and Japanese texts of every user-visible string.
//
// Both tables are generated at build time from one row file
// (ui/i18n/catalogue.tsv: key, English, Japanese) into static data with a
// minimal perfect hash over the keys, so there is no start-up work and a
// lookup allocates nothing: it hashes the key (the compiler does it for a
// literal), reads one slot and compares one key. Every text returned lives
// for the whole run and is followed by a NUL in memory.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

#include "editor_state/ui_settings.h"
#include "ui/i18n/catalogue_hash.h"

namespace quorble::ui::i18n {

using editor_state::UiLanguage;

// A key written as a string literal at the call site, hashed at compile
// time. The constructor is consteval, so a key built at run time does not
// convert: such keys go through the string_view lookups.
class LiteralKey {
 public:
  template <std::size_t N>
  consteval LiteralKey(const char (&text)[N]) noexcept  // NOLINT: implicit on purpose
      : text_(text, N - 1), hash_(catalogue_hash(text_)) {}

  // A key of static storage whose hash is already known.
  static constexpr LiteralKey prehashed(std::string_view text, std::uint64_t hash) noexcept {
    return LiteralKey(text, hash);
  }

  constexpr std::string_view text() const noexcept { return text_; }
  constexpr std::uint64_t hash() const noexcept { return hash_; }

 private:
  constexpr LiteralKey(std::string_view text, std::uint64_t hash) noexcept : text_(text), hash_(hash) {}

  std::string_view text_;
  std::uint64_t hash_;
};

// One of the two tables. Lookup is exact: byte for byte, case-sensitive.
class CatalogueTable {
 public:
  enum class Column : std::uint8_t { English = 1, Japanese = 2 };

  explicit constexpr CatalogueTable(Column column) noexcept : column_(column) {}

  // A key made at run time (a string, a view, a pointer).
  template <class Key>
    requires(std::is_convertible_v<const Key&, std::string_view> && !std::is_array_v<Key>)
  std::optional<std::string_view> get(const Key& key) const noexcept {
    const std::string_view text(key);
    return get_hashed(text, catalogue_hash(text));
  }
  // A literal key, hashed by the compiler.
  std::optional<std::string_view> get(LiteralKey key) const noexcept { return get_hashed(key.text(), key.hash()); }
  // `hash` must be catalogue_hash(key).
  std::optional<std::string_view> get_hashed(std::string_view key, std::uint64_t hash) const noexcept;

 private:
  Column column_;
};

inline constexpr CatalogueTable EN{CatalogueTable::Column::English};
inline constexpr CatalogueTable JA{CatalogueTable::Column::Japanese};

// EN for English, JA otherwise.
constexpr const CatalogueTable& catalogue_table(UiLanguage language) noexcept {
  return language == UiLanguage::English ? EN : JA;
}

// The rows in table order, for checks over the whole catalogue; the editor
// itself only ever looks keys up.
struct CatalogueRow {
  std::string_view key;
  std::string_view english;
  std::string_view japanese;
};
std::size_t catalogue_row_count() noexcept;
// index < catalogue_row_count().
CatalogueRow catalogue_row(std::size_t index) noexcept;

}  // namespace quorble::ui::i18n
