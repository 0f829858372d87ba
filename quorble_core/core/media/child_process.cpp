#include "core/media/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace quorble::core {

namespace {

using Clock = std::chrono::steady_clock;

void close_fd(int& fd) noexcept {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

struct Pipe {
  int read = -1;
  int write = -1;
  ~Pipe() {
    close_fd(read);
    close_fd(write);
  }
};

tl::expected<void, IoError> make_pipe(Pipe& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return tl::unexpected(IoError::last());
  p.read = fds[0];
  p.write = fds[1];
  return {};
}

ProcessExit exit_from_status(int status) {
  ProcessExit e;
  if (WIFEXITED(status)) {
    e.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    e.signal = WTERMSIG(status);
  }
  return e;
}

// Reaps the child; with a deadline, kills it once the deadline passes.
ProcessExit reap(pid_t pid, std::optional<Clock::time_point> deadline, bool* timed_out) {
  if (timed_out) *timed_out = false;
  int status = 0;
  if (!deadline) {
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return ProcessExit{};
    }
    return exit_from_status(status);
  }
  auto pause = std::chrono::microseconds(200);
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return exit_from_status(status);
    if (r < 0 && errno != EINTR) return ProcessExit{};
    if (Clock::now() >= *deadline) {
      ::kill(pid, SIGKILL);
      if (timed_out) *timed_out = true;
      while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return ProcessExit{};
      }
      return exit_from_status(status);
    }
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(10));
  }
}

// Writing into a pipe whose reader is gone raises SIGPIPE, which would end
// the editor. The signal is blocked on this thread for the write and a
// pending one is consumed, so the caller sees EPIPE instead.
class SigpipeGuard {
 public:
  SigpipeGuard() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
    sigpending(&pending_before_);
  }
  ~SigpipeGuard() {
    if (!sigismember(&pending_before_, SIGPIPE)) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE)) {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        const timespec zero{0, 0};
        sigtimedwait(&set, nullptr, &zero);
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t old_;
  sigset_t pending_before_;
};

