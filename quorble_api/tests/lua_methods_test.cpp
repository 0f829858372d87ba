// The project, property and system families of the application handle,
// called from Lua.

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "api/automation/policy.h"
#include "api/lua/handle_methods.h"
#include "api/lua/methods/property_methods.h"
#include "api/session/application.h"
#include "api/session/project_revision.h"
#include "core/components/content/content.h"
#include "core/components/content/null.h"
#include "core/components/content/shape.h"
#include "core/components/effect/effect.h"
#include "core/components/effect/impls/transform.h"
#include "core/components/layer_component.h"
#include "core/composition/composition.h"
#include "lua_method_harness.h"
#include "session_fixture.h"

namespace quorble::api::lua {
namespace {

using automation::AutomationCapability;
namespace control = session::control;

using test::HandleHarness;

session::Application editable(session::Application app) {
  app.capabilities.insert(AutomationCapability::ProjectRead);
  app.capabilities.insert(AutomationCapability::ProjectEdit);
  return app;
}

// Composition 1 with one shape layer (id 1), a layer transform on it.
session::Application shape_application() {
  session::Application app = session::Application::create();
  core::Composition& composition = app.session.project.compositions.at(1);
  const core::EntityId layer = composition.create_entity("Shape");
  core::ComponentStack stack;
  stack.emplace_back(core::Content(core::ShapeContent{}));
  stack.emplace_back(core::TransformEffect{});
  composition.set_component_stack(layer, std::move(stack));
  app.register_composition_entities();
  return app;
}

core::Composition& active(HandleHarness& harness) {
  return harness.app().session.project.compositions.at(*harness.app().session.active_composition);
}

// --- Project methods ------------------------------------------------------------

TEST(LuaProjectMethods, ListsCompositionIdsAscending) {
  session::Application app = session::Application::create();
  core::Project& project = app.session.project;
  for (int i = 0; i < 4; ++i) test::add_composition(project);  // 2, 3, 4, 5
  project.compositions.erase(2);
  project.compositions.erase(4);
  HandleHarness harness(std::move(app));
  EXPECT_EQ(harness.run("local ids = app:list_compositions() return table.concat(ids, ',') .. '#' .. #ids"),
            "ok 1,3,5#3");
}

TEST(LuaProjectMethods, RenameTestsTheTrimmedNameAndStoresItAsGiven) {
  HandleHarness harness(editable(session::Application::create()));
  EXPECT_EQ(harness.run("app:set_composition_name(1, '   ')"), "runtime error: composition name must not be empty");
  EXPECT_EQ(harness.run("app:set_composition_name(1, '\\u{3000}')"),
            "runtime error: composition name must not be empty");
  EXPECT_EQ(harness.app().session.project.compositions.at(1).name, "Untitled");
  // The facade's rename gets the name untrimmed and keeps its own rule.
  EXPECT_EQ(harness.run("app:set_composition_name(1, '  Main ')"), "ok");
  EXPECT_EQ(harness.app().session.project.compositions.at(1).name, "Main");
}

TEST(LuaProjectMethods, ConfigTableOfANewComposition) {
  HandleHarness harness(editable(session::Application::create()));
  EXPECT_EQ(harness.run("local c = app:get_composition_config(1) "
                        "return c.width..' '..c.height..' '..c.fps..' '..c.duration..' '..tostring(c.msaa_enabled)..' '"
                        "..c.msaa_samples..' '..tostring(c.motion_blur_enabled)..' '..c.motion_blur_samples..' '"
                        "..c.motion_blur_shutter_angle..' '..c.camera_position[3]..' '..#c.camera_rotation..' '"
                        "..c.camera_fov..' '..math.type(c.fps)..' '..math.type(c.duration)"),
            "ok 1920 1080 60 30.0 true 4 true 16 180.0 1158.0 3 50.0 integer float");
  EXPECT_EQ(harness.run("app:get_composition_config(9)"), "runtime error: composition 9 not found");
}

TEST(LuaProjectMethods, DuplicateRemoveAndPrecompose) {
  session::Application app = session::Application::create();
  core::Composition& composition = app.session.project.compositions.at(1);
  test::add_layer(composition, "A");
  test::add_layer(composition, "B");
  app.register_composition_entities();
  HandleHarness harness(editable(std::move(app)));
  const std::string copy = harness.run("return app:duplicate_composition(1)");
  ASSERT_EQ(copy, "ok 2");
  EXPECT_EQ(harness.run("app:remove_composition(2) return #app:list_compositions()"), "ok 1");
  // A bad layer id fails before anything is precomposed.
  EXPECT_EQ(harness.run("app:precompose_layers(1, {1, 7}, 'P')"), "runtime error: Entity 7 not found");
  EXPECT_EQ(harness.app().session.project.compositions.size(), 1u);
  const std::string layer = harness.run("return app:precompose_layers(1, {1, 2}, 'P')");
  ASSERT_EQ(layer, "ok 3");
  EXPECT_EQ(harness.app().session.project.compositions.size(), 2u);
  // The new layer's id is accepted at once.
  EXPECT_EQ(harness.run("return app:get_layer_name(3)"), "ok P");
}

// --- System methods --------------------------------------------------------------

TEST(LuaSystemMethods, OptionsNormaliseMsaaAndRefuseBadKeysWithoutChange) {
  HandleHarness harness(editable(session::Application::create()));
  EXPECT_EQ(harness.run("app:set_composition_options{msaa_samples = 2}"), "ok");
  EXPECT_EQ(active(harness).config.msaa_sample_count, 4u);
  EXPECT_EQ(harness.run("app:set_composition_options{msaa_samples = 1}"), "ok");
  EXPECT_EQ(active(harness).config.msaa_sample_count, 1u);
  const core::CompositionConfig before = active(harness).config;
  struct Case {
    const char* chunk;
    const char* error;
  };
  const Case cases[] = {
      {"app:set_composition_options{width = 640, camera_position = {1, 2}}",
       "runtime error: camera_position must contain three numbers"},
      {"app:set_composition_options{width = 640, camera_rotation = {1, 2, 3, 4}}",
       "runtime error: camera_rotation must contain three numbers"},
      {"app:set_composition_options{width = 0}", "runtime error: composition width and height must be greater than zero"},
      {"app:set_composition_options{fps = 0}", "runtime error: composition fps must be greater than zero"},
      {"app:set_composition_options{duration = 0}",
       "runtime error: composition duration must be finite and greater than zero"},
      {"app:set_composition_options{duration = 0/0}",
       "runtime error: composition duration must be finite and greater than zero"},
      {"app:set_composition_options{width = 640, fps = 'x'}",
       "error converting Lua string to u32 (expected number or string coercible to number)"},
      {"app:set_composition_options{camera_fov = math.huge}", "runtime error: camera_fov must be a finite number"},
      {"app:set_composition_options{camera_position = {0, 0/0, 1}}",
       "runtime error: camera_position must be a finite number"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(harness.run(c.chunk), c.error) << c.chunk;
    EXPECT_EQ(active(harness).config, before) << c.chunk;
  }
}

TEST(LuaSystemMethods, DurationAndFpsSettersRefuseWhatTheOptionsRefuse) {
  HandleHarness harness(editable(session::Application::create()));
  for (const char* seconds : {"0", "-1", "0/0", "math.huge"}) {
    EXPECT_EQ(harness.run(std::string("app:set_composition_duration(") + seconds + ")"),
              "runtime error: composition duration must be finite and greater than zero")
        << seconds;
  }
  EXPECT_EQ(harness.run("app:set_composition_fps(0)"), "runtime error: composition fps must be greater than zero");
  EXPECT_EQ(harness.run("app:set_composition_size(0, 10)"),
            "runtime error: composition width and height must be greater than zero");
  EXPECT_EQ(active(harness).config, core::CompositionConfig{});
  EXPECT_EQ(harness.run("app:set_composition_duration(5e-324) app:set_composition_fps(24) "
                        "app:set_composition_size(640, 360)"),
            "ok");
  EXPECT_EQ(active(harness).config.duration, 5e-324);
  EXPECT_EQ(active(harness).config.frame_rate, 24u);
  EXPECT_EQ(active(harness).config.width, 640u);
}

TEST(LuaSystemMethods, UndoAndRedoNeedProjectEdit) {
  session::Application app = session::Application::create();
  app.capabilities.insert(AutomationCapability::ProjectEdit);
  HandleHarness harness(std::move(app));
  EXPECT_EQ(harness.run("app:undo()"), "runtime error: Undo stack is empty");
  ASSERT_EQ(harness.run("app:set_composition_fps(24)"), "ok");
  // A read-only run cannot take the edit back.
  harness.app().capabilities.erase(AutomationCapability::ProjectEdit);
  EXPECT_EQ(harness.run("app:undo()"),
            "PermissionDenied: Lua operation requires an unavailable capability [capability=project_edit]");
  EXPECT_EQ(active(harness).config.frame_rate, 24u);
  harness.app().capabilities.insert(AutomationCapability::ProjectEdit);
  EXPECT_EQ(harness.run("app:undo()"), "ok");
  EXPECT_EQ(active(harness).config.frame_rate, 60u);
  EXPECT_EQ(harness.run("app:redo()"), "ok");
  EXPECT_EQ(active(harness).config.frame_rate, 24u);
  EXPECT_EQ(harness.run("app:redo()"), "runtime error: Redo stack is empty");
}

TEST(LuaSystemMethods, SetTimeClampsThePlayheadButQueuesTheTimeAsGiven) {
  HandleHarness harness(session::Application::create());
  EXPECT_EQ(harness.run("app:set_time(1e9) return app:get_time()"), "ok 30.0");
  EXPECT_EQ(harness.run("app:set_time(-0.0) return app:get_time() == 0"), "ok true");
  for (const char* bad : {"-1", "math.huge", "0/0"}) {
    EXPECT_EQ(harness.run(std::string("app:set_time(") + bad + ")"),
              "runtime error: timeline time must be a finite non-negative number")
        << bad;
  }
  const std::vector<session::ControlRequest> expected = {control::SetTime{1e9}, control::SetTime{-0.0}};
  EXPECT_EQ(harness.app().control_requests, expected);
}

TEST(LuaSystemMethods, SetPlayingQueuesTheRequestedState) {
  HandleHarness harness(session::Application::create());
  harness.app().playback.composition.reset();
  EXPECT_EQ(harness.run("app:set_playing(true)"), "ok");
  EXPECT_FALSE(harness.app().playback.playing);
  harness.app().playback.composition = 1;
  EXPECT_EQ(harness.run("app:set_playing(1)"), "ok");
  EXPECT_TRUE(harness.app().playback.playing);
  EXPECT_EQ(harness.run("app:set_playing() app:clear_cache()"), "ok");
  EXPECT_FALSE(harness.app().playback.playing);
  const std::vector<session::ControlRequest> expected = {control::SetPlaying{true}, control::SetPlaying{true},
                                                         control::SetPlaying{false}, control::ClearCaches{}};
  EXPECT_EQ(harness.app().control_requests, expected);
}

TEST(LuaSystemMethods, ExportsQueueTheResolvedSettings) {
  session::Application app = session::Application::create();
  app.capabilities.insert(AutomationCapability::FileWrite);
  HandleHarness harness(std::move(app));
  EXPECT_EQ(harness.run("app:export_composition{output_dir = 'out'}"), "ok");
  EXPECT_EQ(harness.run("app:export_composition{output_dir = 'out', fps = 24, filename_prefix = 'shot'}"), "ok");
  EXPECT_EQ(harness.run("app:export_composition{}"), "runtime error: render export requires output_dir");
  EXPECT_EQ(harness.run("app:export_composition{output_dir = 'out', width = 0}"),
            "runtime error: render width, height, fps, and duration_frames must be greater than zero");
  EXPECT_EQ(harness.run("app:export_composition{output_dir = 'out', video = true}"),
            "PermissionDenied: Lua operation requires an unavailable capability [capability=encoder]");
  harness.app().capabilities.insert(AutomationCapability::Encoder);
  EXPECT_EQ(harness.run("app:export_composition{output_dir = 'out', video = true, duration_frames = 3}"), "ok");
  const std::vector<session::ControlRequest> expected = {
      control::ExportComposition{"out", "frame", 1, 1920, 1080, 60, 1800, false},
      control::ExportComposition{"out", "shot", 1, 1920, 1080, 24, 720, false},
      control::ExportComposition{"out", "frame", 1, 1920, 1080, 60, 3, true}};
  EXPECT_EQ(harness.app().control_requests, expected);
}

TEST(LuaSystemMethods, QueuedScreenshotIsCheckedAgainstTheRunsCapabilities) {
  session::Application app = session::Application::create();
  app.capabilities.insert(AutomationCapability::FileWrite);
  HandleHarness harness(std::move(app));
  EXPECT_EQ(harness.run("app:set_time(2) app:save_screenshot('a.png') app:save_screenshot_at(1.5, 'b.png')"), "ok");
  const std::vector<session::ControlRequest> expected = {
      control::SetTime{2.0}, control::CaptureCompositionFrame{"a.png", 2.0, 1}, control::CaptureFrameAt{"b.png", 1.5}};
  ASSERT_EQ(harness.app().control_requests, expected);
  // Requested by the run, but not granted by the host.
  const automation::CapabilitySet requested = {AutomationCapability::FileWrite};
  auto refused = automation::validate_control_requests(
      std::span(harness.app().control_requests).subspan(1), requested, {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().operation_index, 0u);
  EXPECT_EQ(refused.error().context.at("capability"), "file_write");
  // Without the capability nothing is queued.
  harness.app().capabilities.clear();
  EXPECT_EQ(harness.run("app:save_screenshot('c.png')"),
            "PermissionDenied: Lua operation requires an unavailable capability [capability=file_write]");
  EXPECT_EQ(harness.app().control_requests.size(), 3u);
}

TEST(LuaSystemMethods, ReadOnlyRunReportsNoChange) {
  HandleHarness harness(editable(shape_application()));
  const std::uint64_t before = *session::project_revision(harness.app().session.project);
  ASSERT_EQ(harness.run("app:list_properties(1) app:get_composition_config(1) app:set_time(3)"), "ok");
  auto report = automation::execution_report(before, harness.app(), false);
  ASSERT_TRUE(report);
  EXPECT_FALSE(report->changed);
  ASSERT_EQ(harness.run("app:set_composition_fps(30)"), "ok");
  EXPECT_TRUE(automation::execution_report(before, harness.app(), false)->changed);
}

TEST(LuaSystemMethods, FontListingOptions) {
  HandleHarness harness(session::Application::create());
  // Whatever fonts the machine has: the limits hold and bad options are
  // ignored.
  EXPECT_EQ(harness.run("return #app:list_fonts({limit = 0}) <= 1"), "ok true");
  EXPECT_EQ(harness.run("return #app:list_fonts({limit = 10000}) <= 500"), "ok true");
  EXPECT_EQ(harness.run("return #app:list_fonts({limit = 'x', query = {}}) == #app:list_fonts()"), "ok true");
  EXPECT_EQ(harness.run("return #app:list_fonts({query = 'no font is called this'})"), "ok 0");
  EXPECT_EQ(harness.run("app:list_fonts(3)"),
            "bad argument #2 to `ApplicationHandle.list_fonts`: error converting Lua integer to Table");
}

// --- Property methods ------------------------------------------------------------

TEST(LuaPropertyMethods, NullLayerListsOnlyItsTransform) {
  session::Application app = session::Application::create();
  core::Composition& composition = app.session.project.compositions.at(1);
  const core::EntityId layer = composition.create_entity("Null");
  core::ComponentStack stack;
  stack.emplace_back(core::Content(core::NullContent{}));
  stack.emplace_back(core::TransformEffect{});
  composition.set_component_stack(layer, std::move(stack));
  app.register_composition_entities();
  HandleHarness harness(std::move(app));
  EXPECT_EQ(harness.run("local out = {} for _, e in ipairs(app:list_properties(1)) do out[#out + 1] = e.path end "
                        "return table.concat(out, ' ')"),
            "ok LayerTransform.opacity LayerTransform.lock_scale LayerTransform.position LayerTransform.rotation "
            "LayerTransform.scale LayerTransform.anchor_point");
  EXPECT_EQ(harness.run("return app:list_properties(2)"), "runtime error: Entity 2 not found");
}

TEST(LuaPropertyMethods, EffectPathsReadBackTheListedProperty) {
  session::Application app = shape_application();
  core::Composition& composition = app.session.project.compositions.at(1);
  const core::EntityId layer = *resolve_entity_id(app, 1);
  composition.add_effect(layer, core::Effect::create_default(core::EffectKind::Blur));
  composition.add_effect(layer, core::Effect::create_default(core::EffectKind::Glow));
  composition.add_effect(layer, core::Effect::create_default(core::EffectKind::Glow));
  HandleHarness harness(editable(std::move(app)));
  // Give each radius its own value, so reading the wrong effect shows.
  ASSERT_EQ(harness.run("app:set_property(1, 'Blur[0].radius', 3) app:set_property(1, 'Glow[0].radius', 5) "
                        "app:set_property(1, 'Glow[1].radius', 7)"),
            "ok");
  EXPECT_EQ(harness.run("local out = {} for _, e in ipairs(app:list_properties(1)) do "
                        "  if e.path:find('^%l+%[%d%]%.radius') then out[#out + 1] = e.path .. '=' .. e.value end "
                        "  if e.value ~= nil and type(e.value) ~= 'table' and app:get_property(1, e.path) ~= e.value "
                        "  then error('mismatch at ' .. e.path) end "
                        "end return table.concat(out, ' ')"),
            "ok blur[0].radius=3.0 glow[0].radius=5.0 glow[1].radius=7.0");
}

TEST(LuaPropertyMethods, KeyedAndUnkeyedWritesAreOneUndoStepEach) {
  HandleHarness harness(editable(shape_application()));
  core::Composition& composition = active(harness);
  const core::EntityId layer = *resolve_entity_id(harness.app(), 1);
  // Keys on opacity at 0 s and 1 s; the playhead between frames.
  core::Keyframe first;
  first.time = 0.0;
  first.value = 1.0f;
  composition.entity_manager.store.stack(layer)->at(1).apply_keyframe("opacity", first);
  core::Keyframe second = first;
  second.time = 1.0;
  composition.entity_manager.store.stack(layer)->at(1).apply_keyframe("opacity", second);
  harness.app().seek(4, 0.5004);
  ASSERT_EQ(harness.run("app:set_property(1, 'LayerTransform.opacity', 0.25)"), "ok");
  EXPECT_EQ(harness.app().session.active_history.undo_count(), 1u);
  const auto keys = composition.entity_manager.store.stack(layer)->at(1).get_keyframes("opacity");
  ASSERT_TRUE(keys);
  ASSERT_EQ(keys->size(), 3u);
  EXPECT_DOUBLE_EQ((*keys)[1].time, 0.5);  // snapped to frame 30 of 60
  EXPECT_EQ((*keys)[1].value, 0.25f);
  // The unkeyed width takes a base value.
  ASSERT_EQ(harness.run("app:set_property(1, 'Content.width', 64) return app:get_property(1, 'Content.width')"),
            "ok 64.0");
  EXPECT_EQ(harness.app().session.active_history.undo_count(), 2u);
  ASSERT_EQ(harness.run("app:undo() return app:get_property(1, 'Content.width')"), "ok 100.0");
}

TEST(LuaPropertyMethods, ConversionsAndRefusals) {
  HandleHarness harness(editable(shape_application()));
  struct Case {
    const char* chunk;
    const char* result;
  };
  const Case cases[] = {
      {"app:set_property(1, 'Content.width', '5')",
       "error converting Lua string to quorble property value (value does not match property type Float)"},
      {"app:set_property(1, 'Content.width', 0/0)",
       "runtime error: invalid value for property 'Content.width': NonFinite"},
      {"app:set_property(1, 'LayerTransform.position', {1, math.huge, 0})",
       "runtime error: invalid value for property 'LayerTransform.position': NonFinite"},
      {"app:set_property(1, 'Content.fill_color', {1, 0/0, 0})",
       "runtime error: invalid value for property 'Content.fill_color': NonFinite"},
      {"app:set_property(1, 'Content.fill_color', {style = 'radial', center = {0, math.huge}})",
       "runtime error: invalid value for property 'Content.fill_color': NonFinite"},
      {"app:set_property(1, 'Content.fill_color', '#f00')",
       "runtime error: invalid hex color '#f00'; expected #RRGGBB or #RRGGBBAA"},
      {"app:set_property(1, 'LayerTransform.position', {'0.5'})",
       "error converting Lua nil to f32 (expected number or string coercible to number)"},
      {"app:set_property(1, 'Content.shape_type', 'star')",
       "runtime error: invalid enum value 'star'; expected one of: Rect, Circle, Star, Polygon, Custom"},
      // A metamethod calling back into the held application fails cleanly.
      {"app:set_property(1, 'LayerTransform.position', "
       "setmetatable({}, {__index = function() return app:get_time() end}))",
       "error converting Lua nil to f32 (expected number or string coercible to number)"},
      {"app:set_property(1, 'Content.shape_type', 'Star')", "ok"},
      {"app:set_property(1, 'LayerTransform.position', {'0.5', 1, 0}) "
       "return app:get_property(1, 'LayerTransform.position')[1]",
       "ok 0.5"},
  };
  const std::uint64_t revision = *session::project_revision(harness.app().session.project);
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(harness.run(cases[i].chunk), cases[i].result) << cases[i].chunk;
  }
  // None of the refusals changed anything.
  EXPECT_EQ(*session::project_revision(harness.app().session.project), revision);
  for (std::size_t i = 9; i < 11; ++i) EXPECT_EQ(harness.run(cases[i].chunk), cases[i].result) << cases[i].chunk;
  const core::EntityId layer = *resolve_entity_id(harness.app(), 1);
  const core::Content* content = active(harness).entity_manager.get_content(layer);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->get_if<core::ShapeContent>()->shape_type.base().variant_number(), 2u);  // Star
  harness.app().capabilities.clear();
  EXPECT_EQ(harness.run("app:set_property(1, 'Content.width', 1)"),
            "PermissionDenied: Lua operation requires an unavailable capability [capability=project_edit]");
}

TEST(LuaPropertyMethods, ListedEntriesCarryTypeAndValue) {
  HandleHarness harness(editable(shape_application()));
  EXPECT_EQ(harness.run("local byPath = {} for _, e in ipairs(app:list_properties(1)) do byPath[e.path] = e end "
                        "local fill, scale, lock = byPath['Content.fill_color'], byPath['LayerTransform.scale'], "
                        "  byPath['LayerTransform.lock_scale'] "
                        "return fill.type .. ' ' .. fill.value.style .. ' ' .. #fill.value.solid .. ' ' .. "
                        "  scale.type .. ' ' .. #scale.value .. ' ' .. lock.type .. ' ' .. tostring(lock.value)"),
            "ok color solid 4 vec3 3 bool true");
  // A flag reads as a boolean, so it can be written back.
  EXPECT_EQ(harness.run("app:set_property(1, 'LayerTransform.lock_scale', "
                        "  not app:get_property(1, 'LayerTransform.lock_scale')) "
                        "return app:get_property(1, 'LayerTransform.lock_scale')"),
            "ok false");
  // A paint read back can be written back: what a script sees survives.
  EXPECT_EQ(harness.run("local function flat(p) local out = {p.style} "
                        "  for _, k in ipairs({'solid', 'start', 'end', 'center'}) do "
                        "    for _, x in ipairs(p[k]) do out[#out + 1] = tostring(x) end end "
                        "  return table.concat(out, ',') .. p.angle .. p.length .. p.radius end "
                        "local paint = app:get_property(1, 'Content.fill_color') "
                        "paint.style = 'linear' paint.angle = 45.0 "
                        "app:set_property(1, 'Content.fill_color', paint) "
                        "return flat(app:get_property(1, 'Content.fill_color')) == flat(paint)"),
            "ok true");
  EXPECT_EQ(harness.run("app:set_property(1, 'LayerTransform.lock_scale', 1)"),
            "error converting Lua integer to quorble property value (value does not match property type Bool)");
}

TEST(LuaPropertyMethods, PaintObjectBecomesAGradientWithoutStops) {
  HandleHarness harness(session::Application::create());
  lua_State* L = harness.state();
  ASSERT_EQ(luaL_dostring(L, "return {style = 'radial', start = {1, 1, 1}, ['end'] = {0, 0, 0}}"), LUA_OK);
  auto value = property_value_from_lua(L, lua_gettop(L), core::PropertyValueType::ColorValue, std::nullopt);
  lua_pop(L, 1);
  ASSERT_TRUE(value) << value.error().text;
  const auto& paint = std::get<core::ColorValue>(*value);
  EXPECT_EQ(paint.style, core::ColorStyle::Radial);
  EXPECT_EQ(paint.solid, (core::Color{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(paint.gradient_start, (core::Color{1.0f, 1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(paint.gradient_end, (core::Color{0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(paint.gradient_center, (core::Vec2{0.0f, 0.0f}));
  EXPECT_EQ(paint.gradient_angle, 0.0f);
  EXPECT_EQ(paint.gradient_length, 200.0f);
  EXPECT_EQ(paint.gradient_radius, 100.0f);
  EXPECT_EQ(paint.gradient_stop_count, 0u);
  EXPECT_EQ(paint.gradient_stops, core::ColorValue{}.gradient_stops);

  ASSERT_EQ(luaL_dostring(L, "return {style = 'Linear'}"), LUA_OK);
  value = property_value_from_lua(L, lua_gettop(L), core::PropertyValueType::ColorValue, std::nullopt);
  lua_pop(L, 1);
  ASSERT_TRUE(value);
  EXPECT_EQ(std::get<core::ColorValue>(*value).style, core::ColorStyle::Solid);

  // Hex colours: alpha from the last pair, 1 without one.
  const auto hex = parse_hex_color("#FF000080");
  ASSERT_TRUE(hex);
  EXPECT_NEAR(hex->a, 128.0f / 255.0f, 1e-6f);
  for (const char* bad : {"#f00", "FF0000", "#GG0000", "#FF00000", ""}) EXPECT_FALSE(parse_hex_color(bad)) << bad;
}

}  // namespace
}  // namespace quorble::api::lua
