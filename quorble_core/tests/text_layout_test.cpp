#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/text/font_face.h"
#include "core/text/glyph_outline.h"
#include "core/text/shaping.h"
#include "core/text/system_font.h"
#include "core/text/text_layout.h"
#include "font_fixture.h"

namespace quorble::core::text {
namespace {

class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::dejavu_installed()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    sans = test::dejavu("DejaVuSans.ttf");
  }

  TextProps props(std::string text) const {
    TextProps p;
    p.text = std::move(text);
    p.font_path = sans;
    p.font_size = 40.0f;
    p.vertical_align = TextVerticalAlign::Baseline;
    return p;
  }

  std::vector<CharLayout> lay_out(const TextProps& p, std::span<const std::int32_t> offsets = {}) {
    auto out = layout_text_with_character_offsets(p, fonts, offsets, 0.0f);
    EXPECT_TRUE(out.has_value());
    return out.value_or(std::vector<CharLayout>{});
  }

  // Forces the styled road without changing any value.
  static void add_neutral_run(TextProps& p) {
    TextStyleRun run;
    run.start = 0;
    run.end = 1000;
    run.style.font_size = p.font_size;
    p.style_runs.push_back(run);
  }

  std::string sans;
  FontCache fonts;
};

TEST_F(Layout, LineBreaksAndCharacterIndices) {
  struct Case {
    const char* text;
    std::vector<std::size_t> lines, char_indices, text_indices;
  };
  const Case cases[] = {
      {"AB\r\nC", {0, 0, 1}, {0, 1, 2}, {0, 1, 3}},
      {"A\rB", {0, 1}, {0, 1}, {0, 2}},
      {"A\n\nB", {0, 2}, {0, 1}, {0, 3}},
      {"\n", {}, {}, {}},
      {"", {}, {}, {}},
  };
  for (bool styled : {false, true}) {
    for (const Case& c : cases) {
      TextProps p = props(c.text);
      if (styled) add_neutral_run(p);
      std::vector<std::size_t> lines, chars, texts;
      for (const CharLayout& r : lay_out(p)) {
        lines.push_back(r.line_index);
        chars.push_back(r.char_index);
        texts.push_back(r.text_index);
      }
      EXPECT_EQ(lines, c.lines) << c.text << " styled " << styled;
      EXPECT_EQ(chars, c.char_indices) << c.text;
      EXPECT_EQ(texts, c.text_indices) << c.text;
    }
  }
}

TEST_F(Layout, RoadFollowsLayoutAffectingStyles) {
  TextProps p = props("ab");
  EXPECT_FALSE(needs_styled_layout(p));
  TextStyleRun paint_only;
  paint_only.end = 1;
  paint_only.style.fill_color = Color{1, 0, 0, 1};
  paint_only.style.stroke_width = 3.0f;
  p.style_runs = {paint_only};
  EXPECT_FALSE(needs_styled_layout(p));
  TextStyleRun tracking = paint_only;
  tracking.style.tracking = 50.0f;
  p.style_runs = {paint_only, tracking};
  EXPECT_TRUE(needs_styled_layout(p));
  p.style_runs.clear();
  p.italic = true;
  EXPECT_TRUE(needs_styled_layout(p));
}

TEST_F(Layout, LigaturesAreOffSoEveryCharacterKeepsItsGlyph) {
  const std::vector<CharLayout> out = lay_out(props("fi"));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].character, U'f');
  EXPECT_EQ(out[1].character, U'i');
  EXPECT_FALSE(out[0].outline.empty());
  EXPECT_FALSE(out[1].outline.empty());
  EXPECT_GT(out[1].position.x, out[0].position.x);
}

