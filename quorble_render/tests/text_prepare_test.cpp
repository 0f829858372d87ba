// Text layer preparation: batches per character and their order, paints and
// gradient lines, faux bold, the glyph-mesh cache for static text, and
// per-frame tessellation of text moved by text animators.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/components/content/content.h"
#include "core/components/content/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/time_text_control.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"
#include "core/evaluation/composition_context.h"
#include "core/text/char_layout.h"
#include "core/text/system_font.h"
#include "prepare_test_support.h"
#include "render/impls/content_prepare.h"
#include "render/impls/drawn_prepare.h"

namespace quorble::render {
namespace {

using namespace testing_support;
using core::Color;
using core::ColorStyle;
using core::ColorValue;
using core::TextContent;
using Draw = std::pair<std::uint32_t, std::uint32_t>;

const std::string kTextPrepareFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool font_installed() {
  std::error_code ec;
  return std::filesystem::is_regular_file(kTextPrepareFont, ec);
}

// Answers with recognisable meshes made from the path it is given: the fill
// is the quad of the path's point bounds (4 vertices, 6 indices), the stroke
// a triangle over the same box (3, 3) whatever the width; an empty path
// gives empty meshes, as a white-space glyph does.
class PathBoxTessellator final : public geometry::GeometryTessellator {
 public:
  int calls = 0;
  std::vector<core::Shape> shapes;
  geometry::TessellationResult tessellate(const core::Shape& s,
                                          const geometry::TessPath* path) override {
    ++calls;
    shapes.push_back(s);
    geometry::TessellationResult r;
    if (path == nullptr || path->points().empty()) return r;
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const geometry::Point2& p : path->points()) {
      x0 = std::min(x0, p.x);
      y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x);
      y1 = std::max(y1, p.y);
    }
    r.fill_vertices = {Vertex{{x0, y0, 0}, {0, 0}}, Vertex{{x1, y0, 0}, {0, 0}},
                       Vertex{{x1, y1, 0}, {0, 0}}, Vertex{{x0, y1, 0}, {0, 0}}};
    r.fill_indices = {0, 1, 2, 0, 2, 3};
    r.stroke_vertices = {Vertex{{x0, y0, 0}, {0, 0}}, Vertex{{x1, y0, 0}, {0, 0}},
                         Vertex{{x0, y1, 0}, {0, 0}}};
    r.stroke_indices = {0, 1, 2};
    return r;
  }
};

struct TextPrepareFixture {
  RenderCache cache;
  PathBoxTessellator tess;
  FixedHooks hooks;
  core::Composition composition;
  core::EntityId layer = kLayer;
  Mat4 projection = frame_projection(1920, 1080);

  TextPrepareFixture() {
    // Every by-name number (bold, italic, baseline shift, path switches) is 0.
    hooks.context.system.number = 0.0f;
  }

  // Puts the layer into the composition, so that its effects are read.
  void add_animator(core::TextAnimatorEffect animator) {
    if (layer == kLayer) layer = composition.create_entity("Title");
    composition.add_effect(layer, core::Effect(std::move(animator)));
  }

  std::optional<RenderData> prepare(const TextContent& c, double time = 0.0) {
    PrepareContext ctx = make_context(cache, tess, hooks, time);
    ctx.composition = &composition;
    return prepare_text(c, ctx, layer, projection);
  }
  RenderData run(const TextContent& c, double time = 0.0) {
    auto data = prepare(c, time);
    EXPECT_TRUE(data.has_value());
    return data ? *data : RenderData{};
  }
};

TextContent text_of(std::string text) {
  TextContent c;
  c.text = core::Property<std::string>(std::move(text));
  c.font_path = core::Property<std::string>(kTextPrepareFont);
  c.font_size = core::Property<float>(50.0f);
  c.fill_color = core::Property<ColorValue>(ColorValue::make_solid({0, 0, 1, 1}));
  c.stroke_color = core::Property<ColorValue>(ColorValue::make_solid({1, 0, 0, 1}));
  return c;
}

constexpr std::uint32_t kTextPrepareBlue = 0xFFFF0000u;  // first stop word: alpha 255, blue 255
constexpr std::uint32_t kTextPrepareRed = 0xFF0000FFu;
constexpr std::uint32_t kGreen = 0xFF00FF00u;

