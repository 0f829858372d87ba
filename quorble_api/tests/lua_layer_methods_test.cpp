// The layer, animation, content and transform groups of the script handle,
// driven from Lua.

#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/components/effect/impls/transition.h"
#include "core/components/layer_component.h"
#include "lua_method_harness.h"
#include "session_fixture.h"

namespace quorble::api::lua {
namespace {

using test::MethodHarness;

// Layers A, B and C; C stands on top, so the handles are C 1, B 2, A 3.
session::Application three_layers() {
  session::Application app = session::Application::create();
  core::Composition& composition = app.session.project.compositions.at(1);
  for (const char* name : {"A", "B", "C"}) api::test::add_layer(composition, name);
  return app;
}

core::EntityId entity_of(MethodHarness& harness, std::uint64_t handle) {
  const auto [composition, index, version] = harness.app().entity_keys.at(handle);
  return core::EntityId(index, version);
}

std::vector<core::LayerComponentKind> kinds(const core::ComponentStack& stack) {
  std::vector<core::LayerComponentKind> out;
  for (const core::LayerComponent& component : stack) out.push_back(component.kind());
  return out;
}

struct ChunkCase {
  const char* chunk;
  const char* result;
};

class LayerMethodCall : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(LayerMethodCall, GivesResultOrError) {
  MethodHarness harness(three_layers());
  EXPECT_EQ(harness.run(GetParam().chunk), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    LayerMethods, LayerMethodCall,
    ::testing::Values(
        ChunkCase{"app:reorder_layer(1, 4)", "runtime error: layer index 4 exceeds layer count 3"},
        ChunkCase{"app:reorder_layer(1, 0)", "runtime error: layer index is 1-based"},
        ChunkCase{"app:reorder_layer(1, 3); return app:get_layer_info(1).index", "ok 3"},
        ChunkCase{"local ids = app:list_layers(); return #ids", "ok 3"},
        ChunkCase{"return app:find_layer('b')", "ok"},
        ChunkCase{"return app:find_layer('B')", "ok 2"},
        ChunkCase{"local i = app:get_layer_info(2); return math.type(i.start_time) .. ' ' .. math.type(i.index)"
                  " .. ' ' .. math.type(i.motion_blur_samples) .. ' ' .. i.blend_mode",
                  "ok float integer integer Normal"},
        ChunkCase{"return app:get_layer_name(9)", "runtime error: Entity 9 not found"},
        ChunkCase{"app:set_parent(9, 1)", "runtime error: Child entity 9 not found"},
        ChunkCase{"app:set_parent(1, 9)", "runtime error: Parent entity 9 not found"},
        ChunkCase{"app:set_layer_options(1, {start_time = -1})",
                  "runtime error: layer start_time must be finite and >= 0"},
        ChunkCase{"app:set_layer_options(1, {duration = 0})", "runtime error: layer duration must be finite and > 0"},
        ChunkCase{"app:set_layer_options(1, {blend_mode = 'Multiply'}); return app:get_layer_info(1).blend_mode",
                  "ok Multiply"},
        ChunkCase{"app:set_layer_visible(1, 0); return tostring(app:get_layer_info(1).visible)", "ok true"},
        ChunkCase{"app:set_layer_visible(1, nil); return tostring(app:get_layer_info(1).visible)", "ok false"},
        ChunkCase{"return app:create_layer('A')", "ok 4"},
        ChunkCase{"app:set_parent(2, 1); return app:get_parent(2)", "ok 1"},
        ChunkCase{"app:set_parent(2, 1); app:set_parent(2, 0); return app:get_parent(2)", "ok"}));

TEST(LuaLayerMethods, FailingOptionsChangeNothing) {
  MethodHarness harness(three_layers());
  EXPECT_EQ(harness.run("app:set_layer_options(1, {name = 'N', duration = -1})"),
            "runtime error: layer duration must be finite and > 0");
  EXPECT_EQ(harness.run("return app:get_layer_name(1)"), "ok C");
  EXPECT_EQ(harness.undo_count(), 0u);
}

TEST(LuaLayerMethods, MaskModeOptionAddsAMaskEffectThatOneUndoRemoves) {
  MethodHarness harness(three_layers());
  const core::EntityId layer = entity_of(harness, 1);
  ASSERT_FALSE(harness.composition().get_mask_effect(layer));
  EXPECT_EQ(harness.run("app:set_layer_options(1, {mask_mode = 'Luminance'})"), "ok");
  ASSERT_TRUE(harness.composition().get_mask_effect(layer));
  EXPECT_EQ(harness.run("return app:get_layer_info(1).mask_mode"), "ok Luminance");
  EXPECT_EQ(harness.undo_count(), 1u);
  harness.undo();
  EXPECT_FALSE(harness.composition().get_mask_effect(layer));
  EXPECT_EQ(harness.run("return app:get_layer_info(1).mask_mode"), "ok Alpha");
}

TEST(LuaLayerMethods, DeletedHandleStaysUnknownAfterUndo) {
  MethodHarness harness(three_layers());
  EXPECT_EQ(harness.run("app:delete_layer(2)"), "ok");
  harness.undo();
  EXPECT_EQ(harness.composition().all_entities().size(), 3u);
  EXPECT_EQ(harness.run("return app:get_layer_name(2)"), "runtime error: Entity 2 not found");
  EXPECT_EQ(harness.run("local ids = app:list_layers(); return ids[2]"), "ok 4");
}

TEST(LuaLayerMethods, DuplicatesStandAboveTheSourceWithUniqueNames) {
  MethodHarness harness(three_layers());
  EXPECT_EQ(harness.run("return app:duplicate_layer(2)"), "ok 4");
  EXPECT_EQ(harness.run("return app:get_layer_name(4) .. ' ' .. app:get_layer_info(4).index .. ' ' .."
                        " app:get_layer_info(2).index"),
            "ok B (Copy) 2 3");
  // The duplicate command gives every copy of one source the same name.
  EXPECT_EQ(harness.run("return app:duplicate_layer(2)"), "ok 5");
  EXPECT_EQ(harness.run("return app:get_layer_info(5).index .. ' ' .. app:get_layer_info(4).index"), "ok 3 2");
}

// A NaN or an infinity never reaches the layer's record.
TEST(LuaLayerMethods, NonFiniteNumbersAreRefused) {
  MethodHarness harness(three_layers());
  const core::EntityId layer = entity_of(harness, 1);
  const core::LayerMetadata before = *harness.composition().get_layer(layer);
  const float opacity = harness.composition().get_transform_raw(layer)->opacity;
  for (const char* chunk :
       {"app:set_layer_duration(1, 0/0)", "app:set_layer_duration(1, math.huge)", "app:set_opacity(1, 0/0)",
        "app:set_opacity(1, -math.huge)", "app:set_layer_options(1, {start_time = 0/0})",
        "app:set_layer_options(1, {duration = math.huge})", "app:set_layer_options(1, {camera_fov = 0/0})"}) {
    EXPECT_EQ(harness.run(chunk).rfind("runtime error: ", 0), 0u) << chunk;
  }
  EXPECT_EQ(*harness.composition().get_layer(layer), before);
  EXPECT_EQ(harness.composition().get_transform_raw(layer)->opacity, opacity);
  EXPECT_EQ(harness.undo_count(), 0u);
  EXPECT_EQ(harness.run("app:set_layer_duration(1, 0); return app:get_layer_info(1).duration"), "ok 0.0");
  EXPECT_EQ(harness.run("app:set_opacity(1, 250)"), "ok");
  EXPECT_EQ(harness.composition().get_transform_raw(layer)->opacity, 250.0f);
}

TEST(LuaLayerMethods, ParentCyclesAreRefused) {
  MethodHarness harness(three_layers());
  ASSERT_EQ(harness.run("app:set_parent(2, 1); app:set_parent(3, 2)"), "ok");
  const std::size_t steps = harness.undo_count();
  EXPECT_EQ(harness.run("app:set_parent(1, 1)").rfind("runtime error: ", 0), 0u);
  EXPECT_EQ(harness.run("app:set_parent(1, 3)").rfind("runtime error: ", 0), 0u);
  EXPECT_EQ(harness.run("return app:get_parent(1)"), "ok");
  EXPECT_EQ(harness.undo_count(), steps);
}

TEST(LuaLayerMethods, BadHandleComesBeforeTheCapability) {
  MethodHarness harness(three_layers(), /*may_edit=*/false);
  EXPECT_EQ(harness.run("app:set_layer_name(9, 'X')"), "runtime error: Entity 9 not found");
  EXPECT_EQ(harness.run("app:set_layer_name(1, 'X')"),
            "PermissionDenied: Lua operation requires an unavailable capability [capability=project_edit]");
  EXPECT_EQ(harness.run("return #app:list_layers()"), "ok 3");
}

// --- Keyframes and expressions ----------------------------------------------

TEST(LuaAnimationMethods, NewKeyframesAndTheirListing) {
  MethodHarness harness(three_layers());
  EXPECT_EQ(harness.run("app:add_keyframe(1, 'LayerTransform.position_x', 1.0, 0.1)"
                        "local k = app:list_keyframes(1, 'LayerTransform.position_x')[1]"
                        "return k.interpolation .. ' ' .. k.ease_in[1] .. ' ' .. k.ease_out[2] .. ' ' .. k.value"
                        " .. ' ' .. math.type(k.time)"),
            "ok linear 1.0 0.0 0.10000000149012 float");
  EXPECT_EQ(harness.run("app:add_keyframe(1, 'LayerTransform.lock_scale', 0, 1)"
                        "return app:list_keyframes(1, 'LayerTransform.lock_scale')[1].interpolation"),
            "ok step");
  EXPECT_EQ(harness.run("return #app:list_keyframes(1, 'no_such_field')"), "ok 0");
}

TEST(LuaAnimationMethods, InterpolationNames) {
  MethodHarness harness(three_layers());
  ASSERT_EQ(harness.run("app:add_keyframe(1, 'LayerTransform.opacity', 0, 0.5)"), "ok");
  EXPECT_EQ(harness.run("app:set_keyframe_easing(1, 'LayerTransform.opacity', 0, nil, nil, 'HOLD')"
                        "return app:list_keyframes(1, 'LayerTransform.opacity')[1].interpolation"),
            "ok step");
  EXPECT_EQ(harness.run("app:set_keyframe_easing(1, 'LayerTransform.opacity', 0, nil, nil, 'linear ')"),
            "runtime error: unknown interpolation 'linear '");
  EXPECT_EQ(harness.run("app:set_keyframe_easing(1, 'LayerTransform.opacity', 0, {1}, nil, nil)"),
            "runtime error: ease_in and ease_out must contain two numbers");
  EXPECT_EQ(harness.run("app:set_keyframe_easing(1, 'LayerTransform.opacity', 0, {0.2, 0.3}, nil, nil)"
                        "local k = app:list_keyframes(1, 'LayerTransform.opacity')[1]"
                        "return k.interpolation .. ' ' .. k.ease_in[1]"),
            "ok step 0.20000000298023");
}

TEST(LuaAnimationMethods, RepeatedKeyframesAtOneTimeUndoInOneStep) {
  MethodHarness harness(three_layers());
  ASSERT_EQ(harness.run("for v = 1, 4 do app:add_keyframe(1, 'LayerTransform.opacity', 2, v / 10) end"), "ok");
  EXPECT_EQ(harness.undo_count(), 1u);
  harness.undo();
  EXPECT_EQ(harness.run("return #app:list_keyframes(1, 'LayerTransform.opacity')"), "ok 0");
}

TEST(LuaAnimationMethods, NonFiniteKeyframesAreRefused) {
  MethodHarness harness(three_layers());
  for (const char* chunk : {"app:add_keyframe(1, 'LayerTransform.opacity', 0/0, 1)",
                            "app:add_keyframe(1, 'LayerTransform.opacity', math.huge, 1)",
                            "app:add_keyframe(1, 'LayerTransform.opacity', 1, 0/0)",
                            "app:add_keyframe(1, 'LayerTransform.opacity', 1, -math.huge)"}) {
    EXPECT_EQ(harness.run(chunk).rfind("runtime error: ", 0), 0u) << chunk;
  }
  EXPECT_EQ(harness.run("return #app:list_keyframes(1, 'LayerTransform.opacity')"), "ok 0");
  EXPECT_EQ(harness.undo_count(), 0u);
}

TEST(LuaAnimationMethods, ExpressionsAreStoredVerbatim) {
  MethodHarness harness(three_layers());
  EXPECT_EQ(harness.run("app:set_expression(1, 'LayerTransform.opacity', 'not (valid'"
                        ") return app:get_expression(1, 'LayerTransform.opacity')"),
            "ok not (valid");
  EXPECT_EQ(harness.run("app:remove_expression(1, 'LayerTransform.opacity')"
                        "return app:get_expression(1, 'LayerTransform.opacity')"),
            "ok");
}

// --- Content -----------------------------------------------------------------

TEST(LuaContentMethods, KindsMatchLoosely) {
  MethodHarness harness(three_layers());
  EXPECT_EQ(harness.run("return app:get_content_type(app:create_layer_with_content('P', 'Pre Composition', {}))"),
            "ok precomposition");
  EXPECT_EQ(harness.run("return app:get_content_type(app:create_layer_with_content('Q', 'pre-composition', {}))"),
            "ok precomposition");
  EXPECT_EQ(harness.run("return app:get_content_type(app:create_layer_with_content('N', 'NULL', {}))"), "ok null");
  const std::size_t layers = harness.composition().all_entities().size();
  EXPECT_EQ(harness.run("app:create_layer_with_content('R', 'precomp', {})"),
            "runtime error: unknown content type 'precomp'");
  EXPECT_EQ(harness.run("app:set_layer_content(99, 'bogus', {})"), "runtime error: unknown content type 'bogus'");
  EXPECT_EQ(harness.run("app:create_layer_with_content('S', 'null', {f = function() end})").rfind("runtime error: ", 0),
            0u);
  EXPECT_EQ(harness.run("app:create_layer_with_content('S', 'null', nil)").rfind(
                "runtime error: failed to create Null content: ", 0),
            0u);
  EXPECT_EQ(harness.composition().all_entities().size(), layers);
}

TEST(LuaContentMethods, UndoTakesAwayAContentTheLayerDidNotHave) {
  MethodHarness harness(three_layers());
  const core::EntityId layer = entity_of(harness, 1);
  core::ComponentStack& stack = harness.app().session.project.compositions.at(1).entity_manager.store.components.at(layer);
  std::erase_if(stack, [](const core::LayerComponent& c) { return c.kind() == core::LayerComponentKind::Content; });
  const auto before = kinds(stack);
  EXPECT_EQ(harness.run("return app:get_content_type(1)"), "ok");
  EXPECT_EQ(harness.run("app:set_layer_content(1, 'solid', {})"), "ok");
  EXPECT_EQ(harness.run("return app:get_content_type(1)"), "ok solid");
  harness.undo();
  EXPECT_EQ(harness.run("return app:get_content_type(1)"), "ok");
  EXPECT_EQ(kinds(*harness.composition().entity_manager.store.stack(layer)), before);
}

// --- Transform -----------------------------------------------------------------

TEST(LuaTransformMethods, ValuesAreStoredAsGiven) {
  MethodHarness harness(three_layers());
  const core::EntityId layer = entity_of(harness, 1);
  ASSERT_EQ(harness.run("app:set_scale(1, -1, 1)"), "ok");
  EXPECT_EQ(harness.composition().get_transform_raw(layer)->scale_x, -1.0f);
  EXPECT_EQ(harness.composition().get_transform_raw(layer)->scale_y, 1.0f);
  ASSERT_EQ(harness.run("app:set_position(1, 0/0, 7); app:set_position(1, math.huge, -math.huge)"), "ok");
  EXPECT_EQ(harness.composition().get_transform_raw(layer)->position_x, 0.0f);
  EXPECT_EQ(harness.composition().get_transform_raw(layer)->position_y, 7.0f);
}

TEST(LuaTransformMethods, UnchangedPositionAddsNoUndoStep) {
  MethodHarness harness(three_layers());
  const core::Transform current = *harness.composition().get_transform_raw(entity_of(harness, 1));
  ASSERT_EQ(harness.run("app:set_position(1, " + std::to_string(current.position_x) + ", " +
                        std::to_string(current.position_y) + ")"),
            "ok");
  EXPECT_EQ(harness.undo_count(), 0u);
}

TEST(LuaTransformMethods, EditsOfOneLayerMergeAndOfTwoLayersDoNot) {
  MethodHarness one(three_layers());
  ASSERT_EQ(one.run("app:set_position(1, 10, 20); app:set_scale(1, 2, 2)"), "ok");
  EXPECT_EQ(one.undo_count(), 1u);
  MethodHarness two(three_layers());
  ASSERT_EQ(two.run("app:set_position(1, 10, 20); app:set_scale(2, 2, 2)"), "ok");
  EXPECT_EQ(two.undo_count(), 2u);
}

TEST(LuaTransformMethods, UndoTakesAwayATransformTheEditCreated) {
  MethodHarness harness(three_layers());
  const core::EntityId layer = entity_of(harness, 1);
  core::ComponentStack& stack = harness.app().session.project.compositions.at(1).entity_manager.store.components.at(layer);
  std::erase_if(stack,
                [](const core::LayerComponent& c) { return c.kind() == core::LayerComponentKind::LayerTransform; });
  ASSERT_FALSE(harness.composition().get_transform_raw(layer));
  ASSERT_EQ(harness.run("app:set_position(1, 5, 6)"), "ok");
  ASSERT_TRUE(harness.composition().get_transform_raw(layer));
  EXPECT_EQ(harness.composition().get_transform_raw(layer)->scale_x, 1.0f);
  harness.undo();
  EXPECT_FALSE(harness.composition().get_transform_raw(layer));
}

}  // namespace
}  // namespace quorble::api::lua