TEST_F(Layout, AlignmentCountsNoTrailingTracking) {
  for (bool styled : {false, true}) {
    TextProps p = props("Hxy");
    p.tracking = 100.0f;  // 4 units at size 40
    if (styled) add_neutral_run(p);
    p.align = TextAlign::Left;
    const std::vector<CharLayout> left = lay_out(p);
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].position.x, 0.0f);
    EXPECT_NEAR(left[1].position.x, left[0].advance + 4.0f, 1e-4f);
    const float width = left[2].position.x + left[2].advance;

    p.align = TextAlign::Right;
    const std::vector<CharLayout> right = lay_out(p);
    EXPECT_NEAR(right[2].position.x + right[2].advance, 0.0f, 1e-3f) << styled;
    EXPECT_NEAR(right[0].position.x, -width, 1e-3f);

    p.align = TextAlign::Center;
    const std::vector<CharLayout> center = lay_out(p);
    EXPECT_NEAR(center[0].position.x, -width / 2.0f, 1e-3f);
    EXPECT_NEAR(center[2].position.x + center[2].advance, width / 2.0f, 1e-3f);
  }
}

TEST_F(Layout, LinesStepDownByLineHeight) {
  TextProps p = props("A\nB");
  p.line_height = 1.2f;
  const std::vector<CharLayout> out = lay_out(p);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].position.y, 0.0f);
  EXPECT_FLOAT_EQ(out[1].position.y, -48.0f);

  // On the styled road a line steps by its largest font size.
  TextProps styled = props("AB\nC");
  TextStyleRun big;
  big.end = 1;
  big.style.font_size = 100.0f;
  styled.style_runs = {big};
  const std::vector<CharLayout> mixed = lay_out(styled);
  ASSERT_EQ(mixed.size(), 3u);
  EXPECT_EQ(mixed[0].font_size, 100.0f);
  EXPECT_EQ(mixed[1].font_size, 40.0f);
  EXPECT_FLOAT_EQ(mixed[2].position.y, -120.0f);
}

TEST_F(Layout, VerticalColumnsRunRightToLeft) {
  for (bool styled : {false, true}) {
    TextProps p = props("ab\nc\nd");
    p.layout_mode = TextLayoutMode::Vertical;
    if (styled) add_neutral_run(p);
    const std::vector<CharLayout> out = lay_out(p);
    ASSERT_EQ(out.size(), 4u);
    const float step = 40.0f * p.line_height;
    EXPECT_FLOAT_EQ(out[0].position.x, 2.0f * step) << styled;
    EXPECT_FLOAT_EQ(out[1].position.x, 2.0f * step);
    EXPECT_FLOAT_EQ(out[2].position.x, step);
    EXPECT_FLOAT_EQ(out[3].position.x, 0.0f);
    EXPECT_EQ(out[0].position.y, 0.0f);
    EXPECT_NEAR(out[1].position.y, -out[0].advance, 1e-4f);
    EXPECT_EQ(out[3].line_index, 2u);
  }
}

TEST_F(Layout, StyledRoadMatchesPlainRoadForNeutralStyles) {
  for (TextVerticalAlign va : {TextVerticalAlign::Baseline, TextVerticalAlign::FontCenter,
                               TextVerticalAlign::GlyphCenter}) {
    TextProps p = props("Wave to\nAV ok");
    p.vertical_align = va;
    p.content_offset = {5.0f, -7.0f};
    const std::vector<CharLayout> plain = lay_out(p);
    add_neutral_run(p);
    const std::vector<CharLayout> styled = lay_out(p);
    ASSERT_EQ(plain.size(), styled.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
      EXPECT_NEAR(plain[i].position.x, styled[i].position.x, 1e-3f) << i;
      EXPECT_NEAR(plain[i].position.y, styled[i].position.y, 1e-3f) << i;
      EXPECT_EQ(plain[i].advance, styled[i].advance);
      EXPECT_EQ(plain[i].outline, styled[i].outline);
      EXPECT_EQ(plain[i].word_index, styled[i].word_index);
    }
  }
}

