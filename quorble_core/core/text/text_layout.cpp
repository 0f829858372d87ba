#include "core/text/text_layout.h"

#include <spdlog/logger.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "core/base/log_target.h"
#include "core/base/text.h"
#include "core/components/content/fonts.h"
#include "core/text/char_offsets.h"
#include "core/text/font_face.h"
#include "core/text/glyph_outline.h"
#include "core/text/shaping.h"
#include "core/text/system_font.h"
#include "core/text/text_on_path.h"

namespace quorble::core::text {

namespace {

spdlog::logger& text_log() {
  static const std::shared_ptr<spdlog::logger> logger = core::target_logger("quorble_core::core::text");
  return *logger;
}

// ------------------------------------------------------------------ lines

struct SourceChar {
  char32_t source = 0;
  char32_t shown = 0;
  std::size_t char_index = 0;
  std::size_t text_index = 0;
  std::optional<std::size_t> word_index;
  bool is_whitespace = false;
};

using Lines = std::vector<std::vector<SourceChar>>;

// "\r\n" and a lone "\r" break lines like "\n". Bytes that are not UTF-8
// read as U+FFFD, one per byte.
Lines split_lines(std::string_view text, std::span<const std::int32_t> offsets) {
  Lines lines(1);
  std::size_t char_index = 0;
  std::size_t text_index = 0;
  WordNumbering words;
  words.start_line();
  auto line_break = [&] {
    lines.emplace_back();
    ++text_index;
    words.start_line();
  };
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t c = U'\uFFFD';
    std::size_t length = 1;
    if (auto decoded = decode_utf8(text, at)) {
      c = decoded->code_point;
      length = decoded->length;
    }
    at += length;
    if (c == U'\r') {
      if (at < text.size() && text[at] == '\n') ++at;
      line_break();
      continue;
    }
    if (c == U'\n') {
      line_break();
      continue;
    }
    SourceChar ch;
    ch.source = c;
    const std::int32_t offset = char_index < offsets.size() ? offsets[char_index] : 0;
    ch.shown = offset == 0 ? c : offset_character(c, offset);
    ch.char_index = char_index++;
    ch.text_index = text_index++;
    ch.word_index = words.next(c);
    ch.is_whitespace = is_unicode_white_space(c);
    lines.back().push_back(ch);
  }
  return lines;
}

std::string shown_text(std::span<const SourceChar> chars) {
  std::string out;
  for (const SourceChar& c : chars) append_utf8(out, c.shown);
  return out;
}

CharLayout record_for(const SourceChar& c, std::size_t line) {
  CharLayout r;
  r.word_index = c.word_index;
  r.char_index = c.char_index;
  r.text_index = c.text_index;
  r.line_index = line;
  r.character = c.shown;
  r.is_whitespace = c.is_whitespace;
  return r;
}

// ------------------------------------------------------------------ fonts

// The file's bytes through the cache; nothing when they are empty (the file
// could not be read now or earlier).
const std::vector<std::uint8_t>* load_font_bytes(FontCache& fonts, const std::string& path) {
  auto found = fonts.find(path);
  if (found == fonts.end()) {
    auto bytes = shared_font_file(path);
    if (!bytes) text_log().warn("Failed to load font from {}: {}", path, bytes.error());
    found = fonts.emplace(path, CachedFontFile{bytes ? std::move(*bytes) : nullptr}).first;
  }
  return found->second.empty() ? nullptr : found->second.data.get();
}

// Units per em divided by (ascender - descender) for lengths measured by the
// font's height. A face whose ascender equals its descender has no height;
// it is measured by its em instead of dividing by zero.
float height_units(const FontFace& face) {
  const int height = int{face.ascender()} - int{face.descender()};
  return height != 0 ? static_cast<float>(height) : static_cast<float>(face.units_per_em());
}

// The advance of a character that shaping did not reach, in layout units.
float fallback_advance(const FontFace& face, char32_t shown, float height_scale) {
  return face.glyph_advance(face.glyph_index(shown)).value_or(0.0f) * height_scale;
}

float align_start(TextAlign align, float width) {
  switch (align) {
    case TextAlign::Left: return 0.0f;
    case TextAlign::Center: return -width / 2.0f;
    case TextAlign::Right: return -width;
  }
  return 0.0f;
}

// Faces opened during one layout, by file path and face index. The bytes
// they read live in the caller's font cache, whose map nodes stay put.
class OpenFaces {
 public:
  const FontFace* get(const std::string& path, std::uint32_t index, const std::vector<std::uint8_t>& bytes) {
    for (const auto& [key, face] : faces_)
      if (key.second == index && key.first == path) return &face;
    std::optional<FontFace> face = FontFace::open(bytes, index);
    if (!face) return nullptr;
    faces_.emplace_back(std::make_pair(path, index), std::move(*face));
    return &faces_.back().second;
  }

