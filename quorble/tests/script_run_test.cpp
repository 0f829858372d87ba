// Lua script runs and socket requests through the real editor: the script
// panel's entry and the automation socket, with frames read back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "api/project/project_conversion.h"
#include "api/session/project_revision.h"
#include "app/ipc_server.h"
#include "app_harness.h"
#include "core/base/json_parse.h"
#include "ipc_client.h"
#include "export/coordinator/coordinator.h"
#include "render/image_loader.h"
#include "test_support.h"

namespace quorble::app {
namespace {

using nlohmann::json;
using testing::AppFrame;
using testing::AppHarness;

// Sends one request line from a client thread while the editor's loop runs,
// and returns the parsed answer (null when none came).
json ipc_call(AppHarness& harness, const json& request) {
  const auto path = harness.ipc_socket();
  const std::string line = request.dump() + "\n";
  auto answer = std::async(std::launch::async, [path, line] { return testing::ipc_exchange(path, line); });
  for (int i = 0; i < 4000; ++i) {
    if (answer.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready) break;
    harness.pump();
  }
  if (answer.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return json();
  const auto text = answer.get();
  if (!text || text->empty()) return json();
  auto value = core::parse_json(*text);
  return value ? *value : json();
}

// Runs a script from the panel's entry and steps frames until it ends.
void run_panel_script(AppHarness& harness, const std::string& source, bool dry_run = false) {
  api::automation::LuaAutomationRequest request;
  request.source = source;
  request.dry_run = dry_run;
  request.capabilities = api::automation::all_automation_capabilities();
  auto started = harness.app().start_lua_script_with_options(std::move(request), std::nullopt);
  if (!started) {
    harness.app().script_output = "Error: " + started.error();
    return;
  }
  for (int i = 0; i < 400 && harness.app().script_run; ++i) harness.pump();
}

std::string project_text(GuiApp& app) {
  auto text = api::project::serialize_project(app.application.session.project);
  return text ? *text : std::string("<unserializable>");
}

// The group an undo entry holds (entries are wrapped with their context).
const command::CommandGroup* undo_group(const command::CommandPtr& entry) {
  const command::Command* command = entry.get();
  if (const auto* contextual = command::command_as<command::ContextualCommand>(*command)) {
    command = contextual->command.get();
  }
  return command::command_as<command::CommandGroup>(*command);
}

std::size_t active_undo_count(GuiApp& app) { return app.application.session.active_history.undo_entries().size(); }

constexpr const char* kThreeEdits =
    "local layer = pk.app:active_composition():layers()[1]\n"
    "layer:set('transform.opacity', 0.25)\n"
    "layer:set('name', 'Renamed by script')\n"
    "layer:set('visible', false)\n";

TEST(ScriptRunTest, AppliedRunsLeaveOneLuaScriptStepEachAfterTheOlderSteps) {
  if (const char* why = testing::app_harness_unavailable()) GTEST_SKIP() << why;
  AppHarness harness;
  ASSERT_TRUE(harness.error.empty()) << harness.error;
  harness.app().state.ui_language = editor_state::UiLanguage::English;
  harness.step();
  auto& app = harness.app();
  const std::size_t before = active_undo_count(app);

  run_panel_script(harness, "local layer = pk.app:active_composition():layers()[1]\n"
                            "layer:set('name', 'First')\nlayer:set('transform.rotation', 10)\n");
  ASSERT_EQ(app.script_output, std::optional<std::string>("Completed")) << app.script_output.value_or("");
  ASSERT_EQ(active_undo_count(app), before + 1);
  run_panel_script(harness, kThreeEdits);
  ASSERT_EQ(app.script_output, std::optional<std::string>("Completed")) << app.script_output.value_or("");
  ASSERT_EQ(active_undo_count(app), before + 2);

  const auto& entries = app.application.session.active_history.undo_entries();
  const auto* last = undo_group(entries.back());
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->name, "Lua Script");
  // Edits the history merges (a rename and a visibility change of one
  // layer) may share an entry; whatever the count, they are one step.
  EXPECT_GE(last->commands.size(), 2u);
  const auto* first = undo_group(entries[before]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name, "Lua Script");
  EXPECT_TRUE(app.application.capabilities.empty());
  EXPECT_FALSE(app.script_run_active);
}

TEST(ScriptRunTest, FailedAndDryRunsLeaveNoTraceInProjectAssetsOrHistories) {
  if (const char* why = testing::app_harness_unavailable()) GTEST_SKIP() << why;
  AppHarness harness;
  ASSERT_TRUE(harness.error.empty()) << harness.error;
  harness.app().state.ui_language = editor_state::UiLanguage::English;
  harness.step();
  auto& app = harness.app();
  test::TempDir folder;
  const auto image = folder.path() / "dot.png";
  const std::uint8_t pixels[4] = {255, 0, 0, 255};
  ASSERT_TRUE(export_::coordinator::write_png_frame(image, pixels, 1, 1));

  const std::string text_before = project_text(app);
  const std::size_t undo_before = active_undo_count(app);
  const std::size_t project_undo_before = app.application.session.project_history.undo.size();
  const std::size_t assets_before = app.application.session.project.assets->all_assets_sorted().size();
  const std::string edits = std::string(kThreeEdits) + "pk.app:project():import('" + image.string() + "')\n" +
                            "for _, a in ipairs(pk.app:project():assets()) do a:rename('renamed') end\n";

  run_panel_script(harness, edits + "error('boom')\n");
  ASSERT_TRUE(app.script_output);
  EXPECT_EQ(app.script_output->rfind("Error: ", 0), 0u) << *app.script_output;
  EXPECT_NE(app.script_output->find("boom"), std::string::npos) << *app.script_output;
  EXPECT_EQ(project_text(app), text_before);
  EXPECT_EQ(app.application.session.project.assets->all_assets_sorted().size(), assets_before);
  EXPECT_EQ(active_undo_count(app), undo_before);
  EXPECT_EQ(app.application.session.project_history.undo.size(), project_undo_before);
  EXPECT_TRUE(app.application.session.project_history.redo.empty());

  run_panel_script(harness, edits, /*dry_run=*/true);
  EXPECT_EQ(app.script_output, std::optional<std::string>("Dry run complete: changes detected"));
  EXPECT_EQ(project_text(app), text_before);
  EXPECT_EQ(app.application.session.project.assets->all_assets_sorted().size(), assets_before);
  EXPECT_EQ(active_undo_count(app), undo_before);
  EXPECT_EQ(app.application.session.project_history.undo.size(), project_undo_before);
}

TEST(ScriptRunTest, AWaitTheClockCannotHoldFailsTheRunAndTheEditorGoesOn) {
  if (const char* why = testing::app_harness_unavailable()) GTEST_SKIP() << why;
  AppHarness harness;
  ASSERT_TRUE(harness.error.empty()) << harness.error;
  harness.app().state.ui_language = editor_state::UiLanguage::English;
  harness.step();
  auto& app = harness.app();
  const std::string text_before = project_text(app);
  for (const char* wait : {"-1", "0/0", "1e300", "'soon'"}) {
    run_panel_script(harness, std::string(kThreeEdits) + "coroutine.yield({kind = 'wait', seconds = " + wait + "})\n");
    ASSERT_TRUE(app.script_output) << wait;
    EXPECT_EQ(app.script_output->rfind("Error: Execution: ", 0), 0u) << wait << ": " << *app.script_output;
    EXPECT_FALSE(app.script_run) << wait;
    EXPECT_EQ(project_text(app), text_before) << wait;
  }
  // A second run while one waits is refused.
  api::automation::LuaAutomationRequest waiting;
  waiting.source = "pk.wait(30)";
  waiting.capabilities = api::automation::all_automation_capabilities();
  auto first = app.start_lua_script(waiting, std::nullopt);
  ASSERT_TRUE(first) << first.error().debug_text();
  harness.pump();
  auto second = app.start_lua_script_with_options(waiting, std::nullopt);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "a script is already running");
  const json refused = ipc_call(harness, {{"method", "run_lua"}, {"params", {{"source", "return 1"}}}});
  EXPECT_EQ(refused["error"]["code"], "execution") << refused.dump();
  EXPECT_EQ(refused["error"]["retryable"], true) << refused.dump();
}

TEST(ScriptRunTest, SocketRunsAnswerWithTheReportAndTimeOutRolledBack) {
  if (const char* why = testing::app_harness_unavailable()) GTEST_SKIP() << why;
  AppHarness harness;
  ASSERT_TRUE(harness.error.empty()) << harness.error;
  harness.app().state.ui_language = editor_state::UiLanguage::English;
  const AppFrame before = harness.step();
  auto& app = harness.app();
  const std::string text_before = project_text(app);
  const std::size_t undo_before = active_undo_count(app);

  const json timed_out = ipc_call(
      harness, {{"method", "run_lua"},
                {"params", {{"source", std::string(kThreeEdits) + "pk.wait(1)\n"}, {"timeout_ms", 100}}}});
  EXPECT_EQ(timed_out["ok"], false) << timed_out.dump();
  EXPECT_EQ(timed_out["script_succeeded"], false) << timed_out.dump();
  EXPECT_EQ(timed_out["error"]["code"], "timeout") << timed_out.dump();
  EXPECT_EQ(timed_out["error"]["diagnostic"], "Lua execution timed out") << timed_out.dump();
  EXPECT_EQ(project_text(app), text_before);

  // Hiding every layer shows in the next frame and undoes in one step.
  const json applied = ipc_call(
      harness,
      {{"method", "run_lua"},
       {"params", {{"source", "local layers = pk.app:active_composition():layers()\n"
                              "for _, layer in ipairs(layers) do layer:set('visible', false) end\n"
                              "layers[1]:set('transform.opacity', 0.5)"}}}});
  ASSERT_EQ(applied["ok"], true) << applied.dump();
  EXPECT_EQ(applied["script_succeeded"], true);
  EXPECT_EQ(applied["source"], "running_quorble");
  EXPECT_EQ(applied["save"], false);
  EXPECT_TRUE(applied["output"].is_null());
  EXPECT_EQ(applied["report"]["impact"]["changed"], true) << applied.dump();
  EXPECT_TRUE(applied["project"].is_object());
  EXPECT_EQ(active_undo_count(app), undo_before + 1);
  const AppFrame edited = harness.step();
  ASSERT_FALSE(before.composition.pixels.empty());
  EXPECT_NE(edited.composition.pixels, before.composition.pixels);
  app.handle_history_operation(true, false);
  const AppFrame undone = harness.step();
  EXPECT_EQ(undone.composition.pixels, before.composition.pixels);
  EXPECT_EQ(project_text(app), text_before);
}

TEST(ScriptRunTest, SocketRequestsAreCheckedBeforeAnythingRuns) {
  if (const char* why = testing::app_harness_unavailable()) GTEST_SKIP() << why;
  AppHarness harness;
  ASSERT_TRUE(harness.error.empty()) << harness.error;
  harness.app().state.ui_language = editor_state::UiLanguage::English;
  harness.step();
  const struct {
    json params;
    const char* code;
    const char* path;
  } refusals[] = {
      {{{"source", "return 1"}, {"save", true}, {"dry_run", true}}, "invalid_request", "save"},
      {{{"source", "return 1"}, {"save", true}}, "invalid_request", "output"},
      {{{"source", "return 1"}, {"save", true}, {"output", "/tmp/x.quorble"}, {"capabilities", {"project_read"}}},
       "permission_denied", nullptr},
      {{{"source", "return 1"}, {"capabilities", {"launch_missiles"}}}, "invalid_request", "capabilities"},
      {{{"source", "return 1"}, {"transaction", "batch"}}, "invalid_request", "transaction"},
      {{{"source", "return 1"}, {"timeout_ms", 99}}, "invalid_request", "timeout_ms"},
      {{{"source", "return 1"}, {"timeout_ms", 120001}}, "invalid_request", "timeout_ms"},
      {{{"source", "return 1"}, {"api_version", 2}}, "unsupported_version", nullptr},
      {{{"source", "os.execute('true')"}, {"capabilities", {"project_read", "project_edit", "file_read", "file_write",
                                                              "encoder"}}},
       "execution", nullptr},
  };
  for (const auto& r : refusals) {
    const json answer = ipc_call(harness, {{"method", "run_lua"}, {"params", r.params}});
    EXPECT_EQ(answer["ok"], false) << r.params.dump() << " -> " << answer.dump();
    EXPECT_EQ(answer["error"]["code"], r.code) << r.params.dump() << " -> " << answer.dump();
    if (r.path) EXPECT_EQ(answer["error"]["path"], r.path) << answer.dump();
  }
  const json accepted = ipc_call(
      harness, {{"method", "run_lua"},
                {"params", {{"source", "return 1"}, {"timeout_ms", 120000}, {"transaction", 5}, {"dry_run", true}}}});
  EXPECT_EQ(accepted["ok"], true) << accepted.dump();
  EXPECT_EQ(accepted["report"]["mode"], "dry_run") << accepted.dump();
  EXPECT_FALSE(accepted.contains("project"));

  // A run that saves: the file is written and the document counts as saved
  // there.
  test::TempDir folder;
  const auto saved_to = folder.path() / "saved.quorble";
  const json saved = ipc_call(
      harness, {{"method", "run_lua"},
                {"params",
                 {{"source", "pk.app:active_composition():layers()[1]:set('name', 'Saved by script')"},
                  {"save", true},
                  {"output", saved_to},
                  {"capabilities", {"project_read", "project_edit", "file_write"}}}}});
  ASSERT_EQ(saved["ok"], true) << saved.dump();
  EXPECT_EQ(saved["save"], true);
  EXPECT_EQ(saved["output"], saved_to.string());
  EXPECT_TRUE(std::filesystem::is_regular_file(saved_to));
  EXPECT_EQ(harness.app().document_path(), std::optional<std::string>(saved_to.string()));
  EXPECT_FALSE(harness.app().application.session.persistence.dirty());

  const json unknown = ipc_call(harness, {{"method", ""}});
  EXPECT_EQ(unknown, json({{"ok", false}, {"error", "unknown IPC method: "}}));
  const json inspected = ipc_call(harness, {{"method", "inspect_project"}});
  EXPECT_EQ(inspected["ok"], true);
  EXPECT_TRUE(inspected["project"].is_object());
  EXPECT_EQ(inspected["selected_layer_ids"], json::array());
  EXPECT_EQ(inspected["is_playing"], false);
}

TEST(ScriptRunTest, RenderFrameWritesTheCompositionTextureAndRestoresTheEditor) {
  if (const char* why = testing::app_harness_unavailable()) GTEST_SKIP() << why;
  AppHarness harness;
  ASSERT_TRUE(harness.error.empty()) << harness.error;
  harness.app().state.ui_language = editor_state::UiLanguage::English;
  harness.step();
  auto& app = harness.app();
  test::TempDir folder;
  (void)app.application.seek(4, 0.25);
  app.publish_playback_state();
  harness.step();
  const auto composition_before = app.application.session.active_composition;
  const double time_before = app.application.playback.time;
  const double duration = app.application.composition().config.duration;

  const auto target = folder.path() / "frame.png";
  const json answer = ipc_call(harness, {{"method", "render_frame"}, {"params", {{"time", 1.0}, {"path", target}}}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(answer["path"], target.string());
  EXPECT_EQ(app.application.session.active_composition, composition_before);
  EXPECT_DOUBLE_EQ(app.application.playback.time, time_before);
  EXPECT_FALSE(app.application.playback.playing);

  // The file holds what the composition texture shows at that time.
  (void)app.application.seek(4, 1.0);
  app.publish_playback_state();
  AppFrame frame = harness.step();
  auto written = render::decode_image_file(target);
  ASSERT_TRUE(written) << written.error();
  ASSERT_EQ(written->width, frame.composition.width);
  ASSERT_EQ(written->height, frame.composition.height);
  render::unpremultiply(frame.composition.pixels);
  int worst = 0;
  for (std::size_t i = 0; i < written->rgba.size(); ++i) {
    worst = std::max(worst, std::abs(int(written->rgba[i]) - int(frame.composition.pixels[i])));
  }
  EXPECT_LE(worst, 1);
  if (const char* dump = std::getenv("QUORBLE_APP_TEST_DUMP")) {
    std::filesystem::copy_file(target, std::filesystem::path(dump) / "ipc_render_frame.png",
                               std::filesystem::copy_options::overwrite_existing);
  }

  // Past the end: captured at the end, and the answer says so.
  const json clamped =
      ipc_call(harness, {{"method", "render_frame"}, {"params", {{"time", duration + 100.0}, {"path", target}}}});
  ASSERT_EQ(clamped["ok"], true) << clamped.dump();
  EXPECT_DOUBLE_EQ(clamped["time"].get<double>(), duration);

  const auto link = folder.path() / "link.png";
  std::filesystem::create_symlink(folder.path() / "elsewhere.png", link);
  const struct {
    json params;
    std::string error;
  } refusals[] = {
      {{{"time", -0.5}, {"path", target}}, "render_frame requires finite non-negative time and path"},
      {{{"time", 0}, {"path", ""}}, "render_frame requires finite non-negative time and path"},
      {{{"time", 0}}, "render_frame requires finite non-negative time and path"},
      {{{"time", 0}, {"path", "relative.png"}}, "render_frame path must be absolute"},
      {{{"time", 0}, {"path", link}}, "render_frame refuses to replace " + link.string() + ": not a regular file"},
      {{{"time", 0}, {"path", folder.path()}},
       "render_frame refuses to replace " + folder.path().string() + ": not a regular file"},
      {{{"time", 0}, {"path", target}, {"composition", "No Such Composition"}},
       "composition not found: No Such Composition"},
  };
  for (const auto& r : refusals) {
    const json refused = ipc_call(harness, {{"method", "render_frame"}, {"params", r.params}});
    EXPECT_EQ(refused, json({{"ok", false}, {"error", r.error}})) << r.params.dump();
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "elsewhere.png"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "relative.png"));
}

TEST(ScriptRunTest, ScriptCapturesAndPlaybackRequestsAreCarriedOutUnlessDryRun) {
  if (const char* why = testing::app_harness_unavailable()) GTEST_SKIP() << why;
  AppHarness harness;
  ASSERT_TRUE(harness.error.empty()) << harness.error;
  harness.app().state.ui_language = editor_state::UiLanguage::English;
  harness.step();
  auto& app = harness.app();
  test::TempDir folder;
  const auto shot = folder.path() / "shot.png";
  const auto dry_shot = folder.path() / "dry.png";

  run_panel_script(harness, "pk.render.frame('" + dry_shot.string() + "')\npk.timeline.play()\n", true);
  run_panel_script(harness, "pk.timeline.play()\npk.timeline.pause()\npk.timeline.seek(0.5)\npk.render.frame('" +
                                shot.string() + "')\n");
  ASSERT_EQ(app.script_output, std::optional<std::string>("Completed")) << app.script_output.value_or("");
  for (int i = 0; i < 20 && !std::filesystem::exists(shot); ++i) harness.pump();
  EXPECT_FALSE(app.application.playback.playing);
  EXPECT_DOUBLE_EQ(app.application.playback.time, 0.5);
  auto written = render::decode_image_file(shot);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(written->width, app.renderer->resources.composition->width);
  EXPECT_FALSE(std::filesystem::exists(dry_shot));
  EXPECT_TRUE(app.pending_screenshots.empty());
}

TEST(ScriptRunTest, ASecondEditorOnTheSameSocketStopsAtStartUp) {
  if (const char* why = testing::app_harness_unavailable()) GTEST_SKIP() << why;
  AppHarness harness;
  ASSERT_TRUE(harness.error.empty()) << harness.error;
  harness.app().state.ui_language = editor_state::UiLanguage::English;
  ipc::ServerOptions options;
  options.path = harness.ipc_socket();
  auto second = ipc::Server::start([] {}, options);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "another Quorble instance is using " + harness.ipc_socket().string());
}

}  // namespace
}  // namespace quorble::app
