#include "core/base/json_write.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "core/base/json_parse.h"
#include "core/base/json_read.h"

namespace quorble::core {
namespace {

// {"name": "a\"b", "values": [0.1, 1, -2, true, null], "empty": [], "inner": {}}
void write_sample(JsonWriter& w) {
  w.begin_object();
  w.member("name", "a\"b");
  w.key("values");
  w.begin_array();
  w.number_f32(0.1f);
  w.number_u64(1);
  w.number_i64(-2);
  w.boolean(true);
  w.null();
  w.end_array();
  w.key("empty");
  w.begin_array();
  w.end_array();
  w.key("inner");
  w.begin_object();
  w.end_object();
  w.end_object();
}

TEST(BaseJsonWrite, CompactKeepsTheCallersKeyOrder) {
  JsonWriter w;
  write_sample(w);
  EXPECT_EQ(w.text(), R"({"name":"a\"b","values":[0.1,1,-2,true,null],"empty":[],"inner":{}})");
}

TEST(BaseJsonWrite, PrettyIndentsTwoSpacesPerLevel) {
  JsonWriter w(JsonStyle::Pretty);
  write_sample(w);
  EXPECT_EQ(w.text(),
            "{\n"
            "  \"name\": \"a\\\"b\",\n"
            "  \"values\": [\n"
            "    0.1,\n"
            "    1,\n"
            "    -2,\n"
            "    true,\n"
            "    null\n"
            "  ],\n"
            "  \"empty\": [],\n"
            "  \"inner\": {}\n"
            "}");
}

TEST(BaseJsonWrite, FloatsPrintShortestRoundTripText) {
  struct Case {
    double value;
    bool as_f32;
    const char* text;
  };
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.1, true, "0.1"},
      {1.0, true, "1.0"},
      {-0.0, true, "-0.0"},
      {16777216.0, true, "16777216.0"},
      {1.0 / 3.0, true, "0.33333334"},
      {1e21, true, "1e21"},
      {1.5e-7, true, "1.5e-7"},
      {3.4028234663852886e38, true, "3.4028235e38"},
      {kNaN, true, "null"},
      {kInf, true, "null"},
      {-kInf, true, "null"},
      {0.1, false, "0.1"},
      {static_cast<double>(0.1f), false, "0.10000000149011612"},
      {100.0, false, "100.0"},
      {kNaN, false, "null"},
  };
  for (const Case& c : cases) {
    JsonWriter w;
    if (c.as_f32) {
      w.number_f32(static_cast<float>(c.value));
    } else {
      w.number_f64(c.value);
    }
    EXPECT_EQ(w.text(), c.text) << c.value;
    // Every number written reads back as the same value.
    if (std::isfinite(c.value)) {
      const auto doc = parse_json(w.text());
      ASSERT_TRUE(doc.has_value()) << w.text();
      if (c.as_f32) {
        EXPECT_EQ(*read_json_f32(*doc), static_cast<float>(c.value)) << w.text();
      } else {
        EXPECT_EQ(*read_json_f64(*doc), c.value) << w.text();
      }
    }
  }
}

TEST(BaseJsonWrite, EscapesStrings) {
  struct Case {
    std::string in;
    const char* out;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
      {"\x7f\xC3\xA9\xE2\x80\xA8", "\"\x7f\xC3\xA9\xE2\x80\xA8\""},
  };
  for (const Case& c : cases) {
    JsonWriter w;
    w.string(c.in);
    EXPECT_EQ(w.text(), c.out);
    const auto back = parse_json(w.text());
    ASSERT_TRUE(back.has_value()) << w.text();
    EXPECT_EQ(back->get<std::string>(), c.in);
  }
}

// A key or string that is not UTF-8 would make the whole written document
// unreadable: it goes out with U+FFFD for each maximal invalid subpart, and
// the writer tells its caller.
TEST(BaseJsonWrite, TextThatIsNotUtf8IsWrittenReadably) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string read_back;
  };
  const Case cases[] = {
      {"Title\xFF", "Title" + r},
      {"\xC3", r},                                  // cut short at the end
      {"a\xE2\x82" "b", "a" + r + "b"},              // cut short inside
      {"\xC0\xAF", r + r},                           // overlong form
      {"\xED\xA0\x80", r + r + r},                   // surrogate
      {"\xF4\x90\x80\x80\\", r + r + r + r + "\\"},  // above U+10FFFF, then an escape
  };
  for (const Case& c : cases) {
    JsonWriter w;
    w.begin_object();
    w.member(c.in, c.in);
    w.end_object();
    EXPECT_TRUE(w.replaced_invalid_text());
    const auto back = parse_json(w.text());
    ASSERT_TRUE(back.has_value()) << w.text();
    ASSERT_TRUE(back->contains(c.read_back)) << w.text();
    EXPECT_EQ(back->at(c.read_back).get<std::string>(), c.read_back);
  }
  JsonWriter valid;
  valid.begin_object();
  valid.member("\xC3\xA9", "\xE5\xB1\xA4\xF0\x9F\x8E\xAC");
  valid.end_object();
  EXPECT_FALSE(valid.replaced_invalid_text());
  EXPECT_EQ(valid.text(), "{\"\xC3\xA9\":\"\xE5\xB1\xA4\xF0\x9F\x8E\xAC\"}");
}

TEST(BaseJsonWrite, TreeValuesWriteWithSortedKeysAndRoundTrip) {
  nlohmann::json tree;
  tree["z"] = 0.1f;  // stored widened to f64 in the tree
  tree["a"] = nlohmann::json::array({1, -1, 18446744073709551615ull, "x", nullptr, false});
  tree["m"] = nlohmann::json::object();
  EXPECT_EQ(json_to_text(tree),
            R"({"a":[1,-1,18446744073709551615,"x",null,false],"m":{},"z":0.10000000149011612})");
  EXPECT_EQ(json_to_text(tree, JsonStyle::Pretty),
            "{\n  \"a\": [\n    1,\n    -1,\n    18446744073709551615,\n    \"x\",\n    null,\n    false\n  ],\n"
            "  \"m\": {},\n  \"z\": 0.10000000149011612\n}");
  const auto back = parse_json(json_to_text(tree, JsonStyle::Pretty));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, tree);
}

}  // namespace
}  // namespace quorble::core