 private:
  // A deque: glyphs keep pointers to the faces while more are opened.
  std::deque<std::pair<std::pair<std::string, std::uint32_t>, FontFace>> faces_;
};

// The shown characters of every line in char_index order.
std::vector<char32_t> shown_characters(const Lines& lines) {
  std::vector<char32_t> out;
  for (const std::vector<SourceChar>& line : lines)
    for (const SourceChar& c : line) out.push_back(c.shown);
  return out;
}

// ------------------------------------------------------------------ plain

// The faces of the plain road: the named font for every character, or the
// system faces chosen for the characters when the layer names none.
struct PlainFaces {
  struct Used {
    const FontFace* face = nullptr;
    std::span<const std::uint8_t> bytes;
  };
  std::vector<Used> used;               // the first is the main face
  std::vector<std::uint32_t> face_of;  // by char_index; empty: all the main face

  const Used& at(const SourceChar& c) const {
    return used[c.char_index < face_of.size() ? face_of[c.char_index] : 0];
  }
};

std::optional<PlainFaces> open_plain_faces(const TextProps& props, const Lines& lines, FontCache& fonts,
                                           OpenFaces& open) {
  std::vector<std::string> references;
  PlainFaces out;
  if (props.font_path) {
    references.push_back(*props.font_path);
  } else {
    std::optional<FallbackChoice> choice = fallback_fonts()->choose(shown_characters(lines));
    if (!choice) {
      text_log().warn("No font path specified and system font not found");
      return std::nullopt;
    }
    references = std::move(choice->references);
    out.face_of = std::move(choice->face_of);
  }
  for (const std::string& reference : references) {
    const FontReference ref = split_font_reference(reference);
    const std::vector<std::uint8_t>* bytes = load_font_bytes(fonts, ref.path);
    if (bytes == nullptr) return std::nullopt;
    const FontFace* face = open.get(ref.path, ref.face_index, *bytes);
    if (face == nullptr) return std::nullopt;
    out.used.push_back({face, *bytes});
  }
  return out;
}

float em_scale_of(const FontFace& face, float size) { return size / static_cast<float>(face.units_per_em()); }

// Shapes a horizontal line in runs of characters that share a face; a
// character shaping does not reach keeps its record unflagged.
std::vector<ShapedCharMetrics> shape_plain_line(const std::vector<SourceChar>& line, const PlainFaces& faces,
                                                float size, bool kerning) {
  std::vector<ShapedCharMetrics> metrics(line.size());
  std::size_t begin = 0;
  while (begin < line.size()) {
    const PlainFaces::Used& used = faces.at(line[begin]);
    std::size_t end = begin + 1;
    while (end < line.size() && faces.at(line[end]).face == used.face) ++end;
    const std::span<const SourceChar> run(line.data() + begin, end - begin);
    if (auto shaped = shape_horizontal_metrics(used.bytes, used.face->index(), shown_text(run), kerning,
                                               em_scale_of(*used.face, size))) {
      for (std::size_t k = 0; k < run.size() && k < shaped->size(); ++k) metrics[begin + k] = (*shaped)[k];
    }
    begin = end;
  }
  return metrics;
}

std::optional<std::vector<CharLayout>> layout_plain(const TextProps& props, FontCache& fonts,
                                                    std::span<const std::int32_t> offsets, float extra_tracking) {
  const Lines lines = split_lines(props.text, offsets);
  OpenFaces open;
  const std::optional<PlainFaces> faces = open_plain_faces(props, lines, fonts, open);
  if (!faces) return std::nullopt;
  const FontFace& main = *faces->used.front().face;

  const float s = props.font_size;
  const float t = s * (props.tracking + extra_tracking) / 1000.0f;
  const float line_step = s * props.line_height;
  const auto advance_of = [&](const SourceChar& c) {
    const FontFace& face = *faces->at(c).face;
    return fallback_advance(face, c.shown, s / height_units(face));
  };
  const auto geometry_of = [&](const SourceChar& c) {
    const FontFace& face = *faces->at(c).face;
    return build_plain_char_geometry(face, c.shown, em_scale_of(face, s));
  };

  std::vector<CharLayout> out;
  if (props.layout_mode == TextLayoutMode::Vertical) {
    const std::size_t n = lines.size();
    const float block_width = s + line_step * static_cast<float>(n - 1);
    const float shift = align_start(props.align, block_width);
    for (std::size_t i = 0; i < n; ++i) {
      const float x = shift + line_step * static_cast<float>(n - 1 - i);
      std::vector<float> advances;
      float height = 0.0f;
      for (const SourceChar& c : lines[i]) {
        advances.push_back(advance_of(c));
        height += advances.back();
      }
      if (lines[i].size() > 1) height += t * static_cast<float>(lines[i].size() - 1);
      float y = align_start(props.align, height);
      for (std::size_t k = 0; k < lines[i].size(); ++k) {
        CharLayout r = record_for(lines[i][k], i);
        GlyphGeometry g = geometry_of(lines[i][k]);
        r.outline = std::move(g.outline);
        r.bounds = g.bounds;
        r.position = {x, y};
        r.advance = advances[k];
        r.font_size = s;
        y -= advances[k] + t;
        out.push_back(std::move(r));
      }
    }
  } else {
    // Lines stand on the main face's metrics.
    const float height_scale = s / height_units(main);
    const float ascent = static_cast<float>(main.ascender()) * height_scale;
    const float descent = static_cast<float>(main.descender()) * height_scale;
    const float font_center = (ascent + descent) / 2.0f;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::vector<SourceChar>& line = lines[i];
      const float baseline = -static_cast<float>(i) * line_step;
      std::vector<ShapedCharMetrics> metrics = shape_plain_line(line, *faces, s, props.kerning);
      float width = 0.0f;
      for (std::size_t k = 0; k < line.size(); ++k) {
        if (!metrics[k].shaped) {
          metrics[k].advance = advance_of(line[k]);
          metrics[k].shaped = true;
        }
        width += metrics[k].advance;
      }
      if (line.size() > 1) width += t * static_cast<float>(line.size() - 1);
      float pen = align_start(props.align, width);
      for (std::size_t k = 0; k < line.size(); ++k) {
        CharLayout r = record_for(line[k], i);
        GlyphGeometry g = geometry_of(line[k]);
        float y = baseline;
        switch (props.vertical_align) {
          case TextVerticalAlign::Baseline: break;
          case TextVerticalAlign::FontCenter: y = baseline - font_center; break;
          case TextVerticalAlign::GlyphCenter:
            y = g.bounds ? baseline - (g.bounds->min_y + g.bounds->max_y) / 2.0f : baseline - font_center;
            break;
        }
        r.outline = std::move(g.outline);
        r.bounds = g.bounds;
        r.position = {pen + metrics[k].offset.x, y + metrics[k].offset.y};
        r.advance = metrics[k].advance;
        r.font_size = s;
        pen += metrics[k].advance + t;
        out.push_back(std::move(r));
      }
    }
  }
  if (props.content_offset.x != 0.0f || props.content_offset.y != 0.0f)
    for (CharLayout& r : out) r.position = r.position + props.content_offset;
  return out;
}