std::vector<std::uint32_t> first_stops(const RenderData& d) {
  std::vector<std::uint32_t> out;
  for (const InstanceRaw& i : d.instances) out.push_back(i.packed[0]);
  return out;
}

// Fill quads only (4 vertices each), as (min x, min y, max x, max y).
std::vector<Bounds> fill_boxes(const RenderData& d) {
  std::vector<Bounds> out;
  for (const auto& [first, count] : d.draws) {
    if (count != 6) continue;
    const Vertex& a = d.vertices[d.indices[first]];
    const Vertex& c = d.vertices[d.indices[first + 2]];
    out.push_back({a.position[0], a.position[1], c.position[0], c.position[1]});
  }
  return out;
}

#define REQUIRE_FONT() \
  if (!font_installed()) GTEST_SKIP() << "DejaVu Sans is not installed"

TEST(PrepareText, OneBatchPerVisiblePaintInStrokeOrder) {
  REQUIRE_FONT();
  struct Case {
    const char* what;
    float stroke_width;
    bool stroke_over_fill;
    std::vector<Draw> draws;
    std::vector<std::uint32_t> colours;
  };
  const std::vector<Case> cases = {
      {"fill only", 0.0f, false, {{0, 6}, {6, 6}}, {kTextPrepareBlue, kTextPrepareBlue}},
      {"stroke under fill", 2.0f, false, {{0, 3}, {3, 6}, {9, 3}, {12, 6}},
       {kTextPrepareRed, kTextPrepareBlue, kTextPrepareRed, kTextPrepareBlue}},
      {"stroke over fill", 2.0f, true, {{0, 6}, {6, 3}, {9, 6}, {15, 3}},
       {kTextPrepareBlue, kTextPrepareRed, kTextPrepareBlue, kTextPrepareRed}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TextPrepareFixture f;
    TextContent c = text_of("AB");
    c.stroke_width = core::Property<float>(k.stroke_width);
    c.stroke_over_fill = core::Property<bool>(k.stroke_over_fill);
    const RenderData d = f.run(c);
    EXPECT_EQ(d.draws, k.draws);
    EXPECT_EQ(first_stops(d), k.colours);
    ASSERT_EQ(d.instances.size(), d.draws.size());
    for (const InstanceRaw& i : d.instances) EXPECT_EQ(i.model_matrix, f.projection.columns);
    // The second character's indices point past the first one's vertices.
    const std::uint32_t first_char_vertices = k.stroke_width > 0 ? 7 : 4;
    const std::uint32_t second = d.draws[k.stroke_width > 0 ? 2 : 1].first;
    EXPECT_GE(d.indices[second], first_char_vertices);
    EXPECT_EQ(d.aabb, vertex_bounds(d.vertices));
    EXPECT_EQ(d.transform, f.hooks.transform);
    EXPECT_FALSE(d.texture_key.has_value());
    // B stands to the right of A.
    const auto boxes = fill_boxes(d);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_LT(boxes[0][0], boxes[1][0]);
  }
}

TEST(PrepareText, TextWithoutGlyphsDrawsNothing) {
  REQUIRE_FONT();
  struct Case {
    const char* text;
    std::size_t batches;
  };
  for (const Case& k : {Case{"", 0}, Case{" ", 0}, Case{"A B", 2}}) {
    SCOPED_TRACE(k.text);
    TextPrepareFixture f;
    const RenderData d = f.run(text_of(k.text));
    EXPECT_EQ(d.draws.size(), k.batches);
    if (k.batches == 0) {
      EXPECT_TRUE(d.vertices.empty());
      EXPECT_TRUE(d.indices.empty());
      EXPECT_TRUE(d.instances.empty());
      EXPECT_EQ(d.aabb, (Bounds{0, 0, 0, 0}));
      EXPECT_EQ(d.transform, f.hooks.transform);
    }
  }
}

TEST(PrepareText, MissingFontFileGivesNoResult) {
  TextPrepareFixture f;
  TextContent c = text_of("AB");
  c.font_path = core::Property<std::string>("/nonexistent/quorble-font.ttf");
  EXPECT_FALSE(f.prepare(c).has_value());
  // Dispatch through the content kinds reaches the same preparation.
  PrepareContext ctx = make_context(f.cache, f.tess, f.hooks);
  EXPECT_FALSE(render::prepare(core::Content(c), ctx, f.layer, f.projection).has_value());
}

TEST(PrepareText, ContentDispatchPreparesText) {
  REQUIRE_FONT();
  TextPrepareFixture f;
  const TextContent c = text_of("AB");
  PrepareContext ctx = make_context(f.cache, f.tess, f.hooks);
  const auto via_dispatch = render::prepare(core::Content(c), ctx, f.layer, f.projection);
  ASSERT_TRUE(via_dispatch.has_value());
  EXPECT_EQ(via_dispatch->draws.size(), 2u);
}

TEST(PrepareText, InvisiblePaintsLeaveTheirBatchesOut) {
  REQUIRE_FONT();
  ColorValue transparent_gradient = ColorValue::make_solid({1, 1, 1, 0});
  transparent_gradient.style = ColorStyle::Linear;
  transparent_gradient.gradient_start = {0, 1, 0, 1};
  transparent_gradient.gradient_end = {0, 1, 0, 1};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    ColorValue fill;
    float stroke_alpha;
    float stroke_width;
    std::vector<std::uint32_t> colours;
  };
  const std::vector<Case> cases = {
      // The solid colour decides, not the opaque gradient stops.
      {"gradient fill with transparent solid", transparent_gradient, 1.0f, 2.0f, {kTextPrepareRed}},
      {"transparent stroke", ColorValue::make_solid({0, 0, 1, 1}), 0.0f, 2.0f, {kTextPrepareBlue}},
      {"NaN stroke width", ColorValue::make_solid({0, 0, 1, 1}), 1.0f, nan, {kTextPrepareBlue}},
      {"negative stroke width", ColorValue::make_solid({0, 0, 1, 1}), 1.0f, -3.0f, {kTextPrepareBlue}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TextPrepareFixture f;
    TextContent c = text_of("A");
    c.fill_color = core::Property<ColorValue>(k.fill);
    c.stroke_color = core::Property<ColorValue>(ColorValue::make_solid({1, 0, 0, k.stroke_alpha}));
    c.stroke_width = core::Property<float>(k.stroke_width);
    EXPECT_EQ(first_stops(f.run(c)), k.colours);
  }
}

TEST(PrepareText, GradientLinesSpanTheLayerOrEachCharacter) {
  REQUIRE_FONT();
  ColorValue gradient = ColorValue::make_solid({1, 1, 1, 1});
  gradient.style = ColorStyle::Linear;
  gradient.gradient_start = {1, 0, 0, 1};
  gradient.gradient_end = {0, 0, 1, 1};
  gradient.gradient_center = {10.0f, 0.0f};
  gradient.gradient_length = 50.0f;

  TextPrepareFixture whole_f;
  TextContent c = text_of("AB");
  c.fill_color = core::Property<ColorValue>(gradient);
  const RenderData whole = whole_f.run(c);
  ASSERT_EQ(whole.instances.size(), 2u);
  // Bounds 200 wide, angle 0: half of 50 % of 200 to each side of the centre.
  const std::array<float, 4> expected{-40.0f, 0.0f, 60.0f, 0.0f};
  for (const InstanceRaw& i : whole.instances) {
    EXPECT_EQ(i.gradient_points, expected);
    EXPECT_EQ(i.paint_type(), InstanceRaw::kPaintLinear);
  }

  TextPrepareFixture each_f;
  c.gradient_scope =
      core::Property<core::TextGradientScope>(core::TextGradientScope::EachCharacter);
  const RenderData each = each_f.run(c);
  ASSERT_EQ(each.instances.size(), 2u);
  const auto boxes = fill_boxes(each);
  for (std::size_t k = 0; k < 2; ++k) {
    // The translation of an unanimated glyph is the centre of its box.
    const float tx = (boxes[k][0] + boxes[k][2]) / 2.0f;
    const float ty = (boxes[k][1] + boxes[k][3]) / 2.0f;
    const auto& g = each.instances[k].gradient_points;
    EXPECT_NEAR(g[0], expected[0] + tx, 1e-3f);
    EXPECT_NEAR(g[1], expected[1] + ty, 1e-3f);
    EXPECT_NEAR(g[2], expected[2] + tx, 1e-3f);
    EXPECT_NEAR(g[3], expected[3] + ty, 1e-3f);
  }
  EXPECT_NE(each.instances[0].gradient_points, each.instances[1].gradient_points);
}

TEST(PrepareText, BoldCharacterIsDrawnTwiceSpreadAlongX) {
  REQUIRE_FONT();
  TextPrepareFixture plain_f;
  const RenderData plain = plain_f.run(text_of("I"));

  TextPrepareFixture bold_f;
  TextContent c = text_of("I");
  core::TextStyleRuns runs;
  core::TextStyleRun run;
  run.start = 0;
  run.end = 1;
  run.style.bold = true;
  runs.runs.push_back(run);
  c.style_runs = core::Property<core::TextStyleRuns>(runs);
  c.stroke_width = core::Property<float>(1.0f);
  const RenderData bold = bold_f.run(c);

  // Two copies, each with its stroke and fill batch.
  EXPECT_EQ(bold.draws.size(), 4u);
  const auto boxes = fill_boxes(bold);
  ASSERT_EQ(boxes.size(), 2u);
  const float spread = core::text::faux_bold_stroke(50.0f);
  EXPECT_NEAR(boxes[1][0] - boxes[0][0], spread, 1e-4f);
  EXPECT_NEAR(boxes[1][2] - boxes[0][2], spread, 1e-4f);
  EXPECT_EQ(boxes[0][1], boxes[1][1]);
  // Both copies stay keyed apart in the mesh cache.
  EXPECT_EQ(bold_f.tess.calls, 2);
  EXPECT_EQ(bold_f.cache.geometry_size(), 2u);
  ASSERT_EQ(fill_boxes(plain).size(), 1u);
}

TEST(PrepareText, StaticTextReusesItsMeshesAcrossPaintChanges) {
  REQUIRE_FONT();
  TextPrepareFixture f;
  TextContent c = text_of("ABC");
  const RenderData first = f.run(c, 0.0);
  EXPECT_EQ(f.tess.calls, 3);
  const RenderData again = f.run(c, 1.0);
  EXPECT_EQ(f.tess.calls, 3);
  EXPECT_EQ(first, again);

  // A new layer paint keeps the meshes and changes only the instances.
  c.fill_color = core::Property<ColorValue>(ColorValue::make_solid({0, 1, 0, 1}));
  const RenderData recoloured = f.run(c, 2.0);
  EXPECT_EQ(f.tess.calls, 3);
  EXPECT_EQ(recoloured.vertices, first.vertices);
  EXPECT_EQ(first_stops(recoloured), (std::vector<std::uint32_t>{kGreen, kGreen, kGreen}));

  // A new stroke width shapes the stroke: new meshes.
  c.stroke_width = core::Property<float>(3.0f);
  f.run(c, 3.0);
  EXPECT_EQ(f.tess.calls, 6);
}

// A per-character paint lives in the style runs: it must reach both the
// content version that keys the layer's cached render data and the batch
// colours, or a recoloured character would keep its old colour on screen.
TEST(PrepareText, PerCharacterPaintChangesTheContentVersionAndTheColour) {
  REQUIRE_FONT();
  auto with_second_char = [](const Color& colour) {
    TextContent c = text_of("AB");
    core::TextStyleRuns runs;
    core::TextStyleRun run;
    run.start = 1;
    run.end = 2;
    run.style.fill_value = ColorValue::make_solid(colour);
    runs.runs.push_back(run);
    c.style_runs = core::Property<core::TextStyleRuns>(runs);
    return c;
  };
  const TextContent red = with_second_char({1, 0, 0, 1});
  const TextContent green = with_second_char({0, 1, 0, 1});

  TestEvaluationContext ectx;
  const auto version = [&](const TextContent& c) {
    return core::Content(c).compute_evaluated_hash_with_ctx(ectx, kLayer, 0.0);
  };
  EXPECT_NE(version(red), version(green));

  TextPrepareFixture f;
  EXPECT_EQ(first_stops(f.run(red)), (std::vector<std::uint32_t>{kTextPrepareBlue, kTextPrepareRed}));
  EXPECT_EQ(first_stops(f.run(green)), (std::vector<std::uint32_t>{kTextPrepareBlue, kGreen}));
}

core::TextAnimatorEffect position_animator(float dy) {
  core::TextAnimatorEffect a;
  a.apply_position = core::Property<bool>(true);
  a.anim_position_y = core::Property<float>(dy);
  return a;
}

TEST(PrepareText, AnimatedTitleIsTessellatedEveryFrameAndMoved) {
  REQUIRE_FONT();
  TextPrepareFixture still;
  const RenderData reference = still.run(text_of("AB"));

  TextPrepareFixture f;
  f.add_animator(position_animator(20.0f));
  const RenderData moved = f.run(text_of("AB"), 0.0);
  EXPECT_EQ(f.tess.calls, 2);
  f.run(text_of("AB"), 1.0 / 30.0);
  EXPECT_EQ(f.tess.calls, 4);
  // Animated meshes never enter the cache.
  EXPECT_EQ(f.cache.geometry_size(), 0u);

  const auto before = fill_boxes(reference);
  const auto after = fill_boxes(moved);
  ASSERT_EQ(before.size(), 2u);
  ASSERT_EQ(after.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_FLOAT_EQ(after[k][0], before[k][0]);
    EXPECT_NEAR(after[k][1], before[k][1] + 20.0f, 1e-3f);
    EXPECT_NEAR(after[k][3], before[k][3] + 20.0f, 1e-3f);
  }
}

// A text animator switched off at the frame time takes no part: the text is
// drawn as static text, from cached meshes.
TEST(PrepareText, DisabledAnimatorLeavesTheTextStatic) {
  REQUIRE_FONT();
  TextPrepareFixture still;
  const RenderData reference = still.run(text_of("AB"));

  core::TextAnimatorEffect off = position_animator(20.0f);
  off.is_enabled = core::Property<bool>(false);
  core::TextAnimatorEffect off_later = position_animator(20.0f);
  off_later.is_enabled.add_keyframe(true, 0.0);
  off_later.is_enabled.add_keyframe(false, 1.0);

  struct Case {
    const char* what;
    core::TextAnimatorEffect animator;
  };
  for (const Case& k : {Case{"always off", off}, Case{"off at this time", off_later}}) {
    SCOPED_TRACE(k.what);
    TextPrepareFixture f;
    f.add_animator(k.animator);
    const RenderData first = f.run(text_of("AB"), 1.0);
    f.run(text_of("AB"), 2.0);
    EXPECT_EQ(f.tess.calls, 2);
    EXPECT_EQ(f.cache.geometry_size(), 2u);
    EXPECT_EQ(fill_boxes(first), fill_boxes(reference));
  }

  // Before its switch-off time the keyframed animator still moves the text.
  TextPrepareFixture f;
  f.add_animator(off_later);
  const RenderData early = f.run(text_of("AB"), 0.0);
  EXPECT_NEAR(fill_boxes(early)[0][1], fill_boxes(reference)[0][1] + 20.0f, 1e-3f);
}

TEST(PrepareText, AnimatorOpacityAndFillColourReachTheBatches) {
  REQUIRE_FONT();
  core::TextAnimatorEffect fade;
  fade.apply_opacity = core::Property<bool>(true);
  fade.anim_opacity = core::Property<float>(-100.0f);

  core::TextAnimatorEffect tint;
  tint.apply_fill_color = core::Property<bool>(true);
  tint.anim_fill_color = core::Property<ColorValue>(ColorValue::make_solid({0, 1, 0, 1}));

  TextPrepareFixture faded;
  faded.add_animator(fade);
  TextContent c = text_of("AB");
  c.stroke_width = core::Property<float>(2.0f);
  EXPECT_TRUE(faded.run(c).draws.empty());

  TextPrepareFixture tinted;
  tinted.add_animator(tint);
  EXPECT_EQ(first_stops(tinted.run(text_of("AB"))), (std::vector<std::uint32_t>{kGreen, kGreen}));
}

TEST(PrepareText, AnimatorScalesAndTurnsGlyphsAboutTheirCentres) {
  REQUIRE_FONT();
  core::TextAnimatorEffect grow;
  grow.apply_scale = core::Property<bool>(true);
  grow.anim_scale_x = core::Property<float>(200.0f);
  grow.anim_scale_y = core::Property<float>(300.0f);
  core::TextAnimatorEffect turn;
  turn.apply_rotation = core::Property<bool>(true);
  turn.anim_rotation = core::Property<float>(90.0f);

  TextPrepareFixture still;
  const Bounds b = fill_boxes(still.run(text_of("A")))[0];
  const float w = b[2] - b[0];
  const float h = b[3] - b[1];
  struct Case {
    const char* what;
    core::TextAnimatorEffect animator;
    float width, height;
  };
  for (const Case& k : {Case{"scale", grow, 2 * w, 3 * h}, Case{"rotation", turn, h, w}}) {
    SCOPED_TRACE(k.what);
    TextPrepareFixture f;
    f.add_animator(k.animator);
    const Bounds a = fill_boxes(f.run(text_of("A")))[0];
    EXPECT_NEAR(a[2] - a[0], k.width, 1e-3f);
    EXPECT_NEAR(a[3] - a[1], k.height, 1e-3f);
    EXPECT_NEAR(a[0] + a[2], b[0] + b[2], 1e-3f);
    EXPECT_NEAR(a[1] + a[3], b[1] + b[3], 1e-3f);
  }
}

// Extra tracking moves each character by the tracking of those before it
// on its line; character offsets show other characters, laid out anew.
TEST(PrepareText, TrackingAndCharacterOffsetAnimators) {
  REQUIRE_FONT();
  core::TextAnimatorEffect track;
  track.apply_tracking = core::Property<bool>(true);
  track.anim_tracking = core::Property<float>(100.0f);  // 5 px at 50 px
  core::TextAnimatorEffect next;
  next.apply_character_offset = core::Property<bool>(true);
  next.anim_character_offset = core::Property<float>(1.0f);

  TextPrepareFixture still;
  const auto abc = fill_boxes(still.run(text_of("ABC")));
  TextPrepareFixture tracked;
  tracked.add_animator(track);
  const auto shifted = fill_boxes(tracked.run(text_of("ABC")));
  ASSERT_EQ(shifted.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(shifted[k][0], abc[k][0] + 5.0f * static_cast<float>(k), 1e-3f);
  }

  TextPrepareFixture plain_bc;
  const auto bc = fill_boxes(plain_bc.run(text_of("BC")));
  TextPrepareFixture offset;
  offset.add_animator(next);
  EXPECT_EQ(fill_boxes(offset.run(text_of("AB"))), bc);
}

// A family chosen by an expression is looked up in the font catalogue; the
// stored font path no longer applies, and an unknown family falls back to
// the system faces: here a CJK face without Latin letters, preferred, and
// DejaVu Sans, which draws the Latin text.
TEST(PrepareText, ExpressionFamilyReplacesTheStoredFontPath) {
  REQUIRE_FONT();
  const std::string cjk = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(cjk, ec)) GTEST_SKIP() << "fonts-droid-fallback is not installed";
  const std::vector<std::string> faces{cjk, kTextPrepareFont};
  const auto machine = core::text::replace_fallback_fonts(core::text::FallbackFonts::from_files(faces));
  struct Restore {
    std::shared_ptr<const core::text::FallbackFonts> fonts;
    ~Restore() { core::text::replace_fallback_fonts(fonts); }
  } restore{machine};
  TextContent c = text_of("AB");
  c.font_path = core::Property<std::string>("/nonexistent/quorble-font.ttf");
  TextPrepareFixture stored;
  EXPECT_FALSE(stored.prepare(c).has_value());

  // The test evaluation system answers every text with "": no such family.
  c.font_family.set_expression("\"No Such Family\"");
  TextPrepareFixture scripted;
  const auto d = scripted.prepare(c);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->draws.size(), 2u);
}

