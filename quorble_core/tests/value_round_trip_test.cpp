// Reading, writing and reading again gives equal values: random records of
// every value type, their properties (keyframes and expressions included),
// the 3-D vector property, effect lists and component stacks, through the
// value tree and through the streamed text. A seeded generator keeps every
// run the same; a failure names the seed and the written text.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/base/json_write.h"
#include "core/components/content/content.h"
#include "core/components/content/content_visit.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/effect_visit.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "core/components/layer_component_json.h"
#include "core/components/mask.h"
#include "core/components/motion_blur.h"
#include "core/property/property_json.h"
#include "core/property/vec3_property.h"
#include "core/property/vec3_property_json.h"
#include "core/types/color.h"
#include "core/types/color_json.h"
#include "core/types/path.h"
#include "core/types/shape_type.h"
#include "core/types/text_style.h"

namespace quorble::core {
namespace {

constexpr int kRounds = 60;

class Gen {
 public:
  explicit Gen(std::uint32_t seed) : rng_(seed) {}

  bool coin() { return std::uniform_int_distribution<int>(0, 1)(rng_) == 1; }
  std::uint32_t below(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng_); }
  std::uint32_t u32() { return std::uniform_int_distribution<std::uint32_t>()(rng_); }

  // Finite f32 values of every scale, the awkward ones included.
  float f32() {
    switch (below(6)) {
      case 0: return 0.0f;
      case 1: {
        constexpr float kSpecial[] = {-0.0f, 0.1f, 1.0f / 3.0f, std::numeric_limits<float>::max(),
                                      -std::numeric_limits<float>::max(),
                                      std::numeric_limits<float>::denorm_min(), 1e-30f, 16777217.0f};
        return kSpecial[below(std::size(kSpecial))];
      }
      case 2: return static_cast<float>(static_cast<std::int32_t>(below(2001)) - 1000);
      case 3: return std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng_);
      default: {
        const float mantissa = std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng_);
        return std::ldexp(mantissa, static_cast<int>(below(200)) - 100);
      }
    }
  }
  // Times: f64 values, some of which equal an f32 exactly.
  double f64() {
    switch (below(4)) {
      case 0: return static_cast<double>(f32());
      case 1: return std::uniform_real_distribution<double>(-10.0, 100.0)(rng_);
      case 2: return static_cast<double>(below(600)) / 30.0;
      default: return std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(rng_),
                                 static_cast<int>(below(2000)) - 1000);
    }
  }
  // Texts with quotes, escapes, control characters and non-ASCII letters.
  std::string text() {
    static const char* const kPieces[] = {"a", "Layer", "\"", "\\", "\n", "\t", "\x01", "é", "層",
                                          "😀", " ", "base", "{", "}", "0", "?index=1"};
    std::string out;
    const std::uint32_t n = below(6);
    for (std::uint32_t i = 0; i < n; ++i) out += kPieces[below(std::size(kPieces))];
    return out;
  }

 private:
  std::mt19937 rng_;
};

// ---- random values -----------------------------------------------------------------

template <class T>
struct Random;

