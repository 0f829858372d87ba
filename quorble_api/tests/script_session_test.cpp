#include "api/lua/script_session.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "api/session/application.h"

namespace quorble::api::lua {
namespace {

using automation::AutomationCapability;
using automation::CapabilitySet;

const CapabilitySet kAllCapabilities{AutomationCapability::ProjectRead, AutomationCapability::ProjectEdit,
                                     AutomationCapability::FileRead, AutomationCapability::FileWrite,
                                     AutomationCapability::Encoder};
const CapabilitySet kProjectOnly{AutomationCapability::ProjectRead, AutomationCapability::ProjectEdit};

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// What one run ended with: "finished", "wait <seconds>" for each wait in
// turn, or the first line of the error.
struct RunResult {
  std::string outcome;
  std::uint64_t instructions = 0;
  bool context_returned = false;
};

RunResult run_script(const std::string& source, const CapabilitySet& capabilities = kAllCapabilities,
                     std::uint64_t max_instructions = 1'000'000,
                     std::size_t max_memory = kDefaultScriptMemoryLimit, int max_steps = 10) {
  RunResult result;
  auto created = ScriptSession::new_with_instruction_limit(source, session::Application::create(),
                                                           max_instructions, max_memory);
  if (!created) {
    result.outcome = "create: " + first_line(created.error());
    return result;
  }
  ScriptSession session = std::move(*created);
  session.application()->get().capabilities = capabilities;
  for (int step = 0; step < max_steps; ++step) {
    auto status = session.resume();
    if (!status) {
      result.outcome += first_line(status.error());
      break;
    }
    if (std::holds_alternative<ScriptFinished>(*status)) {
      result.outcome += "finished";
      break;
    }
    char text[64];
    std::snprintf(text, sizeof text, "wait %g;", std::get<ScriptWaiting>(*status).seconds);
    if (max_steps <= 10) result.outcome += text;
  }
  result.instructions = session.instructions_executed();
  result.context_returned = std::move(session).into_context().has_value();
  return result;
}

struct Case {
  const char* name;
  const char* source;
  const char* outcome;
};

class ScriptOutcome : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptOutcome, EndsAsExpected) {
  const RunResult result = run_script(GetParam().source);
  EXPECT_EQ(result.outcome, GetParam().outcome);
  EXPECT_TRUE(result.context_returned || result.outcome.starts_with("create: "));
}

INSTANTIATE_TEST_SUITE_P(
    ScriptSession, ScriptOutcome,
    ::testing::Values(
        Case{"ReturnValuesIgnored", "return 1, 2, 3", "finished"},
        Case{"HandleHiddenAtStart", "assert(__quorble_app == nil) assert(type(pk) == 'table')", "finished"},
        Case{"NoDebugLibrary", "assert(debug == nil)", "finished"},
        // The prelude over the real handle.
        Case{"PreludeReachesHandle", "assert(pk.app:active_composition():id() == 1) "
                                     "assert(#pk.app:project():compositions() == 1)",
             "finished"},
        Case{"PreludeError", "pk.app:select_composition('nope')",
             "runtime error: script:1: composition not found: nope"},
        Case{"HandleErrorPassesThrough", "pk.app:undo()", "runtime error: Undo stack is empty"},
        Case{"SyntaxErrorRunsNothing", "x = = 1", "create: script:1: unexpected symbol near '='"},
        Case{"RuntimeErrorCarriesTraceback", "error('boom')", "runtime error: script:1: boom"},
        Case{"YieldOfNumber", "coroutine.yield(5)", "script yielded an unsupported value"},
        Case{"YieldOfNothing", "coroutine.yield()", "script yielded an unsupported value"},
        Case{"YieldOfOtherKind", "coroutine.yield({kind = 'sleep', seconds = 1})",
             "unsupported script yield kind 'sleep'"},
        Case{"WaitSecondsAsText", "coroutine.yield({kind = 'wait', seconds = '2'}, 7)", "wait 2;finished"},
        Case{"WaitWithoutSeconds", "coroutine.yield({kind = 'wait'})", "error converting Lua nil to number"},
        Case{"WaitTwiceThenFinish", "pk.wait(0.5) pk.wait(1)", "wait 0.5;wait 1;finished"},
        Case{"PreludeWaitRefusesNegative", "pk.wait(-1)", "runtime error: script:1: wait duration must be >= 0"},
        Case{"PreludeWaitRefusesText", "pk.wait('1')", "runtime error: script:1: wait duration must be >= 0"},
        // A yielded wait the shell could not schedule ends the run.
        Case{"WaitNegative", "coroutine.yield({kind = 'wait', seconds = -1})",
             "script wait of -1 seconds is out of range (0 to 1000000000)"},
        Case{"WaitNaN", "pk.wait(0/0)", "script wait of NaN seconds is out of range (0 to 1000000000)"},
        Case{"WaitInfinite", "pk.wait(math.huge)", "script wait of inf seconds is out of range (0 to 1000000000)"},
        Case{"WaitHuge", "pk.wait(1e300)", "script wait of 1e+300 seconds is out of range (0 to 1000000000)"},
        // Loading accepts text only, whatever mode the script asks for.
        Case{"LoadText", "assert(load('return 1 + 1')() == 2)", "finished"},
        Case{"LoadBinaryRefused",
             "local f, err = load(string.dump(function() return 1 end), 'x', 'b') "
             "assert(f == nil) error(err, 0)",
             "runtime error: attempt to load a binary chunk (mode is 't')"},
        Case{"LoadlibDisabled", "package.loadlib('libc.so.6', 'puts')",
             "runtime error: script:1: package.loadlib is disabled in safe mode"},
        Case{"CModulesRefused", "package.path = '' local ok, err = pcall(require, 'nonexistent_module') "
                                "assert(not ok) assert(err:find(\"can't load C modules in safe mode\", 1, true))",
             "finished"},
        Case{"FinalizersRefused", "setmetatable({}, {__gc = function() while true do end end})",
             "runtime error: script:1: __gc metamethods are not available to scripts"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ScriptSession, ZeroLimitFailsCreation) {
  EXPECT_EQ(run_script("return", kAllCapabilities, 0).outcome, "create: max_instructions must be greater than zero");
}

TEST(ScriptSession, ResumeAfterEndFails) {
  auto session = ScriptSession::new_with_instruction_limit("return", session::Application::create(), 1000);
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->resume());
  auto again = session->resume();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "cannot resume inactive coroutine");
}

TEST(ScriptSession, KeptHandleDoesNotBlockContext) {
  // The prelude hides the handle, but any reference the state holds is
  // released when the state closes.
  auto session = ScriptSession::new_with_instruction_limit("kept = pk kept_again = pk.wait",
                                                           session::Application::create(), 1000);
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->resume());
  EXPECT_EQ(session->application().use_count(), 2);
  EXPECT_TRUE(std::move(*session).into_context());
}

