#include "export/encoder/child_watch.h"

#include <sys/wait.h>

#include <cerrno>
#include <thread>

namespace quorble::export_::encoder {

tl::expected<WatchEnd, int> watch_child(core::ChildProcess& child, const std::shared_ptr<std::atomic<bool>>& cancel,
                                        std::chrono::nanoseconds timeout) {
  const auto start = std::chrono::steady_clock::now();
  const auto cancelled = [&] { return cancel && cancel->load(std::memory_order_acquire); };
  if (cancelled()) {
    (void)child.kill_and_wait();
    return WatchEnd::Cancelled;
  }
  while (true) {
    if (std::chrono::steady_clock::now() - start >= timeout) {
      (void)child.kill_and_wait();
      return WatchEnd::TimedOut;
    }
    siginfo_t info{};
    // WNOWAIT: the child stays unreaped, so its owner's wait collects the
    // status and no other process can take over its id meanwhile.
    if (::waitid(P_PID, id_t(child.pid()), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno != EINTR) return tl::unexpected(errno);
    } else if (info.si_pid == child.pid()) {
      return WatchEnd::Exited;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (cancelled()) {
      (void)child.kill_and_wait();
      return WatchEnd::Cancelled;
    }
  }
}

std::string exit_text(const core::ProcessExit& exit) {
  if (exit.code) return "exit status: " + std::to_string(*exit.code);
  return "signal: " + std::to_string(exit.signal);
}

}  // namespace quorble::export_::encoder