template <>
struct Random<float> {
  static float make(Gen& g) { return g.f32(); }
};
template <>
struct Random<std::uint32_t> {
  static std::uint32_t make(Gen& g) { return g.u32(); }
};
template <>
struct Random<bool> {
  static bool make(Gen& g) { return g.coin(); }
};
template <>
struct Random<std::string> {
  static std::string make(Gen& g) { return g.text(); }
};
template <>
struct Random<Vec2> {
  static Vec2 make(Gen& g) { return {g.f32(), g.f32()}; }
};
template <>
struct Random<Vec3> {
  static Vec3 make(Gen& g) { return {g.f32(), g.f32(), g.f32()}; }
};
template <ClosedEnum E>
struct Random<E> {
  static E make(Gen& g) { return *enum_from_index<E>(g.below(static_cast<std::uint32_t>(kEnumCount<E>))); }
};
template <>
struct Random<Color> {
  static Color make(Gen& g) { return {g.f32(), g.f32(), g.f32(), g.f32()}; }
};
template <>
struct Random<ColorValue> {
  static ColorValue make(Gen& g) {
    ColorValue v;
    if (g.below(4) == 0) {
      v = ColorValue::make_solid(Random<Color>::make(g));
      v.legacy_solid_storage = g.coin();
      return v;
    }
    v.style = Random<ColorStyle>::make(g);
    v.solid = Random<Color>::make(g);
    v.gradient_start = Random<Color>::make(g);
    v.gradient_end = Random<Color>::make(g);
    for (GradientStop& s : v.gradient_stops) s = {g.u32(), g.f32(), Random<Color>::make(g)};
    v.gradient_stop_count = g.below(static_cast<std::uint32_t>(kMaxGradientStops) + 1);
    v.gradient_point_start = Random<Vec2>::make(g);
    v.gradient_point_end = Random<Vec2>::make(g);
    v.gradient_points_explicit = g.coin();
    v.gradient_center = Random<Vec2>::make(g);
    v.gradient_angle = g.f32();
    v.gradient_length = g.f32();
    v.gradient_radius = g.f32();
    v.legacy_solid_storage = g.coin();
    return v;
  }
};
template <>
struct Random<Path> {
  static Path make(Gen& g) {
    Path p;
    const std::uint32_t n = g.below(5);
    for (std::uint32_t i = 0; i < n; ++i) {
      PathSegment s;
      s.kind = static_cast<PathSegmentKind>(g.below(5));
      for (std::size_t k = 0; k < s.point_count(); ++k) s.points[k] = Random<Vec2>::make(g);
      p.segments.push_back(s);
    }
    return p;
  }
};
template <>
struct Random<PathStack> {
  static PathStack make(Gen& g) {
    PathStack stack;
    const std::uint32_t n = g.below(3);
    for (std::uint32_t i = 0; i < n; ++i) {
      stack.items.push_back(
          {g.text(), Random<Path>::make(g), Random<PathOperation>::make(g), g.coin()});
    }
    return stack;
  }
};
template <>
struct Random<ShapeType> {
  static ShapeType make(Gen& g) {
    switch (g.below(5)) {
      case 0: return {ShapeType::Rect{}};
      case 1: return {ShapeType::Circle{}};
      case 2: return {ShapeType::Star{g.u32(), g.f32()}};
      case 3: return {ShapeType::Polygon{g.u32()}};
      default: return {ShapeType::Custom{Random<Path>::make(g)}};
    }
  }
};
template <>
struct Random<MaskSource> {
  static MaskSource make(Gen& g) { return {g.text()}; }
};

template <class T>
std::optional<T> maybe(Gen& g) {
  if (g.coin()) return std::nullopt;
  return Random<T>::make(g);
}

template <>
struct Random<TextStyleRuns> {
  static TextPaintOverride paint(Gen& g) {
    TextPaintOverride p;
    p.use_gradient = maybe<bool>(g);
    p.gradient_type = maybe<GradientType>(g);
    p.color = maybe<Color>(g);
    p.gradient_start = maybe<Color>(g);
    p.gradient_end = maybe<Color>(g);
    p.gradient_center = maybe<Vec2>(g);
    p.gradient_angle = maybe<float>(g);
    p.gradient_length = maybe<float>(g);
    p.gradient_radius = maybe<float>(g);
    return p;
  }
  static TextStyleRuns make(Gen& g) {
    TextStyleRuns runs;
    const std::uint32_t n = g.below(3);
    for (std::uint32_t i = 0; i < n; ++i) {
      TextStyleOverride s;
      s.font_size = maybe<float>(g);
      s.font_family = maybe<std::string>(g);
      s.font_path = maybe<std::string>(g);
      s.fill_color = maybe<Color>(g);
      s.stroke_color = maybe<Color>(g);
      s.stroke_width = maybe<float>(g);
      s.tracking = maybe<float>(g);
      s.baseline_shift = maybe<float>(g);
      s.bold = maybe<bool>(g);
      s.italic = maybe<bool>(g);
      s.fill_value = maybe<ColorValue>(g);
      s.stroke_value = maybe<ColorValue>(g);
      s.fill = paint(g);
      s.stroke = paint(g);
      const std::uint64_t start = g.below(50);
      runs.runs.push_back({start, start + g.below(50), std::move(s)});
    }
    return runs;
  }
};

