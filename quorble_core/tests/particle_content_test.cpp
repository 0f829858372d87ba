// Particle content: stored form, conversion into the particle effect,
// by-name access, evaluated values, hashes and emitter bounds.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content_test_support.h"
#include "core/base/hash.h"
#include "core/components/content/particle.h"
#include "core/components/effect/impls/generate.h"

namespace quorble::core {
namespace {

using nlohmann::json;
using testing_support::FixedContext;
using testing_support::kLayer;

std::uint64_t particle_content_evaluated_hash(const ParticleContent& c, double time = 0.0) {
  FixedContext ctx;
  Hasher h;
  c.compute_evaluated_hash_with_ctx(ctx, kLayer, h, time);
  return h.finish();
}

TEST(ParticleContentJson, ReadsObjectsAndArraysOverTheDefaults) {
  const ParticleContent d;
  EXPECT_EQ(d.birth_rate.base(), 10.0f);
  EXPECT_EQ(d.longevity.base(), 2.0f);
  EXPECT_EQ(d.velocity.base(), 100.0f);
  EXPECT_EQ(d.velocity_random.base(), 50.0f);
  EXPECT_EQ(d.direction_spread.base(), 360.0f);
  EXPECT_EQ(d.gravity.base(), 100.0f);
  EXPECT_EQ(d.size_start.base(), 10.0f);
  EXPECT_EQ(d.color_end.base(), ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(d.shape.base(), ParticleShape::Circle);

  EXPECT_EQ(ParticleContent::deserialize(json::parse("{}")).value(), d);
  EXPECT_EQ(ParticleContent::deserialize(json::parse(R"({"Seed": 3, "rate": 1})")).value(), d);

  auto seeded = ParticleContent::deserialize(json::parse(R"({"seed": 7})")).value();
  ParticleContent want;
  want.seed.set_base(7u);
  EXPECT_EQ(seeded, want);

  auto positional = ParticleContent::deserialize(json::parse(R"([1, "Logo"])")).value();
  want = ParticleContent();
  want.source_type.set_base(1u);
  want.source_layer.set_base("Logo");
  EXPECT_EQ(positional, want);

  // Every field by position, in declaration order.
  const json stored = ParticleContent().serialize().value();
  json too_long = json::array();
  std::apply([&](const auto&... f) { (too_long.push_back(stored.at(std::string(f.name))), ...); },
             ParticleContent::fields());
  ASSERT_EQ(too_long.size(), 22u);
  EXPECT_EQ(ParticleContent::deserialize(too_long).value(), ParticleContent());
  too_long.push_back(0);
  auto r = ParticleContent::deserialize(too_long);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "invalid length 23, expected fewer elements in array");

  for (const char* bad : {R"("x")", "3", "null"}) {
    auto e = ParticleContent::deserialize(json::parse(bad));
    ASSERT_FALSE(e) << bad;
    EXPECT_TRUE(e.error().message.ends_with("expected struct ParticleContent")) << e.error().message;
  }
}

TEST(ParticleContentJson, WritesEveryFieldAndReadsItBack) {
  ParticleContent c;
  c.velocity.add_keyframe(10.0f, 0.0);
  c.velocity.add_keyframe(20.0f, 1.0);
  c.shape.add_keyframe(ParticleShape::Star, 2.0);
  c.emitter_size.set_base(Vec2{30.0f, 40.0f});
  c.seed.set_base(16777217u);  // no f32 holds it
  c.source_layer.set_expression("\"Logo\"");
  const json written = c.serialize().value();
  EXPECT_EQ(written.size(), 22u);
  EXPECT_EQ(written["seed"], 16777217u);
  EXPECT_EQ(written["shape"]["keyframes"][0]["value"], "Star");
  EXPECT_EQ(ParticleContent::deserialize(written).value(), c);
}

TEST(ParticleContentEffect, CopiesEveryFieldWithKeyframesAndExpressions) {
  ParticleContent c;
  c.velocity.add_keyframe(10.0f, 0.0);
  c.velocity.add_keyframe(20.0f, 1.0);
  c.velocity.set_expression("value * 2");
  c.color_start.set_base(ColorValue::make_solid(Color{1.0f, 0.0f, 0.0f, 1.0f}));
  c.shape.set_base(ParticleShape::Triangle);
  c.seed.set_base(4294967295u);
  c.source_layer.set_base("Logo");
  c.emitter_size.set_base(Vec2{5.0f, 6.0f});
  c.time_offset.set_base(-1.5f);

  const ParticleEffect e = c.to_effect();
  EXPECT_TRUE(e.is_enabled.base());
  EXPECT_FALSE(e.is_enabled.has_keyframes());
  EXPECT_TRUE(e.display_name.empty());
  EXPECT_EQ(e.velocity, c.velocity);
  EXPECT_EQ(e.color_start, c.color_start);
  EXPECT_EQ(e.shape, c.shape);
  EXPECT_EQ(e.seed, c.seed);
  EXPECT_EQ(e.source_layer, c.source_layer);
  EXPECT_EQ(e.emitter_size, c.emitter_size);
  EXPECT_EQ(e.time_offset, c.time_offset);
  // Nothing of the effect's own defaults survives a differing content.
  ParticleContent zero;
  zero.birth_rate.set_base(0.0f);
  EXPECT_EQ(zero.to_effect().birth_rate.base(), 0.0f);
}

TEST(ParticleContentByName, SettersFollowTheValueKinds) {
  const auto& ops = component_ops<ParticleContent>();
  struct Case {
    const char* name;
    float value;
    ParticleShape shape;
    std::uint32_t seed;
    Vec2 size;
  };
  const Vec2 s0{1.0f, 2.0f};
  const Case cases[] = {
      {"shape", 2.5f, ParticleShape::Star, 9u, s0},
      {"shape", 4.0f, ParticleShape::Square, 9u, s0},
      {"shape.x", 0.0f, ParticleShape::Square, 9u, s0},
      {"shape", -1.0f, ParticleShape::Circle, 9u, s0},
      {"seed", -3.0f, ParticleShape::Square, 0u, s0},
      {"seed", 7.9f, ParticleShape::Square, 7u, s0},
      {"seed_x", 7.9f, ParticleShape::Square, 9u, s0},
      {"ParticleContent.seed", 5e10f, ParticleShape::Square, 4294967295u, s0},
      {"emitter_size", 5.0f, ParticleShape::Square, 9u, {5.0f, 5.0f}},
      {"emitter_size.y", 5.0f, ParticleShape::Square, 9u, {1.0f, 5.0f}},
      {"emitter_size.r", 5.0f, ParticleShape::Square, 9u, s0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    ParticleContent p;
    p.shape.set_base(ParticleShape::Square);
    p.seed.set_base(9u);
    p.emitter_size.set_base(s0);
    ops.set_base_f32(p, c.name, c.value);
    EXPECT_EQ(p.shape.base(), c.shape);
    EXPECT_EQ(p.seed.base(), c.seed);
    EXPECT_EQ(p.emitter_size.base(), c.size);
  }

  ParticleContent p;
  ops.set_base_u32(p, "seed", 16777217u);
  EXPECT_EQ(p.seed.base(), 16777217u) << "u32 values are stored exactly";
  p.shape.set_base(ParticleShape::Triangle);
  EXPECT_EQ(ops.get_property(p, "shape"), 2.0f);
  EXPECT_EQ(ops.get_property(p, "emitter_size"), std::nullopt);
  ops.set_base_u32(p, "emitter_size", 7u);
  EXPECT_EQ(p.emitter_size.base(), (Vec2{7.0f, 7.0f})) << "a whole number fills both components";
  ops.set_base_bool(p, "ParticleContent.emitter_size", true);
  EXPECT_EQ(p.emitter_size.base(), (Vec2{1.0f, 1.0f})) << "a flag fills both components";
  EXPECT_EQ(ops.get_property(p, "source_layer"), std::nullopt);
  EXPECT_EQ(ops.get_property(p, "source_layer.x"), 0.0f);
  ops.set_base_string(p, "source_layer", "Logo");
  EXPECT_EQ(ops.get_property_string(p, "source_layer"), "Logo");
  ops.set_base_f32(p, "color_start.g", 0.25f);
  EXPECT_EQ(p.color_start.base().solid.g, 0.25f);
  ops.set_base_f32(p, "velocity", std::nanf(""));
  EXPECT_EQ(p.velocity.base(), 100.0f) << "non-finite values never enter the model";
}

TEST(ParticleContentByName, MetadataReportsKindsOnlyForExactNames) {
  const auto& ops = component_ops<ParticleContent>();
  const ParticleContent p;
  auto shape = ops.get_property_metadata(p, "shape").value();
  EXPECT_EQ(shape.value_type, PropertyValueType::Enum);
  ASSERT_TRUE(shape.enum_options.has_value());
  EXPECT_EQ(shape.enum_options->size(), 4u);
  auto scoped = ops.get_property_metadata(p, "ParticleContent.shape").value();
  EXPECT_EQ(scoped.value_type, PropertyValueType::Float);
  EXPECT_FALSE(scoped.enum_options.has_value());
  EXPECT_EQ(ops.get_property_metadata(p, "birth_rate")->default_value, 10.0f);
  EXPECT_EQ(ops.get_property_metadata(p, "emitter_size")->value_type, PropertyValueType::Vec2);
  EXPECT_EQ(ops.get_property_metadata(p, "seed")->value_type, PropertyValueType::Enum);
  EXPECT_FALSE(ops.get_property_metadata(p, "opacity").has_value());
}

TEST(ParticleContentRows, OneRowPerFieldWithItsEditor) {
  const auto rows = ParticleContent::property_infos();
  std::vector<std::string_view> names;
  for (const ComponentPropertyInfo& r : rows) names.push_back(r.name);
  std::vector<std::string_view> fields;
  std::apply([&](const auto&... f) { (fields.push_back(f.name), ...); }, ParticleContent::fields());
  EXPECT_EQ(names, fields);

  EXPECT_EQ(rows[0].kind_byte(), 17);
  EXPECT_EQ(std::vector<std::string_view>(rows[0].params.choices.begin(),
                                          rows[0].params.choices.end()),
            (std::vector<std::string_view>{"Emitter", "Layer Alpha"}));
  EXPECT_EQ(rows[1].kind_byte(), 19);
  EXPECT_EQ(rows[3].label, "Longevity:");
  EXPECT_EQ(rows[3].min, 0.001);
  EXPECT_EQ(rows[12].kind_byte(), 6);
  EXPECT_EQ(rows[18].kind_byte(), 8);
  EXPECT_EQ(rows[18].params.axis_labels[1], "Size Y");
  EXPECT_EQ(rows[20].kind_byte(), 23);
  EXPECT_EQ(rows[21].range, RangeKind::Whole);
  EXPECT_EQ(rows[21].max, 4294967295.0);
}

TEST(ParticleContentEvaluation, FreezingKeepsKeyframesOfTheLayerNameAndShapeOnly) {
  FixedContext ctx;
  ParticleContent p;
  p.velocity.add_keyframe(0.0f, 0.0);
  p.velocity.add_keyframe(200.0f, 2.0);
  p.shape.add_keyframe(ParticleShape::Circle, 0.0);
  p.shape.add_keyframe(ParticleShape::Star, 1.0);
  p.source_layer.add_keyframe("A", 0.0);
  p.source_layer.add_keyframe("B", 1.0);
  p.seed.set_expression("3");
  p.apply_cached_values(kLayer, ctx, 1.0);
  EXPECT_EQ(p.velocity.base(), 100.0f);
  EXPECT_FALSE(p.velocity.has_keyframes());
  EXPECT_EQ(p.shape.base(), ParticleShape::Star);
  EXPECT_EQ(p.shape.keyframes().size(), 2u);
  EXPECT_EQ(p.source_layer.base(), "B");
  EXPECT_EQ(p.source_layer.keyframes().size(), 2u);
  EXPECT_TRUE(p.seed.expression().has_value());
}

TEST(ParticleContentEvaluation, HashFollowsEvaluatedValues) {
  ParticleContent keyed;
  keyed.velocity.add_keyframe(50.0f, 0.0);
  keyed.velocity.add_keyframe(150.0f, 1.0);
  ParticleContent flat;
  flat.velocity.set_base(150.0f);
  EXPECT_EQ(particle_content_evaluated_hash(keyed, 1.0), particle_content_evaluated_hash(flat, 1.0));

  ParticleContent seeded;
  seeded.seed.set_base(1u);
  EXPECT_NE(particle_content_evaluated_hash(ParticleContent()), particle_content_evaluated_hash(seeded));

  // The stored cache keys' byte layout: u32 little-endian, text with a 0xFF
  // end mark, f32 bit patterns, paints by their own hash, the size x then
  // y, the shape as a 32-bit index.
  ParticleContent star;
  star.shape.set_base(ParticleShape::Star);
  star.seed.set_base(5u);
  const ColorValue white = ColorValue::make_solid(Color{1.0f, 1.0f, 1.0f, 1.0f});
  Hasher want;
  want.write_u32(0);
  want.write_str("");
  for (float f : {10.0f, 2.0f, 100.0f, 50.0f, 0.0f, 360.0f, 100.0f, 10.0f, 0.0f, 0.0f})
    want.write_f32(f);
  hash_into(white, want);
  hash_into(white, want);
  for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}) want.write_f32(f);
  want.write_u32(3);
  want.write_u32(5);
  EXPECT_EQ(particle_content_evaluated_hash(star), want.finish());
}

TEST(ParticleContentBounds, TravelAndSizeAroundTheEmitter) {
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  const float big = std::numeric_limits<float>::max();
  struct Case {
    std::array<float, 9> in;  // velocity, longevity, gravity, sizes, emitter x/y/w/h
    std::array<float, 4> want;
  };
  const Case cases[] = {
      {{100, 2, 100, 10, 0, 0, 0, 0, 0}, {-410, -410, 410, 410}},
      {{300, 10, 0, 10, 0, 0, 0, 0, 0}, {-2058, -2058, 2058, 2058}},
      {{300, 10, 100, 10, 0, 0, 0, 0, 0}, {-2058, -2058, 2058, 2058}},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0}, {-0.5f, 0, 0.5f, 0}},
      {{100, 2, 100, 10, 0, 1000, 0, 0, 0}, {0, -410, 1410, 410}},
      {{nan, 2, inf, 10, 0, 0, 0, 0, 0}, {-10, -10, 10, 10}},
      {{100, -2, 100, -5, -7, 0, 0, 0, 0}, {-0.5f, 0, 0.5f, 0}},
      {{0, 0, 0, 0, 0, 0, 0, -20, 10}, {-10, -5, 10, 5}},
      {{0, 0, 0, 0, 0, 0, 0, 20, 0.5f}, {-10, -0.5f, 10, 0.5f}},
      // Finite but extreme inputs never give an infinite bound.
      {{0, 0, 0, big, 0, -big, big, big, big}, {-big, -big * 0.5f, big * 0.5f, big}},
  };
  for (const Case& c : cases) {
    const auto& v = c.in;
    EXPECT_EQ(ParticleContent::compute_local_aabb(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                                                  v[8]),
              c.want)
        << v[0] << " " << v[1] << " " << v[5] << " " << v[7];
  }
}

}  // namespace
}  // namespace quorble::core
