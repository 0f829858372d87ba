#include "core/components/content/content.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/components/content/adjustment.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/shape.h"
#include "core/components/content/solid.h"
#include "core/components/content/text.h"

namespace quorble::core {
namespace {

using nlohmann::json;

constexpr std::array<ContentKind, kContentKindCount> kAllKinds = {
    ContentKind::Shape,      ContentKind::Path,  ContentKind::Solid,     ContentKind::Text,
    ContentKind::Image,      ContentKind::Video, ContentKind::Audio,     ContentKind::Particle,
    ContentKind::Adjustment, ContentKind::Precomposition, ContentKind::Null,
};

std::string capitalised(std::string_view key) {
  std::string out(key);
  out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

std::string read_error(const json& value) {
  auto r = Content::deserialize(value);
  return r ? std::string("ok") : r.error().message;
}

TEST(ContentJson, RefusesAnythingButOneKnownTag) {
  struct Case {
    const char* text;
    std::string message;
  };
  const Case cases[] = {
      {R"("null")", "Content must be an externally tagged object"},
      {R"("shape")", "Content must be an externally tagged object"},
      {"[]", "Content must be an externally tagged object"},
      {"null", "Content must be an externally tagged object"},
      {"3", "Content must be an externally tagged object"},
      {"{}", "Content must contain exactly one variant"},
      {R"({"shape": {}, "path": {}})", "Content must contain exactly one variant"},
      {R"({"SHAPE": {}})", "unknown Content variant 'SHAPE'"},
      // The tag is judged before its value is looked at.
      {R"({"xyz": 1})", "unknown Content variant 'xyz'"},
      {R"({"sHape": {}})", "unknown Content variant 'sHape'"},
      {R"({"PreComposition": {}})", "unknown Content variant 'PreComposition'"},
      {R"({" shape": {}})", "unknown Content variant ' shape'"},
      {R"({"shapes": {}})", "unknown Content variant 'shapes'"},
      // A record reader's failure comes through unchanged.
      {R"({"text": 5})", "invalid type: integer `5`, expected struct TextContent"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_error(json::parse(c.text)), c.message) << c.text;

  const json bad_width = json::parse(R"({"solid_width": "wide"})");
  auto solid = SolidContent::deserialize(bad_width);
  ASSERT_FALSE(solid);
  json tagged = json::object();
  tagged["Solid"] = bad_width;
  EXPECT_EQ(read_error(tagged), solid.error().message);
}

TEST(ContentJson, CapitalisedTagReadsAndWritesBackLowerCase) {
  auto r = Content::deserialize(json::parse(R"({"Shape": {"width": 250, "stroke_width": 3}})"));
  ASSERT_TRUE(r) << r.error().message;
  ASSERT_EQ(r->kind(), ContentKind::Shape);
  EXPECT_EQ(r->get_if<ShapeContent>()->width.base(), 250.0f);
  EXPECT_EQ(r->get_if<TextContent>(), nullptr);

  const json written = r->serialize().value();
  ASSERT_EQ(written.size(), 1u);
  ASSERT_TRUE(written.contains("shape"));
  EXPECT_EQ(written.at("shape"), r->get_if<ShapeContent>()->serialize().value());
}

TEST(ContentJson, EveryKindRoundTripsUnderBothSpellings) {
  for (ContentKind kind : kAllKinds) {
    const Content c = Content::create_default(kind);
    const std::string key(content_kind_key(kind));
    const json written = c.serialize().value();
    ASSERT_EQ(written.size(), 1u) << key;
    ASSERT_TRUE(written.contains(key)) << key;
    EXPECT_EQ(Content::deserialize(written).value(), c) << key;
    json upper = json::object();
    upper[capitalised(key)] = written.at(key);
    EXPECT_EQ(Content::deserialize(upper).value(), c) << key;
  }
}

TEST(ContentJson, NullIsAnEmptyObject) {
  const Content null_content = Content::create_default(ContentKind::Null);
  EXPECT_EQ(null_content.serialize().value(), json::parse(R"({"null": {}})"));
  auto r = Content::deserialize(json::parse(R"({"null": {}})"));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->kind(), ContentKind::Null);
}

TEST(ContentJson, StoredKeysAreSortedAndPlainValuesBare) {
  const Content pre = Content::create_default("precomposition").value();
  const std::string text = pre.serialize().value().dump();
  std::vector<std::string> keys;
  const json written = pre.serialize().value();
  ASSERT_EQ(written.at("precomposition").size(), 8u);
  for (const auto& [k, v] : written.at("precomposition").items()) {
    keys.push_back(k);
    EXPECT_FALSE(v.is_object()) << k;
  }
  const std::vector<std::string> expected = {
      "collapse_transformations", "composition_id", "height", "loop_enabled",
      "time_offset",              "time_stretch",   "volume", "width"};
  EXPECT_EQ(keys, expected);
  // The text form lists them in the same order.
  EXPECT_LT(text.find("\"collapse_transformations\""), text.find("\"composition_id\""));
  EXPECT_LT(text.find("\"volume\""), text.find("\"width\""));
}

TEST(ContentJson, AnimatedPropertyWritesAsObject) {
  SolidContent solid;
  solid.fill_color.add_keyframe(ColorValue::make_solid(Color{1.0f, 0.0f, 0.0f, 1.0f}), 1.0);
  const json body = Content(solid).serialize().value().at("solid");
  ASSERT_TRUE(body.at("fill_color").is_object());
  EXPECT_TRUE(body.at("fill_color").contains("base"));
  EXPECT_EQ(body.at("fill_color").at("keyframes").size(), 1u);
  EXPECT_FALSE(body.at("fill_color").contains("expression"));
  EXPECT_TRUE(body.at("solid_width").is_number());
}

TEST(ContentDefaults, EveryAcceptedNameGivesItsKind) {
  for (ContentKind kind : kAllKinds) {
    const std::string key(content_kind_key(kind));
    for (const std::string& name : {key, capitalised(key)}) {
      auto c = Content::create_default(name);
      ASSERT_TRUE(c) << name;
      EXPECT_EQ(c->kind(), kind) << name;
      EXPECT_EQ(c->kind_index(), static_cast<std::size_t>(kind)) << name;
    }
  }
  EXPECT_EQ(Content::create_default("Precomposition"), Content::create_default("precomposition"));
  EXPECT_EQ(*Content::create_default("text")->get_if<TextContent>(), TextContent());
}

TEST(ContentDefaults, OtherSpellingsGiveNothing) {
  for (const char* name : {"PRECOMPOSITION", "PreComposition", "SHAPE", "sHAPE", "shapes", " shape",
                           "shape ", "", "nul", "Null ", "layer", "effect"}) {
    EXPECT_FALSE(Content::create_default(std::string_view(name))) << '"' << name << '"';
  }
}

TEST(ContentDefaults, FixedDefaultsOfSolidAdjustmentAndPrecomposition) {
  const Content solid = Content::create_default("solid").value();
  const auto* s = solid.get_if<SolidContent>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->solid_width.base(), 1920.0f);
  EXPECT_EQ(s->solid_height.base(), 1080.0f);
  EXPECT_EQ(s->fill_color.base(), ColorValue::make_solid(Color{0.5f, 0.5f, 0.5f, 1.0f}));

  const Content adjustment = Content::create_default("adjustment").value();
  const auto* a = adjustment.get_if<AdjustmentContent>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->composite_original.base(), 1.0f);
  EXPECT_EQ(a->affected_layer_count.base(), 0u);