tl::expected<void, IoError> write_all(int fd, const std::byte* data, std::size_t size) {
  SigpipeGuard guard;
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(IoError::last());
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

struct Spawned {
  pid_t pid = -1;
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
};

// The paths execve tries, in order, as posix_spawnp would: the program as
// given when it names a path, else the program in each folder of PATH
// (an empty entry meaning the working directory). Built before the fork,
// because the child may not allocate.
std::vector<std::string> executable_candidates(const std::string& program) {
  if (program.find('/') != std::string::npos) return {program};
  const char* search = std::getenv("PATH");
  const std::string_view folders = search ? search : "/bin:/usr/bin";
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = folders.find(':', start);
    const std::string_view folder =
        folders.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    out.push_back(folder.empty() ? program : std::string(folder) + "/" + program);
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return out;
}

// Tells the parent why the child could not start, and ends it.
[[noreturn]] void report_and_exit(int report, int error) {
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// Everything the child does between fork and exec, with async-signal-safe
// calls only (another thread of ours may have held any lock at the fork).
// A failure is written to `report` as an errno and the child exits; a
// successful exec closes `report` (close-on-exec), which tells the parent.
[[noreturn]] void run_child(pid_t parent, const int (&stdio)[3], int report,
                            const std::vector<const char*>& candidates, char* const* argv) {
  // Every descriptor the steps below use moves above the three standard
  // ones first, so that no dup2 onto 0, 1 or 2 replaces one still needed.
  const auto lift = [](int fd) { return fd >= 0 && fd <= 2 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 3) : fd; };
  report = lift(report);
  if (report < 0) ::_exit(127);
  const auto fail = [&report](int error) { report_and_exit(report, error); };
  // The child dies with the editor: a crashed or killed editor leaves no
  // encoder or prober running. The signal follows the thread that forked,
  // which owns and waits for the child. The editor may have died before
  // the request took effect; the child then already has another parent
  // and must not run.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail(errno);
  if (::getppid() != parent) ::_exit(127);

  int sources[3];
  for (int target = 0; target < 3; ++target) {
    const int fd = stdio[target] >= 0 ? stdio[target]
                                      : ::open("/dev/null", (target == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    sources[target] = lift(fd);
    if (sources[target] < 0) fail(errno);
  }
  for (int target = 0; target < 3; ++target) {
    if (::dup2(sources[target], target) < 0) fail(errno);
  }
  // Descriptors opened elsewhere without O_CLOEXEC (by libraries) must not
  // leak into the child either; only the report pipe stays until exec.
  const bool closed = (report == 3 || ::close_range(3, static_cast<unsigned>(report) - 1, 0) == 0) &&
                      ::close_range(static_cast<unsigned>(report) + 1, ~0u, 0) == 0;
  if (!closed) {
    // A kernel without close_range (before 5.9).
    for (int fd = 3; fd < 65536; ++fd) {
      if (fd != report) ::close(fd);
    }
  }

  // The child starts with default signal handling and an empty mask, so a
  // SIGPIPE we block or ignore does not change how the tool behaves.
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (const int sig : {SIGPIPE, SIGINT, SIGTERM}) ::sigaction(sig, &defaults, nullptr);
  sigset_t empty;
  sigemptyset(&empty);
  ::sigprocmask(SIG_SETMASK, &empty, nullptr);

  int error = ENOENT;
  for (const char* candidate : candidates) {
    ::execve(candidate, argv, environ);
    // Like execvp: a folder of the search path where the program is
    // missing or not ours to run does not end the search.
    if (errno == EACCES) {
      error = EACCES;
    } else if (errno != ENOENT && errno != ENOTDIR) {
      error = errno;
      break;
    }
  }
  report_and_exit(report, error);
}

tl::expected<Spawned, IoError> spawn_child(const std::filesystem::path& program,
                                           std::span<const std::string> args,
                                           ChildInput in, ChildOutput out, ChildOutput err) {
  Pipe in_pipe, out_pipe, err_pipe, report;
  if (in == ChildInput::Pipe) {
    if (auto r = make_pipe(in_pipe); !r) return tl::unexpected(r.error());
  }
  if (out != ChildOutput::Discard) {
    if (auto r = make_pipe(out_pipe); !r) return tl::unexpected(r.error());
  }
  if (err != ChildOutput::Discard) {
    if (auto r = make_pipe(err_pipe); !r) return tl::unexpected(r.error());
  }
  if (auto r = make_pipe(report); !r) return tl::unexpected(r.error());

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  std::string program_text = program.string();
  argv.push_back(program_text.data());
  std::vector<std::string> copies(args.begin(), args.end());
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::vector<std::string> candidates = executable_candidates(program_text);
  std::vector<const char*> candidate_texts;
  for (const auto& c : candidates) candidate_texts.push_back(c.c_str());
  const int stdio[3] = {in_pipe.read, out_pipe.write, err_pipe.write};

  // No handler of ours may run in the child before exec: every signal is
  // blocked across the fork and unblocked by the child itself.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) run_child(parent, stdio, report.write, candidate_texts, argv.data());
  const int fork_error = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) return tl::unexpected(IoError::from_errno(fork_error));

  // The child's report: nothing (the exec happened) or the errno of the
  // step that failed, after which the child is reaped here.
  close_fd(report.write);
  int child_error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report.read, &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof child_error)) {
    reap(pid, std::nullopt, nullptr);
    return tl::unexpected(IoError::from_errno(child_error));
  }

  Spawned s;
  s.pid = pid;
  std::swap(s.stdin_fd, in_pipe.write);
  std::swap(s.stdout_fd, out_pipe.read);
  std::swap(s.stderr_fd, err_pipe.read);
  return s;
}

void append_limited(std::string& into, const char* data, std::size_t n, std::size_t limit) {
  if (into.size() < limit) into.append(data, std::min(n, limit - into.size()));
}

}  // namespace

