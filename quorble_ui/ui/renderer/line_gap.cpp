#include "ui/renderer/line_gap.h"

#include <cstring>
#include <optional>

namespace quorble::ui::renderer {

namespace {

uint32_t read_u32(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
         uint32_t{b[at + 3]};
}
uint16_t read_u16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}
int16_t read_i16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int16_t>(read_u16(b, at));
}
void write_i16(std::vector<uint8_t>& b, size_t at, int32_t v) {
  const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
  b[at] = static_cast<uint8_t>(u >> 8);
  b[at + 1] = static_cast<uint8_t>(u & 0xFF);
}

struct Table {
  size_t offset = 0;
  size_t length = 0;
};

// The directory of face 0; nothing when the bytes are no font.
std::optional<size_t> face_offset(const std::vector<uint8_t>& b) {
  if (b.size() < 12) return std::nullopt;
  size_t offset = 0;
  if (std::memcmp(b.data(), "ttcf", 4) == 0) {
    if (b.size() < 16 || read_u32(b, 8) == 0) return std::nullopt;
    offset = read_u32(b, 12);
    if (offset > b.size() || b.size() - offset < 12) return std::nullopt;
  }
  const uint32_t version = read_u32(b, offset);
  if (version != 0x00010000u && version != 0x4F54544Fu /* OTTO */ && version != 0x74727565u /* true */)
    return std::nullopt;
  const size_t tables = read_u16(b, offset + 4);
  if (b.size() - offset - 12 < tables * 16) return std::nullopt;
  return offset;
}

std::optional<Table> find_table(const std::vector<uint8_t>& b, size_t face, const char tag[4]) {
  const size_t tables = read_u16(b, face + 4);
  for (size_t i = 0; i < tables; ++i) {
    const size_t rec = face + 12 + i * 16;
    if (std::memcmp(b.data() + rec, tag, 4) == 0) {
      return Table{read_u32(b, rec + 8), read_u32(b, rec + 12)};
    }
  }
  return std::nullopt;
}

void fold_triple(std::vector<uint8_t>& b, size_t at) {
  if (at > b.size() || b.size() - at < 6) return;
  const int32_t ascender = read_i16(b, at);
  const int32_t descender = read_i16(b, at + 2);
  const int32_t gap = read_i16(b, at + 4);
  if (gap <= 0) return;
  const int32_t new_ascender = ascender + (gap + 1) / 2;
  const int32_t new_descender = descender - gap / 2;
  if (new_ascender > 32767 || new_descender < -32768) return;
  write_i16(b, at, new_ascender);
  write_i16(b, at + 2, new_descender);
  write_i16(b, at + 4, 0);
}

bool inside(const std::vector<uint8_t>& b, const Table& t, size_t min_length) {
  return t.length >= min_length && t.offset <= b.size() && b.size() - t.offset >= t.length;
}

}  // namespace

void fold_line_gap(std::vector<uint8_t>& font) {
  const auto face = face_offset(font);
  if (!face) return;
  if (const auto hhea = find_table(font, *face, "hhea"); hhea && inside(font, *hhea, 10)) {
    fold_triple(font, hhea->offset + 4);
  }
  if (const auto os2 = find_table(font, *face, "OS/2"); os2 && inside(font, *os2, 74)) {
    fold_triple(font, os2->offset + 68);
  }
}

}  // namespace quorble::ui::renderer
