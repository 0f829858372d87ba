#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/components/mask.h"
#include "core/property/property_json.h"

namespace quorble::core {
namespace {

TEST(MaskSource, RoundTripsLayerNamesUnchanged) {
  for (const char* name : {"", "Matte", "a \"quoted\" \\ name", "Ébauche 層"}) {
    const MaskSource source{name};
    const Json written = mask_source_to_json(source);
    EXPECT_EQ(written, Json({{"Layer", name}}));
    const auto read = read_mask_source_json(Json::parse(written.dump()));
    ASSERT_TRUE(read.has_value()) << read.error().message;
    EXPECT_EQ(*read, source);
  }
}

TEST(MaskSource, RefusesOtherFormsWithTheReaderMessages) {
  struct Case {
    const char* json;
    const char* message;
  };
  for (const Case& c : {
           Case{R"({"layer": "Matte"})", "unknown variant `layer`, expected `Layer`"},
           Case{R"("Layer")", "invalid type: unit variant, expected newtype variant"},
           Case{R"({"Layer": 3})", "invalid type: integer `3`, expected a string"},
           Case{R"({"Layer": "A", "x": 1})", "invalid value: map, expected map with a single key"},
           Case{R"({})", "invalid value: map, expected map with a single key"},
           Case{R"(5)", "invalid type: integer `5`, expected string or map"},
       }) {
    const auto read = read_mask_source_json(Json::parse(c.json));
    ASSERT_FALSE(read.has_value()) << c.json;
    EXPECT_EQ(read.error().message, c.message) << c.json;
  }
}

TEST(MaskSource, KeyframedPropertySwitchesAndReadsBack) {
  Property<MaskSource> p(MaskSource{"A"});
  p.add_keyframe(MaskSource{"A"}, 0.0);
  p.add_keyframe(MaskSource{"B"}, 1.0);
  EXPECT_EQ(p.evaluate(0.4).layer, "A");
  EXPECT_EQ(p.evaluate(0.6).layer, "B");
  const auto written = write_property(p);
  ASSERT_TRUE(written.has_value());
  const auto read = read_property<MaskSource>(*written);
  ASSERT_TRUE(read.has_value()) << read.error().message;
  EXPECT_EQ(*read, p);
}

// A source stored as a bare string (a script's form) reads as the layer of
// that name; under "base" only the mask source's own form counts.
TEST(MaskSource, PropertyReadsBareStringAsLayerName) {
  for (const char* name : {"abc", "Layer", ""}) {
    const auto read = read_property<MaskSource>(Json(name));
    ASSERT_TRUE(read.has_value()) << name << ": " << read.error().message;
    EXPECT_EQ(read->base(), MaskSource{name});
  }
  const auto wrapped = read_property<MaskSource>(Json::parse(R"({"base": "abc"})"));
  ASSERT_FALSE(wrapped.has_value());
  EXPECT_TRUE(wrapped.error().message.starts_with("failed to deserialize Property from JSON: "))
      << wrapped.error().message;
}

}  // namespace
}  // namespace quorble::core
