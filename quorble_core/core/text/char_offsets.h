#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Character offsets (a text animator shows the letter b where the text has
// an a) and word boundaries (selectors that count words).

namespace quorble::core::text {

// Every Unicode scalar value whose general category is a letter, number,
// punctuation mark or symbol, in increasing code-point order. Built on first
// use (one walk over all code points) and shared, read-only, by every thread
// afterwards.
[[nodiscard]] std::span<const char32_t> visible_character_offset_table();

// The character `offset` places further in the visible-character table,
// cyclically. A character outside the table (a space, a mark, a control
// character) counts as lying between its neighbours: +1 gives the next
// visible character after it, -1 the previous one. Offset 0 returns `c`.
[[nodiscard]] char32_t offset_character(char32_t c, std::int32_t offset);

// White space and the fixed set of punctuation that ends a word.
[[nodiscard]] bool is_word_separator(char32_t c) noexcept;

// Kana, CJK ideographs and Hangul syllables: each forms a word of its own.
[[nodiscard]] bool is_self_standing_word_character(char32_t c) noexcept;

// Numbers the words of a text, one counter over all lines. Feed the source
// characters (before any character offset) of each line in order, calling
// start_line() before every line.
class WordNumbering {
 public:
  void start_line() noexcept { in_word_ = false; }

  // The word number of the next character; none for a separator.
  std::optional<std::size_t> next(char32_t c) noexcept;

  // Words numbered so far.
  [[nodiscard]] std::size_t count() const noexcept { return next_word_; }

 private:
  std::size_t next_word_ = 0;
  bool in_word_ = false;
};

}  // namespace quorble::core::text