template <class T>
Property<T> random_property(Gen& g) {
  Property<T> p(Random<T>::make(g));
  if (g.coin()) {
    std::vector<PropertyKeyframe<T>> keys;
    const std::uint32_t n = 1 + g.below(4);
    for (std::uint32_t i = 0; i < n; ++i) {
      keys.push_back({g.f64(), Random<T>::make(g), Random<Vec2>::make(g), Random<Vec2>::make(g),
                      Random<InterpolationType>::make(g)});
    }
    EXPECT_TRUE(p.set_keyframes(std::move(keys)));
  }
  if (g.below(3) == 0) p.set_expression(g.text());
  return p;
}

Vec3Property random_vec3_property(Gen& g) {
  Vec3Property p;
  p.combined() = random_property<Vec3>(g);
  p.restore_is_split(g.coin());
  for (Axis a : {Axis::X, Axis::Y, Axis::Z}) {
    if (g.coin()) p.split_track(a) = random_property<float>(g);
  }
  std::vector<TimedSpatialTangent> tangents;
  for (const auto& k : p.combined().keyframes()) {
    if (g.coin()) tangents.push_back({k.time, Random<Vec3>::make(g), Random<Vec3>::make(g)});
  }
  EXPECT_TRUE(p.restore_spatial_tangents(std::move(tangents)));
  return p;
}

// Every field a kind lists for its stored form gets a random value.
template <class K>
void randomize_record(K& record, Gen& g) {
  std::apply(
      [&](const auto&... desc) {
        const auto one = [&](const auto& d) {
          if (!d.meta.json) return;
          auto& member = record.*d.member;
          using M = std::remove_cvref_t<decltype(member)>;
          if constexpr (std::is_same_v<M, std::string>) {
            member = g.text();
          } else if constexpr (std::is_same_v<M, Vec3Property>) {
            member = random_vec3_property(g);
          } else if constexpr (requires { typename M::Keyframe; }) {
            member = random_property<std::remove_cvref_t<decltype(member.base())>>(g);
          }
        };
        (one(desc), ...);
        (void)one;  // kinds without fields
      },
      K::fields());
}

// ---- round trips ---------------------------------------------------------------

Json reparsed(const Json& tree) { return Json::parse(tree.dump()); }
Json parsed(const std::string& text) { return Json::parse(text); }

// The property readers and writers; `kText` for the types whose streamed
// writer exists.
template <class T, bool kText>
void expect_property_round_trip(const Property<T>& p, std::uint32_t seed) {
  const auto tree = write_property(p);
  ASSERT_TRUE(tree) << seed;
  const auto back = read_property<T>(reparsed(*tree));
  ASSERT_TRUE(back) << seed << ": " << back.error().message << "\n" << tree->dump();
  EXPECT_TRUE(*back == p) << "seed " << seed << ": " << tree->dump();
  if constexpr (kText) {
    JsonWriter w(JsonStyle::Pretty);
    write_property(w, p);
    const auto from_text = read_property<T>(parsed(w.text()));
    ASSERT_TRUE(from_text) << seed << ": " << from_text.error().message << "\n" << w.text();
    EXPECT_TRUE(*from_text == p) << "seed " << seed << ": " << w.text();
  }
}

template <class T, bool kText>
void check_type() {
  for (std::uint32_t seed = 1; seed <= kRounds; ++seed) {
    Gen g(seed);
    // A bare value is written in the value type's own form.
    expect_property_round_trip<T, kText>(Property<T>(Random<T>::make(g)), seed);
    expect_property_round_trip<T, kText>(random_property<T>(g), seed);
  }
}