// ------------------------------------------------------------------ styled

struct StyledGlyph {
  RichGlyph glyph;
  std::optional<std::size_t> word_index;
  bool is_whitespace = false;
  const FontFace* face = nullptr;
};

float tracking_step(const RichGlyph& g, float extra_tracking) {
  return (extra_tracking + g.tracking) * g.font_size / 1000.0f;
}

bool same_run(const RichGlyph& a, const RichGlyph& b) {
  return a.font_path == b.font_path && a.face_index == b.face_index &&
         std::fabs(a.font_size - b.font_size) < 1.1920929e-7f && a.bold == b.bold && a.italic == b.italic;
}

void shape_runs(std::vector<StyledGlyph>& line, const FontCache& fonts, bool kerning) {
  std::size_t begin = 0;
  while (begin < line.size()) {
    std::size_t end = begin + 1;
    while (end < line.size() && same_run(line[begin].glyph, line[end].glyph)) ++end;
    const RichGlyph& first = line[begin].glyph;
    const auto bytes = fonts.find(first.font_path);
    if (bytes != fonts.end() && !bytes->second.empty()) {
      std::string text;
      for (std::size_t k = begin; k < end; ++k) append_utf8(text, line[k].glyph.shown_character);
      const float scale = first.font_size / static_cast<float>(line[begin].face->units_per_em());
      if (auto metrics = shape_horizontal_metrics(bytes->second.bytes(), first.face_index, text, kerning, scale)) {
        for (std::size_t k = begin; k < end && k - begin < metrics->size(); ++k) {
          const ShapedCharMetrics& m = (*metrics)[k - begin];
          if (!m.shaped) continue;
          line[k].glyph.advance = m.advance;
          line[k].glyph.shaping_offset = m.offset;
        }
      }
    }
    begin = end;
  }
}

