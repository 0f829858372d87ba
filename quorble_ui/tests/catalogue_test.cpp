#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "test_support.h"
#include "ui/i18n/catalogue.h"
#include "ui/i18n/keys.h"

namespace quorble::ui::i18n {
namespace {

std::set<std::string> placeholders(std::string_view text) {
  static const std::regex kPlaceholder(R"(\{([a-z0-9_]+)\})");
  std::set<std::string> names;
  const std::string s(text);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), kPlaceholder); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

TEST(Catalogue, LookupIsExact) {
  EXPECT_EQ(EN.get("menu.file"), "File");
  EXPECT_EQ(JA.get("menu.file"), "ファイル");
  EXPECT_EQ(EN.get(LiteralKey("menu.file")), "File");
  for (const std::string_view near : std::initializer_list<std::string_view>{"Menu.file", "MENU.FILE", " menu.file", "menu.file ", "menu.file.", "menu.fil", "",
                                std::string_view("menu.file\0", 10)}) {
    EXPECT_FALSE(EN.get(near).has_value()) << near;
    EXPECT_FALSE(JA.get(near).has_value()) << near;
  }
}

TEST(Catalogue, EveryRowIsFoundUnderItsKeyInBothTables) {
  ASSERT_GT(catalogue_row_count(), 0u);
  std::set<std::string_view> keys;
  for (std::size_t i = 0; i < catalogue_row_count(); ++i) {
    const CatalogueRow row = catalogue_row(i);
    EXPECT_TRUE(keys.insert(row.key).second) << row.key;
    const auto en = EN.get(row.key);
    const auto ja = JA.get(row.key);
    ASSERT_TRUE(en && ja) << row.key;
    // The very texts of the row, not copies: they live as long as the program.
    EXPECT_EQ(en->data(), row.english.data());
    EXPECT_EQ(ja->data(), row.japanese.data());
    EXPECT_EQ(en->data()[en->size()], '\0');
    EXPECT_EQ(ja->data()[ja->size()], '\0');
  }
}

TEST(Catalogue, EveryFixedTextKeyIsInBothTables) {
  for (std::size_t i = 0; i < kTextKeyCount; ++i) {
    const std::string_view key = as_str(static_cast<TextKey>(i));
    EXPECT_TRUE(EN.get(key).has_value()) << key;
    EXPECT_TRUE(JA.get(key).has_value()) << key;
  }
}

// The rules every row keeps as the catalogue grows. Failures list every
// offending row.
TEST(Catalogue, RowsKeepTheirRules) {
  for (std::size_t i = 0; i < catalogue_row_count(); ++i) {
    const CatalogueRow row = catalogue_row(i);
    for (const std::string_view text : {row.english, row.japanese}) {
      EXPECT_FALSE(text.empty()) << row.key;
      EXPECT_NE(text, row.key) << row.key;
      EXPECT_TRUE(core::is_valid_utf8(text)) << row.key;
    }
    EXPECT_EQ(placeholders(row.english), placeholders(row.japanese)) << row.key;
    EXPECT_LE(core::code_point_count(row.english), 170u) << row.key;
    EXPECT_LE(core::code_point_count(row.japanese), 89u) << row.key;
    if (row.key.ends_with(".one")) {
      const std::string_view base = row.key.substr(0, row.key.size() - 4);
      const auto base_ja = JA.get(base);
      EXPECT_TRUE(EN.get(base).has_value()) << row.key << " has no base row";
      // Japanese has no singular form of its own.
      EXPECT_EQ(base_ja.value_or(""), row.japanese) << row.key;
    }
  }
}

TEST(Catalogue, PlaceholderExtractionSkipsJsonBraces) {
  EXPECT_EQ(placeholders(R"(thisComp.layer("A")["transform"] {"x": 1} {count} {a b} {}{n2})"),
            (std::set<std::string>{"count", "n2"}));
}

// The generator stops the build with the file and line of a malformed row.
TEST(CatalogueGenerator, RefusesMalformedRowsWithTheirLine) {
  test::ScratchFolder dir;
  struct Case {
    const char* rows;
    const char* message;
  };
  const Case cases[] = {
      {"# comment\n\na.b\tB\tJ\na.b\tB2\tJ2\n", ":4: key \"a.b\" was already given on line 3"},
      {"a.b\tonly two\n", ":1: a row is a key, an English text and a Japanese text separated by tabs; found 2 fields"},
      {"a.b\tx\ty\tz\n", "found 4 fields"},
      {"single\tx\ty\n", ":1: invalid key \"single\""},
      {"a.B\tx\ty\n", ":1: invalid key \"a.B\""},
      {"a..b\tx\ty\n", ":1: invalid key \"a..b\""},
      {"a.b.c.d.e\tx\ty\n", ":1: invalid key \"a.b.c.d.e\""},
      {"a.b\tx\r\ty\n", ":1: a text holds a control character"},
      {"a.b\t\xC3\x28\ty\n", ":1: not valid UTF-8"},
  };
  for (const Case& c : cases) {
    test::write_text(dir / "rows.tsv", c.rows);
    const std::string command = std::string(QUORBLE_UI_CATALOGUE_GEN) + " '" + (dir / "rows.tsv").string() + "' '" +
                                (dir / "out.cpp").string() + "' 2> '" + (dir / "err.txt").string() + "'";
    EXPECT_NE(std::system(command.c_str()), 0) << c.rows;
    std::ifstream err(dir / "err.txt");
    const std::string message{std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>()};
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }

  test::write_text(dir / "rows.tsv", "a.b\tB\tJ\na.c\t\"q\" \\ {x}\t\xE3\x81\x82 {x}\n");
  const std::string command = std::string(QUORBLE_UI_CATALOGUE_GEN) + " '" + (dir / "rows.tsv").string() + "' '" +
                              (dir / "out.cpp").string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream out(dir / "out.cpp");
  const std::string generated{std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>()};
  EXPECT_NE(generated.find(R"("\"q\" \\ {x}\0")"), std::string::npos) << generated;
  EXPECT_NE(generated.find("kCatalogueRowCount = 2;"), std::string::npos);
}
}  // namespace
}  // namespace quorble::ui::i18n