TEST(ValueRoundTrip, EveryValueTypeAndItsProperty) {
  check_type<float, true>();
  check_type<std::uint32_t, true>();
  check_type<bool, true>();
  check_type<std::string, true>();
  check_type<Vec2, true>();
  check_type<Vec3, true>();
  check_type<Color, false>();
  check_type<ColorValue, true>();
  check_type<Path, false>();
  check_type<PathStack, false>();
  check_type<ShapeType, false>();
  check_type<TextStyleRuns, false>();
  check_type<MaskSource, true>();
  check_type<BlendMode, true>();
  check_type<StrokeLineCap, true>();
  check_type<StrokeLineJoin, true>();
  check_type<GradientType, false>();
  check_type<MaskMode, false>();
  check_type<ImageFitMode, false>();
}

TEST(ValueRoundTrip, Vec3Property) {
  for (std::uint32_t seed = 1; seed <= kRounds; ++seed) {
    Gen g(seed);
    const Vec3Property p = random_vec3_property(g);
    const auto tree = write_vec3_property(p);
    ASSERT_TRUE(tree) << seed;
    const auto back = read_vec3_property(reparsed(*tree));
    ASSERT_TRUE(back) << seed << ": " << back.error().message;
    EXPECT_TRUE(*back == p) << "seed " << seed << ": " << tree->dump();
    JsonWriter w(JsonStyle::Pretty);
    write_vec3_property(w, p);
    const auto from_text = read_vec3_property(parsed(w.text()));
    ASSERT_TRUE(from_text) << seed << ": " << from_text.error().message;
    EXPECT_TRUE(*from_text == p) << "seed " << seed << ": " << w.text();
  }
}

// Every effect kind with random fields, alone and as a list.
TEST(ValueRoundTrip, EffectLists) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    Gen g(seed);
    std::vector<Effect> list;
    for (const auto& d : effect_catalogue()) {
      Effect effect = *Effect::create_default(d.id);
      visit_effect(effect, [&](auto& record) { randomize_record(record, g); });
      list.push_back(std::move(effect));
    }
    const auto tree = write_effect_stack(list);
    ASSERT_TRUE(tree) << seed << ": " << tree.error().message;
    const auto back = read_effect_stack(reparsed(*tree));
    ASSERT_TRUE(back) << seed << ": " << back.error().message;
    ASSERT_EQ(back->size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_TRUE((*back)[i] == list[i]) << "seed " << seed << ", " << effect_catalogue()[i].id;
    }

    JsonWriter w(JsonStyle::Pretty);
    w.begin_array();
    ASSERT_TRUE(write_effect_stack(w, list));
    w.end_array();
    const auto from_text = read_effect_stack(parsed(w.text()));
    ASSERT_TRUE(from_text) << seed << ": " << from_text.error().message;
    ASSERT_EQ(from_text->size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_TRUE((*from_text)[i] == list[i]) << "seed " << seed << ", " << effect_catalogue()[i].id;
    }
  }
}

