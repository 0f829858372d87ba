#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "command/history.h"
#include "core/components/content/null.h"
#include "core/components/content/shape.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/system/event_handler.h"
#include "ui/system/navigation.h"
#include "ui/viewport/drawing.h"
#include "ui/viewport/entity_drag.h"
#include "ui/viewport/interaction.h"
#include "ui/viewport/selection.h"
#include "ui/viewport/selection_overlay.h"
#include "ui/viewport/viewport.h"

namespace quorble::ui::viewport {
namespace {

using editor_state::EditorState;
using editor_state::ViewportTool;
namespace nav = system::navigation;

constexpr std::uint32_t kW = 800;
constexpr std::uint32_t kH = 600;
// The image fills the panel exactly: one composition pixel per point,
// screen (x, y) is composition (x - 400, 300 - y).
constexpr editor_state::ViewportRect kArea = {0.0f, 0.0f, 800.0f, 600.0f};

std::array<float, 2> vp_screen(float cx, float cy) { return {cx + 400.0f, 300.0f - cy}; }

// One frame of input at `pointer` with the given button events.
PointerFrameInput vp_frame(std::array<float, 2> pointer) {
  PointerFrameInput in;
  in.hovered = true;
  in.pointer = pointer;
  in.hover_position = pointer;
  return in;
}

struct ViewportFixture {
  core::Composition comp;
  EditorState state;
  command::CommandHistory history;