// An animator's fields are evaluated as the layer addresses them, so an
// expression on one of them applies.
TEST(PrepareText, AnimatorFieldsAreEvaluatedUnderTheEffectScope) {
  REQUIRE_FONT();
  TextPrepareFixture f;
  core::TextAnimatorEffect a = position_animator(0.0f);
  a.anim_position_y.set_expression("time * 10");
  f.add_animator(a);
  f.run(text_of("A"));

  const auto effects =
      core::get_processing_effects(*f.composition.entity_manager.store.stack(f.layer));
  std::optional<std::string> scope;
  for (std::size_t i = 0; i < effects.size(); ++i) {
    if (effects[i].get_if<core::TextAnimatorEffect>()) {
      scope = f.composition.effect_property_scope(f.layer, i);
    }
  }
  ASSERT_TRUE(scope.has_value());
  const auto& asked = f.hooks.context.system.asked;
  EXPECT_NE(std::find(asked.begin(), asked.end(), *scope + ".anim_position_y"), asked.end());
}

// Hooks over a real composition: its own evaluation context, so numbers read
// by name come from the layer's stored content.
class CompositionHooks final : public PrepareHooks {
 public:
  explicit CompositionHooks(const core::Composition& c) : context(c, 0.0) {}
  core::CompositionContext context;
  const core::EvaluationContext& evaluation_context() const override { return context; }
  Bounds layer_local_bounds(core::EntityId, double) const override {
    return {-100.0f, -50.0f, 100.0f, 50.0f};
  }
  Mat4 global_transform_at(core::EntityId, double) const override { return Mat4::identity(); }
};

