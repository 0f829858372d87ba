#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/base/json_write.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/effect_visit.h"

namespace quorble::core {
namespace {

TEST(EffectCatalogue, KindsAreFoundByExactIdOrTypeNameOnly) {
  const auto blur = Effect::create_default("blur");
  const auto blur_type = Effect::create_default("Blur");
  ASSERT_TRUE(blur && blur_type);
  EXPECT_EQ(*blur, *blur_type);
  const auto* r = blur->get_if<BlurEffect>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->radius.base(), 5.0f);
  EXPECT_FALSE(r->inside_only.base());
  EXPECT_TRUE(blur->is_enabled().base());
  EXPECT_EQ(blur->display_name(), "");

  for (std::string_view bad : {"BLUR", "blur ", "BlurEffect", "", "dropShadow", "dropshadow",
                               "drop_Shadow", "Drop_Shadow"}) {
    EXPECT_FALSE(Effect::create_default(bad)) << bad;
  }
}

TEST(EffectCatalogue, EveryIdAndTypeNameNamesItsOwnKind) {
  const auto catalogue = effect_catalogue();
  ASSERT_EQ(catalogue.size(), kEffectKindCount);
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const auto& d = catalogue[i];
    for (std::string_view name : {d.id, d.type_name}) {
      const auto e = Effect::create_default(name);
      ASSERT_TRUE(e) << name;
      EXPECT_EQ(e->kind_index(), i) << name;
      EXPECT_EQ(e->static_data().id, d.id);
    }
    ASSERT_EQ(d.names.size(), 1u);
    EXPECT_EQ(d.names[0], d.type_name);
  }
}

TEST(EffectCatalogue, StaticRecordsOfSharedCodeAndNoShader) {
  const auto ca = Effect::create_default("chromatic_aberration")->static_data();
  const auto tr = Effect::create_default("transform")->static_data();
  EXPECT_EQ(ca.code, 100u);
  EXPECT_EQ(tr.code, 100u);
  EXPECT_EQ(ca.type_name, "ChromaticAberration");
  EXPECT_FALSE(ca.needs_global_transform);
  EXPECT_TRUE(tr.needs_global_transform);
  EXPECT_EQ(tr.shader_file, "");
  EXPECT_EQ(ca.shader_file, "chromatic_aberration.wgsl");

  std::size_t global = 0, no_shader = 0;
  for (const auto& d : effect_catalogue()) {
    global += d.needs_global_transform ? 1 : 0;
    no_shader += d.shader_file.empty() ? 1 : 0;
  }
  EXPECT_EQ(global, 8u);
  EXPECT_EQ(no_shader, 15u);
}

TEST(EffectCatalogue, PropertyListsFollowTheFieldOrder) {
  const auto blur = *Effect::create_default("blur");
  ASSERT_EQ(blur.properties().size(), 2u);
  EXPECT_EQ(blur.properties()[0].name, "radius");
  EXPECT_EQ(blur.properties()[1].name, "inside_only");
  EXPECT_TRUE(Effect::create_default("unmult")->properties().empty());
  EXPECT_EQ(Effect::create_default("text_animator")->properties().size(), 47u);
  EXPECT_EQ(Effect::create_default("repeater")->properties().size(), 23u);
  EXPECT_EQ(Effect::create_default("particle")->properties().size(), 22u);
  EXPECT_EQ(Effect::create_default("text_selector")->properties().size(), 18u);
}

TEST(EffectCatalogue, DefaultsThatDifferFromTheObvious) {
  EXPECT_EQ(Effect::create_default("block_dissolve")->get_property("transition_completion"), 45.0f);
  EXPECT_EQ(Effect::create_default("echo")->get_property("echo_frames"), -1.0f);
  EXPECT_EQ(Effect::create_default("glitch")->get_property("amount.x"), 0.18f);
  EXPECT_EQ(Effect::create_default("glitch")->get_property("amount.y"), 0.0f);
  const auto ta = *Effect::create_default("text_animator");
  const auto* t = ta.get_if<TextAnimatorEffect>();
  EXPECT_EQ(t->shape.base(), TextAnimatorShape::Square);
  EXPECT_EQ(t->anim_fill_color.base(), ColorValue::make_solid(Color{0, 0, 0, 0}));
  const auto sc = *Effect::create_default("shift_channels");
  EXPECT_EQ(sc.get_property("take_alpha"), 3.0f);
  const auto mask = *Effect::create_default("mask");
  EXPECT_EQ(mask.get_if<MaskEffect>()->source.base(), MaskSource{});
  const auto tr = *Effect::create_default("transform");
  const auto* x = tr.get_if<TransformEffect>();
  EXPECT_EQ(x->scale.combined().base(), (Vec3{1, 1, 1}));
  EXPECT_FALSE(x->position.is_split());
  EXPECT_TRUE(x->lock_scale.base());
}