CharLayout styled_record(const StyledGlyph& sg, std::size_t line) {
  const RichGlyph& g = sg.glyph;
  CharLayout r;
  r.bounds = g.bounds;
  r.word_index = sg.word_index;
  r.outline = g.outline;
  r.char_index = g.char_index;
  r.text_index = g.text_index;
  r.line_index = line;
  r.character = g.shown_character;
  r.advance = g.advance;
  r.font_size = g.font_size;
  r.bold_stroke = g.bold ? faux_bold_stroke(g.font_size) : 0.0f;
  r.is_whitespace = sg.is_whitespace;
  return r;
}

std::optional<std::vector<CharLayout>> layout_styled(const TextProps& props, FontCache& fonts,
                                                     std::span<const std::int32_t> offsets, float extra_tracking) {
  const TextStyleRuns runs{props.style_runs};
  const Lines lines = split_lines(props.text, offsets);

  // Each character's own font (its style's path or family) when it has
  // one; the others take the layer's font, or the system faces chosen for
  // exactly those characters when the layer names none.
  std::vector<TextStyleOverride> styles;
  std::vector<std::optional<std::string>> own_fonts;
  std::vector<char32_t> unstyled;
  for (const std::vector<SourceChar>& line : lines) {
    for (const SourceChar& c : line) {
      TextStyleOverride& style = styles.emplace_back(runs.style_at(c.text_index));
      std::optional<std::string>& own = own_fonts.emplace_back();
      if (style.font_path && !style.font_path->empty()) own = *style.font_path;
      else if (style.font_family) own = fonts::get_font_path(*style.font_family);
      if (!own) unstyled.push_back(c.shown);
    }
  }
  const bool layer_font = props.font_path && !props.font_path->empty();
  std::optional<FallbackChoice> system;
  if (!layer_font) {
    system = fallback_fonts()->choose(unstyled);
    if (!system) return std::nullopt;
  }
  std::size_t next_unstyled = 0;
  const auto base_reference = [&]() -> const std::string& {
    if (layer_font) return *props.font_path;
    const std::size_t at = next_unstyled++;
    return system->references[at < system->face_of.size() ? system->face_of[at] : 0];
  };

  OpenFaces faces;
  std::vector<std::vector<StyledGlyph>> glyph_lines;
  glyph_lines.reserve(lines.size());
  for (const std::vector<SourceChar>& line : lines) {
    std::vector<StyledGlyph>& out = glyph_lines.emplace_back();
    out.reserve(line.size());
    for (const SourceChar& c : line) {
      const TextStyleOverride& style = styles[c.char_index];
      // At least 0.01; NaN counts as 0.01 too.
      const float s = std::fmax(style.font_size.value_or(props.font_size), 0.01f);
      const std::optional<std::string>& own = own_fonts[c.char_index];
      FontReference ref = split_font_reference(own ? *own : base_reference());
      const std::vector<std::uint8_t>* bytes = load_font_bytes(fonts, ref.path);
      if (bytes == nullptr) return std::nullopt;
      const FontFace* face = faces.get(ref.path, ref.face_index, *bytes);
      if (face == nullptr) return std::nullopt;

      StyledGlyph sg;
      RichGlyph& g = sg.glyph;
      g.bold = style.bold.value_or(props.bold);
      g.italic = style.italic.value_or(props.italic);
      g.tracking = style.tracking.value_or(props.tracking);
      g.baseline_shift = style.baseline_shift.value_or(props.baseline_shift);
      GlyphGeometry geometry =
          build_styled_char_geometry(*face, c.shown, s / static_cast<float>(face->units_per_em()), g.italic);
      g.outline = std::move(geometry.outline);
      g.bounds = geometry.bounds;
      const float height_scale = s / height_units(*face);
      g.advance = fallback_advance(*face, c.shown, height_scale);
      g.ascent = static_cast<float>(face->ascender()) * height_scale;
      g.descent = static_cast<float>(face->descender()) * height_scale;
      g.font_path = std::move(ref.path);
      g.face_index = ref.face_index;
      g.text_index = c.text_index;
      g.char_index = c.char_index;
      g.source_character = c.source;
      g.shown_character = c.shown;
      g.font_size = s;
      sg.word_index = c.word_index;
      sg.is_whitespace = c.is_whitespace;
      sg.face = face;
      out.push_back(std::move(sg));
    }
  }
  for (std::vector<StyledGlyph>& line : glyph_lines) shape_runs(line, fonts, props.kerning);

  auto line_length = [&](const std::vector<StyledGlyph>& line) {
    float length = 0.0f;
    for (std::size_t k = 0; k < line.size(); ++k) {
      length += line[k].glyph.advance;
      if (k + 1 < line.size()) length += tracking_step(line[k].glyph, extra_tracking);
    }
    return length;
  };

  std::vector<CharLayout> out;
  const Vec2 co = props.content_offset;
  if (props.layout_mode == TextLayoutMode::Vertical) {
    float largest = props.font_size;
    for (const auto& line : glyph_lines)
      for (const StyledGlyph& sg : line) largest = std::fmax(largest, sg.glyph.font_size);
    const std::size_t n = glyph_lines.size();
    const float step = largest * props.line_height;
    const float block_width = largest + step * static_cast<float>(n - 1);
    const float shift = align_start(props.align, block_width);
    for (std::size_t i = 0; i < n; ++i) {
      const float x = co.x + shift + step * static_cast<float>(n - 1 - i);
      float y = align_start(props.align, line_length(glyph_lines[i]));
      for (const StyledGlyph& sg : glyph_lines[i]) {
        CharLayout r = styled_record(sg, i);
        r.position = {x, co.y + y + sg.glyph.baseline_shift};
        y -= sg.glyph.advance + tracking_step(sg.glyph, extra_tracking);
        out.push_back(std::move(r));
      }
    }
  } else {
    float baseline = 0.0f;
    for (std::size_t i = 0; i < glyph_lines.size(); ++i) {
      const std::vector<StyledGlyph>& line = glyph_lines[i];
      float ascent = 0.8f * props.font_size;
      float descent = -0.2f * props.font_size;
      if (!line.empty()) {
        ascent = line.front().glyph.ascent;
        descent = line.front().glyph.descent;
        for (const StyledGlyph& sg : line) {
          ascent = std::fmax(ascent, sg.glyph.ascent);
          descent = std::fmin(descent, sg.glyph.descent);
        }
      }
      const float font_center = (ascent + descent) / 2.0f;
      float pen = align_start(props.align, line_length(line));
      float largest = props.font_size;
      for (const StyledGlyph& sg : line) {
        const RichGlyph& g = sg.glyph;
        largest = std::fmax(largest, g.font_size);
        float y = baseline;
        switch (props.vertical_align) {
          case TextVerticalAlign::Baseline: break;
          case TextVerticalAlign::FontCenter: y = baseline - font_center; break;
          case TextVerticalAlign::GlyphCenter:
            y = g.bounds ? baseline - (g.bounds->min_y + g.bounds->max_y) / 2.0f : baseline - font_center;
            break;
        }
        CharLayout r = styled_record(sg, i);
        r.position = Vec2{co.x + pen, co.y + (y + g.baseline_shift)} + g.shaping_offset;
        pen += g.advance + tracking_step(g, extra_tracking);
        out.push_back(std::move(r));
      }
      baseline -= props.line_height * largest;
    }
  }
  return out;
}

}  // namespace