tl::expected<ProcessOutput, IoError> run_process(const std::filesystem::path& program,
                                                 std::span<const std::string> args,
                                                 const RunOptions& options) {
  const std::optional<Clock::time_point> deadline =
      options.deadline ? std::optional(Clock::now() + *options.deadline) : std::nullopt;
  auto spawned = spawn_child(program, args,
                             options.stdin_bytes ? ChildInput::Pipe : ChildInput::Null,
                             ChildOutput::Pipe, ChildOutput::Pipe);
  if (!spawned) return tl::unexpected(spawned.error());
  Spawned s = *spawned;

  ProcessOutput result;
  std::size_t stdin_pos = 0;
  if (s.stdin_fd >= 0) {
    ::fcntl(s.stdin_fd, F_SETFL, ::fcntl(s.stdin_fd, F_GETFL) | O_NONBLOCK);
    if (options.stdin_bytes->empty()) close_fd(s.stdin_fd);
  }
  std::array<char, 65536> buffer;
  bool killed = false;
  {
    SigpipeGuard guard;
    while (s.stdout_fd >= 0 || s.stderr_fd >= 0 || s.stdin_fd >= 0) {
      std::array<pollfd, 3> fds{};
      nfds_t count = 0;
      int* owners[3];
      if (s.stdout_fd >= 0) {
        fds[count] = {s.stdout_fd, POLLIN, 0};
        owners[count++] = &s.stdout_fd;
      }
      if (s.stderr_fd >= 0) {
        fds[count] = {s.stderr_fd, POLLIN, 0};
        owners[count++] = &s.stderr_fd;
      }
      if (s.stdin_fd >= 0) {
        fds[count] = {s.stdin_fd, POLLOUT, 0};
        owners[count++] = &s.stdin_fd;
      }
      int timeout_ms = -1;
      if (deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
        if (left.count() <= 0) {
          ::kill(s.pid, SIGKILL);
          killed = true;
          break;
        }
        timeout_ms = static_cast<int>(std::min<long long>(left.count() + 1, 60'000));
      }
      const int ready = ::poll(fds.data(), count, timeout_ms);
      if (ready < 0) {
        if (errno == EINTR) continue;
        break;
      }
      for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0) continue;
        int& fd = *owners[i];
        if (&fd == &s.stdin_fd) {
          const std::string& data = *options.stdin_bytes;
          const ssize_t n = ::write(fd, data.data() + stdin_pos, data.size() - stdin_pos);
          if (n > 0) stdin_pos += static_cast<std::size_t>(n);
          if ((n < 0 && errno != EINTR && errno != EAGAIN) || stdin_pos == data.size() ||
              (fds[i].revents & (POLLERR | POLLHUP)))
            close_fd(fd);
          continue;
        }
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
          std::string& into = &fd == &s.stdout_fd ? result.stdout_bytes : result.stderr_bytes;
          append_limited(into, buffer.data(), static_cast<std::size_t>(n),
                         options.max_output_bytes);
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
          close_fd(fd);
        }
      }
    }
  }
  close_fd(s.stdin_fd);
  close_fd(s.stdout_fd);
  close_fd(s.stderr_fd);
  bool late = false;
  result.exit = reap(s.pid, killed ? std::optional(Clock::now()) : deadline, &late);
  result.timed_out = killed || late;
  return result;
}

struct ChildProcess::State {
  pid_t pid = -1;
  bool reaped = false;
  ProcessExit exit;
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
  std::thread stderr_drain;
  std::mutex stderr_mutex;
  std::string stderr_bytes;

  void join_drain() {
    if (stderr_drain.joinable()) stderr_drain.join();
    close_fd(stderr_fd);
  }

  ~State() {
    close_fd(stdin_fd);
    close_fd(stdout_fd);
    if (pid > 0 && !reaped) {
      ::kill(pid, SIGKILL);
      reap(pid, std::nullopt, nullptr);
    }
    join_drain();
  }
};

ChildProcess::ChildProcess(std::unique_ptr<State> state) noexcept : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&&) noexcept = default;
ChildProcess::~ChildProcess() = default;

