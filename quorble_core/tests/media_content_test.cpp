// Solid, image, video, audio, precomposition, adjustment and null content:
// stored forms, by-name access, evaluated values and hashes, asset ids,
// the asset registry and media time mapping.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>
#include <sys/stat.h>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "content_test_support.h"
#include "core/base/hash.h"
#include "core/components/content/adjustment.h"
#include "core/components/content/audio.h"
#include "core/components/content/image.h"
#include "core/components/content/null.h"
#include "core/components/content/precomposition.h"
#include "core/components/content/solid.h"
#include "core/components/content/video.h"
#include "core/project/asset_registry.h"
#include "core/project/media_time.h"

namespace quorble::core {
namespace {

using testing_support::FixedContext;
using testing_support::kLayer;
using nlohmann::json;

template <class K>
std::string media_content_read_error(const char* text) {
  auto r = K::deserialize(json::parse(text));
  return r ? std::string("ok") : r.error().message;
}

// ---- defaults and stored forms ---------------------------------------------------------

TEST(MediaContentJson, EmptyObjectsAndArraysReadAsTheDefaults) {
  const SolidContent solid;
  EXPECT_EQ(solid.solid_width.base(), 1920.0f);
  EXPECT_EQ(solid.solid_height.base(), 1080.0f);
  EXPECT_EQ(solid.fill_color.base(), ColorValue::make_solid(Color{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(ImageContent().asset_id.base(), "0");
  EXPECT_EQ(ImageContent().fit_mode.base(), ImageFitMode::Cover);
  const VideoContent video;
  EXPECT_EQ(video.playback_speed.base(), 1.0f);
  EXPECT_EQ(video.volume.base(), 1.0f);
  EXPECT_TRUE(video.loop_enabled.base());
  EXPECT_FALSE(AudioContent().loop_enabled.base());
  const PrecompositionContent pre;
  EXPECT_EQ(pre.composition_id.base(), 0u);
  EXPECT_EQ(pre.time_stretch.base(), 100.0f);
  EXPECT_EQ(AdjustmentContent().composite_original.base(), 1.0f);

  for (const char* text : {"{}", "[]", R"({"unknown": [1, 2]})"}) {
    SCOPED_TRACE(text);
    const json v = json::parse(text);
    EXPECT_EQ(SolidContent::deserialize(v).value(), SolidContent());
    EXPECT_EQ(ImageContent::deserialize(v).value(), ImageContent());
    EXPECT_EQ(VideoContent::deserialize(v).value(), VideoContent());
    EXPECT_EQ(AudioContent::deserialize(v).value(), AudioContent());
    EXPECT_EQ(PrecompositionContent::deserialize(v).value(), PrecompositionContent());
    EXPECT_EQ(AdjustmentContent::deserialize(v).value(), AdjustmentContent());
    EXPECT_TRUE(NullContent::deserialize(v).has_value());
  }
}

TEST(MediaContentJson, RejectsOtherValuesAndOverlongArrays) {
  struct Case {
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      {media_content_read_error<SolidContent>("5"), "invalid type: integer `5`, expected struct SolidContent"},
      {media_content_read_error<ImageContent>("null"), "invalid type: unit value, expected struct ImageContent"},
      {media_content_read_error<VideoContent>("true"),
       "invalid type: boolean `true`, expected struct VideoContent"},
      {media_content_read_error<AudioContent>(R"("x")"),
       "invalid type: string \"x\", expected struct AudioContent"},
      {media_content_read_error<PrecompositionContent>("1.5"),
       "invalid type: floating point `1.5`, expected struct PrecompositionContent"},
      {media_content_read_error<NullContent>("3"), "invalid type: integer `3`, expected struct NullContent"},
      {media_content_read_error<ImageContent>(R"(["1", "Cover", 3])"),
       "invalid length 3, expected fewer elements in array"},
      {media_content_read_error<VideoContent>(R"(["1", 1, 0, 1, true, 6])"),
       "invalid length 6, expected fewer elements in array"},
      {media_content_read_error<AudioContent>(R"(["1", 1, 0, true, true, 0, 7])"),
       "invalid length 7, expected fewer elements in array"},
      {media_content_read_error<PrecompositionContent>("[0, 1, 1, 0, 100, false, false, 1, 9]"),
       "invalid length 9, expected fewer elements in array"},
      {media_content_read_error<AdjustmentContent>("[1, 0, 3]"),
       "invalid length 3, expected fewer elements in array"},
      {media_content_read_error<NullContent>("[1]"), "invalid length 1, expected fewer elements in array"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);

  const json stored = SolidContent().serialize().value();
  json solid = {stored["solid_width"], stored["solid_height"], stored["fill_color"]};
  EXPECT_EQ(SolidContent::deserialize(solid).value(), SolidContent());
  solid.push_back(4);
  auto r = SolidContent::deserialize(solid);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "invalid length 4, expected fewer elements in array");
}

TEST(MediaContentJson, SolidTakesTheOlderPaintKeyButNotBothSpellings) {
  SolidContent red;
  red.fill_color.set_base(ColorValue::make_solid(Color{1.0f, 0.0f, 0.0f, 1.0f}));
  json stored = red.serialize().value();
  json renamed = stored;
  renamed["solid_color"] = renamed["fill_color"];
  renamed.erase("fill_color");
  EXPECT_EQ(SolidContent::deserialize(renamed).value(), red);

  json dup = red.serialize().value();
  dup["solid_color"] = dup["fill_color"];
  auto r = SolidContent::deserialize(dup);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("duplicate field `fill_color`"), std::string::npos)
      << r.error().message;
}

TEST(MediaContentJson, PartialFormsKeepTheOtherDefaults) {
  auto image = ImageContent::deserialize(json::parse(R"({"fit_mode": "Contain"})")).value();
  EXPECT_EQ(image.asset_id.base(), "0");
  EXPECT_EQ(image.fit_mode.base(), ImageFitMode::Contain);
  EXPECT_FALSE(ImageContent::deserialize(json::parse(R"({"fit_mode": "contain"})")));
  auto positional = ImageContent::deserialize(json::parse(R"(["5"])")).value();
  EXPECT_EQ(positional.asset_id.base(), "5");
  EXPECT_EQ(positional.fit_mode.base(), ImageFitMode::Cover);

  auto video = VideoContent::deserialize(json::parse(R"({"loop_enabled": false})")).value();
  VideoContent want;
  want.loop_enabled.set_base(false);
  EXPECT_EQ(video, want);

  auto pre = PrecompositionContent::deserialize(json::parse(R"([7, 640.5])")).value();
  EXPECT_EQ(pre.composition_id.base(), 7u);
  EXPECT_EQ(pre.width.base(), 640.5f);
  EXPECT_EQ(pre.height.base(), 1080.0f);
  // Keys match byte for byte.
  EXPECT_EQ(PrecompositionContent::deserialize(json::parse(R"({"Width": 5})")).value(),
            PrecompositionContent());

  auto adj = AdjustmentContent::deserialize(json::parse("[0.0]")).value();
  EXPECT_EQ(adj.composite_original.base(), 0.0f);
  EXPECT_EQ(adj.affected_layer_count.base(), 0u);
}

TEST(MediaContentJson, AnimatedRecordsRoundTrip) {
  VideoContent v;
  v.asset_id.add_keyframe("12", 0.0);
  v.asset_id.add_keyframe("13", 2.0);
  v.playback_speed.add_keyframe(-1.5f, 1.0);
  v.volume.set_expression("time * 0.5");
  json written = v.serialize().value();
  EXPECT_EQ(VideoContent::deserialize(written).value(), v);

  ImageContent img;
  img.fit_mode.add_keyframe(ImageFitMode::None, 1.0);
  written = img.serialize().value();
  EXPECT_EQ(written["fit_mode"]["keyframes"][0]["value"], "None");
  EXPECT_EQ(ImageContent::deserialize(written).value(), img);

  EXPECT_EQ(NullContent().serialize().value(), json::object());
}

// u32 fields are stored exactly: 2^24 + 1 has no f32.
TEST(MediaContentIntegers, CompositionIdSurvivesSetJsonAndKeyframesExactly) {
  constexpr std::uint32_t kId = 16777217u;
  PrecompositionContent c;
  component_ops<PrecompositionContent>().set_base_u32(c, "composition_id", kId);
  EXPECT_EQ(c.composition_id.base(), kId);

  c.composition_id.add_keyframe(kId, 1.0);
  c.composition_id.add_keyframe(kId, 3.0);
  auto back = PrecompositionContent::deserialize(c.serialize().value()).value();
  EXPECT_EQ(back, c);
  EXPECT_EQ(back.composition_id.evaluate(1.0), kId);
  EXPECT_EQ(back.composition_id.evaluate(2.0), kId);

  FixedContext ctx;
  back.apply_cached_values(kLayer, ctx, 2.0);
  EXPECT_EQ(back.composition_id.base(), kId);

  AdjustmentContent adj;
  component_ops<AdjustmentContent>().set_base_u32(adj, "affected_layer_count", 4294967295u);
  EXPECT_EQ(AdjustmentContent::deserialize(adj.serialize().value())
                .value()
                .affected_layer_count.base(),
            4294967295u);
}

// ---- by-name access -------------------------------------------------------------------

TEST(MediaContentByName, FitModeTakesRoundedIndicesOnly) {
  const auto& ops = component_ops<ImageContent>();
  struct Case {
    const char* name;
    float value;
    ImageFitMode want;
  };
  const Case cases[] = {
      {"fit_mode", 1.5f, ImageFitMode::Fill},
      {"fit_mode", 0.49f, ImageFitMode::Cover},
      {"fit_mode", -3.0f, ImageFitMode::Cover},
      {"fit_mode", std::nanf(""), ImageFitMode::Contain},  // non-finite: refused
      {"fit_mode", 3.49f, ImageFitMode::None},
      {"fit_mode", 3.5f, ImageFitMode::Contain},         // out of range: unchanged
      {"fit_mode.x", 2.0f, ImageFitMode::Contain},       // channel: unchanged
      {"ImageContent.fit_mode", 2.0f, ImageFitMode::Fill},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
    ImageContent img;
    img.fit_mode.set_base(ImageFitMode::Contain);
    ops.set_base_f32(img, c.name, c.value);
    EXPECT_EQ(img.fit_mode.base(), c.want);
  }

  ImageContent img;
  img.fit_mode.set_base(ImageFitMode::None);
  EXPECT_EQ(ops.get_property(img, "fit_mode"), 3.0f);
  EXPECT_EQ(ops.get_property(img, "asset_id"), std::nullopt);
  EXPECT_EQ(ops.get_property(img, "asset_id.x"), 0.0f);
  ops.set_base_f32(img, "asset_id", 5.0f);
  EXPECT_EQ(ops.get_property_string(img, "asset_id"), "0");
  ops.set_base_string(img, "asset_id", "42");
  ops.set_base_string(img, "fit_mode", "Cover");
  EXPECT_EQ(img.asset_id.base(), "42");
  EXPECT_EQ(img.fit_mode.base(), ImageFitMode::None);

  auto bare = ops.get_property_metadata(img, "fit_mode").value();
  EXPECT_EQ(bare.value_type, PropertyValueType::Enum);
  ASSERT_TRUE(bare.enum_options.has_value());
  EXPECT_EQ(std::vector<std::string_view>(bare.enum_options->begin(), bare.enum_options->end()),
            (std::vector<std::string_view>{"Cover", "Contain", "Fill", "None"}));
  auto scoped = ops.get_property_metadata(img, "ImageContent.fit_mode").value();
  EXPECT_EQ(scoped.value_type, PropertyValueType::Float);
  EXPECT_FALSE(scoped.enum_options.has_value());
  EXPECT_EQ(ops.get_property_metadata(img, "asset_id")->value_type, PropertyValueType::String);
}

TEST(MediaContentByName, FlagsNumbersAndIntegersFollowTheirValueKinds) {
  const auto& video = component_ops<VideoContent>();
  const auto& audio = component_ops<AudioContent>();
  const auto& pre = component_ops<PrecompositionContent>();
  const auto& adj = component_ops<AdjustmentContent>();

  VideoContent v;
  video.set_base_f32(v, "playback_speed", -1.0f);
  EXPECT_EQ(v.playback_speed.base(), -1.0f);
  video.set_base_f32(v, "loop_enabled", 0.49f);
  EXPECT_FALSE(v.loop_enabled.base());
  video.set_base_f32(v, "loop_enabled", 0.5f);
  EXPECT_TRUE(v.loop_enabled.base());
  video.set_base_f32(v, "loop_enabled_x", 0.0f);
  EXPECT_TRUE(v.loop_enabled.base());
  v.loop_enabled.set_base(false);
  video.set_base_u32(v, "loop_enabled", 7);
  EXPECT_TRUE(v.loop_enabled.base());
  EXPECT_EQ(video.get_property_metadata(v, "loop_enabled")->default_value, 1.0f);

  AudioContent a;
  EXPECT_EQ(audio.get_property_metadata(a, "loop_enabled")->default_value, 0.0f);
  EXPECT_EQ(audio.get_property_metadata(a, "muted")->value_type, PropertyValueType::Bool);
  EXPECT_EQ(audio.get_property_metadata(a, "muted_x")->value_type, PropertyValueType::Float);
  audio.set_base_f32(a, "muted", std::nanf(""));
  EXPECT_FALSE(a.muted.base());
  audio.set_base_bool(a, "pan", true);
  EXPECT_EQ(a.pan.base(), 1.0f);
  audio.set_base_f32(a, "volume", std::numeric_limits<float>::infinity());
  EXPECT_EQ(a.volume.base(), 1.0f) << "non-finite values never enter the model";

  PrecompositionContent p;
  struct Case {
    const char* name;
    float value;
    std::uint32_t want;
  };
  for (const Case& c : {Case{"composition_id", 3.9f, 3u}, Case{"composition_id", -2.0f, 0u},
                        Case{"composition_id", 5e9f, 4294967295u},
                        Case{"composition_id.x", 9.0f, 4294967295u}}) {
    pre.set_base_f32(p, c.name, c.value);
    EXPECT_EQ(p.composition_id.base(), c.want) << c.name << " " << c.value;
  }
  EXPECT_EQ(pre.get_property_metadata(p, "loop_enabled")->value_type, PropertyValueType::Bool);
  EXPECT_EQ(pre.get_property_metadata(p, "PrecompositionContent.loop_enabled")->value_type,
            PropertyValueType::Float);
  EXPECT_EQ(pre.get_property_metadata(p, "composition_id")->value_type, PropertyValueType::Enum);
  EXPECT_FALSE(pre.set_property_expression(p, "Width", std::string("1")));
  EXPECT_TRUE(pre.set_property_expression(p, "collapse_transformations", std::string("1")));

  AdjustmentContent d;
  adj.set_base_f32(d, "affected_layer_count", 2.7f);
  EXPECT_EQ(d.affected_layer_count.base(), 2u);
  adj.set_base_f32(d, "affected_layer_count.x", 9.0f);
  EXPECT_EQ(d.affected_layer_count.base(), 2u);
  adj.set_base_f32(d, "composite_original.x", 0.3f);
  EXPECT_EQ(d.composite_original.base(), 0.3f);
  d.composite_original.set_base(0.49f);
  EXPECT_EQ(adj.get_property_bool(d, "composite_original"), false);
  d.composite_original.set_base(0.5f);
  EXPECT_EQ(adj.get_property_bool(d, "composite_original"), true);
}

TEST(MediaContentByName, SolidPaintChannelsAndRemovingTheOnlyKeyframe) {
  const auto& ops = component_ops<SolidContent>();
  SolidContent s;
  ops.set_base_f32(s, "fill_color.r", 0.2f);
  EXPECT_EQ(s.fill_color.base().solid, (Color{0.2f, 0.5f, 0.5f, 1.0f}));
  ops.set_base_f32(s, "fill_color", 0.9f);
  EXPECT_EQ(s.fill_color.base().solid.r, 0.2f);
  ops.set_base_f32(s, "solid_width.x", 640.0f);
  EXPECT_EQ(s.solid_width.base(), 640.0f);
  EXPECT_EQ(ops.get_property(s, "fill_color"), std::nullopt);
  EXPECT_EQ(ops.get_property(s, "fill_color_g"), 0.5f);
  EXPECT_EQ(ops.get_property_metadata(s, "fill_color")->value_type, PropertyValueType::ColorValue);
  EXPECT_EQ(ops.get_property_metadata(s, "SolidContent.fill_color")->value_type,
            PropertyValueType::Float);

  s.solid_width.add_keyframe(300.0f, 1.0);
  ops.remove_keyframe(s, "solid_width", 1.0005);
  EXPECT_FALSE(s.solid_width.has_keyframes());
  EXPECT_EQ(s.solid_width.base(), 300.0f);
}

// ---- evaluated values and hashes ----------------------------------------------------

template <class K>
std::uint64_t media_content_evaluated_hash(const K& k, double time = 0.0) {
  FixedContext ctx;
  Hasher h;
  k.compute_evaluated_hash_with_ctx(ctx, kLayer, h, time);
  return h.finish();
}

TEST(MediaContentEvaluation, FrozenCopiesDropKeyframesExceptTextsAndChoices) {
  FixedContext ctx;  // 30 fps, no expressions

  VideoContent v;
  v.playback_speed.add_keyframe(0.0f, 0.0);
  v.playback_speed.add_keyframe(4.0f, 2.0);
  v.asset_id.add_keyframe("1", 0.0);
  v.asset_id.add_keyframe("2", 1.0);
  v.volume.set_expression("0.5");
  v.apply_cached_values(kLayer, ctx, 1.0);
  EXPECT_EQ(v.playback_speed.base(), 2.0f);
  EXPECT_FALSE(v.playback_speed.has_keyframes());
  EXPECT_EQ(v.asset_id.base(), "2");
  EXPECT_EQ(v.asset_id.keyframes().size(), 2u);
  EXPECT_TRUE(v.volume.expression().has_value());
  EXPECT_EQ(v.volume.base(), ctx.system.f32_answer) << "an expression is evaluated by the context";

  ImageContent img;
  img.fit_mode.add_keyframe(ImageFitMode::Cover, 0.0);
  img.fit_mode.add_keyframe(ImageFitMode::Fill, 1.0);
  img.apply_cached_values(kLayer, ctx, 1.0);
  EXPECT_EQ(img.fit_mode.base(), ImageFitMode::Fill);
  EXPECT_EQ(img.fit_mode.keyframes().size(), 2u);

  AudioContent a;
  a.volume.add_keyframe(0.0f, 0.0);
  a.volume.add_keyframe(1.0f, 1.0);
  a.apply_cached_values(kLayer, ctx, 0.5);
  EXPECT_EQ(a.volume.base(), 0.5f);
  EXPECT_FALSE(a.volume.has_keyframes());

  SolidContent s;
  s.solid_height.add_keyframe(10.0f, 0.0);
  s.solid_height.add_keyframe(20.0f, 1.0);
  s.apply_cached_values(kLayer, ctx, 1.0);
  EXPECT_EQ(s.solid_height.base(), 20.0f);
  EXPECT_FALSE(s.solid_height.has_keyframes());
}

TEST(MediaContentEvaluation, HashesFeedTheEvaluatedFieldsInOrder) {
  // The precomposition's 26 bytes: id, five f32 and two flags in field order.
  PrecompositionContent p;
  p.composition_id.set_base(9u);
  p.loop_enabled.set_base(true);
  Hasher want;
  want.write_u32(9u);
  want.write_f32(1920.0f);
  want.write_f32(1080.0f);
  want.write_f32(0.0f);
  want.write_f32(100.0f);
  want.write_bool(true);
  want.write_bool(false);
  want.write_f32(1.0f);
  EXPECT_EQ(media_content_evaluated_hash(p), want.finish());

  // The image fit as a 64-bit index after the id text and its end mark.
  ImageContent img;
  img.fit_mode.set_base(ImageFitMode::Fill);
  Hasher image_want;
  image_want.write_str("0");
  image_want.write_u64(2);
  EXPECT_EQ(media_content_evaluated_hash(img), image_want.finish());
}

TEST(MediaContentEvaluation, HashesFollowValuesNotKeyframes) {
  AudioContent a, panned;
  panned.pan.set_base(0.25f);
  EXPECT_NE(media_content_evaluated_hash(a), media_content_evaluated_hash(panned));

  AudioContent keyed;
  keyed.muted.add_keyframe(false, 0.0);
  keyed.muted.add_keyframe(true, 1.0);
  AudioContent muted;
  muted.muted.set_base(true);
  EXPECT_EQ(media_content_evaluated_hash(keyed, 1.0), media_content_evaluated_hash(muted, 1.0));
  EXPECT_EQ(media_content_evaluated_hash(keyed, 0.0), media_content_evaluated_hash(a, 0.0));

  PrecompositionContent quiet;
  quiet.volume.set_base(0.5f);
  EXPECT_NE(media_content_evaluated_hash(PrecompositionContent()), media_content_evaluated_hash(quiet));

  AdjustmentContent two;
  two.affected_layer_count.set_base(2u);
  EXPECT_NE(media_content_evaluated_hash(AdjustmentContent()), media_content_evaluated_hash(two));
  EXPECT_EQ(media_content_evaluated_hash(NullContent()), Hasher().finish());

  ImageContent contain;
  contain.fit_mode.set_base(ImageFitMode::Contain);
  EXPECT_NE(media_content_evaluated_hash(ImageContent()), media_content_evaluated_hash(contain));
}

// ---- inspector rows ------------------------------------------------------------------

template <class K>
std::vector<std::string_view> field_names() {
  std::vector<std::string_view> out;
  std::apply([&](const auto&... f) { (out.push_back(f.name), ...); }, K::fields());
  return out;
}

template <class K>
std::vector<std::string_view> row_names() {
  std::vector<std::string_view> out;
  for (const ComponentPropertyInfo& info : K::property_infos()) out.push_back(info.name);
  return out;
}

TEST(MediaContentRows, OneRowPerFieldWithItsEditor) {
  EXPECT_EQ(row_names<SolidContent>(), field_names<SolidContent>());
  EXPECT_EQ(row_names<ImageContent>(), field_names<ImageContent>());
  EXPECT_EQ(row_names<VideoContent>(), field_names<VideoContent>());
  EXPECT_EQ(row_names<AudioContent>(), field_names<AudioContent>());
  EXPECT_EQ(row_names<PrecompositionContent>(), field_names<PrecompositionContent>());
  EXPECT_EQ(row_names<AdjustmentContent>(), field_names<AdjustmentContent>());

  struct Case {
    ComponentPropertyInfo row;
    std::string_view label;
    std::uint8_t kind;
    double min, max;
  };
  constexpr double kMax = kUnboundedMax;
  const Case cases[] = {
      {SolidContent::property_infos()[0], "", 23, 0.0, kMax},
      {SolidContent::property_infos()[2], "Fill Color", 4, -kMax, kMax},
      {ImageContent::property_infos()[0], "Asset ID", 21, -kMax, kMax},
      {VideoContent::property_infos()[1], "Speed", 0, 0.0, kMax},
      {AudioContent::property_infos()[5], "Pan", 1, -1.0, 1.0},
      {PrecompositionContent::property_infos()[4], "Time Stretch (%)", 0, 0.001, kMax},
      {AdjustmentContent::property_infos()[0], "Composite Original", 16, -kMax, kMax},
      {AdjustmentContent::property_infos()[1], "Affected Layers Below (0=All):", 0, 0.0,
       4294967295.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.name);
    EXPECT_EQ(c.row.label, c.label);
    EXPECT_EQ(c.row.kind_byte(), c.kind);
    EXPECT_EQ(c.row.min, c.min);
    EXPECT_EQ(c.row.max, c.max);
  }
  const auto fit = ImageContent::property_infos()[1];
  EXPECT_EQ(fit.kind_byte(), 17);
  EXPECT_EQ(std::vector<std::string_view>(fit.params.choices.begin(), fit.params.choices.end()),
            (std::vector<std::string_view>{"Cover", "Contain", "Fill", "None"}));
  EXPECT_EQ(AdjustmentContent::property_infos()[1].range, RangeKind::Whole);
}

// ---- precomposition time ---------------------------------------------------------------

TEST(PrecompositionTime, StretchOffsetAndLooping) {
  struct Case {
    double t, start;
    float offset, stretch;
    bool loop;
    double duration, want;
  };
  const Case cases[] = {
      {3.0, 1.0, 0.5f, 100.0f, false, 0.0, 1.5},
      {2.0, 0.0, 0.0f, 50.0f, false, 0.0, 4.0},    // half stretch plays twice as fast
      {2.0, 0.0, 0.0f, 200.0f, false, 0.0, 1.0},
      {1.0, 0.0, 0.0f, 0.0f, false, 0.0, 100.0},   // never divides by 0
      {1.0, 0.0, 0.0f, -50.0f, false, 0.0, 100.0},
      {5.0, 0.0, 0.0f, 100.0f, true, 2.0, 1.0},
      {-0.5, 0.0, 0.0f, 100.0f, true, 2.0, 1.5},
      {5.0, 0.0, 0.0f, 100.0f, false, 2.0, 5.0},   // no wrap without looping
      {5.0, 0.0, 0.0f, 100.0f, true, 0.0, 5.0},    // nor with an empty nested composition
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(
        PrecompositionContent::nested_time(c.t, c.start, c.offset, c.stretch, c.loop, c.duration),
        c.want)
        << c.t << " " << c.stretch;
  }
  EXPECT_DOUBLE_EQ(PrecompositionContent::round_to_parent_frame(1.01, 25.0), 1.0);
  EXPECT_DOUBLE_EQ(PrecompositionContent::round_to_parent_frame(1.02, 25.0), 1.04);
  EXPECT_DOUBLE_EQ(PrecompositionContent::round_to_parent_frame(0.3, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(PrecompositionContent::round_to_parent_frame(0.5, std::nan("")), 1.0);
}

// ---- asset ids, keys, time mapping --------------------------------------------------------

TEST(AssetIdParsing, UnsignedDecimalWithAnOptionalPlus) {
  struct Case {
    const char* text;
    std::optional<std::uint64_t> want;
  };
  const Case cases[] = {
      {"12", 12},
      {"+12", 12},
      {"007", 7},
      {"18446744073709551615", 18446744073709551615ull},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-12", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"12a", std::nullopt},
      {"++12", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_asset_id(c.text), c.want) << '"' << c.text << '"';
}

// ---- the asset registry ------------------------------------------------------------------

class AssetRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("quorble_asset_registry_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    file_ = (dir_ / "clip.png").string();
    std::ofstream(file_) << "pixels";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  MediaSourceFingerprint fingerprint_of(const std::string& path) {
    return MediaSourceFingerprint::read(path).value();
  }

  std::filesystem::path dir_;
  std::string file_;
};

TEST_F(AssetRegistryTest, AvailabilityFollowsTheFileAndItsFingerprint) {
  ProjectAssetManager registry;
  ProjectAsset asset;
  asset.id = 7;
  asset.file_path = file_;
  asset.source_fingerprint = fingerprint_of(file_);
  asset.metadata = ImageMetadata{640, 480};
  registry.insert(asset);

  auto got = registry.get_asset(7);
  ASSERT_TRUE(got);
  EXPECT_TRUE(std::holds_alternative<AssetAvailable>(got->runtime_availability().state));
  EXPECT_FALSE(registry.get_asset(8));

  ProjectAsset missing = asset;
  missing.id = 9;
  missing.file_path = (dir_ / "gone.png").string();
  registry.insert(missing);
  EXPECT_TRUE(std::holds_alternative<AssetMissing>(registry.get_asset(9)->runtime_availability().state));

  ProjectAsset changed = asset;
  changed.id = 10;
  changed.source_fingerprint->size_bytes += 1;
  registry.insert(changed);
  EXPECT_FALSE(registry.get_asset(10)->runtime_availability().usable());

  ProjectAsset proxied = asset;
  proxied.id = 11;
  proxied.proxy_metadata = ProxyArtifactMetadata{"1", "proxy", std::nullopt,
                                                 (dir_ / "proxy.mp4").string()};
  registry.insert(proxied);
  auto proxy_state = registry.get_asset(11)->runtime_availability();
  EXPECT_TRUE(std::holds_alternative<AssetProxyUnavailable>(proxy_state.state));
  EXPECT_TRUE(proxy_state.usable());
}

TEST_F(AssetRegistryTest, ReplacingTheSourceRaisesTheRevisionAndRechecks) {
  ProjectAssetManager registry;
  ProjectAsset asset;
  asset.id = 3;
  asset.file_path = (dir_ / "later.png").string();
  registry.insert(asset);
  EXPECT_TRUE(std::holds_alternative<AssetMissing>(registry.get_asset(3)->runtime_availability().state));

  ASSERT_TRUE(registry.replace_asset_probed(3, file_, AssetType::Image, ImageMetadata{2, 2},
                                            fingerprint_of(file_)));
  auto now = registry.get_asset(3).value();
  EXPECT_EQ(now.version, 2u);
  EXPECT_TRUE(std::holds_alternative<AssetAvailable>(now.runtime_availability().state));
  EXPECT_NE(now.source_fingerprint->identity_hash(), 0u);
  EXPECT_FALSE(registry.replace_asset_probed(4, file_, AssetType::Image, ImageMetadata{},
                                             std::nullopt));
}

}  // namespace
}  // namespace quorble::core
