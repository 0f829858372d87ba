#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/components/content/fonts.h"
#include "core/text/font_face.h"
#include "core/text/font_file.h"
#include "core/text/glyph_outline.h"
#include "core/text/system_font.h"
#include "font_fixture.h"

namespace quorble::core {
namespace {

namespace fs = std::filesystem;
using fonts::FontCatalogue;
using fonts::FontInfo;
using test::TempDir;
using text::FontFace;

}  // namespace

namespace fonts {
void PrintTo(const FontInfo& f, std::ostream* os) {
  *os << "{" << f.family << " | " << f.style << " | " << f.path << " | " << f.index << " | " << f.format << "}";
}
}  // namespace fonts

namespace {

// ---------------------------------------------------------------- font files

TEST(FontReference, SplitsAtTheLastIndexMarker) {
  struct Case {
    const char* reference;
    const char* path;
    std::uint32_t face;
  };
  const Case cases[] = {
      {"/f/a.ttc?index=2", "/f/a.ttc", 2},
      {"/f/a.ttf", "/f/a.ttf", 0},
      {"?index=3", "", 3},
      {"a.ttc?index=+5", "a.ttc", 5},
      {"a.ttc?index=-1", "a.ttc", 0},
      {"a.ttc?index=", "a.ttc", 0},
      {"a.ttc?index=+", "a.ttc", 0},
      {"a.ttc?index=+-1", "a.ttc", 0},
      {"a.ttc?index=1x", "a.ttc", 0},
      {"a.ttc?index=4294967295", "a.ttc", 4294967295u},
      {"a.ttc?index=4294967296", "a.ttc", 0},
      {"a?index=x.ttc?index=7", "a?index=x.ttc", 7},
  };
  for (const Case& c : cases) {
    const text::FontReference r = text::split_font_reference(c.reference);
    EXPECT_EQ(r.path, c.path) << c.reference;
    EXPECT_EQ(r.face_index, c.face) << c.reference;
  }
  EXPECT_EQ(text::make_font_reference("/f/a.ttc", 2), "/f/a.ttc?index=2");
  EXPECT_EQ(text::make_font_reference("/f/a.ttc", 0), "/f/a.ttc");
}

TEST(FontFile, CountsFacesFromTheCollectionHeader) {
  auto header = [](std::uint32_t count, std::size_t size) {
    std::vector<std::uint8_t> b(size, 0);
    const char tag[] = "ttcf";
    for (std::size_t i = 0; i < 4 && i < size; ++i) b[i] = static_cast<std::uint8_t>(tag[i]);
    if (size >= 12) test::write_be32(b, 8, count);
    return b;
  };
  EXPECT_EQ(text::count_font_faces(header(3, 24)), 3u);
  EXPECT_EQ(text::count_font_faces(header(0, 24)), 0u);
  EXPECT_EQ(text::count_font_faces(header(3, 8)), 1u);  // too short for a count
  EXPECT_EQ(text::count_font_faces(std::vector<std::uint8_t>{0, 1, 0, 0, 0, 9}), 1u);
  // A corrupt count cannot exceed the offsets the file has room for.
  EXPECT_EQ(text::count_font_faces(header(0xFFFFFFFFu, 12 + 4 * 5)), 5u);
}

TEST(FontFile, ReadsOnlyRegularFilesBelowTheCap) {
  TempDir dir;
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  test::write_bytes(dir / "small.ttf", bytes);
  ASSERT_EQ(::mkfifo((dir / "pipe.ttf").c_str(), 0600), 0);
  {
    std::ofstream big(dir / "big.ttf");
  }
  fs::resize_file(dir / "big.ttf", text::kMaxFontFileBytes + 1);  // sparse: nothing is written

  EXPECT_EQ(text::read_font_file(dir / "small.ttf").value(), bytes);
  // A pipe without a writer must not block the reader.
  EXPECT_FALSE(text::read_font_file(dir / "pipe.ttf").has_value());
  EXPECT_FALSE(text::read_font_file("/dev/zero").has_value());
  EXPECT_FALSE(text::read_font_file(dir.path().string()).has_value());
  EXPECT_FALSE(text::read_font_file(dir / "big.ttf").has_value());
  const auto missing = text::read_font_file(dir / "missing.ttf");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "No such file or directory");
}

// ------------------------------------------------------------------- catalogue

class FontFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::dejavu_installed()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    fs::create_directories(dir.path() / "sub" / "deeper");
    fs::copy_file(test::dejavu("DejaVuSans.ttf"), dir.path() / "DejaVuSans.ttf");
    fs::copy_file(test::dejavu("DejaVuSans-Bold.ttf"), dir.path() / "sub" / "SansBold.TTF");
    fs::copy_file(test::dejavu("DejaVuSans-ExtraLight.ttf"), dir.path() / "sub" / "deeper" / "Light.ttf");
    test::write_bytes(dir.path() / "Trio.ttc",
                      test::make_collection({test::read_bytes(test::dejavu("DejaVuSerif.ttf")),
                                             test::read_bytes(test::dejavu("DejaVuSans.ttf")),
                                             test::read_bytes(test::dejavu("DejaVuSans-Bold.ttf"))}));
    std::vector<std::uint8_t> nameless = test::read_bytes(test::dejavu("DejaVuSerif.ttf"));
    for (std::uint16_t id : {1, 2, 16, 17}) test::renumber_names(nameless, id, 0x7000);
    test::write_bytes(dir.path() / "Nameless Face.otf", nameless);
    // Things that are not font files, or not readable as one.
    test::write_bytes(dir.path() / "notes.txt", {1, 2, 3});
    fs::copy_file(test::dejavu("DejaVuSans.ttf"), dir.path() / ".ttf");
    test::write_bytes(dir.path() / "broken.ttf", {0, 1, 0, 0, 9, 9});
    ASSERT_EQ(::mkfifo((dir.path() / "pipe.ttf").c_str(), 0600), 0);
    // A cycle of links: sub/deeper/loop -> sub.
    fs::create_directory_symlink(dir.path() / "sub", dir.path() / "sub" / "deeper" / "loop");
  }

  std::vector<FontInfo> scan() const {
    std::vector<FontInfo> found;
    fonts::scan_fonts_in_dir(dir.path().string(), found);
    return found;
  }

  TempDir dir;
};

