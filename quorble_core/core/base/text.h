#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorble::core {

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates (U+D800..DFFF),
// nothing above U+10FFFF, no truncated sequences.
bool is_valid_utf8(std::string_view bytes) noexcept;

// One decoded code point and the number of bytes it took.
struct DecodedCodePoint {
  char32_t code_point;
  std::size_t length;
};

// Decodes the code point starting at `offset`; nothing when the bytes there
// are not a valid UTF-8 sequence or offset is at/after the end.
std::optional<DecodedCodePoint> decode_utf8(std::string_view bytes, std::size_t offset) noexcept;

// Appends the UTF-8 form of a code point (surrogates and values above
// U+10FFFF are replaced by U+FFFD).
void append_utf8(std::string& out, char32_t code_point);

// Iterates the code points of text known to be valid UTF-8:
//   for (char32_t c : Utf8View(text)) ...
class Utf8View {
 public:
  class Iterator {
   public:
    using value_type = char32_t;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(std::string_view text, std::size_t offset) noexcept : text_(text), offset_(offset) {}
    char32_t operator*() const noexcept;
    Iterator& operator++() noexcept;
    Iterator operator++(int) noexcept {
      Iterator old = *this;
      ++*this;
      return old;
    }
    std::size_t offset() const noexcept { return offset_; }
    bool operator==(const Iterator& other) const noexcept { return offset_ == other.offset_; }

   private:
    std::string_view text_;
    std::size_t offset_ = 0;
  };

  explicit Utf8View(std::string_view text) noexcept : text_(text) {}
  Iterator begin() const noexcept { return {text_, 0}; }
  Iterator end() const noexcept { return {text_, text_.size()}; }

 private:
  std::string_view text_;
};

// At an offset where no valid UTF-8 sequence starts: the length of the
// longest prefix there that could still begin one (at least 1), so that
// each maximal invalid subpart counts as one replaced character.
std::size_t invalid_utf8_subpart_length(std::string_view bytes, std::size_t offset) noexcept;

// The text with every invalid UTF-8 sequence replaced by U+FFFD (one
// replacement per maximal invalid prefix, as the Unicode "substitution of
// maximal subparts" practice does), for showing paths and file names that
// need not be UTF-8.
std::string utf8_lossy(std::string_view bytes);

// Number of code points ("characters" of the model) in valid UTF-8 text.
std::size_t code_point_count(std::string_view text) noexcept;

// Byte offset of the code point with the given index; an index at or past
// the end gives text.size().
std::size_t byte_offset_of_code_point(std::string_view text, std::size_t index) noexcept;

// Number of code points whose first byte lies before `offset` (so an offset
// inside a sequence counts that code point).
std::size_t code_point_index_of_byte(std::string_view text, std::size_t offset) noexcept;

// Unicode White_Space property (not isspace: includes U+00A0, U+2003, U+3000 ...).
bool is_unicode_white_space(char32_t c) noexcept;

// Removes leading and trailing White_Space code points.
std::string_view trim_white_space(std::string_view text) noexcept;
std::string_view trim_white_space_start(std::string_view text) noexcept;
std::string_view trim_white_space_end(std::string_view text) noexcept;

// Lower-cases A-Z only; every other byte is kept.
std::string ascii_lower(std::string_view text);
bool ascii_equal_ignore_case(std::string_view a, std::string_view b) noexcept;

}  // namespace quorble::core
