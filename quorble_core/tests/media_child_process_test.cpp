#include "core/media/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/crash_child.h"

namespace quorble::core {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kSh = "/bin/sh";

std::vector<std::string> sh(std::string script) { return {"-c", std::move(script)}; }

// The child copy started by ChildrenDieWithTheEditor: starts a long sleep,
// tells its id and waits to be killed.
void sleeper_scenario(const std::vector<std::string>&) {
  auto sleeper = ChildProcess::spawn("/bin/sleep", std::vector<std::string>{"30"});
  if (!sleeper) std::_Exit(2);
  const std::string line = std::to_string(sleeper->pid()) + "\n";
  (void)!::write(1, line.data(), line.size());
  for (;;) ::pause();
}
[[maybe_unused]] const bool kSleeperRegistered = quorble::testing::register_crash_scenario("sleeper", &sleeper_scenario);

TEST(RunProcess, CapturesBothStreamsAndTheExitCode) {
  const auto out = run_process(kSh, sh("printf out; printf err >&2; exit 3"));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->stdout_bytes, "out");
  EXPECT_EQ(out->stderr_bytes, "err");
  ASSERT_TRUE(out->exit.code);
  EXPECT_EQ(*out->exit.code, 3);
  EXPECT_FALSE(out->exit.success());
  EXPECT_FALSE(out->timed_out);
}

TEST(RunProcess, DrainsLargeOutputOnBothStreamsWithoutBlocking) {
  // Each stream is far larger than a pipe buffer; draining one stream after
  // the other would leave the child blocked on the second.
  const auto out = run_process(
      kSh, sh("i=0; while [ $i -lt 40 ]; do head -c 65536 /dev/zero; head -c 65536 /dev/zero >&2; "
              "i=$((i+1)); done"),
      RunOptions::within(60s));
  ASSERT_TRUE(out);
  EXPECT_FALSE(out->timed_out);
  EXPECT_TRUE(out->exit.success());
  EXPECT_EQ(out->stdout_bytes.size(), 40u * 65536u);
  EXPECT_EQ(out->stderr_bytes.size(), 40u * 65536u);
}

TEST(RunProcess, KillsAndReapsAChildPastItsDeadline) {
  const auto out = run_process("/bin/sleep", std::vector<std::string>{"30"},
                               RunOptions::within(100ms));
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->timed_out);
  EXPECT_FALSE(out->exit.code);
  EXPECT_EQ(out->exit.signal, SIGKILL);
}

TEST(RunProcess, ArgumentsReachTheChildVerbatim) {
  // No shell sees the arguments: quoting, globbing and substitution stay text.
  const auto out = run_process("/usr/bin/printf", std::vector<std::string>{"%s|", "$(echo hi)",
                                                                           "*", "a b", "-i",
                                                                           ";rm -rf x"});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->stdout_bytes, "$(echo hi)|*|a b|-i|;rm -rf x|");
}

TEST(RunProcess, StandardInputIsEmptyOrTheGivenBytes) {
  const auto empty = run_process("/bin/cat", {}, RunOptions::within(10s));
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->timed_out);
  EXPECT_EQ(empty->stdout_bytes, "");

  std::string big(300000, 'x');
  RunOptions with_input = RunOptions::within(10s);
  with_input.stdin_bytes = big;
  const auto echoed = run_process("/bin/cat", {}, with_input);
  ASSERT_TRUE(echoed);
  EXPECT_EQ(echoed->stdout_bytes, big);
}

TEST(RunProcess, OurDescriptorsDoNotLeakIntoTheChild) {
  // Opened without O_CLOEXEC, as a library might.
  const int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 3);
  const auto out =
      run_process(kSh, sh("if [ -e /proc/self/fd/" + std::to_string(fd) + " ]; then echo leaked; fi"));
  ::close(fd);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->stdout_bytes, "");
}

TEST(RunProcess, AMissingProgramIsAnErrorValue) {
  const auto out = run_process("/nonexistent/ffprobe", std::vector<std::string>{"-v"});
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().os_error, ENOENT);
}

TEST(ChildProcess, ChildrenDieWithTheEditor) {
  // Orphans are handed to this process instead of init, so the sleeper's
  // end can be observed.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  auto editor = quorble::testing::start_crash_child("sleeper", -1, {});
  std::string line;
  char c = 0;
  while (::read(editor.stdout_fd(), &c, 1) == 1 && c != '\n') line += c;
  const pid_t sleeper = static_cast<pid_t>(std::stol(line));
  ASSERT_GT(sleeper, 0);
  EXPECT_EQ(editor.kill_and_wait().signal, SIGKILL);

  int status = 0;
  pid_t reaped = 0;
  for (int i = 0; i < 1000 && reaped == 0; ++i) {
    reaped = ::waitpid(sleeper, &status, WNOHANG);
    if (reaped == 0) std::this_thread::sleep_for(10ms);
  }
  if (reaped == 0) {
    ::kill(sleeper, SIGKILL);
    ::waitpid(sleeper, &status, 0);
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_EQ(reaped, sleeper) << "the sleeper outlived its parent";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(ChildProcess, StreamsThroughItsPipes) {
  auto child = ChildProcess::spawn("/bin/cat", {},
                                   ChildOptions{ChildInput::Pipe, ChildOutput::Pipe,
                                                ChildOutput::Collect});
  ASSERT_TRUE(child);
  const std::string text = "frame bytes";
  ASSERT_TRUE(child->write_stdin(std::as_bytes(std::span(text))));
  std::string back(text.size(), '\0');
  ASSERT_TRUE(child->read_stdout_exact(std::as_writable_bytes(std::span(back))));
  EXPECT_EQ(back, text);
  child->close_stdin();
  std::byte more[4];
  const auto end = child->read_stdout_exact(more);
  ASSERT_FALSE(end);
  EXPECT_EQ(end.error().message, "failed to fill whole buffer");
  EXPECT_TRUE(child->wait().success());
}

TEST(ChildProcess, WritingToAChildThatExitedIsAnErrorNotASignal) {
  auto child = ChildProcess::spawn("/bin/true", {},
                                   ChildOptions{ChildInput::Pipe, ChildOutput::Discard,
                                                ChildOutput::Collect});
  ASSERT_TRUE(child);
  ::usleep(100000);
  std::vector<std::byte> data(1 << 20);
  const auto r = child->write_stdin(data);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().os_error, EPIPE);
  EXPECT_TRUE(child->wait().success());
}

TEST(ChildProcess, CollectsStandardErrorAndKillsOnRequest) {
  auto noisy = ChildProcess::spawn(kSh, sh("echo problem >&2; exit 1"),
                                   ChildOptions{ChildInput::Null, ChildOutput::Discard,
                                                ChildOutput::Collect});
  ASSERT_TRUE(noisy);
  EXPECT_EQ(*noisy->wait().code, 1);
  EXPECT_EQ(noisy->collected_stderr(), "problem\n");

  auto sleeper = ChildProcess::spawn("/bin/sleep", std::vector<std::string>{"30"});
  ASSERT_TRUE(sleeper);
  EXPECT_EQ(sleeper->kill_and_wait().signal, SIGKILL);

  bool timed_out = false;
  auto slow = ChildProcess::spawn("/bin/sleep", std::vector<std::string>{"30"});
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->wait(50ms, &timed_out).signal, SIGKILL);
  EXPECT_TRUE(timed_out);
}

}  // namespace
}  // namespace quorble::core