  const Content pre = Content::create_default("precomposition").value();
  const auto* p = pre.get_if<PrecompositionContent>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->time_stretch.base(), 100.0f);
  EXPECT_EQ(p->volume.base(), 1.0f);
  EXPECT_EQ(p->composition_id.base(), 0u);
  EXPECT_EQ(p->width.base(), 1920.0f);

  // Plain properties: no keyframes and no expression, so every stored value
  // is bare.
  for (const Content* c : {&solid, &adjustment, &pre}) {
    const json written = c->serialize().value();
    ASSERT_FALSE(written.front().empty());
    for (const auto& [k, v] : written.front().items()) {
      EXPECT_FALSE(v.is_object() && v.contains("base")) << k;
    }
  }
}

TEST(ContentPropertyLists, NamesAreTheStoredKeysOfEachKind) {
  struct Case {
    ContentKind kind;
    std::size_t count;
  };
  const Case cases[] = {
      {ContentKind::Shape, 39},     {ContentKind::Path, 33},   {ContentKind::Solid, 3},
      {ContentKind::Text, 42},      {ContentKind::Image, 2},   {ContentKind::Video, 5},
      {ContentKind::Audio, 6},      {ContentKind::Particle, 22},
      {ContentKind::Adjustment, 2}, {ContentKind::Precomposition, 8},
      {ContentKind::Null, 0},
  };
  for (const Case& c : cases) {
    const Content content = Content::create_default(c.kind);
    const auto infos = content.animatable_properties();
    EXPECT_EQ(infos.size(), c.count) << content_kind_key(c.kind);
    // Same names as the stored object, each once.
    std::set<std::string> names;
    for (const PropertyInfo& info : infos) {
      names.insert(std::string(info.name));
      EXPECT_EQ(info.flags, 0u);
    }
    std::set<std::string> keys;
    const json written = content.serialize().value();
    for (const auto& [k, v] : written.front().items()) keys.insert(k);
    EXPECT_EQ(names, keys) << content_kind_key(c.kind);
  }
  const auto text = content_property_infos(ContentKind::Text);
  EXPECT_EQ(text.front().name, "text");
  EXPECT_EQ(text.back().name, "last_margin");
  EXPECT_EQ(content_property_infos(ContentKind::Shape).front().name, "shape_type");
}

TEST(ContentCopy, CloneSharesNothingWithItsSource) {
  TextContent t;
  t.font_size.add_keyframe(12.0f, 1.0);
  t.text.set_expression(std::string("'a' + 'b'"));
  const Content source(t);
  Content copy = source.clone();
  ASSERT_EQ(copy, source);
  EXPECT_NE(copy.record(), source.record());

  copy.set_base_string("text", "edited");
  Keyframe k;
  k.time = 2.0;
  k.value = 30.0f;
  copy.apply_keyframe("font_size", k);
  copy.set_property_expression("text", std::nullopt);
  EXPECT_EQ(*source.get_if<TextContent>(), t);

  // Assignment copies too, and a moved-from content can be assigned again.
  Content assigned = Content::create_default(ContentKind::Null);
  assigned = source;
  Content moved = std::move(assigned);
  assigned = moved;
  assigned.set_base_f32("font_size", 5.0f);
  EXPECT_EQ(moved, source);
}

}  // namespace
}  // namespace quorble::core