TEST_F(Layout, VerticalAlignmentOfGlyphs) {
  TextProps p = props("o");
  const float baseline_y = lay_out(p)[0].position.y;
  p.vertical_align = TextVerticalAlign::GlyphCenter;
  const CharLayout centred = lay_out(p)[0];
  ASSERT_TRUE(centred.bounds.has_value());
  EXPECT_NEAR(centred.position.y + (centred.bounds->min_y + centred.bounds->max_y) / 2.0f, 0.0f, 1e-4f);
  p.vertical_align = TextVerticalAlign::FontCenter;
  // DejaVu's ascender outweighs its descender, so the font centre lies
  // above the baseline and the glyph moves down.
  EXPECT_LT(lay_out(p)[0].position.y, baseline_y);
}

TEST_F(Layout, StyledSizesBoldAndItalic) {
  TextProps p = props("abc");
  TextStyleRun zero;
  zero.end = 1;
  zero.style.font_size = 0.0f;
  TextStyleRun bold_small;
  bold_small.start = 1;
  bold_small.end = 2;
  bold_small.style.font_size = 10.0f;
  bold_small.style.bold = true;
  TextStyleRun bold_big;
  bold_big.start = 2;
  bold_big.end = 3;
  bold_big.style.font_size = 100.0f;
  bold_big.style.bold = true;
  p.style_runs = {zero, bold_small, bold_big};
  const std::vector<CharLayout> out = lay_out(p);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_FLOAT_EQ(out[0].font_size, 0.01f);
  EXPECT_EQ(out[0].bold_stroke, 0.0f);
  EXPECT_FLOAT_EQ(out[1].bold_stroke, 0.35f);
  EXPECT_FLOAT_EQ(out[2].bold_stroke, 1.8f);

  TextProps upright = props("l");
  add_neutral_run(upright);
  TextProps italic = upright;
  italic.italic = true;
  const CharLayout u = lay_out(upright)[0];
  const CharLayout i = lay_out(italic)[0];
  ASSERT_TRUE(u.bounds && i.bounds);
  EXPECT_NEAR(i.bounds->max_x, u.bounds->max_x + kItalicSkew * u.bounds->max_y, 1e-4f);
}

TEST_F(Layout, StyleRunsCanChangeTheFont) {
  const std::string serif = test::dejavu("DejaVuSerif.ttf");
  const std::string bold = test::dejavu("DejaVuSans-Bold.ttf");
  TextProps p = props("aabbcc");
  TextStyleRun serif_run;
  serif_run.start = 2;
  serif_run.end = 4;
  serif_run.style.font_path = serif;
  TextStyleRun bold_run;
  bold_run.start = 4;
  bold_run.end = 6;
  bold_run.style.font_path = bold;
  p.style_runs = {serif_run, bold_run};
  const std::vector<CharLayout> mixed = lay_out(p);
  ASSERT_EQ(mixed.size(), 6u);

  // Each stretch has the glyphs and advances of its own font.
  const std::pair<std::string, std::size_t> stretches[] = {{sans, 0}, {serif, 2}, {bold, 4}};
  for (const auto& [font, first] : stretches) {
    TextProps whole = props("aabbcc");
    whole.font_path = font;
    const std::vector<CharLayout> reference = lay_out(whole);
    for (std::size_t i = first; i < first + 2; ++i) {
      EXPECT_EQ(mixed[i].outline, reference[i].outline) << font << " " << i;
      EXPECT_FLOAT_EQ(mixed[i].advance, reference[i].advance) << font << " " << i;
    }
  }
  EXPECT_NE(mixed[2].outline, mixed[4].outline);
}