bool needs_styled_layout(const TextProps& props) {
  if (props.bold || props.italic) return true;
  return std::any_of(props.style_runs.begin(), props.style_runs.end(), [](const TextStyleRun& run) {
    const TextStyleOverride& s = run.style;
    return s.font_size || s.font_family || s.font_path || s.tracking || s.baseline_shift || s.bold || s.italic;
  });
}

std::optional<std::vector<CharLayout>> layout_plain_text_with_character_offsets(
    const TextProps& props, FontCache& fonts, std::span<const std::int32_t> character_offsets,
    float extra_tracking) {
  return layout_plain(props, fonts, character_offsets, extra_tracking);
}

std::optional<std::vector<CharLayout>> layout_rich_text_with_character_offsets(
    const TextProps& props, FontCache& fonts, std::span<const std::int32_t> character_offsets,
    float extra_tracking) {
  return layout_styled(props, fonts, character_offsets, extra_tracking);
}

std::optional<std::vector<CharLayout>> layout_text_with_character_offsets(
    const TextProps& props, FontCache& fonts, std::span<const std::int32_t> character_offsets,
    float extra_tracking) {
  std::optional<std::vector<CharLayout>> out =
      needs_styled_layout(props) ? layout_styled(props, fonts, character_offsets, extra_tracking)
                                 : layout_plain(props, fonts, character_offsets, extra_tracking);
  if (out) apply_text_path(*out, props);
  return out;
}