TEST_F(FontFolder, ScanNamesEveryFaceOfEveryFontFile) {
  const std::vector<std::string> dirs = {dir.path().string()};
  const FontCatalogue catalogue = FontCatalogue::scan(dirs);
  const std::string trio = dir / "Trio.ttc";
  const std::vector<FontInfo> expected = {
      // Paths compare byte by byte: "Trio.ttc" sorts before "sub/".
      {"DejaVu Sans", "Bold", trio, 2, "ttc"},
      {"DejaVu Sans", "Bold", (dir.path() / "sub" / "SansBold.TTF").string(), 0, "ttf"},
      {"DejaVu Sans", "Book", dir / "DejaVuSans.ttf", 0, "ttf"},
      {"DejaVu Sans", "Book", trio, 1, "ttc"},
      {"DejaVu Sans", "ExtraLight", (dir.path() / "sub" / "deeper" / "Light.ttf").string(), 0, "ttf"},
      {"DejaVu Serif", "Book", trio, 0, "ttc"},
      {"Nameless Face", "Regular", dir / "Nameless Face.otf", 0, "otf"},
  };
  EXPECT_EQ(catalogue.entries(), expected);
}

TEST_F(FontFolder, LinkCycleEndsAndFolderReachedTwiceIsListedOnce) {
  // Scanning the same folder twice (as when two configured folders coincide)
  // still lists each face once.
  const std::vector<std::string> dirs = {dir.path().string(), dir.path().string(),
                                         (dir.path() / "missing").string()};
  EXPECT_EQ(FontCatalogue::scan(dirs).entries().size(), 7u);
  // The raw scan enters sub/ once although sub/deeper/loop leads back to it.
  EXPECT_EQ(scan().size(), 7u);
}

TEST_F(FontFolder, FamilyLookupIsExactAndNamesCollectionFaces) {
  const std::vector<std::string> dirs = {dir.path().string()};
  const FontCatalogue catalogue = FontCatalogue::scan(dirs);
  EXPECT_EQ(catalogue.font_path("DejaVu Serif"), (dir / "Trio.ttc"));
  EXPECT_FALSE(catalogue.font_path("dejavu serif").has_value());
  EXPECT_EQ(catalogue.list("dejavu serif", 10).size(), 1u);
  // The first "DejaVu Sans" entry in catalogue order is face 2 of the
  // collection.
  EXPECT_EQ(catalogue.font_path("DejaVu Sans"), (dir / "Trio.ttc") + "?index=2");

  std::vector<std::string> styles;
  for (const FontInfo& e : catalogue.list("BOLD", 500)) styles.push_back(e.style);
  EXPECT_EQ(styles, (std::vector<std::string>{"Bold", "Bold"}));
  EXPECT_EQ(catalogue.family_names(),
            (std::vector<std::string>{"DejaVu Sans", "DejaVu Serif", "Nameless Face"}));
}

