#include "api/migration/legacy_properties.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quorble::api::migration {
namespace {

Json migrated(const char* text) {
  Json component = Json::parse(text);
  migrate_layer_component(component);
  return component;
}

TEST(LegacyTransform, CurrentLayoutIsUntouchedAndEmptyLegacyGetsZeroGroups) {
  const Json current = Json::parse(R"({"LayerTransform":{"position":{"combined":[1,2,3]},"position_x":5}})");
  EXPECT_EQ(migrated(current.dump().c_str()), current);

  const Json empty = migrated(R"({"LayerTransform":{"opacity":1}})");
  for (const char* key : {"position", "rotation", "scale", "anchor_point"}) {
    EXPECT_EQ(empty["LayerTransform"][key],
              Json::parse(R"({"combined":{"base":[0.0,0.0,0.0],"keyframes":[]},"is_split":false})"))
        << key;
  }
  EXPECT_EQ(empty["LayerTransform"]["opacity"], 1);
}

TEST(LegacyTransform, SplitSwitchKeepsTracksWithKeyframesAndExpressions) {
  const Json out = migrated(R"({"LayerTransform":{
      "position_x":{"base":1,"keyframes":[{"time":0,"value":4}],"expression":"time"},
      "position_y":{"base":2},"position_z":3,"separate_position":{"base":true}}})");
  const Json& p = out["LayerTransform"]["position"];
  EXPECT_EQ(p["is_split"], true);
  EXPECT_EQ(p["split_x"]["expression"], "time");
  EXPECT_EQ(p["split_x"]["keyframes"].size(), 1u);
  EXPECT_EQ(p["split_z"], 3);
  // A bare number is the track's base.
  EXPECT_EQ(p["combined"]["base"], Json::parse("[1.0,2.0,3.0]"));
  EXPECT_FALSE(out["LayerTransform"].contains("separate_position"));
}

TEST(LegacyTransform, CombinedTracksAreSampledAtEveryKeyedTime) {
  // Same times on X and Y, Z constant: one combined track, nothing lost.
  const Json out = migrated(R"({"LayerTransform":{
      "position_x":{"base":0,"keyframes":[{"time":0,"value":10,"ease_in":[0.1,0.2]},{"time":1,"value":20}]},
      "position_y":{"base":5,"keyframes":[{"time":0,"value":30},{"time":1,"value":40}]},
      "position_z":7,"separate_position":false}})");
  const Json& p = out["LayerTransform"]["position"];
  EXPECT_EQ(p["is_split"], false);
  EXPECT_EQ(p["combined"]["base"], Json::parse("[0.0,5.0,7.0]"));
  ASSERT_EQ(p["combined"]["keyframes"].size(), 2u);
  EXPECT_EQ(p["combined"]["keyframes"][0]["value"], Json::parse("[10.0,30.0,7.0]"));
  EXPECT_EQ(p["combined"]["keyframes"][0]["ease_in"], Json::parse("[0.1,0.2]"));
  EXPECT_EQ(p["combined"]["keyframes"][1]["value"], Json::parse("[20.0,40.0,7.0]"));
}

TEST(LegacyTransform, TracksKeyedAtDifferentTimesOrWithAnExpressionStaySplit) {
  for (const char* y : {R"({"base":5,"keyframes":[{"time":0.5,"value":1}]})", R"j({"base":5,"expression":"wiggle(1,2)"})j"}) {
    const std::string text = std::string(R"({"LayerTransform":{"scale_x":{"base":1,"keyframes":[{"time":0,"value":2},{"time":1,"value":3}]},"scale_y":)") +
                             y + "}}";
    const Json out = migrated(text.c_str());
    const Json& s = out["LayerTransform"]["scale"];
    EXPECT_EQ(s["is_split"], true) << y;
    EXPECT_EQ(s["split_y"], Json::parse(y));
    EXPECT_EQ(s["split_x"]["keyframes"].size(), 2u);
  }
}