TEST_F(Layout, WordsWhiteSpaceAndCharacterOffsets) {
  const std::vector<CharLayout> out = lay_out(props("ab c\nd"));
  ASSERT_EQ(out.size(), 5u);
  const std::vector<std::optional<std::size_t>> words = {0, 0, std::nullopt, 1, 2};
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].word_index, words[i]) << i;
  EXPECT_TRUE(out[2].is_whitespace);
  EXPECT_TRUE(out[2].outline.empty());
  EXPECT_FALSE(out[2].bounds.has_value());
  EXPECT_GT(out[2].advance, 0.0f);

  const std::int32_t offsets[] = {1, 0, 0, 2};
  const std::vector<CharLayout> shifted = lay_out(props("ab c\nd"), offsets);
  EXPECT_EQ(shifted[0].character, U'b');
  EXPECT_EQ(shifted[1].character, U'b');
  EXPECT_EQ(shifted[3].character, U'e');
  EXPECT_EQ(shifted[4].character, U'd');  // beyond the list: offset 0
  // Words and white space follow the source characters.
  EXPECT_EQ(shifted[0].word_index, out[0].word_index);
}

TEST_F(Layout, UnmappedCharacterKeepsItsRecordWithTheMissingGlyphAdvance) {
  const std::vector<CharLayout> out = lay_out(props("a\U0010FFFD"));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[1].outline.empty());
  EXPECT_FALSE(out[1].bounds.has_value());
  EXPECT_GT(out[1].advance, 0.0f);
}

TEST_F(Layout, FontReferencesAndUnusableFonts) {
  TextProps p = props("a");
  p.font_path = sans + "?index=-1";
  EXPECT_EQ(lay_out(p).size(), 1u);
  p.font_path = sans + "?index=3";  // no such face
  EXPECT_FALSE(layout_text_with_character_offsets(p, fonts, {}, 0.0f).has_value());

  // No font: the system fallback. An empty path is a path on the plain road
  // (and fails), but the styled road treats it as no font.
  const test::ScopedFallbackFonts fallback({sans});
  p.font_path.reset();
  EXPECT_EQ(lay_out(p).size(), 1u);
  p.font_path = "";
  EXPECT_FALSE(layout_text_with_character_offsets(p, fonts, {}, 0.0f).has_value());
  p.bold = true;
  EXPECT_EQ(lay_out(p).size(), 1u);

  // A family the catalogue does not know falls back to the base font.
  TextProps styled = props("a");
  TextStyleRun run;
  run.end = 1;
  run.style.font_family = "No Such Family Anywhere";
  styled.style_runs = {run};
  EXPECT_EQ(lay_out(styled).size(), 1u);

  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe.ttf").c_str(), 0600), 0);
  for (const std::string& path : {dir / "missing.ttf", dir / "pipe.ttf", dir.path().string()}) {
    TextProps bad = props("a");
    bad.font_path = path;
    EXPECT_FALSE(layout_text_with_character_offsets(bad, fonts, {}, 0.0f).has_value()) << path;
    ASSERT_TRUE(fonts.contains(path));
    EXPECT_TRUE(fonts.at(path).empty());
    add_neutral_run(bad);
    EXPECT_FALSE(layout_text_with_character_offsets(bad, fonts, {}, 0.0f).has_value()) << path;
  }
  // A failed read is remembered: the file appearing later is not read
  // again while the cache lives.
  std::filesystem::copy_file(sans, dir / "missing.ttf");
  TextProps later = props("a");
  later.font_path = dir / "missing.ttf";
  EXPECT_FALSE(layout_text_with_character_offsets(later, fonts, {}, 0.0f).has_value());
  FontCache fresh;
  EXPECT_TRUE(layout_text_with_character_offsets(later, fresh, {}, 0.0f).has_value());
}

// Where the system's preferred face maps no Latin letters (a CJK fallback
// face, as fontconfig prefers for Japanese), text without a font still draws
// every character: each takes a face that maps it.
class FallbackLayout : public Layout {
 protected:
  void SetUp() override {
    Layout::SetUp();
    if (IsSkipped()) return;
    if (!test::droid_installed()) GTEST_SKIP() << "fonts-droid-fallback is not installed";
    fallback.emplace(std::vector<std::string>{test::kDroidFallback, sans});
    // The machine the fault was seen on: the CJK face comes first.
    const std::optional<FallbackChoice> nothing = fallback->fonts().choose({});
    ASSERT_TRUE(nothing.has_value());
    ASSERT_EQ(nothing->references, std::vector<std::string>{test::kDroidFallback});
  }
  void TearDown() override { fallback.reset(); }