// Synthetic catalogues for the limits, which need hundreds of faces.
std::vector<FontInfo> numbered(const std::string& prefix, int count) {
  std::vector<FontInfo> out;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(1000 + i);
    out.push_back({prefix + n, "Regular", "/fonts/" + prefix + n + ".ttf", 0, "ttf"});
  }
  return out;
}

TEST(FontCatalogueLimits, ListingAndLookupExamineAtMost500Matches) {
  std::vector<FontInfo> entries = numbered("AB", 600);
  entries.push_back({"B", "Regular", "/fonts/b.ttf", 0, "ttf"});
  const FontCatalogue catalogue(entries);

  EXPECT_EQ(catalogue.list(std::nullopt, 0).size(), 1u);
  EXPECT_EQ(catalogue.list(std::nullopt, 1000).size(), 500u);
  EXPECT_EQ(catalogue.list("ab1", 3).front().family, "AB1000");
  // Every "AB…" family contains "b" and sorts before "B", so the 500
  // examined matches never reach it.
  EXPECT_FALSE(catalogue.font_path("B").has_value());
  EXPECT_EQ(FontCatalogue(numbered("AB", 10)).family_names().size(), 10u);
  // Families beyond the first 500 entries are not named.
  EXPECT_EQ(catalogue.family_names().back(), "AB1499");

  entries.resize(10);
  entries.push_back({"B", "Regular", "/fonts/b.ttf", 0, "ttf"});
  EXPECT_EQ(FontCatalogue(entries).font_path("B"), "/fonts/b.ttf");
}

TEST(FontCatalogueLimits, SearchLowerCasesBeyondAscii) {
  const FontCatalogue catalogue({{"ÉCOLE Sans", "ΊΤΑΛΙΚΆ", "/f/e.ttf", 0, "ttf"}});
  EXPECT_EQ(catalogue.list("école", 5).size(), 1u);
  EXPECT_EQ(catalogue.list("ΊΤΑΛ", 5).size(), 1u);
  EXPECT_EQ(catalogue.list("Ίταλικά", 5).size(), 1u);
  EXPECT_TRUE(catalogue.list("serif", 5).empty());
}

TEST(FontDirectories, ListsEachFolderOnceAndNoneInsideAnother) {
  const std::vector<std::string> dirs = fonts::font_directories();
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    for (std::size_t j = 0; j < dirs.size(); ++j) {
      if (i == j) continue;
      const fs::path a = fs::path(dirs[i]).lexically_normal();
      const fs::path b = fs::path(dirs[j]).lexically_normal();
      EXPECT_NE(a, b);
      const auto rel = a.lexically_relative(b);
      EXPECT_TRUE(rel.empty() || *rel.begin() == "..") << dirs[i] << " inside " << dirs[j];
    }
  }
}

TEST(SystemFont, FirstExistingCandidateWins) {
  TempDir dir;
  test::write_bytes(dir / "b.ttf", {1});
  test::write_bytes(dir / "c.ttf", {1});
  const std::string missing = dir / "a.ttf";
  const std::string b = dir / "b.ttf";
  const std::string c = dir / "c.ttf";
  const std::string_view candidates[] = {missing, b, c};
  EXPECT_EQ(text::first_existing_font(candidates), b);
  const std::string_view none[] = {missing};
  EXPECT_FALSE(text::first_existing_font(none).has_value());
}

// ---------------------------------------------------------------- glyph outlines

class DejaVuFace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::dejavu_installed()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    bytes = test::read_bytes(test::dejavu("DejaVuSans.ttf"));
    face = FontFace::open(bytes, 0);
    ASSERT_TRUE(face.has_value());
  }
  std::vector<std::uint8_t> bytes;
  std::optional<FontFace> face;
};