tl::expected<ChildProcess, IoError> ChildProcess::spawn(const std::filesystem::path& program,
                                                        std::span<const std::string> args,
                                                        const ChildOptions& options) {
  auto spawned =
      spawn_child(program, args, options.stdin_mode, options.stdout_mode, options.stderr_mode);
  if (!spawned) return tl::unexpected(spawned.error());
  auto state = std::make_unique<State>();
  state->pid = spawned->pid;
  state->stdin_fd = spawned->stdin_fd;
  state->stdout_fd = spawned->stdout_fd;
  state->stderr_fd = spawned->stderr_fd;
  State* raw = state.get();
  auto collect = [raw](int fd, bool into_stderr) {
    std::array<char, 16384> buffer;
    for (;;) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (into_stderr) {
        std::lock_guard lock(raw->stderr_mutex);
        append_limited(raw->stderr_bytes, buffer.data(), static_cast<std::size_t>(n),
                       std::size_t{16} << 20);
      }
    }
  };
  if (options.stderr_mode == ChildOutput::Collect)
    state->stderr_drain = std::thread(collect, state->stderr_fd, true);
  // Collected standard output nobody reads is drained the same way (and
  // dropped) so the child never blocks on it.
  if (options.stdout_mode == ChildOutput::Collect) {
    const int fd = std::exchange(state->stdout_fd, -1);
    std::thread([fd, collect] {
      collect(fd, false);
      ::close(fd);
    }).detach();
  }
  return ChildProcess(std::move(state));
}

int ChildProcess::pid() const noexcept { return state_ ? state_->pid : -1; }
int ChildProcess::stdin_fd() const noexcept { return state_ ? state_->stdin_fd : -1; }
int ChildProcess::stdout_fd() const noexcept { return state_ ? state_->stdout_fd : -1; }

tl::expected<void, IoError> ChildProcess::write_stdin(std::span<const std::byte> bytes) {
  if (!state_ || state_->stdin_fd < 0) return tl::unexpected(IoError::from_errno(EBADF));
  return write_all(state_->stdin_fd, bytes.data(), bytes.size());
}

void ChildProcess::close_stdin() noexcept {
  if (state_) close_fd(state_->stdin_fd);
}

tl::expected<void, IoError> ChildProcess::read_stdout_exact(std::span<std::byte> buffer) {
  if (!state_ || state_->stdout_fd < 0) return tl::unexpected(IoError::from_errno(EBADF));
  std::size_t got = 0;
  while (got < buffer.size()) {
    const ssize_t n = ::read(state_->stdout_fd, buffer.data() + got, buffer.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(IoError::last());
    }
    if (n == 0) return tl::unexpected(IoError::custom("failed to fill whole buffer", EPIPE));
    got += static_cast<std::size_t>(n);
  }
  return {};
}

tl::expected<std::string, IoError> ChildProcess::read_stdout_to_end() {
  if (!state_ || state_->stdout_fd < 0) return tl::unexpected(IoError::from_errno(EBADF));
  std::string out;
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t n = ::read(state_->stdout_fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(IoError::last());
    }
    if (n == 0) return out;
    out.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

ProcessExit ChildProcess::wait(std::optional<std::chrono::milliseconds> deadline,
                               bool* timed_out) {
  if (timed_out) *timed_out = false;
  if (!state_) return {};
  close_fd(state_->stdin_fd);
  // The caller has read what it wanted: a child still writing to an unread
  // pipe gets EPIPE instead of blocking the wait forever.
  close_fd(state_->stdout_fd);
  if (!state_->reaped) {
    state_->exit = reap(state_->pid,
                        deadline ? std::optional(Clock::now() + *deadline) : std::nullopt,
                        timed_out);
    state_->reaped = true;
  }
  state_->join_drain();
  return state_->exit;
}

ProcessExit ChildProcess::kill_and_wait() {
  if (!state_) return {};
  if (!state_->reaped) ::kill(state_->pid, SIGKILL);
  return wait();
}

std::string ChildProcess::collected_stderr() {
  if (!state_) return {};
  std::lock_guard lock(state_->stderr_mutex);
  return state_->stderr_bytes;
}

}  // namespace quorble::core
