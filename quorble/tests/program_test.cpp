// The editor program's command line: one optional project path, anything
// else refused before a window opens.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "test_support.h"

namespace quorble::app {
namespace {

struct ProgramRun {
  int status = -1;
  std::string stderr_text;
};

// Runs the program with the arguments (no shell: each is passed as is),
// standard error captured, in private per-user folders.
ProgramRun run_program(std::vector<std::string> args) {
  const test::TempDir home;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], 2);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      setenv(var, home.path().c_str(), 1);
    }
    std::vector<char*> argv;
    std::string program = QUORBLE_EDITOR_PROGRAM;
    argv.push_back(program.data());
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  ProgramRun run;
  std::array<char, 4096> buffer{};
  ssize_t n = 0;
  while ((n = read(pipe_fds[0], buffer.data(), buffer.size())) > 0) run.stderr_text.append(buffer.data(), n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ProgramTest, AnyArgumentButOneProjectPathEndsWithAnErrorAndStatusOne) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"a.quorble", "b.quorble"}, "Error: too many arguments"},
      {{"--help"}, "Error: unknown argument \"--help\""},
      {{""}, "Error: unknown argument \"\""},
  };
  for (const auto& c : cases) {
    const ProgramRun run = run_program(c.args);
    EXPECT_EQ(run.status, 1) << c.error;
    EXPECT_EQ(run.stderr_text.rfind(c.error, 0), 0u) << run.stderr_text;
  }
}

}  // namespace
}  // namespace quorble::app
