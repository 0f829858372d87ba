// Colour and gradient editing: the rules as tables, then the wheel, the hex
// row, the mixed numbers, the stop editor and the colour row in the
// headless kit harness.
#include "ui/inspector/widgets/color_gradient_picker/color_gradient_picker.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cmath>

#include "command/history.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/inspector/widgets/color_gradient_picker/picker_internal.h"
#include "kit_harness.h"

namespace quorble::ui::inspector {
namespace {

using core::Color;
using core::ColorStyle;
using core::ColorValue;
using core::GradientStop;
using testing::KitHarness;
namespace edit = color_edit;

// ---- 8-bit forms and hex ------------------------------------------------------

TEST(ColorRules, Color32ClampsRoundsAndPremultiplies) {
  struct Case {
    Color in;
    theme::Color32 want;
  };
  const Case cases[] = {
      {{1, 0, 0, 0}, {0, 0, 0, 0}},
      {{0.5f, 0.5f, 0.5f, 1}, {128, 128, 128, 255}},
      {{2, -1, NAN, 1}, {255, 0, 0, 255}},
      {{1, 1, 1, 0.5f}, {128, 128, 128, 128}},
  };
  for (const Case& c : cases) {
    const theme::Color32 got = color32(c.in);
    EXPECT_EQ(got, c.want) << int(got.r) << " " << int(got.g) << " " << int(got.b) << " " << int(got.a);
  }
  // 0.5 × 255 = 127.5 rounds away from zero.
  EXPECT_EQ(hex_color_text({0.5f, 1.0f, 0.0f, 1.0f}), "#80FF00");
}

TEST(ColorRules, HexFormsAcceptedAndRefused) {
  struct Case {
    const char* text;
    std::optional<std::array<std::uint8_t, 3>> want;
  };
  using B = std::array<std::uint8_t, 3>;
  const Case cases[] = {
      {"  ff8000 ", B{255, 128, 0}},
      {"#FF8000", B{255, 128, 0}},
      {"#a0B1c2", B{0xA0, 0xB1, 0xC2}},
      {"\u3000#000000\u00A0", B{0, 0, 0}},  // Unicode white space is trimmed
      {"#FFF", std::nullopt},
      {"FF8000AA", std::nullopt},
      {"#GG0000", std::nullopt},
      {"##FF8000", std::nullopt},
      {"#FF 8000", std::nullopt},
      {"\xEF\xBC\x83" "FF8000", std::nullopt},  // a full-width number sign
      {"0xFF80", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_hex_color_text(c.text), c.want) << c.text;
}

// ---- Hue, saturation, value and the wheel ----------------------------------------

TEST(ColorRules, HsvRoundTripAndGreysKeepTheRememberedHue) {
  const Color orange{1.0f, 0.5f, 0.0f, 0.25f};
  const Hsv hsv = color_to_hsv(orange, std::nullopt);
  EXPECT_NEAR(hsv.h, 30.0f / 360.0f, 1e-6);
  EXPECT_NEAR(hsv.s, 1.0f, 1e-6);
  EXPECT_NEAR(hsv.v, 1.0f, 1e-6);
  Color back{0, 0, 0, 0.25f};
  set_rgb_from_hsv(back, hsv);
  EXPECT_NEAR(back.r, 1.0f, 1e-6);
  EXPECT_NEAR(back.g, 0.5f, 1e-6);
  EXPECT_NEAR(back.b, 0.0f, 1e-6);
  EXPECT_EQ(back.a, 0.25f);
  EXPECT_EQ(color_to_hsv({0.4f, 0.4f, 0.4f, 1}, 0.6f).h, 0.6f);
  EXPECT_EQ(color_to_hsv({0.4f, 0.4f, 0.4f, 1}, std::nullopt).h, 0.0f);
  EXPECT_NEAR(color_to_hsv({1, 0, 0, 1}, 0.6f).h, 0.0f, 1e-6);
}

TEST(ColorRules, WheelGrabReachesFourPointsPastTheRing) {
  const ColorWheelGeometry g = color_wheel_geometry({0, 0, 200, 200});
  EXPECT_NEAR(g.outer, 94.0f, 1e-4);
  EXPECT_NEAR(g.thickness, 15.0f, 1e-4);
  EXPECT_NEAR(g.triangle, 71.0f, 1e-4);
  struct Case {
    float dx, dy;
    WheelGrab want;
  };
  const Case cases[] = {
      {g.outer + 3.0f, 0, WheelGrab::Ring},  {g.outer + 5.0f, 0, WheelGrab::Nothing},
      {0, -(g.inner + 1.0f), WheelGrab::Ring}, {0, 0, WheelGrab::Triangle},
      {0, -(g.triangle + 1.0f), WheelGrab::Triangle},  // just outside the tip, inside the tolerance
      {-60.0f, -30.0f, WheelGrab::Nothing},
  };
  for (const Case& c : cases) EXPECT_EQ(wheel_grab_at(g, g.cx + c.dx, g.cy + c.dy), c.want) << c.dx << " " << c.dy;
  EXPECT_NEAR(wheel_hue_at(g, g.cx, g.cy - 50), 0.0f, 1e-6);
  EXPECT_NEAR(wheel_hue_at(g, g.cx + 50, g.cy), 0.25f, 1e-6);
  const auto [s, v] = wheel_saturation_value_at(g, g.white_x, g.white_y);
  EXPECT_NEAR(s, 0.0f, 1e-5);
  EXPECT_NEAR(v, 1.0f, 1e-5);
  const auto [s2, v2] = wheel_saturation_value_at(g, g.black_x + 30, g.black_y + 30);
  EXPECT_NEAR(v2, 0.0f, 1e-5);
  EXPECT_EQ(s2, 0.0f);
}

struct WheelPanel {
  KitHarness h{500, 400};
  Color color{0.2f, 0.6f, 0.2f, 0.8f};
  toolkit::WidgetId id = 0;
  ColorWheelGeometry g;
  bool changed = false;
  bool stepping = false;
  // One frame; inside a harness gesture (which steps itself) the body alone.
  void frame() {
    if (stepping) return body();
    stepping = true;
    h.step([&] { body(); });
    stepping = false;
  }
  void body() {
    id = toolkit::salt_id(toolkit::current_scope_id(), "wheel");
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float side = color_wheel_side(toolkit::available_width());
    g = color_wheel_geometry({p.x, p.y, p.x + side, p.y + side});
    changed = custom_hsv_picker(h.ui(), id, color);
  }
};

TEST(ColorWheel, ADragFromTheRingIntoTheTriangleKeepsChangingTheHueAndAReleaseClearsTheGrab) {
  WheelPanel w;
  w.frame();
  const float mid = (w.g.outer + w.g.inner) * 0.5f;
  w.h.move(w.g.cx + mid, w.g.cy);
  w.frame();
  w.h.button(w.g.cx + mid, w.g.cy, true);
  w.frame();
  EXPECT_EQ(color_wheel_grab(w.h.ui(), w.id), WheelGrab::Ring);
  EXPECT_NEAR(*color_wheel_hue(w.h.ui(), w.id), 0.25f, 1e-3);
  // Into the triangle, at the bottom: the hue follows the angle.
  for (int i = 1; i <= 6; ++i) {
    w.h.move(w.g.cx + mid - i * (mid / 6.0f), w.g.cy + i * 5.0f);
    w.frame();
  }
  EXPECT_EQ(color_wheel_grab(w.h.ui(), w.id), WheelGrab::Ring);
  EXPECT_NEAR(*color_wheel_hue(w.h.ui(), w.id), 0.5f, 1e-3);
  EXPECT_EQ(w.color.a, 0.8f);
  w.h.button(w.g.cx, w.g.cy + 30.0f, false);
  w.frame();
  EXPECT_FALSE(color_wheel_grab(w.h.ui(), w.id).has_value());
}

TEST(ColorWheel, APressOutsideGrabsNothingAndTheDragChangesNothing) {
  WheelPanel w;
  w.frame();
  const float x = w.g.cx + w.g.outer + 5.0f;
  w.h.move(x, w.g.cy);
  w.frame();
  w.h.button(x, w.g.cy, true);
  w.frame();
  EXPECT_EQ(color_wheel_grab(w.h.ui(), w.id), WheelGrab::Nothing);
  const Color before = w.color;
  for (int i = 1; i <= 5; ++i) {
    w.h.move(x - i * 15.0f, w.g.cy);
    w.frame();
    EXPECT_FALSE(w.changed);
  }
  EXPECT_EQ(w.color, before);
  w.h.button(x - 75.0f, w.g.cy, false);
  w.frame();
}

TEST(ColorWheel, AGreyKeepsTheHueMarkerWhereTheUserLeftIt) {
  WheelPanel w;
  w.frame();
  // Pick a blue-ish hue on the ring.
  const float mid = (w.g.outer + w.g.inner) * 0.5f;
  const float x = w.g.cx - mid * std::sin(2.0f * 3.14159265f * 0.1f);
  const float y = w.g.cy + mid * std::cos(2.0f * 3.14159265f * 0.1f);
  w.h.click(x, y, [&] { w.body(); });
  w.frame();
  const float hue = *color_wheel_hue(w.h.ui(), w.id);
  EXPECT_NEAR(hue, 0.6f, 1e-3);
  // The colour becomes a grey elsewhere (the hex row, an undo).
  w.color = {0.5f, 0.5f, 0.5f, 1.0f};
  w.frame();
  w.frame();
  EXPECT_NEAR(*color_wheel_hue(w.h.ui(), w.id), hue, 1e-6);
}

// ---- Hex row ----------------------------------------------------------------------

TEST(HexRow, ARefusedTextShowsAsTypedUntilFocusLeaves) {
  KitHarness h(500, 200);
  Color color{0.0f, 0.0f, 1.0f, 0.5f};
  const toolkit::WidgetId id = 4242;
  bool changed = false;
  toolkit::Rect field;
  const auto body = [&] {
    changed = hex_color_editor(h.ui(), id, color, editor_state::UiLanguage::English);
    for (const auto& w : toolkit::widget_infos(h.ui()))
      if (w.role == toolkit::WidgetRole::TextInput) field = w.bounds;
  };
  const auto frame = [&] { h.step(body); };
  frame();
  EXPECT_EQ(h.ui().get<std::string>(id), "#0000FF");
  const float fx = (field.min_x + field.max_x) * 0.5f, fy = (field.min_y + field.max_y) * 0.5f;
  h.click(fx, fy, body);
  for (int i = 0; i < 8; ++i) h.tap(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, body);
  h.text("#FFF");
  frame();
  EXPECT_FALSE(changed);
  EXPECT_EQ(h.ui().get<std::string>(id), "#FFF");
  EXPECT_EQ(color, (Color{0.0f, 0.0f, 1.0f, 0.5f}));
  h.text("0");
  frame();
  frame();
  EXPECT_EQ(h.ui().get<std::string>(id), "#FFF0");
  // Leaving the field shows the colour's own form again.
  h.click(field.max_x + 150.0f, 150.0f, body);
  frame();
  EXPECT_EQ(h.ui().get<std::string>(id), "#0000FF");
  // A whole form is taken while typing; alpha stays.
  h.click(fx, fy, body);
  for (int i = 0; i < 8; ++i) h.tap(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, body);
  h.text("ff8000");
  bool any_change = false;
  h.step([&] {
    any_change = hex_color_editor(h.ui(), id, color, editor_state::UiLanguage::English);
  });
  EXPECT_TRUE(any_change);
  EXPECT_EQ(color, (Color{1.0f, 128.0f / 255.0f, 0.0f, 0.5f}));
}

// ---- Nested numbers -------------------------------------------------------------------

TEST(NestedNumber, AMixedFieldShowsADashUntilClickedThenTheFirstValue) {
  KitHarness h(500, 200);
  const core::EntityId entity(3, 1);
  float x = 12.5f;
  bool changed = false;
  std::vector<toolkit::WidgetRecord> infos;
  const auto body = [&] {
    changed = edit_nested_number(h.ui(), entity, "fill_color", "gradient_center_x", x, true,
                                 {-3.4028235e38, 3.4028235e38, false}, std::nullopt);
    infos = toolkit::widget_infos(h.ui());
  };
  const auto frame = [&] { h.step(body); };
  frame();
  auto find = [&](toolkit::WidgetRole role) -> std::optional<toolkit::WidgetRecord> {
    for (const auto& w : infos)
      if (w.role == role) return w;
    return std::nullopt;
  };
  const auto dash = find(toolkit::WidgetRole::Button);
  ASSERT_TRUE(dash.has_value());
  EXPECT_EQ(dash->label, "-");
  EXPECT_FALSE(find(toolkit::WidgetRole::DragValue).has_value());
  const toolkit::Rect b = dash->bounds;
  EXPECT_NEAR(b.max_x - b.min_x, 56.0f, 1e-3);
  h.click((b.min_x + b.max_x) * 0.5f, (b.min_y + b.max_y) * 0.5f, body);
  EXPECT_FALSE(changed);
  frame();
  const auto number = find(toolkit::WidgetRole::DragValue);
  ASSERT_TRUE(number.has_value());
  EXPECT_NE(number->label.find("12.5"), std::string::npos) << number->label;
  EXPECT_EQ(x, 12.5f);
}

// ---- Multi-target edits --------------------------------------------------------------

ColorValue solid(Color c) { return ColorValue::make_solid(c); }

TEST(ColorBinding, AnAngleEditOnASolidTargetMakesItsPointsExplicitAndKeepsTheRest) {
  ColorValue target = solid({0.2f, 0.3f, 0.4f, 0.5f});
  target.gradient_center = {5.0f, 6.0f};
  target.gradient_length = 321.0f;
  target.legacy_solid_storage = true;
  ColorValueBindingEdit e;
  e.value = solid({1, 0, 0, 1});
  e.value.style = ColorStyle::Linear;
  e.value.gradient_angle = -30.0f;
  e.value.gradient_center = {99.0f, 99.0f};
  e.changed = edit::kAngle;
  const ColorValue out = e.apply_to_with_gradient_defaults(target, true, true, kGradientDefaults);
  EXPECT_EQ(target.style, ColorStyle::Solid);
  EXPECT_TRUE(target.gradient_points_explicit);
  EXPECT_FALSE(target.legacy_solid_storage);
  EXPECT_EQ(target.gradient_angle, 330.0f);
  EXPECT_EQ(target.gradient_center, (core::Vec2{5.0f, 6.0f}));
  EXPECT_EQ(target.gradient_length, 321.0f);
  EXPECT_EQ(target.solid, (Color{0.2f, 0.3f, 0.4f, 0.5f}));
  EXPECT_EQ(out, target);
}

TEST(ColorBinding, WithoutAlphaTheResultIsOpaqueWhileTheTargetKeepsItsAlphas) {
  ColorValue target = solid({0.2f, 0.3f, 0.4f, 0.5f});
  target.gradient_start.a = 0.25f;
  ColorValueBindingEdit e;
  e.value = solid({1, 0, 0, 0.1f});
  e.changed = edit::kSolid;
  const ColorValue out = e.apply_to_with_gradient_defaults(target, false, false, kGradientDefaults);
  EXPECT_EQ(out.solid, (Color{1, 0, 0, 1}));
  EXPECT_EQ(out.gradient_start.a, 1.0f);
  EXPECT_EQ(target.solid, (Color{1, 0, 0, 0.1f}));
  EXPECT_EQ(target.gradient_start.a, 0.25f);
}

TEST(ColorBinding, ASeedTurnsOnlySolidTargetsWithoutExplicitPointsIntoTheDefaultGradient) {
  ColorValueBindingEdit e;
  e.value = solid({0, 1, 0, 1});
  e.value.style = ColorStyle::Linear;
  e.changed = edit::kStyle | edit::kSeedGradient;
  ColorValue plain = solid({1, 0, 0, 1});
  ColorValue explicit_points = solid({0, 0, 1, 1});
  explicit_points.gradient_points_explicit = true;
  explicit_points.gradient_angle = 12.0f;
  ColorValue radial = solid({1, 1, 0, 1});
  radial.style = ColorStyle::Radial;
  radial.gradient_angle = 45.0f;
  // Three targets, as a multi-layer owner applies one edit to each.
  for (ColorValue* t : {&plain, &explicit_points, &radial})
    (void)e.apply_to_with_gradient_defaults(*t, true, true, kGradientDefaults);
  EXPECT_EQ(plain.style, ColorStyle::Linear);
  EXPECT_EQ(plain.gradient_start, (Color{1, 0, 0, 1}));
  EXPECT_EQ(plain.gradient_end, (Color{0, 0, 0, 1}));
  EXPECT_EQ(plain.gradient_angle, -90.0f);
  EXPECT_EQ(plain.gradient_length, 100.0f);
  EXPECT_EQ(plain.gradient_radius, 100.0f);
  EXPECT_TRUE(plain.gradient_points_explicit);
  EXPECT_EQ(explicit_points.style, ColorStyle::Linear);
  EXPECT_EQ(explicit_points.gradient_angle, 12.0f);
  EXPECT_EQ(radial.style, ColorStyle::Linear);
  EXPECT_EQ(radial.gradient_angle, 45.0f);
}

TEST(ColorBinding, StopsAreSortedByPositionThenIdAndClamped) {
  ColorValueBindingEdit e;
  e.value = solid({0, 0, 0, 1});
  e.value.gradient_stops[0] = {7, 0.5f, {1, 0, 0, 1}};
  e.value.gradient_stops[1] = {3, 0.5f, {0, 1, 0, 1}};
  e.value.gradient_stops[2] = {1, 1.5f, {0, 0, 1, 1}};
  e.value.gradient_stop_count = 3;
  e.changed = edit::kStops;
  ColorValue target = solid({1, 1, 1, 1});
  (void)e.apply_to_with_gradient_defaults(target, true, true, kGradientDefaults);
  ASSERT_EQ(target.gradient_stop_count, 3u);
  EXPECT_EQ(target.gradient_stops[0].id, 3u);
  EXPECT_EQ(target.gradient_stops[1].id, 7u);
  EXPECT_EQ(target.gradient_stops[2].position, 1.0f);
  EXPECT_EQ(target.gradient_end, (Color{0, 0, 1, 1}));
}

// ---- Fill styles -------------------------------------------------------------------------

TEST(FillStyle, EntriesAndTheLitEntry) {
  using E = FillStyleEntry;
  EXPECT_EQ(fill_style_entries(true, true), (std::vector<E>{E::Solid, E::Linear, E::Radial, E::None}));
  EXPECT_EQ(fill_style_entries(true, false), (std::vector<E>{E::Solid, E::Linear, E::Radial}));
  EXPECT_EQ(fill_style_entries(false, true), (std::vector<E>{E::Solid, E::None}));
  EXPECT_TRUE(fill_style_entries(false, false).empty());
  const ColorValue red = solid({1, 0, 0, 1});
  const ColorValue clear = solid({1, 0, 0, 0});
  ColorValue linear = red;
  linear.style = ColorStyle::Linear;
  ColorValue radial = red;
  radial.style = ColorStyle::Radial;
  struct Case {
    std::vector<ColorValue> values;
    bool allow_alpha;
    std::optional<E> want;
  };
  const Case cases[] = {
      {{red}, true, E::Solid},          {{clear}, true, E::None},           {{clear}, false, E::Solid},
      {{linear}, true, E::Linear},      {{red, red}, true, E::Solid},       {{red, clear}, true, std::nullopt},
      {{red, linear}, true, std::nullopt}, {{linear, radial}, true, std::nullopt}, {{linear, linear}, true, E::Linear},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(current_fill_style_entry(c.values, c.values.front(), true, c.allow_alpha), c.want)
        << c.values.size() << " " << c.allow_alpha;
  }
}

TEST(FillStyle, PicksFlagWhatTheyChange) {
  using E = FillStyleEntry;
  // Solid on a value that reads as None.
  ColorValue none = solid({1, 0, 0, 0});
  EXPECT_EQ(apply_fill_style_pick(none, E::Solid, false), edit::kStyle | edit::kSolid);
  EXPECT_EQ(none.solid.a, 1.0f);
  // Linear on red without explicit points seeds red to black.
  ColorValue red = solid({1, 0, 0, 1});
  EXPECT_EQ(apply_fill_style_pick(red, E::Linear, false), edit::kStyle | edit::kSeedGradient);
  EXPECT_EQ(red.gradient_start, (Color{1, 0, 0, 1}));
  EXPECT_EQ(red.gradient_end, (Color{0, 0, 0, 1}));
  EXPECT_EQ(red.gradient_angle, -90.0f);
  // Linear on a value with explicit points keeps its geometry.
  ColorValue kept = solid({0, 1, 0, 1});
  kept.gradient_points_explicit = true;
  kept.gradient_angle = 33.0f;
  kept.gradient_length = 250.0f;
  kept.gradient_end = {0, 0, 1, 1};
  EXPECT_EQ(apply_fill_style_pick(kept, E::Linear, false), edit::kStyle | edit::kSeedGradient);
  EXPECT_EQ(kept.gradient_angle, 33.0f);
  EXPECT_EQ(kept.gradient_length, 250.0f);
  EXPECT_EQ(kept.gradient_end, (Color{0, 0, 1, 1}));
  // Radial on Linear: only the style, plus the seed when mixed.
  ColorValue lin = kept;
  EXPECT_EQ(apply_fill_style_pick(lin, E::Radial, false), edit::kStyle);
  EXPECT_EQ(lin.style, ColorStyle::Radial);
  ColorValue lin2 = kept;
  EXPECT_EQ(apply_fill_style_pick(lin2, E::Radial, true), edit::kStyle | edit::kSeedGradient);
  // The lit entry again: nothing.
  ColorValue same = kept;
  EXPECT_EQ(apply_fill_style_pick(same, E::Linear, false), 0);
  EXPECT_EQ(same, kept);
  // None, even when it already reads as None.
  ColorValue again = solid({1, 0, 0, 0});
  EXPECT_EQ(apply_fill_style_pick(again, E::None, false), edit::kStyle | edit::kSolid);
}

TEST(GradientFields, AnglesAreComparedNormalisedAndBlendsClamped) {
  const auto with = [](float angle, float radius, float x = 0.0f) {
    ColorValue v = solid({1, 0, 0, 1});
    v.style = ColorStyle::Linear;
    v.gradient_angle = angle;
    v.gradient_radius = radius;
    v.gradient_center = {x, 0.0f};
    return v;
  };
  const auto same = gradient_mixed_fields(std::vector<ColorValue>{with(350, 100), with(-10, 150), with(710, 100)});
  EXPECT_FALSE(same.angle);
  EXPECT_FALSE(same.blend);
  EXPECT_FALSE(same.center_x);
  const auto differ = gradient_mixed_fields(std::vector<ColorValue>{with(350, 100), with(10, 40, 1.0f)});
  EXPECT_TRUE(differ.angle);
  EXPECT_TRUE(differ.blend);
  EXPECT_TRUE(differ.center_x);
  EXPECT_FALSE(differ.center_y);
  EXPECT_FALSE(differ.length);
}

TEST(ColorPopup, TypedSizeBelowZeroStoresZeroAndBlendAboveHundredStoresHundred) {
  KitHarness h(600, 900);
  editor_state::EditorState state;
  state.ui_language = editor_state::UiLanguage::English;
  ColorValue working = solid({1, 0, 0, 1});
  working.style = ColorStyle::Linear;
  working.gradient_length = 100.0f;
  working.gradient_radius = 40.0f;
  const std::vector<ColorValue> values{working};
  ColorEditFlags flags = 0;
  ColorEditFlags seen = 0;
  std::vector<toolkit::WidgetRecord> infos;
  const auto body = [&] {
    ColorPopupInputs in;
    in.state = &state;
    in.values = values;
    in.working = &working;
    in.entity = core::EntityId(9, 1);
    in.property = "fill_color";
    flags = color_popup_body(h.ui(), in);
    seen |= flags;
    infos = toolkit::widget_infos(h.ui());
  };
  h.step(body);
  std::optional<toolkit::Rect> size, blend;
  for (const auto& w : infos) {
    if (w.role == toolkit::WidgetRole::DragValue && w.label == "100.000%") size = w.bounds;
    if (w.role == toolkit::WidgetRole::DragValue && w.label == "40.000%") blend = w.bounds;
  }
  ASSERT_TRUE(size && blend);
  const auto type_into = [&](const toolkit::Rect& r, const char* text) {
    h.click((r.min_x + r.max_x) * 0.5f, (r.min_y + r.max_y) * 0.5f, body);
    for (int i = 0; i < 10; ++i) h.tap(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, body);
    h.text(text);
    h.step(body);
    h.tap(SDLK_RETURN, SDL_SCANCODE_RETURN, body);
    for (int i = 0; i < 25; ++i) h.step(body);
  };
  type_into(*size, "-20");
  EXPECT_EQ(working.gradient_length, 0.0f);
  EXPECT_TRUE(seen & edit::kLength);
  EXPECT_TRUE(working.gradient_points_explicit);
  seen = 0;
  type_into(*blend, "150");
  EXPECT_EQ(working.gradient_radius, 100.0f);
  EXPECT_EQ(seen, edit::kBlend);
}

// ---- Stop rules -----------------------------------------------------------------------

ColorValue three_stops() {
  ColorValue v = solid({1, 1, 1, 1});
  v.style = ColorStyle::Linear;
  const GradientStop stops[] = {{1, 0.0f, {1, 0, 0, 1}}, {2, 0.5f, {0, 1, 0, 1}}, {3, 1.0f, {0, 0, 1, 1}}};
  EXPECT_TRUE(v.set_gradient_stops(stops));
  return v;
}

TEST(GradientStops, DeletingSelectsTheStopAtTheIndexOrTheNewLast) {
  ColorValue last = three_stops();
  EXPECT_EQ(delete_gradient_stop(last, 3), 2u);
  EXPECT_EQ(last.gradient_stop_count, 2u);
  EXPECT_EQ(last.gradient_end, (Color{0, 1, 0, 1}));
  EXPECT_FALSE(delete_gradient_stop(last, 2).has_value());
  ColorValue middle = three_stops();
  EXPECT_EQ(delete_gradient_stop(middle, 2), 3u);
}

TEST(GradientStops, TiesGoToTheLowerId) {
  ColorValue v = solid({1, 1, 1, 1});
  const GradientStop stops[] = {{5, 0.3f, {1, 0, 0, 1}}, {4, 0.3f, {0, 1, 0, 1}}};
  ASSERT_TRUE(v.set_gradient_stops(stops));
  const auto shown = shown_gradient_stops(v);
  EXPECT_EQ(shown[0].id, 4u);
  EXPECT_EQ(shown[nearest_gradient_stop(shown, 0.3f)].id, 4u);
}

// ---- The stop editor in a panel ------------------------------------------------------

struct StopPanel {
  KitHarness h{600, 800};
  ColorValue value;
  core::EntityId entity{4, 1};
  GradientBarGeometry g;
  bool changed = false;
  std::vector<toolkit::WidgetRecord> infos;
  bool stepping = false;
  explicit StopPanel(ColorValue v) : value(v) { frame(); }
  // One frame; inside a harness gesture (which steps itself) the body alone.
  void frame() {
    if (stepping) return body();
    stepping = true;
    h.step([&] { body(); });
    stepping = false;
  }
  void body() {
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float width = std::clamp(toolkit::available_width(), 220.0f, 360.0f);
    g = gradient_bar_geometry({p.x, p.y, p.x + width, p.y + 44.0f});
    changed = gradient_stop_editor(h.ui(), entity, "fill_color", value, true, "Alpha",
                                   editor_state::UiLanguage::English);
    infos = toolkit::widget_infos(h.ui());
  }
  // Frames that let a double-click window pass.
  void idle() {
    for (int i = 0; i < 25; ++i) frame();
  }
  float x_at(float t) const { return g.left + t * (g.right - g.left); }
  float y() const { return (g.strip_top + g.strip_bottom) * 0.5f; }
  // Whether a frame of the click reported a change.
  bool click_at(float x) {
    bool any = false;
    stepping = true;
    h.click(x, y(), [&] {
      body();
      any |= changed;
    });
    stepping = false;
    idle();
    return any;
  }
  std::optional<uint32_t> selected() { return selected_gradient_stop(h.ui(), entity, "fill_color"); }
  toolkit::Rect find(toolkit::WidgetRole role, std::string_view label) const {
    for (const auto& w : infos)
      if (w.role == role && w.label == label) return w.bounds;
    return {};
  }
};

ColorValue implicit_gradient() {
  ColorValue v = solid({1, 0, 0, 1});
  v.style = ColorStyle::Linear;
  v.gradient_start = {1, 0, 0, 1};
  v.gradient_end = {0, 0, 1, 1};
  v.gradient_stop_count = 0;
  return v;
}

TEST(StopEditor, AClickBetweenTheMarkersAddsStopThreeInTheGradientsColour) {
  StopPanel p(implicit_gradient());
  // On entry the implicit stops became explicit, without a change.
  EXPECT_FALSE(p.changed);
  EXPECT_EQ(p.value.gradient_stop_count, 2u);
  const ColorValue before = p.value;
  const float t = 0.25f;
  EXPECT_TRUE(p.click_at(p.x_at(t)));
  ASSERT_EQ(p.value.gradient_stop_count, 3u);
  const GradientStop& added = p.value.gradient_stops[1];
  EXPECT_EQ(added.id, 3u);
  EXPECT_NEAR(added.position, t, 0.01f);
  const Color want = before.sample_gradient_with_blend(added.position, 100.0f);
  EXPECT_NEAR(added.color.r, want.r, 1e-5);
  EXPECT_NEAR(added.color.b, want.b, 1e-5);
  EXPECT_EQ(p.selected(), 3u);
}

TEST(StopEditor, EightPointsFromAMarkerSelectsItTenPointsAddsOne) {
  StopPanel p(three_stops());
  p.click_at(p.x_at(0.5f) + 8.0f);
  EXPECT_EQ(p.value.gradient_stop_count, 3u);
  EXPECT_EQ(p.selected(), 2u);
  p.click_at(p.x_at(0.0f) + 10.0f);
  EXPECT_EQ(p.value.gradient_stop_count, 4u);
  EXPECT_EQ(p.selected(), 4u);
}

TEST(StopEditor, DraggingTheSelectedStopPastItsNeighbourKeepsItSelected) {
  ColorValue v = solid({1, 1, 1, 1});
  v.style = ColorStyle::Linear;
  const GradientStop four[] = {
      {1, 0.0f, {1, 0, 0, 1}}, {2, 0.3f, {0, 1, 0, 1}}, {3, 0.6f, {0, 0, 1, 1}}, {4, 1.0f, {1, 1, 1, 1}}};
  ASSERT_TRUE(v.set_gradient_stops(four));
  StopPanel p(v);
  const auto drag = [&](float from, float to) {
    const float x0 = p.x_at(from), x1 = p.x_at(to);
    p.h.move(x0, p.y());
    p.frame();
    p.h.button(x0, p.y(), true);
    p.frame();
    for (int i = 1; i <= 10; ++i) {
      p.h.move(x0 + (x1 - x0) * static_cast<float>(i) / 10.0f, p.y());
      p.frame();
    }
    p.h.button(x1, p.y(), false);
    p.frame();
    p.idle();
  };
  const auto ids = [&] {
    std::vector<uint32_t> out;
    for (const auto& s : shown_gradient_stops(p.value)) out.push_back(s.id);
    return out;
  };
  drag(0.3f, 0.8f);
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 3, 2, 4}));
  EXPECT_NEAR(p.value.gradient_stops[2].position, 0.8f, 0.01f);
  EXPECT_EQ(p.selected(), 2u);
  // A drag that starts away from every marker moves the selected stop.
  drag(0.45f, 0.1f);
  EXPECT_EQ(ids(), (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_NEAR(p.value.gradient_stops[1].position, 0.1f, 0.01f);
  EXPECT_EQ(p.selected(), 2u);
}

TEST(StopEditor, BackspaceOnTheBarDeletesTheLastStopAndSelectsTheNewLastButNotFromTheHexField) {
  StopPanel p(three_stops());
  p.click_at(p.x_at(1.0f));
  EXPECT_EQ(p.selected(), 3u);
  // Into the hex field of the stop: Backspace edits the text only.
  const toolkit::Rect hex = p.find(toolkit::WidgetRole::TextInput, "#0000FF");
  ASSERT_GT(hex.max_x, hex.min_x);
  p.h.click((hex.min_x + hex.max_x) * 0.5f, (hex.min_y + hex.max_y) * 0.5f, [&] { p.body(); });
  p.h.tap(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, [&] { p.body(); });
  EXPECT_EQ(p.value.gradient_stop_count, 3u);
  p.idle();
  // Back on the bar: the key deletes the selected stop.
  p.click_at(p.x_at(1.0f));
  p.h.tap(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, [&] { p.body(); });
  EXPECT_EQ(p.value.gradient_stop_count, 2u);
  EXPECT_EQ(p.selected(), 2u);
  // At two stops the key deletes nothing.
  p.h.tap(SDLK_DELETE, SDL_SCANCODE_DELETE, [&] { p.body(); });
  EXPECT_EQ(p.value.gradient_stop_count, 2u);
}

TEST(StopEditor, WithTwentyStopsAClickOnTheBarDoesNothing) {
  ColorValue v = solid({1, 1, 1, 1});
  v.style = ColorStyle::Linear;
  std::vector<GradientStop> stops;
  for (uint32_t i = 0; i < 20; ++i) stops.push_back({i + 1, static_cast<float>(i) / 40.0f, {1, 0, 0, 1}});
  ASSERT_TRUE(v.set_gradient_stops(stops));
  StopPanel p(v);
  const ColorValue before = p.value;
  EXPECT_FALSE(p.click_at(p.x_at(0.8f)));
  EXPECT_EQ(p.value, before);
}

// ---- The row ---------------------------------------------------------------------------

class ColorRow : public ::testing::Test {
 protected:
  void SetUp() override {
    layer = comp.create_entity("Shape");
    core::ShapeContent s;
    s.fill_color.set_base(solid({1, 0, 0, 1}));
    comp.set_content(layer, core::Content(std::move(s)));
    state.ui_language = editor_state::UiLanguage::English;
  }
  // One frame; inside a harness gesture (which steps itself) the body alone.
  void frame(const std::function<void()>& before = {}, const std::function<void()>& after = {}) {
    const auto body = [&] {
      if (before) before();
      changed = show_color_value_property(h.ui(), "Fill Color", layer, "fill_color", solid({0, 1, 0, 1}), true,
                                          true, comp, state, history);
      if (after) after();
      infos = toolkit::widget_infos(h.ui());
    };
    if (stepping) return body();
    h.step(body);
  }
  // A harness gesture whose frames run `frame`.
  void click(float x, float y, const std::function<void()>& frame_body) {
    stepping = true;
    h.click(x, y, frame_body);
    stepping = false;
  }
  void tap(int32_t key, int32_t scan, const std::function<void()>& frame_body) {
    stepping = true;
    h.tap(key, scan, frame_body);
    stepping = false;
  }
  bool stepping = false;
  toolkit::Rect find(toolkit::WidgetRole role, std::string_view label) const {
    for (const auto& w : infos)
      if (w.role == role && w.label == label) return w.bounds;
    return {};
  }
  ColorValue stored() const {
    const auto v = comp.get_property_unified(layer, "fill_color");
    return std::get<ColorValue>(*v);
  }
  KitHarness h{700, 800};
  core::Composition comp;
  command::CommandHistory history;
  editor_state::EditorState state;
  core::EntityId layer;
  bool changed = false;
  std::vector<toolkit::WidgetRecord> infos;
};

TEST_F(ColorRow, TwoTargetsDifferingOnlyInLegacyStorageAreMixed) {
  ColorValue a = solid({1, 0, 0, 1});
  ColorValue b = a;
  b.legacy_solid_storage = true;
  EXPECT_TRUE(color_values_mixed(std::vector<ColorValue>{a, b}));
  EXPECT_FALSE(color_values_mixed(std::vector<ColorValue>{a, a}));
  EXPECT_FALSE(color_values_mixed(std::vector<ColorValue>{}));
}

TEST_F(ColorRow, WithABindingAndNoKeyframeStateTheToggleIsDisabled) {
  frame([&] { set_color_value_binding_override(h.ui(), layer, "fill_color", std::vector<ColorValue>{stored()}); });
  const auto slots = infos;
  // The keyframe slot is the first area of the row.
  const toolkit::Rect swatch = find(toolkit::WidgetRole::Button, "Fill Color");
  ASSERT_GT(swatch.max_x, swatch.min_x);
  const float kx = 12.0f, ky = (swatch.min_y + swatch.max_y) * 0.5f;
  const auto cycle = [&] {
    frame([&] { set_color_value_binding_override(h.ui(), layer, "fill_color", std::vector<ColorValue>{stored()}); },
          [&] {
            EXPECT_FALSE(take_color_value_binding_keyframe_click(h.ui(), layer, "fill_color"));
            set_color_value_binding_override(h.ui(), layer, "fill_color", std::nullopt);
          });
  };
  click(kx, ky, cycle);
  EXPECT_EQ(history.undo_count(), 0u);
  EXPECT_TRUE(comp.get_keyframes(layer, "fill_color").value_or(std::vector<core::Keyframe>{}).empty());
  // With a keyframe state the click is handed to the owner.
  bool clicked = false;
  const auto lit = [&] {
    frame(
        [&] {
          set_color_value_binding_override(h.ui(), layer, "fill_color", std::vector<ColorValue>{stored()});
          set_color_value_binding_keyframe(h.ui(), layer, "fill_color", false);
        },
        [&] { clicked |= take_color_value_binding_keyframe_click(h.ui(), layer, "fill_color"); });
  };
  for (int i = 0; i < 25; ++i) lit();
  click(kx, ky, lit);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(history.undo_count(), 0u);
}

TEST_F(ColorRow, WithoutABindingTheToggleKeysTheShownValueAndTheEyedropperArmsAndDisarms) {
  comp.config.frame_rate = 30;
  state.current_time = 1.01;
  frame();
  const toolkit::Rect swatch = find(toolkit::WidgetRole::Button, "Fill Color");
  ASSERT_GT(swatch.max_x, swatch.min_x);
  click(12.0f, (swatch.min_y + swatch.max_y) * 0.5f, [&] { frame(); });
  EXPECT_EQ(history.undo_count(), 1u);
  const auto keys = comp.get_keyframes(layer, "fill_color").value_or(std::vector<core::Keyframe>{});
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_DOUBLE_EQ(keys[0].time, 1.0);
  ASSERT_TRUE(keys[0].color_value.has_value());
  EXPECT_EQ(keys[0].color_value->solid, (Color{1, 0, 0, 1}));
  for (int i = 0; i < 25; ++i) frame();
  const toolkit::Rect pick = find(toolkit::WidgetRole::Button, "Eyedropper (Esc to cancel)");
  ASSERT_GT(pick.max_x, pick.min_x);
  click((pick.min_x + pick.max_x) * 0.5f, (pick.min_y + pick.max_y) * 0.5f, [&] { frame(); });
  ASSERT_TRUE(state.viewport.pending_color_pick.has_value());
  EXPECT_EQ(state.viewport.pending_color_pick->entity, layer);
  EXPECT_EQ(state.viewport.pending_color_pick->property, "fill_color");
  for (int i = 0; i < 25; ++i) frame();
  click((pick.min_x + pick.max_x) * 0.5f, (pick.min_y + pick.max_y) * 0.5f, [&] { frame(); });
  EXPECT_FALSE(state.viewport.pending_color_pick.has_value());
}

TEST_F(ColorRow, AWheelClickInThePopupIsOneUndoableCommit) {
  frame();
  const toolkit::Rect swatch = find(toolkit::WidgetRole::Button, "Fill Color");
  click((swatch.min_x + swatch.max_x) * 0.5f, (swatch.min_y + swatch.max_y) * 0.5f, [&] { frame(); });
  frame();
  ASSERT_TRUE(toolkit::is_popup_open(color_value_popup_id(layer, "fill_color")));
  for (int i = 0; i < 25; ++i) frame();
  // The wheel's square, named by the colour it holds.
  const toolkit::Rect wheel = find(toolkit::WidgetRole::Slider, "#FF0000");
  ASSERT_GT(wheel.max_x, wheel.min_x);
  // The middle of the triangle: a paler, darker red.
  const float cx = (wheel.min_x + wheel.max_x) * 0.5f;
  const float cy = (wheel.min_y + wheel.max_y) * 0.5f;
  bool any = false;
  click(cx, cy, [&] {
    frame();
    any |= changed;
  });
  EXPECT_TRUE(any);
  EXPECT_EQ(history.undo_count(), 1u);
  EXPECT_NE(stored().solid, (Color{1, 0, 0, 1}));
  EXPECT_TRUE(state.repaint_requested);
  ASSERT_TRUE(history.undo(comp));
  EXPECT_EQ(stored().solid, (Color{1, 0, 0, 1}));
}

TEST_F(ColorRow, ABindingRoutesTheEditToTheOwnerAndTouchesOnlyWhatChanged) {
  // Two targets: the owner hands both values; the row commits nothing.
  ColorValue first = solid({1, 0, 0, 1});
  ColorValue second = solid({0, 0, 1, 0.5f});
  second.gradient_angle = 10.0f;
  std::optional<ColorValueBindingEdit> edit;
  const auto owner = [&] {
    frame([&] { set_color_value_binding_override(h.ui(), layer, "fill_color", std::vector<ColorValue>{first, second}); },
          [&] {
            if (auto e = take_color_value_binding_edit(h.ui(), layer, "fill_color")) edit = e;
            set_color_value_binding_override(h.ui(), layer, "fill_color", std::nullopt);
          });
  };
  owner();
  const toolkit::Rect swatch = find(toolkit::WidgetRole::Button, "Fill Color");
  click((swatch.min_x + swatch.max_x) * 0.5f, (swatch.min_y + swatch.max_y) * 0.5f, owner);
  for (int i = 0; i < 25; ++i) owner();
  // The alpha row of the first value: type a new alpha.
  const toolkit::Rect alpha = find(toolkit::WidgetRole::DragValue, "100.0%");
  ASSERT_GT(alpha.max_x, alpha.min_x);
  click((alpha.min_x + alpha.max_x) * 0.5f, (alpha.min_y + alpha.max_y) * 0.5f, owner);
  for (int i = 0; i < 6; ++i) tap(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, owner);
  h.text("40");
  owner();
  tap(SDLK_RETURN, SDL_SCANCODE_RETURN, owner);
  ASSERT_TRUE(edit.has_value());
  EXPECT_EQ(edit->changed, edit::kSolid);
  EXPECT_EQ(history.undo_count(), 0u);
  ColorValue a = first, b = second;
  (void)edit->apply_to_with_gradient_defaults(a, true, true, kGradientDefaults);
  (void)edit->apply_to_with_gradient_defaults(b, true, true, kGradientDefaults);
  EXPECT_NEAR(a.solid.a, 0.4f, 1e-6);
  EXPECT_EQ(a.solid.r, 1.0f);
  // The second takes the edited solid colour as a whole and keeps its angle.
  EXPECT_EQ(b.solid, a.solid);
  EXPECT_EQ(b.gradient_angle, 10.0f);
}

}  // namespace
}  // namespace quorble::ui::inspector