  // The records of `text` laid out with `font` named.
  std::vector<CharLayout> named(const std::string& text, const std::string& font, bool styled) {
    TextProps p = props(text);
    p.font_path = font;
    if (styled) add_neutral_run(p);
    return lay_out(p);
  }

  std::optional<test::ScopedFallbackFonts> fallback;
};

TEST_F(FallbackLayout, FacesAreChosenByTheCharactersTheyMap) {
  const std::string& cjk = test::kDroidFallback;
  struct Case {
    std::u32string text;
    std::vector<std::string> references;
    std::vector<std::uint32_t> face_of;
  };
  const Case cases[] = {
      {U"AB", {sans}, {0, 0}},
      {U"\u65E5\u672C", {cjk}, {0, 0}},
      // No face maps everything: the one mapping the most is the main face.
      {U"AB\u65E5", {sans, cjk}, {0, 0, 1}},
      {U"\u65E5\u672CA", {cjk, sans}, {0, 0, 1}},
      // A character no face maps, and a control character, take the main face.
      {U"A\U0010FFFD", {sans}, {0, 0}},
      {U"A\tB", {sans}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::optional<FallbackChoice> choice = fallback->fonts().choose(c.text);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->references, c.references) << c.references.front();
    EXPECT_EQ(choice->face_of, c.face_of) << c.references.front();
  }
  EXPECT_EQ(find_system_font(), sans);

  const test::ScopedFallbackFonts none(std::vector<std::string>{});
  EXPECT_FALSE(find_system_font().has_value());
  TextProps p = props("A");
  p.font_path.reset();
  EXPECT_FALSE(layout_text_with_character_offsets(p, fonts, {}, 0.0f).has_value());
}

TEST_F(FallbackLayout, TextWithoutAFontDrawsEveryCharacter) {
  for (const bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "styled" : "plain");
    // Latin text looks exactly as with the Latin face named.
    TextProps latin = props("AB");
    latin.font_path.reset();
    if (styled) add_neutral_run(latin);
    EXPECT_EQ(lay_out(latin), named("AB", sans, styled));

    // Mixed scripts: each character has the outline and advance of a face
    // that maps it.
    TextProps mixed = props("A\u65E5B");
    mixed.font_path.reset();
    if (styled) add_neutral_run(mixed);
    const std::vector<CharLayout> out = lay_out(mixed);
    ASSERT_EQ(out.size(), 3u);
    const CharLayout a = named("A", sans, styled)[0];
    const CharLayout sun = named("\u65E5", test::kDroidFallback, styled)[0];
    for (const CharLayout& r : out) EXPECT_FALSE(r.outline.empty());
    EXPECT_EQ(out[0].outline, a.outline);
    EXPECT_EQ(out[1].outline, sun.outline);
    EXPECT_FLOAT_EQ(out[1].advance, sun.advance);
    EXPECT_FLOAT_EQ(out[1].position.x, out[0].position.x + out[0].advance);
    EXPECT_FLOAT_EQ(out[2].position.x, out[1].position.x + out[1].advance);

    TextProps column = mixed;
    column.layout_mode = TextLayoutMode::Vertical;
    for (const CharLayout& r : lay_out(column)) EXPECT_FALSE(r.outline.empty());
  }
}

TEST_F(Layout, TextFollowsItsPath) {
  TextProps p = props("ab");
  const std::vector<CharLayout> straight = lay_out(p);
  TextPathProps path;
  path.path.segments = {PathSegment::move_to({0, 0}), PathSegment::line_to({100, 0})};
  path.first_margin = 10.0f;
  p.text_path = path;
  const std::vector<CharLayout> moved = lay_out(p);
  ASSERT_EQ(moved.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_NEAR(moved[i].position.x, straight[i].position.x + 10.0f, 1e-3f);
    EXPECT_NEAR(moved[i].position.y, straight[i].position.y, 1e-3f);
  }
  p.layout_mode = TextLayoutMode::Vertical;
  TextProps vertical = p;
  vertical.text_path.reset();
  EXPECT_EQ(lay_out(p), lay_out(vertical));
}