  ViewportFixture() {
    comp.config.width = kW;
    comp.config.height = kH;
    state.viewport.panel_rect = kArea;
    state.viewport.canvas_rect = kArea;
  }
  core::EntityId rect_layer(const char* name, float x, float y, float size) {
    const core::EntityId layer = comp.create_entity(name);
    core::ShapeContent s;
    s.width.set_base(size);
    s.height.set_base(size);
    comp.set_content(layer, core::Content(std::move(s)));
    place(layer, x, y);
    return layer;
  }
  core::EntityId null_layer(const char* name, float x, float y) {
    const core::EntityId layer = comp.create_entity(name);
    comp.set_content(layer, core::Content(core::NullContent{}));
    place(layer, x, y);
    return layer;
  }
  void place(core::EntityId layer, float x, float y) {
    comp.access_vec3_property_by_name(layer, "position",
                                      [&](core::Vec3Property& p) { p.combined().set_base(core::Vec3{x, y, 0.0f}); });
  }
  void edit(core::EntityId layer, void (*f)(core::LayerMetadata&)) {
    core::LayerMetadata m = *comp.get_layer(layer);
    f(m);
    ASSERT_TRUE(comp.set_layer(layer, m).has_value());
  }
  // A press and release at a composition point, as the records see it.
  void click_at(float cx, float cy, bool shift = false, bool command = false) {
    PointerFrameInput press = vp_frame(vp_screen(cx, cy));
    press.primary_pressed = press.primary_down = true;
    press.press_position = vp_screen(cx, cy);
    press.shift = shift;
    press.command = command;
    update_pointer_records(state.viewport, press, ViewportTool::Select, false, kArea, kW, kH);
    PointerFrameInput release = vp_frame(vp_screen(cx, cy));
    release.primary_released = release.clicked = true;
    release.shift = shift;
    release.command = command;
    update_pointer_records(state.viewport, release, ViewportTool::Select, false, kArea, kW, kH);
    handle_viewport_click(comp, state, kW, kH, nullptr);
  }
  // A press at one composition point dragged to another and released, with
  // the Selection tool's drag handling every frame.
  void drag(std::array<float, 2> from, std::array<float, 2> to, bool shift = false) {
    PointerFrameInput press = vp_frame(vp_screen(from[0], from[1]));
    press.primary_pressed = press.primary_down = true;
    press.press_position = vp_screen(from[0], from[1]);
    press.shift = shift;
    update_pointer_records(state.viewport, press, ViewportTool::Select, false, kArea, kW, kH);
    handle_entity_dragging(comp, state, history, kW, kH, nullptr);
    PointerFrameInput move = vp_frame(vp_screen(to[0], to[1]));
    move.primary_down = true;
    update_pointer_records(state.viewport, move, ViewportTool::Select, false, kArea, kW, kH);
    handle_entity_dragging(comp, state, history, kW, kH, nullptr);
    PointerFrameInput release = vp_frame(vp_screen(to[0], to[1]));
    release.primary_released = true;
    update_pointer_records(state.viewport, release, ViewportTool::Select, false, kArea, kW, kH);
    handle_entity_dragging(comp, state, history, kW, kH, nullptr);
    state.viewport.drag_released = false;
  }
  std::vector<core::EntityId> selected() const {
    auto v = state.selection.layers;
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST(ViewportPlacement, FitsZoomsAndPansAboutTheAreaCentre) {
  struct Case {
    std::array<float, 4> area;
    std::uint32_t w, h;
    float zoom;
    std::array<float, 2> pan;
    std::array<float, 4> expected;
  };
  const Case cases[] = {
      // A wide composition in a tall panel fills the width, centred vertically.
      {{0, 0, 400, 1000}, 1920, 1080, 1.0f, {0, 0}, {0, 387.5f, 400, 612.5f}},
      // Zoom 2 doubles it about the centre plus the pan.
      {{0, 0, 400, 1000}, 1920, 1080, 2.0f, {10, -20}, {-190, 255, 610, 705}},
      // A tall composition in a wide panel fills the height.
      {{100, 0, 1100, 500}, 500, 1000, 1.0f, {0, 0}, {475, 0, 725, 500}},
  };
  for (const Case& c : cases) {
    const auto r = place_canvas(c.area, c.w, c.h, c.zoom, c.pan);
    ASSERT_TRUE(r);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR((*r)[i], c.expected[i], 1e-3f) << i;
  }
  EXPECT_FALSE(place_canvas({0, 0, 0, 100}, 1920, 1080, 1.0f, {0, 0}));
  EXPECT_FALSE(place_canvas({0, 0, 100, 100}, 0, 1080, 1.0f, {0, 0}));
}

TEST(ViewportZoomCommands, StepsClampAtTheLimits) {
  core::Composition comp;
  EditorState state;
  state.frame.navigation.viewport_rect = kArea;
  for (int i = 0; i < 9; ++i) nav::execute_view_command(comp, state, nav::view_command::ZoomBy{std::nullopt, 1.25f});
  EXPECT_NEAR(state.viewport.zoom, 7.4506f, 1e-3f);
  nav::execute_view_command(comp, state, nav::view_command::ZoomBy{std::nullopt, 1.25f});
  EXPECT_EQ(state.viewport.zoom, 8.0f);
  state.viewport.zoom = 1.0f;
  for (int i = 0; i < 10; ++i) nav::execute_view_command(comp, state, nav::view_command::ZoomBy{std::nullopt, 0.8f});
  EXPECT_NEAR(state.viewport.zoom, 0.10737f, 1e-4f);
  nav::execute_view_command(comp, state, nav::view_command::ZoomBy{std::nullopt, 0.8f});
  EXPECT_FLOAT_EQ(state.viewport.zoom, 0.1f);
}

TEST(ViewportPointerRecords, AMoveOfTwoPointsIsADragStartAndLessIsAClick) {
  struct Case {
    float move;
    bool drag;
  };
  for (const Case c : {Case{1.9f, false}, Case{2.0f, true}, Case{0.0f, false}}) {
    editor_state::ViewportState vp;
    vp.canvas_rect = kArea;
    PointerFrameInput press = vp_frame({100, 100});
    press.primary_pressed = press.primary_down = true;
    press.press_position = std::array<float, 2>{100, 100};
    update_pointer_records(vp, press, ViewportTool::Select, false, kArea, kW, kH);
    ASSERT_TRUE(vp.pending_press);
    PointerFrameInput move = vp_frame({100 + c.move, 100});
    move.primary_down = true;
    update_pointer_records(vp, move, ViewportTool::Select, false, kArea, kW, kH);
    PointerFrameInput release = vp_frame({100 + c.move, 100});
    release.primary_released = true;
    release.clicked = !c.drag;  // the canvas reports a click only for a press that did not travel
    update_pointer_records(vp, release, ViewportTool::Select, false, kArea, kW, kH);
    EXPECT_EQ(vp.pending_drag_start.has_value(), c.drag) << c.move;
    EXPECT_EQ(vp.drag_released, c.drag) << c.move;
    EXPECT_EQ(vp.pending_click.has_value(), !c.drag) << c.move;
    EXPECT_FALSE(vp.pending_press);
    EXPECT_FALSE(vp.drag_in_progress);
    if (c.drag) {
      EXPECT_EQ(vp.pending_drag_start->screen, (std::array<float, 2>{100, 100}));
      EXPECT_NEAR(vp.pending_drag_start->composition[0], -300.0f, 1e-3f);
      EXPECT_NEAR(vp.pending_drag_start->composition[1], 200.0f, 1e-3f);
      EXPECT_EQ(vp.pending_drag->screen, (std::array<float, 2>{102, 100}));
    }
  }
}

TEST(ViewportPointerRecords, PressesOutsideTheAreaOrAtUnknownPositionsRecordNothing) {
  editor_state::ViewportState vp;
  vp.canvas_rect = kArea;
  for (const std::array<float, 2> at : {std::array<float, 2>{801, 10}, std::array<float, 2>{NAN, 10}}) {
    PointerFrameInput press = vp_frame(at);
    press.primary_pressed = true;
    press.press_position = at;
    update_pointer_records(vp, press, ViewportTool::Select, false, kArea, kW, kH);
    EXPECT_FALSE(vp.pending_press);
  }
  // The edge counts as inside.
  PointerFrameInput edge = vp_frame({800, 600});
  edge.primary_pressed = true;
  edge.press_position = std::array<float, 2>{800, 600};
  update_pointer_records(vp, edge, ViewportTool::Select, false, kArea, kW, kH);
  EXPECT_TRUE(vp.pending_press);
  // A press into an open text edit belongs to the text field.
  editor_state::ViewportState text;
  update_pointer_records(text, edge, ViewportTool::Text, true, kArea, kW, kH);
  EXPECT_FALSE(text.pending_press);
}

TEST(ViewportCursorTracking, MapsThroughTheFittedImageAndLeavesHoverOffOutside) {
  editor_state::ViewportState vp;
  handle_cursor_moved(vp, std::array<float, 2>{10, 10}, 1920, 1080);
  EXPECT_FALSE(vp.hovered);  // no panel yet
  // A 1000 x 1000 panel: the wide composition is centred vertically.
  vp.panel_rect = editor_state::ViewportRect{100, 0, 1100, 1000};
  handle_cursor_moved(vp, std::array<float, 2>{600, 500}, 1920, 1080);
  EXPECT_TRUE(vp.hovered);
  EXPECT_NEAR(vp.cursor_position[0], 0.0f, 1e-3f);
  EXPECT_NEAR(vp.cursor_position[1], 0.0f, 1e-3f);
  handle_cursor_moved(vp, std::array<float, 2>{1100, 218.75f}, 1920, 1080);
  EXPECT_NEAR(vp.cursor_position[0], 960.0f, 1e-2f);
  EXPECT_NEAR(vp.cursor_position[1], 540.0f, 1e-2f);
  handle_cursor_moved(vp, std::array<float, 2>{1101, 500}, 1920, 1080);
  EXPECT_FALSE(vp.hovered);
  handle_cursor_moved(vp, std::nullopt, 1920, 1080);
  EXPECT_FALSE(vp.hovered);
}

TEST(ViewportEyedropper, ClicksOutsideTheImageAreIgnoredAndEscapeDisarms) {
  editor_state::ViewportState vp;
  vp.panel_rect = kArea;
  vp.canvas_rect = editor_state::ViewportRect{100, 100, 500, 400};
  const core::EntityId entity{7, 1};
  vp.pending_color_pick = editor_state::ArmedColorPick{entity, "fill_color"};

  PointerFrameInput outside = vp_frame({50, 50});
  outside.clicked = true;
  EXPECT_EQ(update_pointer_records(vp, outside, ViewportTool::Select, false, kArea, kW, kH),
            ViewportCursor::Crosshair);
  EXPECT_TRUE(vp.pending_color_pick);
  EXPECT_FALSE(vp.color_sample_request);
  EXPECT_FALSE(vp.pending_click);  // the eyedropper holds every click

  PointerFrameInput inside = vp_frame({200, 175});
  inside.clicked = true;
  update_pointer_records(vp, inside, ViewportTool::Select, false, kArea, kW, kH);
  EXPECT_FALSE(vp.pending_color_pick);
  ASSERT_TRUE(vp.color_sample_request);
  EXPECT_EQ(vp.color_sample_request->entity, entity);
  EXPECT_EQ(vp.color_sample_request->property, "fill_color");
  EXPECT_FLOAT_EQ(vp.color_sample_request->u, 0.25f);
  EXPECT_FLOAT_EQ(vp.color_sample_request->v, 0.25f);

  vp.pending_color_pick = editor_state::ArmedColorPick{entity, "fill_color"};
  PointerFrameInput escape = vp_frame({200, 175});
  escape.escape_pressed = true;
  update_pointer_records(vp, escape, ViewportTool::Select, false, kArea, kW, kH);
  EXPECT_FALSE(vp.pending_color_pick);
}

TEST(ViewportClickSelection, TheUpperLayerIsHitAndShiftTogglesOnlyIt) {
  ViewportFixture f;
  const core::EntityId lower = f.rect_layer("Lower", 0, 0, 200);
  const core::EntityId upper = f.rect_layer("Upper", 50, 0, 200);
  f.click_at(60, 0);
  EXPECT_EQ(f.selected(), std::vector<core::EntityId>{upper});
  EXPECT_EQ(f.state.selection.primary, upper);
  // Shift toggles the upper one out; the lower is not touched.
  f.state.selection.layers = {lower, upper};
  f.click_at(60, 0, true);
  EXPECT_EQ(f.selected(), std::vector<core::EntityId>{lower});
  f.click_at(60, 0, true);
  EXPECT_EQ(f.selected(), (std::vector<core::EntityId>{std::min(lower, upper), std::max(lower, upper)}));
  EXPECT_EQ(f.state.selection.primary, upper);
}

TEST(ViewportClickSelection, ShiftClickingThePrimaryOutPicksTheSmallestRemainingId) {
  ViewportFixture f;
  const core::EntityId a = f.rect_layer("A", -300, 0, 50);
  const core::EntityId b = f.rect_layer("B", 0, 0, 50);
  const core::EntityId c = f.rect_layer("C", 300, 0, 50);
  f.state.selection.layers = {c, a, b};
  f.state.selection.primary = b;
  f.click_at(0, 0, true);
  EXPECT_EQ(f.state.selection.primary, std::min(a, c));
  // The only selected layer shift-clicked out leaves nothing.
  f.state.selection.layers = {b};
  f.state.selection.primary = b;
  f.click_at(0, 0, true);
  EXPECT_TRUE(f.state.selection.layers.empty());
  EXPECT_FALSE(f.state.selection.primary);
}

TEST(ViewportClickSelection, EmptyCanvasClearsUnlessCommandIsHeld) {
  ViewportFixture f;
  const core::EntityId a = f.rect_layer("A", 0, 0, 50);
  f.state.selection.layers = {a};
  f.state.selection.primary = a;
  f.click_at(300, 200, false, true);
  EXPECT_EQ(f.selected(), std::vector<core::EntityId>{a});
  f.click_at(300, 200);
  EXPECT_TRUE(f.state.selection.layers.empty());
  EXPECT_FALSE(f.state.selection.primary);
}

TEST(ViewportClickSelection, ALayerWithHitTestingOffCannotBeClickedDraggedOrMarqueed) {
  ViewportFixture f;
  const core::EntityId a = f.rect_layer("A", 0, 0, 100);
  f.edit(a, [](core::LayerMetadata& m) { m.viewport_hit_test_enabled = false; });
  f.click_at(0, 0);
  EXPECT_TRUE(f.state.selection.layers.empty());
  f.drag({0, 0}, {30, 30});
  EXPECT_FALSE(f.state.selection.dragging);
  EXPECT_TRUE(f.state.selection.layers.empty());
  f.drag({-200, -200}, {200, 200});
  EXPECT_TRUE(f.state.selection.layers.empty());
  // Switched back on, each of the three takes it.
  f.edit(a, [](core::LayerMetadata& m) { m.viewport_hit_test_enabled = true; });
  f.click_at(0, 0);
  EXPECT_EQ(f.selected(), std::vector<core::EntityId>{a});
  f.state.selection = {};
  f.drag({-200, -200}, {200, 200});
  EXPECT_EQ(f.selected(), std::vector<core::EntityId>{a});
}

TEST(ViewportDrag, ADragStartOnALayerStartsItsDragAndTheFramesEndStepTakesWhatNoToolTook) {
  ViewportFixture f;
  const core::EntityId a = f.rect_layer("A", 0, 0, 100);
  f.state.viewport.pending_drag_start = editor_state::ViewportPoint{vp_screen(0, 0), {0, 0}};
  command::CommandHistory history;
  system::event_handler::handle_frame_events(f.comp, f.state, history, kW, kH, nullptr);
  EXPECT_EQ(f.state.selection.primary, a);
  EXPECT_TRUE(f.state.selection.dragging);
  EXPECT_FALSE(f.state.viewport.pending_drag_start);
}

TEST(ViewportMarquee, OverlapOfARotatedQuadIsDecidedByItsOutline) {
  // A square rotated 45 degrees: a diamond with corners at distance 100.
  const Quad diamond = {{{0, -100}, {100, 0}, {0, 100}, {-100, 0}}};
  struct Case {
    std::array<float, 4> rect;
    bool overlaps;
  };
  const Case cases[] = {
      {{100, -10, 150, 10}, true},    // touches only the right corner
      {{60, 60, 95, 95}, false},      // inside the bounding box, outside the diamond
      {{-10, -10, 10, 10}, true},     // inside
      {{101, -10, 150, 10}, false},   // just off the corner
      {{-200, -200, 200, 200}, true}, // around it
  };
  for (const Case& c : cases) EXPECT_EQ(quad_overlaps_rect(diamond, c.rect), c.overlaps) << c.rect[0];
}

TEST(ViewportMarquee, PlainReplacesAdditiveExtendsAndHiddenLayersStayOut) {
  ViewportFixture f;
  const core::EntityId left = f.rect_layer("Left", -200, 0, 50);
  const core::EntityId right = f.rect_layer("Right", 200, 0, 50);
  const core::EntityId hidden = f.rect_layer("Hidden", -200, 100, 50);
  f.edit(hidden, [](core::LayerMetadata& m) { m.visible = false; });
  f.drag({-300, -50}, {-100, 150});
  EXPECT_EQ(f.selected(), std::vector<core::EntityId>{left});
  EXPECT_EQ(f.state.selection.primary, left);
  EXPECT_FALSE(f.state.viewport.marquee_start);
  f.drag({150, -50}, {250, 50}, true);
  EXPECT_EQ(f.selected(), (std::vector<core::EntityId>{std::min(left, right), std::max(left, right)}));
  f.drag({0, 250}, {50, 280});
  EXPECT_TRUE(f.state.selection.layers.empty());
  EXPECT_FALSE(f.state.selection.primary);
}

TEST(ViewportMarquee, ANullLayerIsSelectedByItsBounds) {
  ViewportFixture f;
  const core::EntityId n = f.null_layer("Null", 100, 100);
  f.drag({90, 90}, {110, 110});
  EXPECT_EQ(f.selected(), std::vector<core::EntityId>{n});
}

TEST(ViewportBoxes, ThePrimaryBoxIsInFullColourAndOthersDimmed) {
  EXPECT_EQ(box_color(core::LayerLabelColor::Orange, true), (theme::Color32{242, 166, 90, 255}));
  EXPECT_EQ(box_color(core::LayerLabelColor::Orange, false), (theme::Color32{174, 120, 65, 184}));
  EXPECT_EQ(box_color(core::LayerLabelColor::Red, false), (theme::Color32{161, 66, 66, 184}));
}

TEST(ViewportBoxes, ANullLayerGetsABoxOfAtLeastTwelvePointsOnItsPosition) {
  ViewportFixture f;
  const core::EntityId n = f.null_layer("Null", 100, 50);
  const Quad q = nominal_box_corners(f.comp, n, kArea, kW, kH);
  float x0 = q[0][0], x1 = q[0][0], y0 = q[0][1], y1 = q[0][1];
  for (const auto& p : q) {
    x0 = std::min(x0, p[0]);
    x1 = std::max(x1, p[0]);
    y0 = std::min(y0, p[1]);
    y1 = std::max(y1, p[1]);
  }
  EXPECT_GE(x1 - x0, 12.0f - 1e-4f);
  EXPECT_GE(y1 - y0, 12.0f - 1e-4f);
  const auto centre = vp_screen(100, 50);
  EXPECT_NEAR((x0 + x1) * 0.5f, centre[0], 1e-3f);
  EXPECT_NEAR((y0 + y1) * 0.5f, centre[1], 1e-3f);
}

TEST(ViewportBoxes, OnlySelectedActiveLayersAreBoxedInLayerOrder) {
  ViewportFixture f;
  const core::EntityId a = f.rect_layer("A", 0, 0, 50);
  const core::EntityId b = f.rect_layer("B", 0, 0, 50);
  const core::EntityId c = f.rect_layer("C", 0, 0, 50);
  f.edit(c, [](core::LayerMetadata& m) { m.start_time = 10.0; });
  f.state.selection.layers = {a, c};
  f.state.selection.primary = b;
  EXPECT_EQ(boxed_layers(f.comp, f.state), (std::vector<core::EntityId>{b, a}));
}

namespace so = selection_overlay;

so::Uniforms vp_overlay_uniforms(float angle_rad, float scale_x) {
  so::Uniforms u;
  const float c = std::cos(angle_rad), s = std::sin(angle_rad);
  u.transform.at(0, 0) = c * scale_x;
  u.transform.at(1, 0) = s * scale_x;
  u.transform.at(0, 1) = -s;
  u.transform.at(1, 1) = c;
  u.transform.at(0, 3) = 30.0f;  // translated
  u.texture_aabb = {-50, -50, 50, 50};
  u.image = {0, 0, 800, 600};
  u.viewport = {0, 0, 800, 600};
  u.settings = {800, 600, 0, 1};
  u.texture = {100, 100, 0, 0};
  u.color = {1, 0.5f, 0, 1};
  return u;
}

TEST(ViewportSelectionOverlay, CornersOfARotatedLayerMatchTheReferenceMath) {
  const so::Uniforms u = vp_overlay_uniforms(0.78539816f, 1.0f);
  const so::BoundsRecord b{std::bit_cast<std::uint32_t>(0.8f), 10, 20, 90, 80};
  const auto q = so::box_corners(u, b);
  ASSERT_TRUE(q);
  // Texel corners (min x, max y), (max x, max y), (max x, min y), (min x,
  // min y); texel rows run down while layer y runs up.
  const std::array<std::array<float, 2>, 4> texels = {{{10, 80}, {90, 80}, {90, 20}, {10, 20}}};
  const double c = std::cos(0.78539816), s = std::sin(0.78539816);
  for (std::size_t i = 0; i < 4; ++i) {
    const double lx = -50.0 + texels[i][0], ly = 50.0 - texels[i][1];
    const double wx = c * lx - s * ly + 30.0, wy = s * lx + c * ly;
    EXPECT_NEAR((*q)[i][0], 400.0 + wx, 1e-3) << i;
    EXPECT_NEAR((*q)[i][1], 300.0 - wy, 1e-3) << i;
  }
  // A corner marker's first vertex: the corner less 4 points plus one
  // physical pixel, in y-up clip space.
  const auto v = so::vertex_position(u, b, 4, 0);
  EXPECT_NEAR(v[0], ((*q)[0][0] - 5.0f) / 800.0f * 2.0f - 1.0f, 1e-5f);
  EXPECT_NEAR(v[1], -(((*q)[0][1] - 5.0f) / 600.0f * 2.0f - 1.0f), 1e-5f);
  // An edge is 1 point plus the anti-aliasing margin on each side: the
  // first and third vertices of edge 0 lie 2 * 1.5 points apart across it
  // plus the edge's length along it.
  const auto e0 = so::vertex_position(u, b, 0, 0), e2 = so::vertex_position(u, b, 0, 2);
  const float dx = (e2[0] - e0[0]) * 400.0f, dy = (e2[1] - e0[1]) * 300.0f;
  EXPECT_NEAR(std::hypot(dx, dy), std::hypot(80.0f, 3.0f), 1e-2f);
  // The packed block is the 160-byte layout, matrix column-major first.
  const auto packed = u.packed();
  EXPECT_EQ(packed.size() * sizeof(float), 160u);
  EXPECT_EQ(packed[12], 30.0f);
  EXPECT_EQ(packed[16 + 4 * 5], 1.0f);
}

TEST(ViewportSelectionOverlay, NothingIsDrawnForPeakZeroEmptyExtentOrZeroArea) {
  const so::Uniforms u = vp_overlay_uniforms(0.3f, 1.0f);
  const std::uint32_t peak = std::bit_cast<std::uint32_t>(1.0f);
  const so::BoundsRecord cases[] = {{0, 10, 20, 90, 80}, {peak, 50, 20, 50, 80}, {peak, 10, 80, 90, 20}};
  for (const auto& b : cases) {
    EXPECT_FALSE(so::box_corners(u, b));
    EXPECT_EQ(so::vertex_position(u, b, 5, 3), (std::array<float, 4>{2, 2, 0, 1}));
  }
  EXPECT_FALSE(so::box_corners(vp_overlay_uniforms(0.3f, 0.0f), {peak, 10, 20, 90, 80}));
}

}  // namespace
}  // namespace quorble::ui::viewport
