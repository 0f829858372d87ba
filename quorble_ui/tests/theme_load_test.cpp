#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "test_support.h"
#include "theme_test_support.h"
#include "ui/theme/color_config.h"
#include "ui/theme/tokens.h"

namespace quorble::ui::theme {
namespace {

namespace fs = std::filesystem;
using test::builtin;
using test::parsed_builtin;
using test::replaced;
using test::without_line;
using ui::test::EnvVar;
using ui::test::LogCapture;
using ui::test::LogRecord;
using ui::test::ScratchFolder;
using ui::test::WorkingDirectory;
using ui::test::write_text;

constexpr const char* kQuorble = "QUORBLE_UI_THEME";
constexpr const char* kPelkrin = "PELKRIN_UI_THEME";
constexpr std::string_view kCratesCopy = "crates/quorble_ui/assets/theme/dark.toml";
constexpr std::string_view kAssetsCopy = "assets/theme/dark.toml";

// A good theme that differs from the built-in one in core.surface_base,
// which then reads (r, 2, 3).
std::string good_theme(int r) {
  char value[16];
  std::snprintf(value, sizeof value, "#%02X0203", r);
  return replaced(builtin(), "surface_base = \"#191919\"", std::string("surface_base = \"") + value + "\"");
}
Color32 good_surface(int r) { return {static_cast<std::uint8_t>(r), 2, 3, 255}; }

const std::string kMalformed = without_line(builtin(), "canvas_overlay =");

// Each test starts with neither variable set, in an empty working directory.
class ThemeLoad : public ::testing::Test {
 protected:
  EnvVar quorble_{kQuorble, std::nullopt};
  EnvVar pelkrin_{kPelkrin, std::nullopt};
  ScratchFolder dir_;
  WorkingDirectory cwd_{dir_.path()};
  LogCapture log_{kColorConfigLogTarget};