TEST(EffectCatalogue, DisplayNameOverrideTrimsAndFallsBackOnlyForAngleControl) {
  auto shadow = *Effect::create_default("drop_shadow");
  shadow.set_display_name("  Long shadow \t");
  EXPECT_EQ(shadow.display_name_override(), "Long shadow");
  shadow.set_display_name(" \u3000 ");
  EXPECT_EQ(shadow.display_name_override(), std::nullopt);

  auto angle = *Effect::create_default("angle_control");
  EXPECT_EQ(angle.display_name_override(), std::nullopt);
  angle.set_base_string("label", "  Spin  ");
  EXPECT_EQ(angle.display_name_override(), "Spin");
  angle.set_display_name(" Mine ");
  EXPECT_EQ(angle.display_name_override(), "Mine");

  auto scalar = *Effect::create_default("text_control");
  scalar.set_base_string("value", "Word");
  EXPECT_EQ(scalar.display_name_override(), std::nullopt);
}

TEST(EffectCatalogue, TransformScopeIsRewrittenOnlyOnTheTransform) {
  const auto tr = *Effect::create_default("transform");
  const auto blur = *Effect::create_default("blur");
  struct Case {
    std::string_view in;
    std::string_view out;
  };
  for (const Case& c : {Case{"Transform(effect).position", "Transform.position"},
                        Case{"Transform(effect).", "Transform."},
                        Case{"Transform(effect)position", "Transform(effect)position"},
                        Case{"transform(effect).position", "transform(effect).position"},
                        Case{"Transform.position", "Transform.position"}}) {
    EXPECT_EQ(tr.normalize_property_name(c.in), c.out) << c.in;
  }
  EXPECT_EQ(blur.normalize_property_name("Transform(effect).radius"), "Transform(effect).radius");
}

TEST(EffectCatalogue, TimeHashDependentKinds) {
  std::vector<std::string_view> dependent;
  for (const auto& d : effect_catalogue()) {
    if (Effect::create_default(d.id)->is_time_hash_dependent()) dependent.push_back(d.id);
  }
  EXPECT_EQ(dependent, (std::vector<std::string_view>{"wave_warp", "fractal_noise",
                                                      "turbulent_displace", "particle", "echo",
                                                      "displacement_map", "ripple"}));
}

// ---- JSON -------------------------------------------------------------------------------

TEST(EffectJson, EveryKindRoundTripsItsDefaultsThroughTreeAndText) {
  for (const auto& d : effect_catalogue()) {
    const Effect original = *Effect::create_default(d.id);
    const auto tree = original.to_json();
    ASSERT_TRUE(tree) << d.id << ": " << tree.error().message;
    ASSERT_TRUE(tree->contains(std::string(d.id))) << d.id;
    EXPECT_FALSE((*tree)[std::string(d.id)].contains("display_name")) << d.id;
    const auto back = Effect::from_json(*tree);
    ASSERT_TRUE(back) << d.id << ": " << back.error().message;
    EXPECT_EQ(*back, original) << d.id;

    // The streaming writer's text parses to an equal effect too.
    JsonWriter w(JsonStyle::Pretty);
    w.begin_array();
    const std::vector<Effect> one{original};
    ASSERT_TRUE(write_effect_stack(w, one)) << d.id;
    w.end_array();
    const auto parsed = nlohmann::json::parse(w.text(), nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << d.id << ": " << w.text();
    const auto stack = read_effect_stack(parsed);
    ASSERT_TRUE(stack) << d.id << ": " << stack.error().message;
    ASSERT_EQ(stack->size(), 1u);
    EXPECT_EQ((*stack)[0], original) << d.id;
  }
}

// A keyframe time that happens to equal an f32 keeps its f64 value through
// the text form.
TEST(EffectJson, TextKeepsKeyframeTimesExact) {
  const double time = static_cast<double>(0.1f);  // 0.10000000149011612
  ASSERT_NE(time, 0.1);
  nlohmann::json key = {{"time", time},          {"value", 2.0},
                        {"ease_in", {1.0, 1.0}}, {"ease_out", {0.0, 0.0}},
                        {"interpolation", "Linear"}};
  const auto original = Effect::from_json(
      {{"blur", {{"radius", {{"base", 1.0}, {"keyframes", nlohmann::json::array({key})}}}}}});
  ASSERT_TRUE(original) << original.error().message;
  JsonWriter w(JsonStyle::Pretty);
  const std::vector<Effect> one{*original};
  w.begin_array();
  ASSERT_TRUE(write_effect_stack(w, one));
  w.end_array();
  const auto stack = read_effect_stack(nlohmann::json::parse(w.text()));
  ASSERT_TRUE(stack) << stack.error().message;
  ASSERT_EQ(stack->size(), 1u);
  EXPECT_EQ((*stack)[0], *original) << w.text();
  EXPECT_NE(w.text().find("0.10000000149011612"), std::string::npos) << w.text();
}

TEST(EffectJson, EntryErrorsCarryTheirExactTexts) {
  struct Case {
    const char* json;
    const char* message;
  };
  for (const Case& c : {
           Case{R"("blur")", "Effect must be an externally tagged object"},
           Case{"3", "Effect must be an externally tagged object"},
           Case{"null", "Effect must be an externally tagged object"},
           Case{R"([{"blur": {}}])", "Effect must be an externally tagged object"},
           Case{"{}", "Effect must contain exactly one variant"},
           Case{R"({"blur": {}, "glow": {}})", "Effect must contain exactly one variant"},
           Case{R"({"BLUR": {}})", "unknown Effect variant 'BLUR'"},
           Case{R"({"Drop_Shadow": {}})", "unknown Effect variant 'Drop_Shadow'"},
           Case{R"({"dropshadow": {}})", "unknown Effect variant 'dropshadow'"},
       }) {
    const auto r = Effect::from_json(nlohmann::json::parse(c.json));
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().message, c.message) << c.json;
  }
}

