#include "ui/renderer/line_gap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace quorble::ui::renderer {
namespace {

void put16(std::vector<uint8_t>& b, size_t at, int v) {
  b[at] = static_cast<uint8_t>((v >> 8) & 0xFF);
  b[at + 1] = static_cast<uint8_t>(v & 0xFF);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
int get16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int16_t>((b[at] << 8) | b[at + 1]);
}

using Triple = std::array<int, 3>;

// A face with an 'hhea' table (36 bytes) and an 'OS/2' table (78 bytes),
// optionally inside a collection.
struct Font {
  std::vector<uint8_t> bytes;
  size_t hhea = 0;
  size_t os2 = 0;
};

Font make_font(Triple hhea, Triple os2, bool collection) {
  Font f;
  const size_t face = collection ? 16 : 0;
  const size_t dir_end = face + 12 + 2 * 16;
  f.hhea = dir_end;
  f.os2 = dir_end + 36;
  f.bytes.assign(f.os2 + 78, 0);
  if (collection) {
    std::memcpy(f.bytes.data(), "ttcf", 4);
    put32(f.bytes, 4, 0x00010000);
    put32(f.bytes, 8, 1);
    put32(f.bytes, 12, static_cast<uint32_t>(face));
  }
  put32(f.bytes, face, 0x00010000);
  put16(f.bytes, face + 4, 2);
  std::memcpy(f.bytes.data() + face + 12, "OS/2", 4);
  put32(f.bytes, face + 12 + 8, static_cast<uint32_t>(f.os2));
  put32(f.bytes, face + 12 + 12, 78);
  std::memcpy(f.bytes.data() + face + 28, "hhea", 4);
  put32(f.bytes, face + 28 + 8, static_cast<uint32_t>(f.hhea));
  put32(f.bytes, face + 28 + 12, 36);
  for (int i = 0; i < 3; ++i) {
    put16(f.bytes, f.hhea + 4 + 2 * i, hhea[i]);
    put16(f.bytes, f.os2 + 68 + 2 * i, os2[i]);
  }
  return f;
}

Triple read(const std::vector<uint8_t>& b, size_t at) {
  return {get16(b, at), get16(b, at + 2), get16(b, at + 4)};
}

TEST(LineGapFold, EachTripleFoldsItsGapOrStaysAsItWas) {
  struct Case {
    Triple hhea, os2;
    Triple hhea_after, os2_after;
  };
  const Case cases[] = {
      {{800, -200, 5}, {880, -120, 4}, {803, -202, 0}, {882, -122, 0}},
      {{800, -200, 0}, {800, -200, -4}, {800, -200, 0}, {800, -200, -4}},
      // The ascender would overflow 16 bits: that table keeps its values.
      {{32766, -200, 6}, {900, -100, 1}, {32766, -200, 6}, {901, -100, 0}},
      {{800, -32767, 4}, {800, -200, 3}, {800, -32767, 4}, {802, -201, 0}},
  };
  for (bool collection : {false, true}) {
    for (const Case& c : cases) {
      Font f = make_font(c.hhea, c.os2, collection);
      fold_line_gap(f.bytes);
      EXPECT_EQ(read(f.bytes, f.hhea + 4), c.hhea_after) << "collection " << collection;
      EXPECT_EQ(read(f.bytes, f.os2 + 68), c.os2_after) << "collection " << collection;
    }
  }
}

TEST(LineGapFold, BytesThatAreNoFontOrTablesOutsideTheFileAreLeftAlone) {
  std::vector<uint8_t> text(200, 'x');
  const auto text_before = text;
  fold_line_gap(text);
  EXPECT_EQ(text, text_before);

  // A table record pointing past the end of the file.
  Font f = make_font({800, -200, 5}, {800, -200, 5}, false);
  f.bytes.resize(f.os2 + 40);
  put32(f.bytes, 28 + 12, 4000);  // hhea length beyond the file
  const auto truncated = f.bytes;
  fold_line_gap(f.bytes);
  EXPECT_EQ(f.bytes, truncated);
}

}  // namespace
}  // namespace quorble::ui::renderer