TEST_F(DejaVuFace, LetterOHasTwoClosedContoursOfCurves) {
  const float scale = 48.0f / face->units_per_em();
  const text::GlyphGeometry o = text::build_plain_char_geometry(*face, U'o', scale);
  ASSERT_FALSE(o.outline.empty());
  int contours = 0;
  bool curves = false;
  for (std::size_t i = 0; i < o.outline.size(); ++i) {
    const PathSegment& s = o.outline[i];
    if (s.kind == PathSegmentKind::MoveTo) {
      ++contours;
      EXPECT_TRUE(i == 0 || o.outline[i - 1].kind == PathSegmentKind::Close);
    }
    curves = curves || s.kind == PathSegmentKind::QuadTo;
  }
  EXPECT_EQ(contours, 2);
  EXPECT_TRUE(curves);
  EXPECT_EQ(o.outline.back().kind, PathSegmentKind::Close);
  ASSERT_TRUE(o.bounds.has_value());
  // y up: the letter sits on the baseline and rises to the x-height.
  EXPECT_LT(o.bounds->min_y, 0.0f);  // overshoot below the baseline
  EXPECT_GT(o.bounds->min_y, -1.0f);
  EXPECT_GT(o.bounds->max_y, 20.0f);
  for (const PathSegment& s : o.outline)
    for (Vec2 p : s.used_points()) {
      EXPECT_GE(p.x, o.bounds->min_x - 1e-3f);
      EXPECT_LE(p.y, o.bounds->max_y + 1e-3f);
    }
}

TEST_F(DejaVuFace, SpaceAndUnmappedCharactersHaveNoGeometry) {
  for (char32_t c : {U' ', U'\U0010FFFD'}) {
    const text::GlyphGeometry g = text::build_styled_char_geometry(*face, c, 1.0f, true);
    EXPECT_TRUE(g.outline.empty());
    EXPECT_FALSE(g.bounds.has_value());
  }
}

TEST_F(DejaVuFace, ItalicShearsByHeight) {
  const float scale = 0.05f;
  const text::GlyphGeometry upright = text::build_styled_char_geometry(*face, U'g', scale, false);
  const text::GlyphGeometry italic = text::build_styled_char_geometry(*face, U'g', scale, true);
  ASSERT_EQ(upright.outline.size(), italic.outline.size());
  bool below_baseline = false;
  for (std::size_t i = 0; i < upright.outline.size(); ++i) {
    const auto a = upright.outline[i].used_points();
    const auto b = italic.outline[i].used_points();
    for (std::size_t k = 0; k < a.size(); ++k) {
      EXPECT_FLOAT_EQ(b[k].y, a[k].y);
      EXPECT_NEAR(b[k].x, a[k].x + text::kItalicSkew * a[k].y, 1e-4f);
      below_baseline = below_baseline || a[k].y < 0.0f;
    }
  }
  EXPECT_TRUE(below_baseline);  // g descends, so some points move left
  const text::LayoutRect u = *upright.bounds;
  const text::LayoutRect it = *italic.bounds;
  EXPECT_FLOAT_EQ(it.min_x, u.min_x + text::kItalicSkew * u.min_y);
  EXPECT_FLOAT_EQ(it.max_x, u.max_x + text::kItalicSkew * u.max_y);
  EXPECT_EQ(it.min_y, u.min_y);
  EXPECT_EQ(it.max_y, u.max_y);
}

TEST(OutlineRecorder, MoveToInsideAnOpenContourIsDropped) {
  text::OutlineRecorder r(2.0f, false);
  r.move_to(1, 1);
  r.line_to(2, 1);
  r.move_to(5, 5);  // no close before it: dropped
  r.line_to(2, 2);
  r.close();
  r.move_to(3, 3);
  const std::vector<PathSegment> expected = {
      PathSegment::move_to({2, 2}), PathSegment::line_to({4, 2}), PathSegment::line_to({4, 4}),
      PathSegment::close(), PathSegment::move_to({6, 6})};
  EXPECT_EQ(r.segments(), expected);
}

TEST_F(DejaVuFace, NamesComeFromUnicodeRecords) {
  EXPECT_EQ(face->name(1), "DejaVu Sans");
  EXPECT_EQ(face->name(2), "Book");
  EXPECT_FALSE(face->name(0x7000).has_value());
}

TEST(FontFaceOpen, RejectsMissingFacesAndGarbage) {
  if (!test::dejavu_installed()) GTEST_SKIP();
  const std::vector<std::uint8_t> bytes = test::read_bytes(test::dejavu("DejaVuSans.ttf"));
  EXPECT_FALSE(FontFace::open(bytes, 1).has_value());
  EXPECT_FALSE(FontFace::open(std::vector<std::uint8_t>{0, 1, 0, 0, 1, 2, 3}, 0).has_value());
  const std::vector<std::uint8_t> trio = test::make_collection({bytes, bytes, bytes});
  EXPECT_TRUE(FontFace::open(trio, 2).has_value());
  EXPECT_FALSE(FontFace::open(trio, 3).has_value());
  // Face numbers above 16 bits would select a variation instance of face 0.
  EXPECT_FALSE(FontFace::open(bytes, 0x10000).has_value());
}

}  // namespace
}  // namespace quorble::core
