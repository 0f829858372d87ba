#include "api/lua/handle_methods.h"

#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "api/session/application.h"
#include "command/actions/layer.h"
#include "lua_method_harness.h"
#include "session_fixture.h"

namespace quorble::api::lua {
namespace {

using test::HandleHarness;

// Compositions 1 (one layer "Title"), 2 and 3 (one layer "Other").
session::Application fixture_application() {
  session::Application app = session::Application::create();
  core::Project& project = app.session.project;
  test::add_layer(project.compositions.at(1), "Title");
  test::add_composition(project, "Second");
  const std::uint32_t third = test::add_composition(project, "Third");
  test::add_layer(project.compositions.at(third), "Other");
  app.register_composition_entities();
  return app;
}

TEST(HandleMethods, CatalogueOrderAndNames) {
  ASSERT_EQ(handle_method_count(), 103u);
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < handle_method_count(); ++i) names.insert(handle_method_name(i));
  EXPECT_EQ(names.size(), 103u);
  const std::pair<std::size_t, const char*> positions[] = {
      {0, "active_composition_id"}, {3, "create_composition"}, {4, "list_compositions"},
      {11, "list_assets"},          {22, "get_layer_name"},     {38, "set_property"},
      {64, "add_effect_blur"},      {88, "remove_component"},  {89, "list_fonts"},
      {102, "clear_cache"}};
  for (const auto& [index, name] : positions) EXPECT_EQ(handle_method_name(index), name) << index;
}

struct CallCase {
  const char* chunk;
  const char* result;
};

class HandleCall : public ::testing::TestWithParam<CallCase> {};

TEST_P(HandleCall, GivesResultOrError) {
  HandleHarness harness(fixture_application());
  EXPECT_EQ(harness.run(GetParam().chunk), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    HandleMethods, HandleCall,
    ::testing::Values(
        // Integer arguments: numeric strings convert, numbers truncate.
        CallCase{"app:select_composition('3') return app:active_composition_id()", "ok 3"},
        CallCase{"app:select_composition(2.9) return app:active_composition_id()", "ok 2"},
        CallCase{"app:select_composition(-1)",
                 "bad argument #2 to `ApplicationHandle.select_composition`: error converting Lua integer to u32 "
                 "(out of range)"},
        CallCase{"app:select_composition(-0.5)", "runtime error: composition 0 not found"},
        CallCase{"app:select_composition(2^32)",
                 "bad argument #2 to `ApplicationHandle.select_composition`: error converting Lua number to u32 "
                 "(out of range)"},
        CallCase{"app:select_composition({})",
                 "bad argument #2 to `ApplicationHandle.select_composition`: error converting Lua table to u32 "
                 "(expected number or string coercible to number)"},
        CallCase{"app:select_composition()",
                 "bad argument #2 to `ApplicationHandle.select_composition`: error converting Lua nil to u32 "
                 "(expected number or string coercible to number)"},
        CallCase{"app:select_composition(99)", "runtime error: composition 99 not found"},
        // The userdata must come first.
        CallCase{"app.select_composition(3)",
                 "bad argument `self` to `ApplicationHandle.select_composition`: userdata is not expected type"},
        // A handle error wins over an argument error.
        CallCase{"app.set_position({}, 'x')",
                 "bad argument `self` to `ApplicationHandle.set_position`: userdata is not expected type"},
        CallCase{"app.active_composition_id()",
                 "bad argument `self` to `ApplicationHandle.active_composition_id`: error converting Lua missing "
                 "argument to userdata"},
        CallCase{"app.get_layer_name(io or newproxy or setmetatable({}, {}), 1)",
                 "bad argument `self` to `ApplicationHandle.get_layer_name`: userdata is not expected type"},
        CallCase{"return app:find_composition_id('\\255')",
                 "bad argument #2 to `ApplicationHandle.find_composition_id`: error converting Lua string to "
                 "String (invalid utf-8 sequence)"},
        CallCase{"return app:find_composition_id(3)", "ok"},
        // The list ends at its first nil.
        CallCase{"app:precompose_layers(1, {1, 2, nil, 'x'}, 'P')", "runtime error: Entity 2 not found"},
        CallCase{"app:precompose_layers(1, {1, 'x'}, 'P')",
                 "bad argument #3 to `ApplicationHandle.precompose_layers`: error converting Lua string to u64 "
                 "(expected number or string coercible to number)"},
        // Text arguments take numbers as their text.
        CallCase{"return app:find_composition_id('Third')", "ok 3"},
        CallCase{"return app:find_composition_id('missing')", "ok"},
        CallCase{"return app:find_composition_id(true)",
                 "bad argument #2 to `ApplicationHandle.find_composition_id`: error converting Lua boolean to "
                 "String (expected string or number)"},
        // Layer ids name layers of the active composition only.
        CallCase{"return app:get_layer_name(1)", "ok Title"},
        CallCase{"return app:get_layer_name('1')", "ok Title"},
        CallCase{"return app:get_layer_name(0)", "runtime error: Entity 0 not found"},
        CallCase{"return app:get_layer_name(2)", "runtime error: Entity 2 not found"},
        CallCase{"app:select_composition(3) return app:get_layer_name(1)", "runtime error: Entity 1 not found"},
        CallCase{"local ids = app:list_compositions() return #ids .. ':' .. ids[1] .. ids[2] .. ids[3]", "ok 3:123"},
        CallCase{"return app:get_composition_name(2)", "ok Second"},
        CallCase{"return app:get_composition_name(77)", "ok"},
        CallCase{"app:create_composition('New')",
                 "PermissionDenied: Lua operation requires an unavailable capability [capability=project_edit]"},
        CallCase{"return #app:list_layers()", "ok 1"},
        CallCase{"app:set_position(1, 'x', 2)",
                 "bad argument #3 to `ApplicationHandle.set_position`: error converting Lua string to f32 "
                 "(expected number or string coercible to number)"},
        // The methods are hidden behind the handle's sealed metatable.
        CallCase{"return getmetatable(app)", "ok ApplicationHandle"},
        CallCase{"return tostring(app)", "ok ApplicationHandle"}));

TEST(HandleMethods, CreateCompositionWithEditorDefaults) {
  session::Application app = fixture_application();
  app.capabilities.insert(automation::AutomationCapability::ProjectEdit);
  HandleHarness harness(std::move(app));
  // The name goes to the facade unchecked; its refusal is the script's error.
  EXPECT_EQ(harness.run("app:create_composition('')"), "runtime error: project.invalid_name: project.name_required");
  const std::string created = harness.run("return app:create_composition('Made')");
  ASSERT_EQ(created.rfind("ok ", 0), 0u) << created;
  const auto id = static_cast<std::uint32_t>(std::stoul(created.substr(3)));
  const core::Composition& composition = harness.cell().get().session.project.compositions.at(id);
  EXPECT_EQ(composition.name, "Made");
  EXPECT_EQ(composition.config, core::CompositionConfig{});
}

TEST(HandleMethods, HeldApplicationRefusesCallsAndStaysUnchanged) {
  HandleHarness harness(fixture_application());
  ASSERT_TRUE(harness.cell().try_borrow_mut());
  EXPECT_EQ(harness.run("app:select_composition(3)"),
            "bad argument `self` to `ApplicationHandle.select_composition`: error mutably borrowing userdata");
  EXPECT_EQ(harness.run("app:get_layer_name(1)"),
            "bad argument `self` to `ApplicationHandle.get_layer_name`: error borrowing userdata");
  harness.cell().release();
  EXPECT_EQ(harness.cell().get().session.active_composition, std::optional<std::uint32_t>(1));
  // Reading is allowed beside another reader.
  ASSERT_TRUE(harness.cell().try_borrow());
  EXPECT_EQ(harness.run("return app:get_layer_name(1)"), "ok Title");
  EXPECT_EQ(harness.run("app:select_composition(3)"),
            "bad argument `self` to `ApplicationHandle.select_composition`: error mutably borrowing userdata");
  harness.cell().release();
}

TEST(HandleMethods, CapabilityAndLabelledLookupErrors) {
  session::Application app = fixture_application();
  auto denied = require_capability(app, automation::AutomationCapability::FileWrite);
  ASSERT_FALSE(denied);
  EXPECT_FALSE(denied.error().message);
  EXPECT_EQ(denied.error().text,
            "PermissionDenied: Lua operation requires an unavailable capability [capability=file_write]");
  app.capabilities.insert(automation::AutomationCapability::FileWrite);
  EXPECT_TRUE(require_capability(app, automation::AutomationCapability::FileWrite));
  auto missing = resolve_entity_id_with_label(app, 7, "Parent");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "Parent entity 7 not found");
}

}  // namespace
}  // namespace quorble::api::lua

