#include "core/text/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <utility>

#include "core/base/text.h"

namespace quorble::core::text {

// Each face owns its own FreeType library: a library is not safe to use from
// two threads at once, and faces are opened on whichever thread lays text
// out or scans the font folders.
struct FontFace::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::span<const std::uint8_t> bytes;
  std::uint32_t index = 0;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

FontFace::FontFace(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}
FontFace::FontFace(FontFace&&) noexcept = default;
FontFace& FontFace::operator=(FontFace&&) noexcept = default;
FontFace::~FontFace() = default;

std::optional<FontFace> FontFace::open(std::span<const std::uint8_t> bytes, std::uint32_t index) {
  // FreeType takes a signed face index whose upper half selects named
  // instances; larger numbers name no face.
  if (bytes.empty() || index > 0xFFFFu) return std::nullopt;
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0) {
    impl->library = nullptr;
    return std::nullopt;
  }
  if (FT_New_Memory_Face(impl->library, bytes.data(), static_cast<FT_Long>(bytes.size()),
                         static_cast<FT_Long>(index), &impl->face) != 0) {
    impl->face = nullptr;
    return std::nullopt;
  }
  if (!FT_IS_SCALABLE(impl->face) || impl->face->units_per_EM == 0) return std::nullopt;
  impl->bytes = bytes;
  impl->index = index;
  return FontFace(std::move(impl));
}

std::span<const std::uint8_t> FontFace::bytes() const noexcept { return impl_->bytes; }
std::uint32_t FontFace::index() const noexcept { return impl_->index; }
std::uint16_t FontFace::units_per_em() const noexcept { return impl_->face->units_per_EM; }
std::int16_t FontFace::ascender() const noexcept { return impl_->face->ascender; }
std::int16_t FontFace::descender() const noexcept { return impl_->face->descender; }

std::uint32_t FontFace::glyph_index(char32_t c) const noexcept {
  return FT_Get_Char_Index(impl_->face, static_cast<FT_ULong>(c));
}

std::optional<float> FontFace::glyph_advance(std::uint32_t glyph) const noexcept {
  if (glyph >= static_cast<std::uint32_t>(impl_->face->num_glyphs)) return std::nullopt;
  FT_Fixed advance = 0;
  if (FT_Get_Advance(impl_->face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return std::nullopt;
  return static_cast<float>(advance);
}

namespace {

struct DecomposeState {
  OutlineSink* sink;
  bool open = false;
};

float coord(FT_Pos v) { return static_cast<float>(v); }

int on_move(const FT_Vector* to, void* user) {
  auto* s = static_cast<DecomposeState*>(user);
  // FreeType closes contours implicitly; the sink sees an explicit close.
  if (s->open) s->sink->close();
  s->sink->move_to(coord(to->x), coord(to->y));
  s->open = true;
  return 0;
}
int on_line(const FT_Vector* to, void* user) {
  static_cast<DecomposeState*>(user)->sink->line_to(coord(to->x), coord(to->y));
  return 0;
}
int on_conic(const FT_Vector* c, const FT_Vector* to, void* user) {
  static_cast<DecomposeState*>(user)->sink->quad_to(coord(c->x), coord(c->y), coord(to->x), coord(to->y));
  return 0;
}
int on_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<DecomposeState*>(user)->sink->curve_to(coord(c1->x), coord(c1->y), coord(c2->x), coord(c2->y),
                                                     coord(to->x), coord(to->y));
  return 0;
}

}  // namespace

std::optional<LayoutRect> FontFace::outline_glyph(std::uint32_t glyph, OutlineSink& sink) const {
  FT_Face face = impl_->face;
  if (glyph >= static_cast<std::uint32_t>(face->num_glyphs)) return std::nullopt;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return std::nullopt;
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return std::nullopt;
  FT_Outline& outline = face->glyph->outline;
  if (outline.n_contours <= 0 || outline.n_points <= 0) return std::nullopt;

  FT_BBox box{};
  FT_Outline_Get_CBox(&outline, &box);
  FT_Outline_Funcs funcs{};
  funcs.move_to = on_move;
  funcs.line_to = on_line;
  funcs.conic_to = on_conic;
  funcs.cubic_to = on_cubic;
  DecomposeState state{&sink};
  if (FT_Outline_Decompose(&outline, &funcs, &state) != 0) return std::nullopt;
  if (state.open) sink.close();
  return LayoutRect{coord(box.xMin), coord(box.yMin), coord(box.xMax), coord(box.yMax)};
}

namespace {

bool is_unicode_encoding(FT_UShort platform, FT_UShort encoding) {
  if (platform == TT_PLATFORM_APPLE_UNICODE) return true;
  return platform == TT_PLATFORM_MICROSOFT &&
         (encoding == TT_MS_ID_UNICODE_CS || encoding == TT_MS_ID_UCS_4);
}

// Nothing for odd lengths and unpaired surrogates.
std::optional<std::string> decode_utf16be(const FT_Byte* data, FT_UInt length) {
  if (length % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(length);
  for (FT_UInt i = 0; i < length; i += 2) {
    char32_t unit = (char32_t{data[i]} << 8) | data[i + 1];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 3 >= length) return std::nullopt;
      const char32_t low = (char32_t{data[i + 2]} << 8) | data[i + 3];
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return std::nullopt;
    }
    append_utf8(out, unit);
  }
  return out;
}

}  // namespace

std::optional<std::string> FontFace::name(std::uint16_t name_id) const {
  const FT_UInt count = FT_Get_Sfnt_Name_Count(impl_->face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName record{};
    if (FT_Get_Sfnt_Name(impl_->face, i, &record) != 0) continue;
    if (record.name_id != name_id || !is_unicode_encoding(record.platform_id, record.encoding_id)) continue;
    std::optional<std::string> text = decode_utf16be(record.string, record.string_len);
    if (!text) continue;
    if (trim_white_space(*text).empty()) return std::nullopt;
    return text;
  }
  return std::nullopt;
}

}  // namespace quorble::core::text
