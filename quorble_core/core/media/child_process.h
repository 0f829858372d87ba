#pragma once

// Supervised child processes for the media tools (ffmpeg, ffprobe) and the
// encoders. A child always gets an argument vector (never a shell), its
// standard input from /dev/null unless the caller writes to it, and no
// descriptor of ours except the three it is given. `run_process` drains
// standard output and standard error together, so a chatty child can never
// block on a full pipe, and kills and reaps a child that outlives its
// deadline. `ChildProcess` is the streaming form (frames through pipes);
// its destructor kills and reaps a child that is still running.
//
// A child never outlives the editor: it is killed (SIGKILL) when the
// thread that started it ends, so a crashed or killed editor leaves no
// ffmpeg or ffprobe running. The thread that spawns a child is therefore
// the one that owns it until it is reaped.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "core/base/io_error.h"

namespace quorble::core {

// How a child ended.
struct ProcessExit {
  // The exit status when it exited; none when a signal ended it.
  std::optional<int> code;
  // The signal that ended it; 0 when it exited.
  int signal = 0;

  bool success() const noexcept { return code && *code == 0; }
};

struct ProcessOutput {
  ProcessExit exit;
  std::string stdout_bytes;
  std::string stderr_bytes;
  // The deadline passed and the child was killed; `exit` then tells the
  // kill signal.
  bool timed_out = false;
};

struct RunOptions {
  // None: wait for the child however long it runs.
  std::optional<std::chrono::milliseconds> deadline;
  // Written to the child's standard input (then closed); none gives it
  // /dev/null.
  std::optional<std::string> stdin_bytes;
  // Output beyond this many bytes per stream is read and dropped, so a
  // runaway child cannot exhaust memory.
  std::size_t max_output_bytes = std::size_t{1} << 30;

  static RunOptions within(std::chrono::milliseconds deadline) {
    RunOptions options;
    options.deadline = deadline;
    return options;
  }
};

// Starts `program` with `args` (argv[0] is the program path), waits for it
// while draining both output pipes, and returns what it printed and how it
// ended. The error is the failure to start it (program missing, not
// executable, out of resources).
tl::expected<ProcessOutput, IoError> run_process(const std::filesystem::path& program,
                                                 std::span<const std::string> args,
                                                 const RunOptions& options = {});

enum class ChildInput : std::uint8_t { Null, Pipe };
enum class ChildOutput : std::uint8_t {
  // /dev/null.
  Discard,
  // A pipe the caller reads with read_stdout / stdout_fd.
  Pipe,
  // Collected by a helper thread into a buffer handed out after wait;
  // the choice for a stream nobody reads while the child runs.
  Collect,
};

struct ChildOptions {
  ChildInput stdin_mode = ChildInput::Null;
  ChildOutput stdout_mode = ChildOutput::Pipe;
  ChildOutput stderr_mode = ChildOutput::Collect;
};

class ChildProcess {
 public:
  static tl::expected<ChildProcess, IoError> spawn(const std::filesystem::path& program,
                                                   std::span<const std::string> args,
                                                   const ChildOptions& options = {});

  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills (SIGKILL) and reaps a child that is still running.
  ~ChildProcess();

  int pid() const noexcept;
  // Descriptors of the piped streams; -1 when the stream is not a pipe or
  // was closed.
  int stdin_fd() const noexcept;
  int stdout_fd() const noexcept;

  // Writes all bytes (retrying short writes and interruptions). A child
  // that closed its input gives an error (EPIPE), never a signal.
  tl::expected<void, IoError> write_stdin(std::span<const std::byte> bytes);
  void close_stdin() noexcept;
  // Fills `buffer` completely; the end of the output first gives an error
  // with the text "failed to fill whole buffer".
  tl::expected<void, IoError> read_stdout_exact(std::span<std::byte> buffer);
  // Reads until the end of the output.
  tl::expected<std::string, IoError> read_stdout_to_end();

  // Closes our input end, then waits for the child to end and reaps it.
  // With a deadline, a child still running then is killed and reaped, and
  // `timed_out` says so.
  ProcessExit wait(std::optional<std::chrono::milliseconds> deadline = std::nullopt,
                   bool* timed_out = nullptr);
  // SIGKILL, then reap.
  ProcessExit kill_and_wait();
  // Standard error collected so far (complete once wait returned), for
  // ChildOutput::Collect.
  std::string collected_stderr();

 private:
  struct State;
  explicit ChildProcess(std::unique_ptr<State> state) noexcept;
  std::unique_ptr<State> state_;
};

}  // namespace quorble::core
