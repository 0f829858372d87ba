#pragma once

// The automation socket: a Unix stream socket on which other programs of
// the same user drive the running editor, one JSON request line and one
// JSON response line per connection. The server also is the editor's
// single-instance check. It runs code for whoever connects, so it only
// listens in a folder of the user's own, under owner-only permissions, and
// closes every connection of another user unread.
//
// Threads: an accept thread owned by the server, and one detached thread
// per connection that reads the line, queues the request for the main
// thread, wakes the loop and waits for the answer.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "app/gui_app.h"
#include "app/ipc_reply.h"

namespace quorble::app::ipc {

inline constexpr std::size_t kMaxRequestLineBytes = std::size_t{8} << 20;
inline constexpr std::chrono::milliseconds kRequestReadTimeout{10000};
inline constexpr std::size_t kMaxOpenConnections = 16;
// sun_path holds 108 bytes with the terminating zero.
inline constexpr std::size_t kMaxSocketPathBytes = 107;

struct Request {
  // The request's "method" (empty when absent or not a string).
  std::string method;
  // The request's "params" as given (null included); an empty object when
  // absent.
  nlohmann::json params = nlohmann::json::object();
  ReplySender reply;
};

// The uid of the process at the other end of a connected socket; none when
// the system cannot tell (the connection is then refused).
using PeerUidReader = std::function<std::optional<uid_t>(int fd)>;
std::optional<uid_t> socket_peer_uid(int fd);

struct ServerOptions {
  // Overrides QUORBLE_IPC_SOCKET and the default path (tests).
  std::optional<std::filesystem::path> path;
  PeerUidReader peer_uid = socket_peer_uid;
  std::size_t max_line_bytes = kMaxRequestLineBytes;
  std::chrono::milliseconds read_timeout = kRequestReadTimeout;
  std::size_t max_connections = kMaxOpenConnections;
};

// Creates `folder` with mode 0700 when it is missing, then checks it with
// lstat: a real folder (no symbolic link) owned by the effective user, with
// no group or other permission bits. The error names the folder.
tl::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder);

// QUORBLE_IPC_SOCKET as given, else "$XDG_RUNTIME_DIR/quorble/quorble.sock",
// else "quorble.sock" in a private "ipc" folder of the per-user data
// folder. The default folders are created and checked here.
tl::expected<std::filesystem::path, StartupError> resolve_socket_path();

// One request line read from a socket: the bytes up to and including the
// first line feed, or up to the end of the stream.
struct LineTooLong {};
struct LineUnreadable {};
using LineRead = std::variant<std::string, LineTooLong, LineUnreadable>;
LineRead read_request_line(int fd, std::size_t max_bytes);

// The request a line holds, or the error line the server answers with at
// once when the line is not one JSON value.
struct ParsedRequest {
  std::string method;
  nlohmann::json params;
};
std::variant<ParsedRequest, std::string> parse_request_line(std::string_view line);

class Server {
 public:
  // `wake` is called (from any thread) after each queued request.
  static tl::expected<std::unique_ptr<Server>, StartupError> start(std::function<void()> wake,
                                                                   ServerOptions options = {});
  // Stops accepting, closes the listening socket and removes the socket
  // file (when it is still the one this server made). Requests still queued
  // are dropped: their clients get no answer.
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  const std::filesystem::path& path() const { return path_; }
  bool has_pending() const;
  // Every waiting request, in arrival order.
  std::vector<Request> drain();
  // Connections being read or waiting for their answer.
  std::size_t open_connections() const;

  struct Shared;

 private:
  Server() = default;
  std::filesystem::path path_;
  std::shared_ptr<Shared> shared_;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  dev_t socket_dev_ = 0;
  ino_t socket_ino_ = 0;
  std::thread accept_thread_;
};

}  // namespace quorble::app::ipc