LayoutRect measure_text_bounds(const TextProps& props) {
  const float s = std::fmax(props.font_size, 0.0f);
  const float line_step = s * std::fmax(props.line_height, 0.0f);
  const float t = s * props.tracking / 1000.0f;

  // Lines as a line iterator gives them: split at "\n", one trailing "\r"
  // dropped, no empty line after a final "\n"; an empty text is one line.
  std::vector<std::string_view> lines;
  std::string_view rest = props.text;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
  }
  if (lines.empty()) lines.emplace_back();
  const std::size_t n = lines.size();

  auto char_counts = [](std::string_view line, float& ems, std::size_t& count) {
    ems = 0.0f;
    count = 0;
    std::size_t at = 0;
    while (at < line.size()) {
      const auto decoded = decode_utf8(line, at);
      const char32_t c = decoded ? decoded->code_point : U'\uFFFD';
      at += decoded ? decoded->length : 1;
      ems += c < 0x80 ? 0.6f : 1.0f;
      ++count;
    }
  };

  LayoutRect r;
  if (props.layout_mode == TextLayoutMode::Vertical) {
    float tallest = -std::numeric_limits<float>::infinity();
    for (std::string_view line : lines) {
      float ems = 0.0f;
      std::size_t count = 0;
      char_counts(line, ems, count);
      const float height = s * static_cast<float>(count) + t * static_cast<float>(count > 0 ? count - 1 : 0);
      tallest = std::fmax(tallest, height);
    }
    const float width = line_step * static_cast<float>(n);
    r.min_x = align_start(props.align, width);
    r.max_x = r.min_x + width;
    r.min_y = -tallest / 2.0f;
    r.max_y = tallest / 2.0f;
  } else {
    float widest = -std::numeric_limits<float>::infinity();
    for (std::string_view line : lines) {
      float ems = 0.0f;
      std::size_t count = 0;
      char_counts(line, ems, count);
      const float width = s * ems + t * static_cast<float>(count > 0 ? count - 1 : 0);
      widest = std::fmax(widest, width);
    }
    r.min_x = align_start(props.align, widest);
    r.max_x = r.min_x + widest;
    const float height = n >= 2 ? s + line_step * static_cast<float>(n - 1) : s;
    if (props.vertical_align == TextVerticalAlign::Baseline) {
      r.min_y = 0.2f * s - height;
      r.max_y = 0.8f * s;
    } else {
      r.min_y = -height / 2.0f;
      r.max_y = height / 2.0f;
    }
  }
  r.min_x += props.content_offset.x;
  r.max_x += props.content_offset.x;
  r.min_y += props.content_offset.y;
  r.max_y += props.content_offset.y;
  return r;
}

}  // namespace quorble::core::text