// A stack of every component: each content kind, the layer transform, a
// direct mask, an effect and motion blur, all with random fields.
TEST(ValueRoundTrip, ComponentStacks) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    Gen g(seed);
    for (std::size_t kind = 0; kind < kContentKindCount; ++kind) {
      ComponentStack stack;
      Content content = Content::create_default(static_cast<ContentKind>(kind));
      content_detail::visit_content(content, [&](auto& record) { randomize_record(record, g); });
      stack.emplace_back(std::move(content));
      TransformEffect transform;
      randomize_record(transform, g);
      stack.emplace_back(std::move(transform));
      DirectMaskEffect mask;
      randomize_record(mask, g);
      stack.emplace_back(std::move(mask));
      Effect effect = *Effect::create_default(effect_catalogue()[g.below(
          static_cast<std::uint32_t>(effect_catalogue().size()))].id);
      visit_effect(effect, [&](auto& record) { randomize_record(record, g); });
      stack.emplace_back(std::move(effect));
      MotionBlurComponent blur;
      randomize_record(blur, g);
      stack.emplace_back(std::move(blur));

      const auto tree = write_component_stack_json(stack);
      ASSERT_TRUE(tree) << seed << ": " << tree.error().message;
      const auto back = read_component_stack_json(reparsed(*tree));
      ASSERT_TRUE(back) << seed << ", content " << kind << ": " << back.error().message;
      // Components compare through their stored form: written again, the
      // stack must give the same tree.
      const auto again = write_component_stack_json(*back);
      ASSERT_TRUE(again);
      EXPECT_EQ(*again, *tree) << "seed " << seed << ", content " << kind;
      ASSERT_EQ(back->size(), stack.size());
      ASSERT_TRUE(back->front().content());
      EXPECT_TRUE(*back->front().content() == *stack.front().content()) << "seed " << seed << ", content " << kind;
    }
  }
}

// A gradient described by its angle or centre and radius (the script form,
// which stored colours also pass through) draws the same after a save.
TEST(ValueRoundTrip, ScriptGradientFormKeepsItsGeometry) {
  struct Case {
    const char* json;
    GradientPoints points;
  };
  for (const Case& c : {Case{R"({"style": "linear", "angle": 90})", {{0.0f, -100.0f}, {0.0f, 100.0f}}},
                        Case{R"({"style": "radial", "center": [50, 50], "radius": 20})",
                             {{50.0f, 50.0f}, {70.0f, 50.0f}}}}) {
    const auto read = read_property<ColorValue>(Json::parse(c.json));
    ASSERT_TRUE(read) << c.json << ": " << read.error().message;
    const GradientPoints drawn = read->base().gradient_points();
    EXPECT_NEAR(drawn.start.x, c.points.start.x, 1e-4f) << c.json;
    EXPECT_NEAR(drawn.start.y, c.points.start.y, 1e-4f) << c.json;
    EXPECT_NEAR(drawn.end.x, c.points.end.x, 1e-4f) << c.json;
    EXPECT_NEAR(drawn.end.y, c.points.end.y, 1e-4f) << c.json;
    // The stored points agree with the geometry, so a reader that takes
    // them (an older file without the flag reads as explicit) draws the same.
    EXPECT_EQ(read->base().gradient_point_start, drawn.start) << c.json;
    EXPECT_EQ(read->base().gradient_point_end, drawn.end) << c.json;
    for (const JsonStyle style : {JsonStyle::Compact, JsonStyle::Pretty}) {
      const auto tree = write_property(*read);
      ASSERT_TRUE(tree);
      const auto again = read_property<ColorValue>(reparsed(*tree));
      ASSERT_TRUE(again);
      EXPECT_TRUE(again->base() == read->base()) << c.json << " -> " << tree->dump();
      const GradientPoints after = again->base().gradient_points();
      EXPECT_EQ(after.start, drawn.start) << c.json;
      EXPECT_EQ(after.end, drawn.end) << c.json;
      JsonWriter w(style);
      write_property(w, *read);
      const auto from_text = read_property<ColorValue>(parsed(w.text()));
      ASSERT_TRUE(from_text);
      EXPECT_EQ(from_text->base().gradient_points().start, drawn.start) << w.text();
      EXPECT_EQ(from_text->base().gradient_points().end, drawn.end) << w.text();
    }
  }
}

// A colour whose points follow its geometry keeps that flag through a save.
TEST(ValueRoundTrip, ClearedExplicitFlagSurvivesAGradient) {
  ColorValue v;
  v.style = ColorStyle::Linear;
  v.gradient_angle = 45.0f;
  ASSERT_FALSE(v.gradient_points_explicit);
  const auto back = read_color_value_json(reparsed(color_value_to_json(v)));
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->gradient_points_explicit);
  EXPECT_TRUE(*back == v);
}

}  // namespace
}  // namespace quorble::core