TEST_F(Layout, ShapingKeepsOneRecordPerCharacter) {
  const std::vector<std::uint8_t> bytes = test::read_bytes(sans);
  EXPECT_EQ(shape_horizontal_metrics(bytes, 0, "", true, 1.0f)->size(), 0u);
  EXPECT_FALSE(shape_horizontal_metrics(bytes, 5, "a", true, 1.0f).has_value());

  const auto kerned = shape_horizontal_advances(bytes, 0, "AVA", true, 100.0f);
  const auto unkerned = shape_horizontal_advances(bytes, 0, "AVA", false, 100.0f);
  ASSERT_TRUE(kerned && unkerned);
  ASSERT_EQ(kerned->size(), 3u);
  EXPECT_LT((*kerned)[0], (*unkerned)[0]);  // A before V tucks in
  const std::optional<FontFace> face = FontFace::open(bytes, 0);
  EXPECT_FLOAT_EQ((*unkerned)[0], *face->glyph_advance(face->glyph_index(U'A')) * 100.0f / face->units_per_em());

  // A base letter and its combining mark: each character gets a record.
  const auto metrics = shape_horizontal_metrics(bytes, 0, "e\u0301x", true, 1.0f);
  ASSERT_EQ(metrics->size(), 3u);
  EXPECT_TRUE((*metrics)[2].shaped);
}

TEST(MeasureTextBounds, EstimatesWithoutAFont) {
  struct Case {
    const char* text;
    TextLayoutMode mode;
    TextAlign align;
    TextVerticalAlign va;
    float tracking;
    LayoutRect expected;
  };
  const auto H = TextLayoutMode::Horizontal;
  const auto V = TextLayoutMode::Vertical;
  const Case cases[] = {
      {"AB", H, TextAlign::Left, TextVerticalAlign::Baseline, 0, {0, -8, 12, 8}},
      {"AB", H, TextAlign::Left, TextVerticalAlign::FontCenter, 0, {0, -5, 12, 5}},
      {"AB", H, TextAlign::Right, TextVerticalAlign::FontCenter, 100, {-13, -5, 0, 5}},
      {"AB\r\nあ\n", H, TextAlign::Center, TextVerticalAlign::GlyphCenter, 0, {-6, -11, 6, 11}},
      {"", H, TextAlign::Left, TextVerticalAlign::FontCenter, 0, {0, -5, 0, 5}},
      {"ab\nc", V, TextAlign::Center, TextVerticalAlign::Baseline, 0, {-12, -10, 12, 10}},
  };
  for (const Case& c : cases) {
    TextProps p;
    p.text = c.text;
    p.font_size = 10.0f;
    p.line_height = 1.2f;
    p.layout_mode = c.mode;
    p.align = c.align;
    p.vertical_align = c.va;
    p.tracking = c.tracking;
    const LayoutRect r = measure_text_bounds(p);
    EXPECT_NEAR(r.min_x, c.expected.min_x, 1e-4f) << c.text;
    EXPECT_NEAR(r.min_y, c.expected.min_y, 1e-4f) << c.text;
    EXPECT_NEAR(r.max_x, c.expected.max_x, 1e-4f) << c.text;
    EXPECT_NEAR(r.max_y, c.expected.max_y, 1e-4f) << c.text;
  }
  TextProps nan;
  nan.text = "AB";
  nan.font_size = std::nanf("");
  nan.content_offset = {3, 4};
  EXPECT_EQ(measure_text_bounds(nan), (LayoutRect{3, 4, 3, 4}));
}

}  // namespace
}  // namespace quorble::core::text