TEST(ScriptSession, OuterReferenceBlocksContext) {
  auto session = ScriptSession::new_with_instruction_limit("return", session::Application::create(), 1000);
  ASSERT_TRUE(session);
  const SharedApplication extra = session->application();
  auto context = std::move(*session).into_context();
  ASSERT_FALSE(context);
  EXPECT_EQ(context.error(), "script context is still referenced");
}

// --- The instruction budget -------------------------------------------------

struct BudgetCase {
  const char* name;
  const char* source;
};

class ScriptBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(ScriptBudget, EndlessLoopEndsWithTheLimit) {
  const RunResult result = run_script(GetParam().source, kAllCapabilities, 1'000'000, kDefaultScriptMemoryLimit,
                                      1'000'000);
  // coroutine.wrap adds the position where it passes the error on.
  EXPECT_THAT(result.outcome, ::testing::StartsWith("runtime error: "));
  EXPECT_THAT(result.outcome, ::testing::EndsWith("Lua instruction limit exceeded (1000000)"));
  EXPECT_GE(result.instructions, 1'001'000u);
  EXPECT_TRUE(result.context_returned);
}

INSTANTIATE_TEST_SUITE_P(
    ScriptSession, ScriptBudget,
    ::testing::Values(
        BudgetCase{"PlainLoop", "while true do end"},
        BudgetCase{"CaughtByPcall", "while true do pcall(function() while true do end end) end"},
        BudgetCase{"CaughtByXpcallHandler",
                   "while true do xpcall(function() while true do end end, function() while true do end end) end"},
        BudgetCase{"InsideOwnCoroutine",
                   "local co = coroutine.wrap(function() while true do pcall(function() while true do end end) end end) "
                   "co()"},
        BudgetCase{"CoroutineRestartedAfterLimit",
                   "while true do local co = coroutine.create(function() while true do end end) "
                   "coroutine.resume(co) end"},
        BudgetCase{"InsideNonYieldableCall",
                   "while true do pcall(table.sort, {3, 2, 1}, function(a, b) while true do end end) end"},
        BudgetCase{"WaitsDoNotRefill", "while true do pk.wait(0) end"}),
    [](const ::testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

TEST(ScriptSession, LimitCountsInStepsOfTheHook) {
  // The first hook call reaches the limit exactly; the second passes it.
  const RunResult small = run_script("while true do end", kAllCapabilities, 1000);
  EXPECT_EQ(small.outcome, "runtime error: Lua instruction limit exceeded (1000)");
  EXPECT_EQ(small.instructions, 2000u);
  const RunResult large = run_script("while true do end", kAllCapabilities, 1'000'000);
  EXPECT_EQ(large.instructions, 1'001'000u);
}

// --- Memory -----------------------------------------------------------------

TEST(ScriptSession, MemoryCapEndsTheRunOnly) {
  const RunResult result = run_script("local s = string.rep('x', (1 << 31) - 1)");
  EXPECT_EQ(result.outcome, "memory error: not enough memory");
  EXPECT_TRUE(result.context_returned);
  const RunResult small = run_script("local t = {} for i = 1, 1e7 do t[i] = i end", kAllCapabilities, 1u << 30,
                                     std::size_t{4} << 20);
  EXPECT_EQ(small.outcome, "memory error: not enough memory");
  EXPECT_TRUE(small.context_returned);
  EXPECT_EQ(run_script("local s = string.rep('x', 1 << 20) assert(#s == 1 << 20)").outcome, "finished");
}

// --- Library access by capability --------------------------------------------

struct AccessCase {
  const char* name;
  bool all_capabilities;
  const char* source;
};

class ScriptAccess : public ::testing::TestWithParam<AccessCase> {};

TEST_P(ScriptAccess, Holds) {
  const RunResult result =
      run_script(GetParam().source, GetParam().all_capabilities ? kAllCapabilities : kProjectOnly);
  EXPECT_EQ(result.outcome, "finished");
}

constexpr const char* kNoProcessControl =
    "assert(os.execute == nil and io.popen == nil and os.exit == nil and os.getenv == nil "
    "and os.setlocale == nil) "
    "assert(require('os').execute == nil and require('io').popen == nil)";

INSTANTIATE_TEST_SUITE_P(
    ScriptSession, ScriptAccess,
    ::testing::Values(
        AccessCase{"NoProcessControlWithFiles", true, kNoProcessControl},
        AccessCase{"FileFunctionsKept", true,
                   "local keep = {open=1, lines=1, read=1, write=1, close=1, type=1} "
                   "for k in pairs(io) do assert(keep[k], k) end "
                   "local oskeep = {remove=1, rename=1, tmpname=1, clock=1, date=1, difftime=1, time=1} "
                   "for k in pairs(os) do assert(oskeep[k], k) end "
                   "local name = os.tmpname() local f = assert(io.open(name, 'w')) f:write('hi') f:close() "
                   "assert(io.open(name):read('a') == 'hi') assert(os.remove(name))"},
        AccessCase{"NoFilesWithoutFileCapabilities", false,
                   "assert(io == nil and dofile == nil and loadfile == nil) "
                   "assert(os.remove == nil and os.execute == nil and os.time() and os.clock()) "
                   "assert(not pcall(require, 'io')) assert(require('os').remove == nil) "
                   "assert(not pcall(require, 'some_module'))"},
        AccessCase{"LoadBinaryRefusedWithoutFiles", false,
                   "assert(load(string.dump(function() end)) == nil)"}),
    [](const ::testing::TestParamInfo<AccessCase>& info) { return std::string(info.param.name); });

TEST(ScriptSession, FileLoadersAcceptTextOnly) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quorble_script_loaders";
  std::filesystem::create_directories(folder);
  const std::string binary = (folder / "binary.luac").string();
  const std::string text = (folder / "text.lua").string();
  {
    std::ofstream(text) << "return 42";
  }
  // The script writes the precompiled chunk itself.
  const std::string source = "local f = io.open('" + binary + "', 'wb') f:write(string.dump(function() return 1 end)) "
                             "f:close() "
                             "assert(loadfile('" + text + "')() == 42) assert(dofile('" + text + "') == 42) "
                             "local chunk, err = loadfile('" + binary + "') assert(chunk == nil and err:find('binary')) "
                             "assert(not pcall(dofile, '" + binary + "')) "
                             "package.path = '" + (folder / "?.luac").string() + "' "
                             "assert(not pcall(require, 'binary')) "
                             "package.path = '" + (folder / "?.lua").string() + "' "
                             "assert(require('text') == 42)";
  EXPECT_EQ(run_script(source).outcome, "finished");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quorble::api::lua
