#include "core/types/text_style.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/property/property.h"

namespace quorble::core {
namespace {

constexpr std::uint64_t kTextStyleMax = std::numeric_limits<std::uint64_t>::max();

TextStyleOverride bold() {
  TextStyleOverride s;
  s.bold = true;
  return s;
}
TextStyleOverride italic() {
  TextStyleOverride s;
  s.italic = true;
  return s;
}
TextStyleOverride size(float v) {
  TextStyleOverride s;
  s.font_size = v;
  return s;
}

TextStyleRun text_style_run(std::uint64_t start, std::uint64_t end, TextStyleOverride style) {
  return TextStyleRun{start, end, std::move(style)};
}

TextStyleRuns runs(std::vector<TextStyleRun> list) { return TextStyleRuns{std::move(list)}; }

TEST(TextStyleRuns, StyleAtTakesFirstRunInListOrder) {
  const TextStyleRuns r = runs({text_style_run(0, 5, bold()), text_style_run(3, 8, italic())});
  EXPECT_EQ(r.style_at(4), bold());
  EXPECT_EQ(r.style_at(6), italic());
  EXPECT_TRUE(r.style_at(8).is_empty());
  EXPECT_TRUE(TextStyleRuns{}.style_at(0).is_empty());
}

TEST(TextStyleRuns, ApplyPatch) {
  struct Case {
    const char* what;
    TextStyleRuns before;
    std::uint64_t start, end;
    TextStyleOverride patch;
    TextStyleRuns after;
  };
  const Case cases[] = {
      {"empty range", runs({text_style_run(0, 2, bold())}), 3, 3, italic(), runs({text_style_run(0, 2, bold())})},
      {"inverted range", runs({text_style_run(0, 2, bold())}), 5, 3, italic(), runs({text_style_run(0, 2, bold())})},
      {"empty patch", runs({text_style_run(0, 2, bold())}), 0, 9, TextStyleOverride{}, runs({text_style_run(0, 2, bold())})},
      {"overlaps end", runs({text_style_run(0, 10, size(12))}), 5, 15, size(20),
       runs({text_style_run(0, 5, size(12)), text_style_run(5, 15, size(20))})},
      {"gap stays a gap", runs({text_style_run(0, 2, bold())}), 4, 6, italic(),
       runs({text_style_run(0, 2, bold()), text_style_run(4, 6, italic())})},
      {"same style merges", runs({text_style_run(0, 4, bold())}), 1, 3, bold(), runs({text_style_run(0, 4, bold())})},
      {"merges into existing", runs({text_style_run(0, 4, bold())}), 2, 6, italic(), [] {
         TextStyleOverride both = bold();
         both.italic = true;
         return runs({text_style_run(0, 2, bold()), text_style_run(2, 4, both), text_style_run(4, 6, italic())});
       }()},
      {"non-canonical input", runs({text_style_run(5, 3, bold()), text_style_run(6, 9, italic()), text_style_run(0, 7, size(3))}), 8, 10,
       bold(), [] {
         TextStyleOverride it_bold = italic();
         it_bold.bold = true;
         return runs({text_style_run(0, 6, size(3)), text_style_run(6, 8, italic()), text_style_run(8, 9, it_bold), text_style_run(9, 10, bold())});
       }()},
  };
  for (const Case& c : cases) {
    TextStyleRuns r = c.before;
    r.apply_patch(c.start, c.end, c.patch);
    EXPECT_EQ(r, c.after) << c.what;
  }
}

TEST(TextStyleRuns, PatchRefusesNonFiniteNumbers) {
  TextStyleRuns r = runs({text_style_run(0, 4, size(12))});
  TextStyleOverride patch;
  patch.font_size = std::numeric_limits<float>::quiet_NaN();
  r.apply_patch(0, 4, patch);
  EXPECT_EQ(r, runs({text_style_run(0, 4, size(12))}));

  patch.bold = true;
  patch.fill.gradient_angle = std::numeric_limits<float>::infinity();
  r.apply_patch(0, 2, patch);
  TextStyleOverride sized_bold = size(12);
  sized_bold.bold = true;
  EXPECT_EQ(r, runs({text_style_run(0, 2, sized_bold), text_style_run(2, 4, size(12))}));
  EXPECT_TRUE(is_finite(r));
}

TEST(TextStyleRuns, Normalize) {
  const TextStyleOverride a = bold();
  const TextStyleOverride b = italic();
  struct Case {
    const char* what;
    TextStyleRuns before;
    std::uint64_t limit;
    TextStyleRuns after;
  };
  const Case cases[] = {
      {"earlier start keeps overlap", runs({text_style_run(5, 10, a), text_style_run(0, 7, b)}), kTextStyleMax,
       runs({text_style_run(0, 7, b), text_style_run(7, 10, a)})},
      {"clamps to limit", runs({text_style_run(0, 10, a), text_style_run(8, 9, b)}), 6, runs({text_style_run(0, 6, a)})},
      {"touching equal styles merge", runs({text_style_run(0, 3, a), text_style_run(3, 6, a)}), kTextStyleMax, runs({text_style_run(0, 6, a)})},
      {"gap keeps apart", runs({text_style_run(0, 3, a), text_style_run(4, 6, a)}), kTextStyleMax, runs({text_style_run(0, 3, a), text_style_run(4, 6, a)})},
      {"drops empty, inverted and styleless", runs({text_style_run(4, 4, a), text_style_run(6, 2, a), text_style_run(0, 3, {})}), kTextStyleMax,
       runs({})},
      {"covered run dropped", runs({text_style_run(0, 10, a), text_style_run(2, 5, b)}), kTextStyleMax, runs({text_style_run(0, 10, a)})},
      {"limit zero empties", runs({text_style_run(0, 10, a)}), 0, runs({})},
  };
  for (const Case& c : cases) {
    TextStyleRuns r = c.before;
    r.normalize(c.limit);
    EXPECT_EQ(r, c.after) << c.what;
  }
}

TEST(TextStyleRuns, RemapForTextEdit) {
  struct Case {
    const char* old_text;
    const char* new_text;
    TextStyleRuns before;
    TextStyleRuns after;
  };
  const Case cases[] = {
      {"abc", "abXc", runs({text_style_run(0, 3, bold())}), runs({text_style_run(0, 4, bold())})},
      {"ab", "aXb", runs({text_style_run(0, 1, bold())}), runs({text_style_run(0, 1, bold())})},
      {"ab", "abc", runs({text_style_run(1, 2, bold())}), runs({text_style_run(1, 3, bold())})},
      {"ab", "", runs({text_style_run(0, 2, bold())}), runs({text_style_run(0, 1, bold())})},
      {"", "xy", runs({text_style_run(0, 1, bold())}), runs({text_style_run(0, 2, bold())})},
      {"aa", "aaa", runs({text_style_run(1, 2, bold())}), runs({text_style_run(1, 3, bold())})},
      {"abcd", "aXd", runs({text_style_run(0, 1, italic()), text_style_run(1, 2, bold())}),
       runs({text_style_run(0, 1, italic()), text_style_run(1, 2, bold())})},
      {"ab", "", runs({}), runs({})},
      // Indices count code points: "é" and "€" are one character each.
      {"h\xC3\xA9llo", "h\xC3\xA9\xE2\x82\xACllo", runs({text_style_run(1, 3, bold())}), runs({text_style_run(1, 4, bold())})},
      // A run far beyond the text is not sampled and disappears.
      {"abc", "abcd", runs({text_style_run(0, 1, bold()), text_style_run(10, kTextStyleMax, italic())}), runs({text_style_run(0, 1, bold())})},
  };
  for (const Case& c : cases) {
    TextStyleRuns r = c.before;
    r.remap_for_text_edit(c.old_text, c.new_text);
    EXPECT_EQ(r, c.after) << "'" << c.old_text << "' -> '" << c.new_text << "'";
  }
}

TEST(TextStyleRuns, LerpBlendsNumbersAndStepsTheRest) {
  using A = Animatable<TextStyleRuns>;
  const TextStyleRuns a = runs({text_style_run(0, 4, size(10))});
  const TextStyleRuns b = runs({text_style_run(0, 4, size(20))});
  EXPECT_EQ(A::lerp(a, b, 0.25f), runs({text_style_run(0, 4, size(12.5f))}));

  const TextStyleRuns only_a = runs({text_style_run(0, 4, size(10))});
  EXPECT_EQ(A::lerp(only_a, TextStyleRuns{}, 0.49f), only_a);
  EXPECT_EQ(A::lerp(only_a, TextStyleRuns{}, 0.5f), TextStyleRuns{});
  EXPECT_EQ(A::lerp(TextStyleRuns{}, TextStyleRuns{}, 0.3f), TextStyleRuns{});

  // a ends at 5, b at 8: characters 5..7 blend from a's empty style.
  TextStyleOverride cb = size(20);
  cb.fill_color = Color{1, 0, 0, 1};
  TextStyleOverride ca = size(10);
  ca.fill_color = Color{0, 0, 1, 1};
  ca.font_family = "Serif";
  const TextStyleRuns mixed = A::lerp(runs({text_style_run(0, 5, ca)}), runs({text_style_run(0, 8, cb)}), 0.5f);
  TextStyleOverride mid = size(15);
  mid.fill_color = Color{0.5f, 0, 0.5f, 1};
  EXPECT_EQ(mixed, runs({text_style_run(0, 5, mid), text_style_run(5, 8, cb)}));
}

TEST(TextStyleRuns, AnimatesInPropertyAndRefusesNonFiniteValues) {
  Property<TextStyleRuns> p(runs({text_style_run(0, 3, size(10))}));
  TextStyleOverride nan_size = size(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(p.set_base(runs({text_style_run(0, 3, nan_size)})));
  EXPECT_FALSE(p.add_keyframe(runs({text_style_run(0, 3, nan_size)}), 0.0));
  EXPECT_EQ(p.base(), runs({text_style_run(0, 3, size(10))}));

  ASSERT_TRUE(p.add_keyframe(runs({text_style_run(0, 3, size(10))}), 0.0));
  ASSERT_TRUE(p.add_keyframe(runs({text_style_run(0, 3, size(20))}), 1.0));
  EXPECT_EQ(p.evaluate(0.5), runs({text_style_run(0, 3, size(15))}));
}

TEST(TextStyleRuns, HugeStoredIndicesAreBoundedByRunBoundaries) {
  // A stored end near 2^64 must not drive a per-character loop.
  using A = Animatable<TextStyleRuns>;
  const TextStyleRuns a = runs({text_style_run(0, kTextStyleMax, size(10)), text_style_run(kTextStyleMax - 1, kTextStyleMax, bold())});
  const TextStyleRuns b = runs({text_style_run(3, kTextStyleMax, size(20))});
  const TextStyleRuns r = A::lerp(a, b, 0.25f);
  EXPECT_EQ(r, runs({text_style_run(0, 3, size(10)), text_style_run(3, kTextStyleMax, size(12.5f))}));

  TextStyleRuns patched = a;
  patched.apply_patch(kTextStyleMax - 10, kTextStyleMax, italic());
  EXPECT_EQ(patched.runs.size(), 2u);
  EXPECT_EQ(patched.runs.back().end, kTextStyleMax);

  TextStyleRuns edited = a;
  edited.remap_for_text_edit("abc", "abcd");
  EXPECT_EQ(edited, runs({text_style_run(0, 4, size(10))}));
}

TEST(TextStyleRuns, ContentHashIgnoresCompletePaintsButNotAttributes) {
  auto hash = [](const TextStyleRuns& r) {
    Hasher h;
    hash_content(r, h);
    return h.finish();
  };
  TextStyleOverride with_value = bold();
  with_value.fill_value = ColorValue::make_solid({1, 0, 0, 1});
  TextStyleOverride with_paint = bold();
  with_paint.stroke.use_gradient = true;
  const TextStyleRuns base = runs({text_style_run(0, 3, bold())});
  EXPECT_EQ(hash(runs({text_style_run(0, 3, with_value)})), hash(base));
  EXPECT_EQ(hash(runs({text_style_run(0, 3, with_paint)})), hash(base));
  EXPECT_NE(runs({text_style_run(0, 3, with_value)}), base);

  TextStyleOverride family = bold();
  family.font_family = "Sans";
  for (const TextStyleRuns& other : {runs({text_style_run(0, 4, bold())}), runs({text_style_run(0, 3, italic())}),
                                     runs({text_style_run(0, 3, family)}), runs({text_style_run(0, 3, size(-0.0f))})}) {
    EXPECT_NE(hash(other), hash(base));
  }
  EXPECT_NE(hash(runs({text_style_run(0, 3, size(-0.0f))})), hash(runs({text_style_run(0, 3, size(0.0f))})));

  // Byte layout of one run with a size and a family.
  TextStyleOverride s = size(12);
  s.font_family = "A";
  Hasher expected;
  expected.write_u64(1);
  expected.write_u64(2);
  expected.write_u64(5);
  expected.write_u8(1);
  expected.write_f32(12);
  expected.write_u64(1);
  expected.write_str("A");
  expected.write_u64(0);  // font_path
  expected.write_u8(0);   // fill_color
  expected.write_u8(0);   // stroke_color
  expected.write_u8(0);   // stroke_width
  expected.write_u8(0);   // tracking
  expected.write_u8(0);   // baseline_shift
  expected.write_u64(0);  // bold
  expected.write_u64(0);  // italic
  EXPECT_EQ(hash(runs({text_style_run(2, 5, s)})), expected.finish());
}

TEST(TextStylePaint, ResolvedFillValue) {
  ColorValue base = ColorValue::make_solid({0, 0, 0, 1});
  base.style = ColorStyle::Linear;

  TextStyleOverride with_value;
  with_value.fill_value = ColorValue::make_solid({0, 1, 0, 1});
  with_value.fill_color = Color{1, 0, 0, 1};
  with_value.fill.use_gradient = true;
  EXPECT_EQ(with_value.resolved_fill_value(base), *with_value.fill_value);

  TextStyleOverride legacy;
  legacy.fill_color = Color{1, 0, 0, 1};
  ColorValue expected = base;
  expected.style = ColorStyle::Solid;
  expected.solid = Color{1, 0, 0, 1};
  EXPECT_EQ(legacy.resolved_fill_value(base), expected);
  EXPECT_EQ(legacy.resolved_stroke_value(base), base);
}

TEST(TextStylePaint, ApplyLegacyTextPaint) {
  const ColorValue base = ColorValue::make_solid({0, 0, 0, 1});
  TextPaintOverride radial_only;
  radial_only.gradient_type = GradientType::Radial;
  ColorValue r = apply_legacy_text_paint(base, radial_only);
  EXPECT_EQ(r.style, ColorStyle::Radial);
  EXPECT_EQ(r.gradient_point_start, base.gradient_point_start);
  EXPECT_FALSE(r.gradient_points_explicit);

  ColorValue linear = base;
  linear.style = ColorStyle::Linear;
  TextPaintOverride geometry;
  geometry.gradient_center = Vec2{100, 50};
  geometry.gradient_angle = 0.0f;
  geometry.gradient_length = 200.0f;
  r = apply_legacy_text_paint(linear, geometry);
  EXPECT_EQ(r.gradient_point_start, (Vec2{0, 50}));
  EXPECT_EQ(r.gradient_point_end, (Vec2{200, 50}));
  EXPECT_TRUE(r.gradient_points_explicit);

  TextPaintOverride negative_radius;
  negative_radius.use_gradient = true;
  negative_radius.gradient_type = GradientType::Radial;
  negative_radius.gradient_center = Vec2{3, 4};
  negative_radius.gradient_radius = -5.0f;
  r = apply_legacy_text_paint(base, negative_radius);
  EXPECT_EQ(r.style, ColorStyle::Radial);
  EXPECT_EQ(r.gradient_point_start, (Vec2{3, 4}));
  EXPECT_EQ(r.gradient_point_end, (Vec2{3, 4}));

  TextPaintOverride solid;
  solid.use_gradient = false;
  solid.gradient_type = GradientType::Radial;
  EXPECT_EQ(apply_legacy_text_paint(linear, solid).style, ColorStyle::Solid);
  TextPaintOverride gradient;
  gradient.use_gradient = true;
  EXPECT_EQ(apply_legacy_text_paint(base, gradient).style, ColorStyle::Linear);
}

}  // namespace
}  // namespace quorble::core
