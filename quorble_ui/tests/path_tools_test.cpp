#include <gtest/gtest.h>

#include "command/history.h"
#include "core/components/content/path.h"
#include "core/components/content/shape.h"
#include "core/components/content/text.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/distort.h"
#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"
#include "editor_state/editor_state.h"
#include "ui/path_editor/editing.h"
#include "ui/path_editor/interaction.h"
#include "ui/path_editor/drawing.h"

namespace quorble::ui::path_editor {
namespace {

using core::PathSegment;
using core::PathSegmentKind;
using editor_state::PathEditingState;
using editor_state::PathTool;

PathPointerInput tools_click(Vec2 p) {
  PathPointerInput in;
  in.click = p;
  in.response_clicked = true;
  return in;
}

// A press-drag from `a` to `b` and its release, one frame each.
bool tools_press_drag(PathEditingState& st, core::Path& path, Vec2 a, Vec2 b, bool alt = false) {
  bool changed = false;
  PathPointerInput start;
  start.drag_start = a;
  start.drag = a;
  changed |= handle_path_interactions(st, path, start);
  PathPointerInput move;
  move.drag = b;
  move.alt = alt;
  changed |= handle_path_interactions(st, path, move);
  PathPointerInput up;
  up.drag_released = true;
  changed |= handle_path_interactions(st, path, up);
  return changed;
}

TEST(PathPen, ClicksDrawStraightSegmentsAndAPressDragBendsTheNewOne) {
  PathEditingState st;
  st.tool = PathTool::Pen;
  core::Path path;
  PathPointerInput first = tools_click({0, 0});
  EXPECT_TRUE(handle_path_interactions(st, path, first));
  ASSERT_EQ(path.segments.size(), 1u);
  EXPECT_EQ(path.segments[0].kind, PathSegmentKind::MoveTo);
  PathPointerInput second = tools_click({100, 0});
  EXPECT_TRUE(handle_path_interactions(st, path, second));
  ASSERT_EQ(path.segments.size(), 2u);
  EXPECT_EQ(path.segments[1].kind, PathSegmentKind::LineTo);
  // The click leaves nothing pending that a later drag could bend.
  EXPECT_FALSE(st.line_pending_curve);

  // A press-drag away from every anchor: a curve to the press point whose
  // incoming handle mirrors the pointer through it.
  EXPECT_TRUE(tools_press_drag(st, path, {200, 0}, {230, 40}));
  ASSERT_EQ(path.segments.size(), 3u);
  const PathSegment& c = path.segments[2];
  ASSERT_EQ(c.kind, PathSegmentKind::CubicTo);
  EXPECT_EQ(c.points[2], (Vec2{200, 0}));
  EXPECT_EQ(c.points[1], (Vec2{170, -40}));  // 2 * anchor - pointer
  EXPECT_EQ(path.segments[1].kind, PathSegmentKind::LineTo);
  EXPECT_FALSE(st.pen_drag);
  // The next segment starts with the pulled handle.
  EXPECT_TRUE(tools_press_drag(st, path, {300, 0}, {300, 0}));
  ASSERT_EQ(path.segments[3].kind, PathSegmentKind::CubicTo);
  EXPECT_EQ(path.segments[3].points[0], (Vec2{230, 40}));
}

TEST(PathPen, ClickingTheFirstAnchorPrependsAndTheLastResumes) {
  PathEditingState st;
  st.tool = PathTool::Pen;
  core::Path path{{PathSegment::move_to({0, 0}), PathSegment::line_to({100, 0}), PathSegment::line_to({200, 0})}};
  PathPointerInput on_first = tools_click({2, 1});
  handle_path_interactions(st, path, on_first);
  EXPECT_TRUE(st.continuing_path);
  EXPECT_TRUE(st.prepend_to_start);
  PathPointerInput before = tools_click({-100, 50});
  EXPECT_TRUE(handle_path_interactions(st, path, before));
  ASSERT_EQ(path.segments.size(), 4u);
  EXPECT_EQ(path.segments[0], PathSegment::move_to({-100, 50}));
  EXPECT_EQ(path.segments[1], PathSegment::line_to({0, 0}));
  PathPointerInput middle = tools_click({100, 0});
  handle_path_interactions(st, path, middle);
  EXPECT_FALSE(st.continuing_path);
  PathPointerInput nowhere = tools_click({500, 500});
  EXPECT_FALSE(handle_path_interactions(st, path, nowhere));
  EXPECT_EQ(path.segments.size(), 4u);
}

TEST(PathPen, ADoubleClickOnTheStartClosesThePathAndReturnsToSelection) {
  PathEditingState st;
  st.tool = PathTool::Pen;
  st.continuing_path = true;
  core::Path path{{PathSegment::move_to({0, 0}), PathSegment::line_to({100, 0}), PathSegment::line_to({100, 100})}};
  PathPointerInput in;
  in.double_click = Vec2{3, 3};
  in.click = Vec2{3, 3};
  EXPECT_TRUE(handle_path_interactions(st, path, in));
  EXPECT_EQ(path.segments.back().kind, PathSegmentKind::Close);
  EXPECT_EQ(st.tool, PathTool::Select);
  EXPECT_EQ(path.segments.size(), 5u);  // the click was discarded
}

TEST(PathPointDrag, AltDraggingAHandleMirrorsTheOppositeOne) {
  for (const bool alt : {true, false}) {
    PathEditingState st;
    st.tool = PathTool::Pen;
    core::Path path{{PathSegment::move_to({0, 0}), PathSegment::cubic_to({10, 30}, {40, 30}, {50, 0}),
                     PathSegment::cubic_to({60, -30}, {90, -30}, {100, 0})}};
    st.selected_point = editor_state::PathPointRef{1, 0};
    // Drag the incoming handle (40, 30) of the middle anchor to (30, 40).
    tools_press_drag(st, path, {40, 30}, {30, 40}, alt);
    EXPECT_EQ(path.segments[1].points[1], (Vec2{30, 40})) << alt;
    EXPECT_EQ(path.segments[2].points[0], alt ? (Vec2{70, -40}) : (Vec2{60, -30})) << alt;
  }
}

TEST(PathShapes, AShapeFollowsTheDragShiftSquaresItAndTheToolReturnsToSelection) {
  PathEditingState st;
  st.tool = PathTool::Star;
  core::Path path{{PathSegment::move_to({0, 0})}};
  PathPointerInput start;
  start.drag_start = Vec2{0, 0};
  handle_path_interactions(st, path, start);
  PathPointerInput tiny;
  tiny.drag = Vec2{0.005f, 50};
  EXPECT_FALSE(handle_path_interactions(st, path, tiny));
  EXPECT_EQ(path.segments.size(), 1u);
  PathPointerInput move;
  move.drag = Vec2{100, 40};
  move.shift = true;
  EXPECT_TRUE(handle_path_interactions(st, path, move));
  PathPointerInput again = move;
  handle_path_interactions(st, path, again);
  const core::Path star = core::Path::radial_polygon(5, true, 100, 100, 0.5f);
  ASSERT_EQ(path.segments.size(), 1 + star.segments.size());  // replaced, not appended twice
  EXPECT_EQ(path.segments[1].points[0], (star.segments[0].points[0] + Vec2{50, 50}));
  PathPointerInput up;
  up.drag_released = true;
  handle_path_interactions(st, path, up);
  EXPECT_EQ(st.tool, PathTool::Select);
}

core::PathStack tools_stack() {
  core::PathStack stack;
  stack.items.push_back({"Path 1",
                         core::Path{{PathSegment::move_to({0, 0}), PathSegment::line_to({100, 0}),
                                     PathSegment::line_to({100, 100}), PathSegment::line_to({0, 100}),
                                     PathSegment::close()}},
                         core::PathOperation::Add, true});
  return stack;
}

TEST(PathSelection, AMarqueeEitherWaySelectsTheSameAnchorsEdgesIncluded) {
  std::vector<std::set<editor_state::PathStackPointRef>> results;
  // The second corner lies on the anchors' line y = 0.
  for (const auto& [a, b] : {std::pair<Vec2, Vec2>{{-40, -40}, {140, 0}}, {{140, 0}, {-40, -40}}}) {
    PathEditingState st;
    core::PathStack stack = tools_stack();
    std::size_t active = 0;
    PathPointerInput start;
    start.drag_start = a;
    handle_path_stack_select_interactions(st, stack, start, active);
    ASSERT_TRUE(st.marquee_start);
    PathPointerInput move;
    move.drag = b;
    handle_path_stack_select_interactions(st, stack, move, active);
    PathPointerInput up;
    up.drag_released = true;
    handle_path_stack_select_interactions(st, stack, up, active);
    results.push_back(st.selected_points);
  }
  const std::set<editor_state::PathStackPointRef> expected = {{0, 0, 0}, {0, 1, 0}};
  EXPECT_EQ(results[0], expected);
  EXPECT_EQ(results[1], expected);
}

TEST(PathSelection, DeletingSelectedAnchorsRemovesAllOfThemInAnySelectionOrder) {
  PathEditingState st;
  core::PathStack stack;
  stack.items.push_back({"Path 1",
                         core::Path{{PathSegment::move_to({0, 0}), PathSegment::line_to({10, 0}),
                                     PathSegment::line_to({20, 0}), PathSegment::line_to({30, 0}),
                                     PathSegment::line_to({40, 0})}},
                         core::PathOperation::Add, true});
  st.selected_points = {{0, 3, 0}, {0, 1, 0}, {0, 2, 0}};
  std::size_t active = 0;
  PathPointerInput del;
  del.delete_pressed = true;
  EXPECT_TRUE(handle_path_stack_select_interactions(st, stack, del, active));
  EXPECT_EQ(stack.items[0].path,
            (core::Path{{PathSegment::move_to({0, 0}), PathSegment::line_to({40, 0})}}));
  EXPECT_TRUE(st.selected_points.empty());
}

TEST(PathSelection, ClickingInsideAClosedSubpathSelectsItAndEmptySpaceClearsUnlessShift) {
  PathEditingState st;
  core::PathStack stack = tools_stack();
  std::size_t active = 0;
  PathPointerInput inside;
  inside.click = Vec2{50, 50};
  handle_path_stack_select_interactions(st, stack, inside, active);
  EXPECT_EQ(st.selected_points.size(), 4u);
  PathPointerInput shifted;
  shifted.click = Vec2{500, 500};
  shifted.shift = true;
  handle_path_stack_select_interactions(st, stack, shifted, active);
  EXPECT_EQ(st.selected_points.size(), 4u);
  PathPointerInput empty;
  empty.click = Vec2{500, 500};
  handle_path_stack_select_interactions(st, stack, empty, active);
  EXPECT_TRUE(st.selected_points.empty());
}

TEST(PathSelection, DraggingSelectedAnchorsMovesThemFromTheSnapshot) {
  PathEditingState st;
  core::PathStack stack = tools_stack();
  std::size_t active = 0;
  st.selected_points = {{0, 1, 0}};
  PathPointerInput start;
  start.drag_start = Vec2{100, 0};
  handle_path_stack_select_interactions(st, stack, start, active);
  for (const Vec2 p : {Vec2{110, 0}, Vec2{120, 5}, Vec2{130, 10}}) {
    PathPointerInput move;
    move.drag = p;
    handle_path_stack_select_interactions(st, stack, move, active);
  }
  EXPECT_EQ(stack.items[0].path.segments[1].points[0], (Vec2{130, 10}));
  EXPECT_EQ(stack.items[0].path.segments[2].points[0], (Vec2{100, 100}));
}

TEST(PathOverlayGuides, DotsAreSpacedEvenlyAcrossCorners) {
  const auto dots = dotted_line_points({{0, 0}, {10, 0}, {10, 10}}, 6.0f);
  ASSERT_EQ(dots.size(), 4u);
  EXPECT_FLOAT_EQ(dots[1][0], 6.0f);
  EXPECT_FLOAT_EQ(dots[2][1], 2.0f);
  EXPECT_FLOAT_EQ(dots[3][1], 8.0f);
  EXPECT_EQ(guide_color({255, 213, 79, 255}), (theme::Color32{204, 170, 63, 204}));
}

// ---- the open edit against a composition ---------------------------------------------

struct PathEditFixture {
  core::Composition comp;
  editor_state::EditorState state;
  command::CommandHistory history;
  PathEditFixture() {
    comp.config.width = 800;
    comp.config.height = 600;
    state.viewport.canvas_rect = editor_state::ViewportRect{0, 0, 800, 600};
    state.viewport.pointer_on_canvas = true;
  }
  // A click at layer-local (x, y) of an untransformed layer.
  void click(float x, float y) {
    state.viewport.pending_click = editor_state::ViewportPoint{{x + 400.0f, 300.0f - y}, {x, y}};
  }
};

TEST(PathEditing, APenClickOnAShapeLayerWritesOneSetPathContentCommand) {
  PathEditFixture f;
  const core::EntityId layer = f.comp.create_entity("S");
  f.comp.set_content(layer, core::Content(core::ShapeContent{}));
  open_path_edit(f.state, layer, editor_state::path_target::Content{0}, PathTool::Pen);
  f.click(10, 20);
  const auto overlay = handle_path_editing(f.comp, f.state, f.history, 800, 600, {});
  ASSERT_TRUE(overlay);
  ASSERT_EQ(f.history.undo_count(), 1u);
  EXPECT_EQ(f.history.undo_entries().back()->id(), "SetPathContent");
  const auto content = f.comp.get_content_raw(layer);
  const auto& stack = content->get_if<core::ShapeContent>()->paths.base();
  ASSERT_EQ(stack.items.size(), 1u);
  ASSERT_EQ(stack.items[0].path.segments[0].kind, PathSegmentKind::MoveTo);
  EXPECT_NEAR(stack.items[0].path.segments[0].points[0].x, 10.0f, 1e-3f);
  EXPECT_NEAR(stack.items[0].path.segments[0].points[0].y, 20.0f, 1e-3f);
  EXPECT_FALSE(f.state.viewport.pending_click);
}

TEST(PathEditing, ATextPathEditStoresOnlyTheTextPath) {
  PathEditFixture f;
  const core::EntityId layer = f.comp.create_entity("T");
  core::TextContent text;
  text.text.set_base("Hello");
  f.comp.set_content(layer, core::Content(text));
  open_path_edit(f.state, layer, editor_state::path_target::TextPath{}, PathTool::Pen);
  f.click(5, 5);
  handle_path_editing(f.comp, f.state, f.history, 800, 600, {});
  const auto after = f.comp.get_content_raw(layer);
  const auto* t = after->get_if<core::TextContent>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->text.base(), "Hello");
  ASSERT_EQ(t->text_path.base().segments.size(), 1u);
  core::TextContent expected = text;
  expected.text_path.set_base(t->text_path.base());
  EXPECT_TRUE(*t == expected);
}

TEST(PathEditing, DeletingTheLayerEndsTheEditOnTheNextFrame) {
  PathEditFixture f;
  const core::EntityId layer = f.comp.create_entity("S");
  f.comp.set_content(layer, core::Content(core::ShapeContent{}));
  open_path_edit(f.state, layer, editor_state::path_target::Content{0}, PathTool::Select);
  ASSERT_TRUE(handle_path_editing(f.comp, f.state, f.history, 800, 600, {}));
  ASSERT_TRUE(f.comp.remove_entity(layer));
  EXPECT_FALSE(handle_path_editing(f.comp, f.state, f.history, 800, 600, {}));
  EXPECT_FALSE(f.state.path_editing.editing);
  EXPECT_FALSE(f.state.path_editing.layer);
}


TEST(PathEditing, ADirectMaskEditWritesOnlyThatMasksPathsAndKeepsTheOtherEffectsAnimated) {
  PathEditFixture f;
  const core::EntityId layer = f.comp.create_entity("M");
  f.comp.set_content(layer, core::Content(core::ShapeContent{}));
  // Another mask whose outline is animated: writing back the list as
  // resolved at the current time would flatten it to one outline.
  core::DirectMaskEffect animated;
  ASSERT_TRUE(animated.paths.add_keyframe(core::PathStack::from_path(core::Path::rectangle(10, 10)), 0.0));
  ASSERT_TRUE(animated.paths.add_keyframe(core::PathStack::from_path(core::Path::rectangle(90, 90)), 2.0));
  f.comp.add_effect(layer, core::Effect(animated));
  core::BlurEffect blur;
  ASSERT_TRUE(blur.radius.add_keyframe(1.0f, 0.0));
  ASSERT_TRUE(blur.radius.add_keyframe(9.0f, 2.0));
  f.comp.add_effect(layer, core::Effect(blur));
  core::DirectMaskEffect mask;
  mask.paths.set_base(core::PathStack::from_path(core::Path{{PathSegment::move_to({0, 0})}}));
  f.comp.add_effect(layer, core::Effect(mask));
  f.comp.current_time = 1.0;
  const std::size_t last = core::get_processing_effects(*f.comp.entity_manager.store.stack(layer)).size() - 1;
  open_path_edit(f.state, layer, editor_state::path_target::DirectMask{last, 0}, PathTool::Pen);
  f.state.path_editing.continuing_path = true;
  f.click(60, 0);
  ASSERT_TRUE(handle_path_editing(f.comp, f.state, f.history, 800, 600, {}));
  ASSERT_EQ(f.history.undo_count(), 1u);
  const auto effects = core::get_processing_effects(*f.comp.entity_manager.store.stack(layer));
  ASSERT_EQ(effects.size(), last + 1);
  const auto* other = effects[last - 2].get_if<core::DirectMaskEffect>();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->paths.keyframes().size(), 2u);
  const auto* stored_blur = effects[last - 1].get_if<core::BlurEffect>();
  ASSERT_NE(stored_blur, nullptr);
  EXPECT_EQ(stored_blur->radius.keyframes().size(), 2u);
  const auto* stored_mask = effects[last].get_if<core::DirectMaskEffect>();
  ASSERT_NE(stored_mask, nullptr);
  EXPECT_EQ(stored_mask->paths.base().items[0].path.segments.size(), 2u);
}

}  // namespace
}  // namespace quorble::ui::path_editor