namespace quorble::api::lua {
namespace {

TEST(MethodHelpers, EditsNeedProjectEditAndRunUndoably) {
  session::Application app = fixture_application();
  const std::size_t layers_before = app.composition().all_entities().size();
  auto denied = execute_command(app, std::make_unique<command::CreateLayerCommand>("New"));
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().text,
            "PermissionDenied: Lua operation requires an unavailable capability [capability=project_edit]");
  EXPECT_EQ(app.composition().all_entities().size(), layers_before);

  app.capabilities.insert(automation::AutomationCapability::ProjectEdit);
  ASSERT_TRUE(execute_command(app, std::make_unique<command::CreateLayerCommand>("New")));
  EXPECT_EQ(app.composition().all_entities().size(), layers_before + 1);
  EXPECT_EQ(app.session.active_history.undo_count(), 1u);
}

TEST(MethodHelpers, ProjectMutationsNeedProjectEdit) {
  session::Application app = fixture_application();
  const std::size_t before = app.session.project.compositions.size();
  auto denied = execute_project_mutation(app, session::mutation::CreateComposition{"Made", {}, std::nullopt});
  ASSERT_FALSE(denied);
  EXPECT_FALSE(denied.error().message);
  EXPECT_EQ(app.session.project.compositions.size(), before);

  app.capabilities.insert(automation::AutomationCapability::ProjectEdit);
  auto made = execute_project_mutation(app, session::mutation::CreateComposition{"Made", {}, std::nullopt});
  ASSERT_TRUE(made) << made.error().text;
  ASSERT_TRUE(made->created_composition);
  EXPECT_EQ(app.session.project.compositions.at(*made->created_composition).name, "Made");
}

TEST(MethodHelpers, PropertyPathsResolveOnTheActiveComposition) {
  session::Application app = fixture_application();
  const core::EntityId layer = *resolve_entity_id(app, 1);
  auto position = resolve_property_path(app, layer, "LayerTransform.position_x");
  ASSERT_TRUE(position) << position.error().text;
  EXPECT_EQ(position->path, "LayerTransform.position_x");
}

}  // namespace
}  // namespace quorble::api::lua
