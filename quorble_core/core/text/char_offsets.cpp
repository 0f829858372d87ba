#include "core/text/char_offsets.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

#include "core/base/text.h"

namespace quorble::core::text {

namespace {

constexpr std::uint32_t kVisibleCategories = U_GC_L_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK;
constexpr char32_t kLastCodePoint = 0x10FFFF;

std::vector<char32_t> build_visible_table() {
  std::vector<char32_t> table;
  table.reserve(160000);
  for (char32_t c = 0; c <= kLastCodePoint; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;  // surrogates are not scalar values
    if ((U_MASK(u_charType(static_cast<UChar32>(c))) & kVisibleCategories) != 0) {
      table.push_back(c);
    }
  }
  return table;
}

}  // namespace

std::span<const char32_t> visible_character_offset_table() {
  // A function-local static: the first caller builds it, concurrent callers
  // wait, and it is read-only afterwards.
  static const std::vector<char32_t> table = build_visible_table();
  return table;
}

char32_t offset_character(char32_t c, std::int32_t offset) {
  if (offset == 0) return c;
  const std::span<const char32_t> table = visible_character_offset_table();
  if (table.empty()) return c;
  const auto it = std::lower_bound(table.begin(), table.end(), c);
  const auto len = static_cast<std::int64_t>(table.size());
  std::int64_t target = 0;
  if (it != table.end() && *it == c) {
    target = (it - table.begin()) + static_cast<std::int64_t>(offset);
  } else {
    // it points at the first entry greater than c.
    const std::int64_t j = it - table.begin();
    target = offset > 0 ? j + offset - 1 : j + offset;
  }
  std::int64_t wrapped = target % len;
  if (wrapped < 0) wrapped += len;
  return table[static_cast<std::size_t>(wrapped)];
}

bool is_word_separator(char32_t c) noexcept {
  if (is_unicode_white_space(c)) return true;
  switch (c) {
    case U'!': case U'"': case U'\'': case U'(': case U')': case U',': case U'-':
    case U'.': case U':': case U';': case U'?': case U'[': case U']': case U'_':
    case U'{': case U'}':
    case 0x2014: case 0x2026:
    case 0x3001: case 0x3002: case 0x300C: case 0x300D: case 0x300E: case 0x300F:
    case 0x30FB:
    case 0xFF01: case 0xFF0C: case 0xFF1A: case 0xFF1B: case 0xFF1F:
      return true;
    default:
      return false;
  }
}

bool is_self_standing_word_character(char32_t c) noexcept {
  return (c >= 0x3040 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF) ||
         (c >= 0x31F0 && c <= 0x31FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xAC00 && c <= 0xD7AF);
}

std::optional<std::size_t> WordNumbering::next(char32_t c) noexcept {
  if (is_word_separator(c)) {
    in_word_ = false;
    return std::nullopt;
  }
  std::size_t word = 0;
  if (!is_self_standing_word_character(c) && in_word_) {
    word = next_word_ - 1;
  } else {
    word = next_word_++;
  }
  in_word_ = true;
  return word;
}

}  // namespace quorble::core::text