TEST(PrepareText, BoldAndBaselineShiftAreReadFromTheLayerByName) {
  REQUIRE_FONT();
  const auto prepare_layer = [](bool bold, float baseline_shift) {
    core::Composition composition;
    const core::EntityId layer = composition.create_entity("Title");
    TextContent c = text_of("I");
    c.bold = core::Property<bool>(bold);
    c.baseline_shift = core::Property<float>(baseline_shift);
    composition.set_content(layer, core::Content(c));
    RenderCache cache;
    PathBoxTessellator tess;
    CompositionHooks hooks(composition);
    PrepareContext ctx = make_context(cache, tess, hooks);
    ctx.composition = &composition;
    const auto d = prepare_text(c, ctx, layer, frame_projection(64, 64));
    EXPECT_TRUE(d.has_value());
    return d ? fill_boxes(*d) : std::vector<Bounds>{};
  };
  EXPECT_EQ(prepare_layer(false, 0.0f).size(), 1u);
  const auto bold = prepare_layer(true, 0.0f);
  ASSERT_EQ(bold.size(), 2u);  // faux bold: two copies
  const auto shifted = prepare_layer(true, 10.0f);
  ASSERT_EQ(shifted.size(), 2u);
  EXPECT_NEAR(std::fabs(shifted[0][1] - bold[0][1]), 10.0f, 1e-3f);
  EXPECT_FLOAT_EQ(shifted[0][0], bold[0][0]);
}

