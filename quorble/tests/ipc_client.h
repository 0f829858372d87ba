#pragma once

// A test client of the automation socket: one connection, the bytes as
// given, then everything the server writes until it closes.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorble::app::testing {

inline int ipc_connect(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline void ipc_send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Everything until the server closes; none when the wait runs out first.
inline std::optional<std::string> ipc_read_to_end(int fd, std::chrono::milliseconds limit) {
  std::string out;
  const auto until = std::chrono::steady_clock::now() + limit;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// Connects, writes `bytes` (half-closing after them when asked) and reads
// the answer; none when the connection fails or the server does not close
// in time.
inline std::optional<std::string> ipc_exchange(const std::filesystem::path& path, std::string_view bytes,
                                               bool half_close = false,
                                               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const int fd = ipc_connect(path);
  if (fd < 0) return std::nullopt;
  ipc_send_all(fd, bytes);
  if (half_close) ::shutdown(fd, SHUT_WR);
  auto answer = ipc_read_to_end(fd, limit);
  ::close(fd);
  return answer;
}

}  // namespace quorble::app::testing
