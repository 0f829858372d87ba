#pragma once

// Crash tests: the step under test runs in a child copy of the test program
// that is killed (SIGKILL) at a chosen disk step (core/base/disk_step.h),
// so a test can look at what a crash at exactly that point leaves.
//
// A test file registers its scenarios at namespace scope:
//   const bool kSaveRegistered = quorble::testing::register_crash_scenario("save", &save_scenario);
// The child is this program started with "--quorble-crash-scenario" and
// the scenario's arguments; the registration that matches runs the scenario
// right away, before the test framework starts, and the child exits.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/disk_step.h"
#include "core/media/child_process.h"

namespace quorble::testing {

using CrashScenario = void (*)(const std::vector<std::string>& args);

inline constexpr std::string_view kCrashScenarioFlag = "--quorble-crash-scenario";

namespace crash_detail {

inline long& steps_left() {
  static long left = -1;
  return left;
}

// Tells the parent each step on standard output; dies at the chosen one.
inline void count_step(std::string_view step) {
  const std::string line = std::string(step) + "\n";
  (void)!::write(1, line.data(), line.size());
  if (steps_left() == 0) ::raise(SIGKILL);
  --steps_left();
}

inline std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find('\0', start);
    out.push_back(all.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace crash_detail

// Runs `scenario` and exits when this process is the child started for
// `name` (arguments: flag, name, steps to survive or -1, the scenario's
// own); otherwise returns true.
inline bool register_crash_scenario(std::string_view name, CrashScenario scenario) {
  const auto args = crash_detail::own_arguments();
  if (args.size() < 4 || args[1] != kCrashScenarioFlag || args[2] != name) return true;
  crash_detail::steps_left() = std::strtol(args[3].c_str(), nullptr, 10);
  core::set_disk_step_hook(&crash_detail::count_step);
  scenario(std::vector<std::string>(args.begin() + 4, args.end()));
  std::fflush(nullptr);
  std::_Exit(0);
}

struct CrashRun {
  // Killed at the chosen step; false when the scenario ran to its end.
  bool killed = false;
  // Every step announced, the fatal one last.
  std::vector<std::string> steps;
};

// Starts the child for `name`, surviving `survive` steps (-1: all) and
// returns its output unread (for scenarios that report while they run).
inline core::ChildProcess start_crash_child(std::string_view name, long survive,
                                            const std::vector<std::string>& args) {
  std::vector<std::string> all = {std::string(kCrashScenarioFlag), std::string(name), std::to_string(survive)};
  all.insert(all.end(), args.begin(), args.end());
  auto child = core::ChildProcess::spawn("/proc/self/exe", all,
                                         core::ChildOptions{core::ChildInput::Null, core::ChildOutput::Pipe,
                                                            core::ChildOutput::Collect});
  if (!child) {
    std::fprintf(stderr, "crash child could not start: %s\n", child.error().message.c_str());
    std::abort();
  }
  return std::move(*child);
}

// Runs the child for `name` killed after surviving `survive` steps.
inline CrashRun run_crash_child(std::string_view name, long survive, const std::vector<std::string>& args) {
  auto child = start_crash_child(name, survive, args);
  const auto out = child.read_stdout_to_end();
  const core::ProcessExit exit = child.wait();
  CrashRun run;
  run.killed = exit.signal == SIGKILL;
  if (!run.killed && !exit.success())
    std::fprintf(stderr, "crash child failed: %s\n", child.collected_stderr().c_str());
  std::size_t start = 0;
  const std::string text = out ? *out : std::string();
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    run.steps.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return run;
}

}  // namespace quorble::testing