TEST(EffectJson, BodiesAreReadLeniently) {
  const auto empty = Effect::from_json(nlohmann::json::parse(R"({"blur": {}})"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, *Effect::create_default("blur"));

  const auto by_type = Effect::from_json(nlohmann::json::parse(R"({"Blur": {"radius": 3}})"));
  ASSERT_TRUE(by_type);
  EXPECT_EQ(by_type->get_property("radius"), 3.0f);
  EXPECT_TRUE(by_type->to_json()->contains("blur"));

  // Unknown members are skipped unread, whatever they hold.
  const auto extra = Effect::from_json(
      nlohmann::json::parse(R"({"glow": {"radius": 2, "future": {"x": [null]}}})"));
  ASSERT_TRUE(extra);
  EXPECT_EQ(extra->get_property("radius"), 2.0f);
  EXPECT_EQ(extra->get_property("intensity"), 1.0f);
  EXPECT_EQ(extra->get_property("threshold"), 0.5f);

  // The array form reads by position; surplus values fail.
  const auto arr = Effect::from_json(nlohmann::json::parse(R"({"blur": [false]})"));
  ASSERT_TRUE(arr);
  EXPECT_FALSE(arr->is_enabled().base());
  EXPECT_EQ(arr->get_property("radius"), 5.0f);
  const auto too_long =
      Effect::from_json(nlohmann::json::parse(R"({"blur": [true, "", 1, false, 9]})"));
  ASSERT_FALSE(too_long);
  EXPECT_NE(too_long.error().message.find("fewer elements in array"), std::string::npos);

  const auto not_struct = Effect::from_json(nlohmann::json::parse(R"({"wave_warp": 3})"));
  ASSERT_FALSE(not_struct);
  EXPECT_NE(not_struct.error().message.find("struct WaveWarpEffect"), std::string::npos);

  const auto bad_name =
      Effect::from_json(nlohmann::json::parse(R"({"blur": {"display_name": 4}})"));
  EXPECT_FALSE(bad_name);

  // The two switches of a time remap are independent.
  const auto remap = Effect::from_json(
      nlohmann::json::parse(R"({"time_remap": {"is_enabled": false, "enabled": true}})"));
  ASSERT_TRUE(remap);
  EXPECT_FALSE(remap->is_enabled().base());
  EXPECT_EQ(remap->get_property_bool("enabled"), true);
}

TEST(EffectJson, NamedAndAnimatedEffectsRoundTrip) {
  auto e = *Effect::create_default("exposure");
  e.set_display_name("Grade");
  e.is_enabled().add_keyframe(false, 1.0);
  e.is_enabled().add_keyframe(true, 2.0);
  const auto tree = e.to_json();
  ASSERT_TRUE(tree);
  EXPECT_EQ((*tree)["exposure"]["display_name"], "Grade");
  EXPECT_TRUE((*tree)["exposure"]["is_enabled"].is_object());
  const auto back = Effect::from_json(*tree);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, e);
}

TEST(EffectJson, StacksKeepOrderAndFailAsAWhole) {
  const auto empty = read_effect_stack(nlohmann::json::array());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(*write_effect_stack({}), nlohmann::json::array());

  const auto ok = read_effect_stack(
      nlohmann::json::parse(R"([{"glow": {}}, {"Blur": {}}, {"transform": {}}])"));
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->size(), 3u);
  EXPECT_EQ((*ok)[0].kind(), EffectKind::Glow);
  EXPECT_EQ((*ok)[1].kind(), EffectKind::Blur);
  EXPECT_EQ((*ok)[2].kind(), EffectKind::Transform);

  const auto bad =
      read_effect_stack(nlohmann::json::parse(R"([{"glow": {}}, {"Glowy": {}}, {"blur": {}}])"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "unknown Effect variant 'Glowy'");
  EXPECT_FALSE(read_effect_stack(nlohmann::json::object()));
}

// ---- copying and equality --------------------------------------------------------------

TEST(EffectCopy, CopiesAreIndependentAndCompareExactly) {
  Effect a = *Effect::create_default("levels");
  Effect b = a;
  EXPECT_EQ(a, b);
  b.set_base_f32("gamma", 2.0f);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.get_property("gamma"), 1.0f);
  a = b;
  EXPECT_EQ(a, b);
  Effect moved = std::move(b);
  EXPECT_EQ(moved, a);
  EXPECT_NE(*Effect::create_default("blur"), *Effect::create_default("sharpen"));
}

}  // namespace
}  // namespace quorble::core
