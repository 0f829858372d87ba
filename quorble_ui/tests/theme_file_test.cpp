#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "theme_test_support.h"
#include "ui/theme/color_config.h"
#include "ui/theme/tokens.h"

namespace quorble::ui::theme {
namespace {

using test::builtin;
using test::parsed_builtin;
using test::replaced;
using test::with_section_as;
using test::without_line;

TEST(ThemeFile, BuiltInTextIsTheShippedFileWithItsValues) {
  const std::string_view text = builtin_theme_text();
  EXPECT_EQ(text.size(), 2604u);
  EXPECT_TRUE(text.starts_with("# Quorble UI color theme.\n"));
  EXPECT_TRUE(text.ends_with("[context_menu]\nbackground = \"#2F2F2FF5\"\n"));

  const AppTheme theme = parsed_builtin();
  // Every key reads its shipped value through the colour rule.
#define QUORBLE_CHECK_SHIPPED(section, key, shipped) \
  EXPECT_EQ(theme.section.key, decode_hex_color(shipped).color) << #section "." #key;
#define QUORBLE_CHECK_SECTION(section, Record, Tokens, KEYS) KEYS(QUORBLE_CHECK_SHIPPED)
  QUORBLE_THEME_SECTIONS(QUORBLE_CHECK_SECTION)
#undef QUORBLE_CHECK_SECTION
#undef QUORBLE_CHECK_SHIPPED
  EXPECT_EQ(theme.core.selection_fill, (Color32{34, 34, 34, 34}));
  EXPECT_EQ(theme.core.accent_subtle, (Color32{23, 32, 48, 48}));
  EXPECT_EQ(theme.status.whip, (Color32{0xE3, 0xC7, 0x4A, 255}));
}

TEST(ThemeFile, SectionFormsThatReadLikeTheTableForm) {
  const std::string cases[] = {
      // Inline table.
      with_section_as(builtin(), "expression",
                      R"(expression = { link = "#96B4DC", error = "#FF6464", success = "#64C864" })"),
      // Dotted keys at the root.
      with_section_as(builtin(), "viewport",
                      "viewport.checkerboard = \"#1B1B1B\"\nviewport.selection_stroke_hovered = \"#7CACFF\""),
      // Arrays by position; elements past the last key are not looked at.
      with_section_as(builtin(), "command_palette", R"(command_palette = ["#00000096"])"),
      with_section_as(builtin(), "command_palette", R"(command_palette = ["#00000096", 1, true, [2]])"),
      // Unknown root keys and tables, and unknown keys of any kind in sections.
      builtin() + "\n[extra]\nnumber = 5\n",
      replaced(builtin(), "[core]\n", "[core]\nextra_number = 5\nextra_table = { a = 1 }\nextra_text = \"x\"\n"),
      replaced(builtin(), "[toast]\n", "[toast]\nwhatever = [1, 2]\n"),
      // A byte-order mark before the text.
      "\xEF\xBB\xBF" + builtin(),
  };
  const AppTheme expected = parsed_builtin();
  for (const std::string& text : cases) {
    const auto theme = parse_theme(text, {});
    ASSERT_TRUE(theme.has_value()) << theme.error();
    EXPECT_EQ(*theme, expected);
  }
}

TEST(ThemeFile, CoreAsAnArrayOfStringsInKeyOrder) {
  std::string values;
#define QUORBLE_CORE_VALUE(section, key, shipped) values += std::string("\"") + shipped + "\", ";
  QUORBLE_THEME_CORE_KEYS(QUORBLE_CORE_VALUE)
#undef QUORBLE_CORE_VALUE
  const auto as_array = [&](std::string_view elements) {
    return with_section_as(builtin(), "core", "core = [" + std::string(elements) + "]");
  };
  const auto all = parse_theme(as_array(values), {});
  ASSERT_TRUE(all.has_value()) << all.error();
  EXPECT_EQ(*all, parsed_builtin());
  EXPECT_EQ(parse_theme(as_array(values + "\"#000000\""), {}).value(), parsed_builtin());

  const std::string short_by_one = values.substr(0, values.rfind("\"", values.size() - 4) - 1);
  const auto refused = parse_theme(as_array(short_by_one), {});
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().ends_with("\ninvalid length 44, expected struct CoreColors with 45 elements"))
      << refused.error();
}

struct RefusedCase {
  const char* what;
  std::string text;
  // The last line of the description.
  std::string_view message;
};

TEST(ThemeFile, StructureFaultsNameTheFirstFault) {
  const RefusedCase cases[] = {
      {"missing key", without_line(builtin(), "cache_ram ="), "missing field `cache_ram`"},
      {"earlier missing key first", without_line(without_line(builtin(), "cache_ram ="), "playhead_fill ="),
       "missing field `playhead_fill`"},
      {"missing core key", without_line(builtin(), "canvas_overlay ="), "missing field `canvas_overlay`"},
      {"empty section", without_line(builtin(), "background ="), "missing field `background`"},
      {"key differs in case", replaced(builtin(), "\noverlay = ", "\nOverlay = "), "missing field `overlay`"},
      {"core key in capitals", replaced(builtin(), "surface_base =", "Surface_Base ="),
       "missing field `surface_base`"},
      {"missing table", with_section_as(builtin(), "context_menu", ""), "missing field `context_menu`"},
      {"integer value", replaced(builtin(), "surface_base = \"#191919\"", "surface_base = 5"),
       "invalid type: integer `5`, expected a string"},
      {"float value", replaced(builtin(), "link = \"#96B4DC\"", "link = 0.5"),
       "invalid type: floating point `0.5`, expected a string"},
      {"whole float value", replaced(builtin(), "link = \"#96B4DC\"", "link = 7.0"),
       "invalid type: floating point `7.0`, expected a string"},
      {"array value", replaced(builtin(), "link = \"#96B4DC\"", "link = [\"#96B4DC\"]"),
       "invalid type: sequence, expected a string"},
      {"table value", replaced(builtin(), "link = \"#96B4DC\"", "link = { a = 1 }"),
       "invalid type: map, expected a string"},
      // Missing keys are looked for only after every entry was read.
      {"wrong kind before missing key",
       replaced(without_line(builtin(), "surface_base ="), "text_muted = \"#7D7D7D\"", "text_muted = true"),
       "invalid type: boolean `true`, expected a string"},
      {"date-time section", with_section_as(builtin(), "timeline", "timeline = 1979-05-27T07:32:00Z"),
       "missing field `playhead_fill`"},
      {"array too short", with_section_as(builtin(), "viewport", R"(viewport = ["#1B1B1B"])"),
       "invalid length 1, expected struct ViewportColors with 2 elements"},
      {"empty array", with_section_as(builtin(), "context_menu", "context_menu = []"),
       "invalid length 0, expected struct ContextMenuColors with 1 element"},
      {"short array with a non-string first", with_section_as(builtin(), "viewport", "viewport = [1]"),
       "invalid type: integer `1`, expected a string"},
      {"array of tables", with_section_as(builtin(), "viewport", "viewport = [{ a = 1 }, { b = 2 }]"),
       "invalid type: map, expected a string"},
      {"string section", with_section_as(builtin(), "toast", R"(toast = "a\"b")"),
       "invalid type: string \"a\\\"b\", expected struct ToastColors"},
      {"boolean section", with_section_as(builtin(), "status", "status = false"),
       "invalid type: boolean `false`, expected struct StatusColors"},
  };
  for (const RefusedCase& c : cases) {
    const auto theme = parse_theme(c.text, {});
    ASSERT_FALSE(theme.has_value()) << c.what;
    const std::string& error = theme.error();
    EXPECT_TRUE(error.starts_with("TOML parse error: TOML parse error at line ")) << c.what << ": " << error;
    EXPECT_EQ(std::string_view(error).substr(error.rfind('\n') + 1), c.message) << c.what << ": " << error;
  }
}

TEST(ThemeFile, DescriptionFramesTheOffendingSpan) {
  // A missing key marks its section's header.
  const std::string text = without_line(builtin(), "cache_ram =");
  EXPECT_EQ(parse_theme(text, {}).error(),
            "TOML parse error: TOML parse error at line 64, column 1\n"
            "   |\n"
            "64 | [timeline]\n"
            "   | ^^^^^^^^^^\n"
            "missing field `cache_ram`");

  // A wrong value marks the value.
  EXPECT_EQ(parse_theme(replaced(builtin(), "surface_base = \"#191919\"", "surface_base = 12345"), {}).error(),
            "TOML parse error: TOML parse error at line 7, column 16\n"
            "  |\n"
            "7 | surface_base = 12345\n"
            "  |                ^^^^^\n"
            "invalid type: integer `12345`, expected a string");

  // A syntax fault carries the reader's own message at its place.
  const auto syntax = parse_theme("[core]\nsurface_base = \"#191919\" x\n", {});
  ASSERT_FALSE(syntax.has_value());
  EXPECT_TRUE(syntax.error().starts_with("TOML parse error: TOML parse error at line 2, column 26\n"
                                         "  |\n"
                                         "2 | surface_base = \"#191919\" x\n"
                                         "  |                          ^\n"))
      << syntax.error();
}

TEST(ThemeFile, ColourFaultsAreReportedUnprefixedInTokenOrder) {
  const std::pair<std::string, std::string_view> cases[] = {
      {replaced(builtin(), "whip = \"#e3c74a\"", "whip = \"\""),
       "status.whip must be #RRGGBB or #RRGGBBAA, got \"\""},
      // The panel sections convert before [core].
      {replaced(replaced(builtin(), "surface_base = \"#191919\"", "surface_base = \"bad\""),
                "playhead_fill = \"#EBEBEB78\"", "playhead_fill = \"#GGGGGG\""),
       "timeline.playhead_fill has invalid hex color \"#GGGGGG\""},
      // [core] converts in token order, not in file order.
      {replaced(replaced(builtin(), "accent_selection = \"#FFFFFF1C\"", "accent_selection = \"x\""),
                "border_subtle = \"#373737\"", "border_subtle = \"y\""),
       "core.border_subtle must be #RRGGBB or #RRGGBBAA, got \"y\""},
      {replaced(replaced(builtin(), "divider_subtle = \"#FFFFFF08\"", "divider_subtle = \"x\""),
                "icon_active = \"#F5F5F5\"", "icon_active = \"y\""),
       "core.icon_active must be #RRGGBB or #RRGGBBAA, got \"y\""},
  };
  for (const auto& [text, message] : cases) {
    const auto theme = parse_theme(text, {});
    ASSERT_FALSE(theme.has_value());
    EXPECT_EQ(theme.error(), message);
  }
}

TEST(ThemeFile, DensityPassesThroughUnchanged) {
  ThemeDensity odd = ThemeDensity::for_scale(1.37f);
  odd.spare_size_2 = -3.0f;
  EXPECT_EQ(parse_theme(builtin_theme_text(), odd).value().density, odd);
}

}  // namespace
}  // namespace quorble::ui::theme