  fs::path put(std::string_view relative, std::string_view text) {
    write_text(dir_ / relative, text);
    return dir_ / relative;
  }
  Color32 loaded_surface() {
    const auto theme = load_theme(ThemeDensity{});
    EXPECT_TRUE(theme.has_value());
    return theme ? theme->core.surface_base : Color32{};
  }
};

TEST_F(ThemeLoad, WithNothingFoundTheBuiltInThemeIsUsedSilently) {
  EXPECT_EQ(load_theme(ThemeDensity{}).value(), parsed_builtin());
  EXPECT_EQ(AppTheme::dark_with_density(ThemeDensity{}), parsed_builtin());
  EXPECT_TRUE(log_.records().empty());
}

TEST_F(ThemeLoad, EnvironmentVariablesDecideWhenSet) {
  const Color32 builtin_surface = parsed_builtin().core.surface_base;
  const fs::path good = put("themes/good.toml", good_theme(1));
  const fs::path other = put("themes/other.toml", good_theme(2));
  put(kAssetsCopy, good_theme(3));
  struct Case {
    const char* what;
    std::optional<std::string> quorble;
    std::optional<std::string> pelkrin;
    Color32 expected;
  };
  const Case cases[] = {
      {"first variable", good.string(), other.string(), good_surface(1)},
      {"second variable when the first is unset", std::nullopt, other.string(), good_surface(2)},
      {"first set but empty: the second is not consulted", std::string(), other.string(), builtin_surface},
      {"missing file: the working directory is not tried", (dir_ / "missing.toml").string(), std::nullopt,
       builtin_surface},
      {"a directory", (dir_ / "themes").string(), std::nullopt, builtin_surface},
      {"a file that is not UTF-8", put("themes/latin1.toml", good_theme(4) + "# caf\xE9\n").string(), std::nullopt,
       builtin_surface},
      {"a file with a byte-order mark", put("themes/bom.toml", "\xEF\xBB\xBF" + good_theme(5)).string(),
       std::nullopt, good_surface(5)},
      {"neither set: the working directory copy", std::nullopt, std::nullopt, good_surface(3)},
  };
  for (const Case& c : cases) {
    EnvVar quorble(kQuorble, c.quorble);
    EnvVar pelkrin(kPelkrin, c.pelkrin);
    EXPECT_EQ(loaded_surface(), c.expected) << c.what;
  }
  EXPECT_TRUE(log_.records().empty());
}

TEST_F(ThemeLoad, WorkingDirectoryCopiesInOrder) {
  put(kCratesCopy, good_theme(1));
  put(kAssetsCopy, good_theme(2));
  EXPECT_EQ(loaded_surface(), good_surface(1));

  // Unreadable: the next copy is read.
  fs::remove(dir_ / kCratesCopy);
  fs::create_directories(dir_ / kCratesCopy);
  EXPECT_EQ(loaded_surface(), good_surface(2));
  EXPECT_TRUE(log_.records().empty());

  // Readable but malformed: rejected whole, the next copy is not tried.
  fs::remove(dir_ / kCratesCopy);
  put(kCratesCopy, kMalformed);
  EXPECT_EQ(load_theme(ThemeDensity{}).value(), parsed_builtin());
  ASSERT_EQ(log_.records().size(), 1u);
  EXPECT_EQ(log_.records()[0].level, spdlog::level::warn);
  EXPECT_TRUE(log_.records()[0].message.starts_with(
      "Failed to parse UI theme file, using bundled fallback: TOML parse error: TOML parse error at line 6,"))
      << log_.records()[0].message;
  EXPECT_TRUE(log_.records()[0].message.ends_with("missing field `canvas_overlay`"));
}

TEST_F(ThemeLoad, MalformedColourRejectsTheWholeFile) {
  EnvVar quorble(kQuorble, put("bad.toml", replaced(good_theme(1), "accent = \"#7CACFF\"", "accent = \"#7CACF\""))
                               .string());
  EXPECT_EQ(load_theme(ThemeDensity{}).value(), parsed_builtin());
  const std::vector<LogRecord> expected = {
      {spdlog::level::warn,
       "Failed to parse UI theme file, using bundled fallback: core.accent must be #RRGGBB or #RRGGBBAA, got "
       "\"#7CACF\""}};
  EXPECT_EQ(log_.records(), expected);
}

TEST_F(ThemeLoad, WhenEvenTheBuiltInTextFailsTheConstantTokensStandIn) {
  const std::string broken_builtin = replaced(builtin(), "signal_active = \"#d0b245\"", "signal_active = 1");
  EnvVar quorble(kQuorble, put("bad.toml", kMalformed).string());

  const ThemeDensity density = ThemeDensity::for_scale(1.5f);
  EXPECT_FALSE(load_theme(density, broken_builtin).has_value());
  ASSERT_EQ(log_.records().size(), 2u);
  EXPECT_TRUE(log_.records()[0].message.starts_with("Failed to parse UI theme file, using bundled fallback: "));
  EXPECT_TRUE(log_.records()[1].message.starts_with(
      "Failed to parse bundled UI theme, using built-in fallback: TOML parse error: "));
  EXPECT_TRUE(log_.records()[1].message.ends_with("invalid type: integer `1`, expected a string"));

  const AppTheme theme = AppTheme::dark_with_density(density, broken_builtin);
  EXPECT_EQ(theme, AppTheme::constant_tokens(density));
  EXPECT_EQ(theme.density, density);
  EXPECT_EQ(theme.core.signal_active, (Color32{255, 255, 0, 255}));
  EXPECT_EQ(theme.timeline.precomp_bar_selected, (Color32{212, 138, 224, 255}));
  EXPECT_EQ(theme.timeline.playhead_fill, (Color32{111, 111, 111, 120}));
}

TEST_F(ThemeLoad, BuiltInTextThatFailsIsTriedTwiceAndLoggedTwice) {
  const std::string broken_builtin = without_line(builtin(), "accent =");
  EXPECT_FALSE(load_theme(ThemeDensity{}, broken_builtin).has_value());
  ASSERT_EQ(log_.records().size(), 2u);
  EXPECT_TRUE(log_.records()[0].message.ends_with("missing field `accent`"));
  EXPECT_TRUE(log_.records()[1].message.ends_with("missing field `accent`"));
}

TEST(ThemeConstants, DifferFromTheShippedValuesInSixTokensOnly) {
  const AppTheme shipped = parsed_builtin();
  const AppTheme constants = AppTheme::constant_tokens(ThemeDensity{});
  std::vector<std::string_view> differing;
  for (const ThemeToken& token : theme_tokens()) {
    if (token.read(shipped) != token.read(constants)) differing.push_back(token.qualified_key);
  }
  const std::vector<std::string_view> expected = {"timeline.precomp_bar_selected", "timeline.precomp_bar_default",
                                                  "status.whip",                   "core.timeline_layer_bg",
                                                  "core.timeline_property_bg",     "core.signal_active"};
  EXPECT_EQ(differing, expected);
}

}  // namespace
}  // namespace quorble::ui::theme