TEST(PrepareText, GlyphsAreTessellatedWithRoundStrokes) {
  REQUIRE_FONT();
  TextPrepareFixture f;
  TextContent c = text_of("A");
  c.stroke_width = core::Property<float>(2.5f);
  f.run(c);
  ASSERT_EQ(f.tess.shapes.size(), 1u);
  const core::Shape& s = f.tess.shapes[0];
  EXPECT_EQ(s.stroke_width, 2.5f);
  EXPECT_EQ(s.stroke_line_cap, core::StrokeLineCap::Round);
  EXPECT_EQ(s.stroke_line_join, core::StrokeLineJoin::Round);
  EXPECT_EQ(s.trim_start, 0.0f);
  EXPECT_EQ(s.trim_end, 1.0f);
  EXPECT_EQ(s.stroke_dash_length, 0.0f);
  EXPECT_EQ(s.stroke_taper_start, 0.0f);
}

// The real tessellator turns glyph outlines into non-empty meshes inside the
// glyph's advance.
TEST(PrepareText, RealTessellatorFillsGlyphs) {
  REQUIRE_FONT();
  RenderCache cache;
  CountedGenerator gen;
  FixedHooks hooks;
  hooks.context.system.number = 0.0f;
  TextContent c = text_of("Ab");
  c.stroke_width = core::Property<float>(2.0f);
  const auto d = prepare_text(c, make_context(cache, gen, hooks), kLayer, frame_projection(64, 64));
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->draws.size(), 4u);
  for (const auto& [first, count] : d->draws) {
    EXPECT_GT(count, 0u);
    EXPECT_EQ(count % 3, 0u);
  }
  // Two 50-pixel glyphs with a 2-pixel stroke: about an em high, and wider
  // than one glyph but narrower than three ems.
  const float height = d->aabb[3] - d->aabb[1];
  const float width = d->aabb[2] - d->aabb[0];
  EXPECT_GT(height, 25.0f);
  EXPECT_LT(height, 60.0f);
  EXPECT_GT(width, 40.0f);
  EXPECT_LT(width, 150.0f);
  const auto max_index = *std::max_element(d->indices.begin(), d->indices.end());
  EXPECT_LT(max_index, d->vertices.size());
}

}  // namespace
}  // namespace quorble::render