TEST(LegacyEffects, FractalNoiseSlantBevel) {
  const Json noise = migrated(R"({"Effect":{"fractal_noise":{"fractal_scale":{"base":2,"keyframes":[{"time":0,"value":3},{"time":1,"value":"x"}]}}}})");
  EXPECT_EQ(noise["Effect"]["fractal_noise"]["fractal_scale"]["base"], Json::parse("[2.0,2.0]"));
  EXPECT_EQ(noise["Effect"]["fractal_noise"]["fractal_scale"]["keyframes"][0]["value"], Json::parse("[3.0,3.0]"));
  EXPECT_EQ(noise["Effect"]["fractal_noise"]["fractal_scale"]["keyframes"][1]["value"], "x");

  EXPECT_EQ(migrated(R"({"Effect":{"Slant":{"anchor":[1,2]}}})")["Effect"]["Slant"]["anchor"], 2.0);
  EXPECT_EQ(migrated(R"({"Effect":{"slant":{"anchor":[1,2],"axis":1}}})")["Effect"]["slant"]["anchor"], 1.0);
  EXPECT_EQ(migrated(R"({"Effect":{"slant":{"anchor":{"base":[1,2]},"axis":{"base":0}}}})")["Effect"]["slant"]["anchor"]["base"], 2.0);
  EXPECT_EQ(migrated(R"({"Effect":{"slant":{"anchor":4}}})")["Effect"]["slant"]["anchor"], 4);

  const Json bevel = migrated(R"({"Effect":{"bevel_edge":{"roundness":1,"softness":2,"light_elevation":3}}})");
  EXPECT_EQ(bevel["Effect"]["bevel_edge"], Json::parse(R"({"roundness":1,"softness":2})"));
  const Json renamed = migrated(R"({"Effect":{"BevelEdge":{"roundness":1}}})");
  EXPECT_EQ(renamed["Effect"]["BevelEdge"], Json::parse(R"({"softness":1})"));
}

TEST(LegacyEffects, GlitchVectors) {
  EXPECT_EQ(migrated(R"({"Effect":{"glitch":{"amount":0.5}}})")["Effect"]["glitch"]["amount"],
            Json::parse(R"({"base":[0.5,0.5],"keyframes":[]})"));

  const Json merged = migrated(R"({"Effect":{"glitch":{
      "amount_x":{"base":1,"keyframes":[{"time":0,"value":10,"interpolation":"Hold"},{"time":2,"value":20}],"expression":"e"},
      "amount_y":{"base":5,"keyframes":[{"time":1,"value":50}]}}}})");
  const Json& a = merged["Effect"]["glitch"];
  EXPECT_FALSE(a.contains("amount_x"));
  EXPECT_FALSE(a.contains("amount_y"));
  EXPECT_EQ(a["amount"]["base"], Json::parse("[1.0,5.0]"));
  EXPECT_EQ(a["amount"]["expression"], "e");
  ASSERT_EQ(a["amount"]["keyframes"].size(), 3u);
  EXPECT_EQ(a["amount"]["keyframes"][0]["value"], Json::parse("[10.0,5.0]"));
  EXPECT_EQ(a["amount"]["keyframes"][0]["interpolation"], "Hold");
  EXPECT_EQ(a["amount"]["keyframes"][1]["value"], Json::parse("[10.0,50.0]"));
  EXPECT_EQ(a["amount"]["keyframes"][2]["value"], Json::parse("[20.0,50.0]"));

  const Json close = migrated(R"({"Effect":{"glitch":{"amount_x":{"base":0,"keyframes":[{"time":1,"value":1},{"time":1.0000000000000001,"value":2}]}}}})");
  EXPECT_EQ(close["Effect"]["glitch"]["amount"]["keyframes"].size(), 1u);

  const Json kept = migrated(R"({"Effect":{"glitch":{"amount":[1,2],"amount_x":9}}})");
  EXPECT_EQ(kept["Effect"]["glitch"], Json::parse(R"({"amount":[1,2]})"));
}

TEST(LegacyEffects, KeyframeAtOrBeforePrefersTheLaterOfEqualTimes) {
  const Json list = Json::parse(R"([{"time":0,"value":1},{"time":1,"value":2},{"time":1,"value":3},"junk",{"time":5}])");
  EXPECT_EQ((*keyframe_at_or_before(list, 1.5))["value"], 3);
  EXPECT_EQ(keyframe_at_or_before(list, -1), nullptr);
}

}  // namespace
}  // namespace quorble::api::migration
