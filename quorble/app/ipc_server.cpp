#include "app/ipc_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "api/storage/app_paths.h"
#include "app/app_log.h"
#include "core/base/json_parse.h"
#include "core/base/json_write.h"

namespace quorble::app::ipc {

struct Server::Shared {
  mutable std::mutex mutex;
  std::deque<Request> queue;
  // Guards `wake` against a call after the server went.
  std::mutex wake_mutex;
  std::function<void()> wake;
  bool stopped = false;
  std::atomic<std::size_t> open{0};
  ServerOptions options;
};

namespace {

std::string os_error_text(int error) { return std::strerror(error); }

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool fill_socket_address(const std::filesystem::path& path, sockaddr_un& address) {
  const std::string& bytes = path.native();
  if (bytes.empty() || bytes.size() > kMaxSocketPathBytes || bytes.find('\0') != std::string::npos) return false;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, bytes.data(), bytes.size());
  return true;
}

// True when something answers on the socket path.
bool ipc_socket_answers(const std::filesystem::path& path) {
  sockaddr_un address{};
  if (!fill_socket_address(path, address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

void write_all_ipc(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string error_line(std::string_view message) {
  nlohmann::json answer = nlohmann::json::object();
  answer["error"] = std::string(message);
  return core::json_to_text(answer) + "\n";
}

void serve_connection(int fd, std::shared_ptr<Server::Shared> shared) {
  const auto line = read_request_line(fd, shared->options.max_line_bytes);
  if (std::holds_alternative<LineTooLong>(line)) {
    write_all_ipc(fd, error_line(fmt::format("request line longer than {} bytes", shared->options.max_line_bytes)));
  } else if (const auto* text = std::get_if<std::string>(&line)) {
    auto parsed = parse_request_line(*text);
    if (const auto* error = std::get_if<std::string>(&parsed)) {
      write_all_ipc(fd, *error);
    } else {
      auto& request = std::get<ParsedRequest>(parsed);
      auto state = std::make_shared<ReplyState>();
      bool queued = false;
      {
        std::lock_guard lock(shared->mutex);
        if (!shared->stopped) {
          shared->queue.push_back(Request{std::move(request.method), std::move(request.params), ReplySender(state)});
          queued = true;
        }
      }
      if (queued) {
        {
          std::lock_guard lock(shared->wake_mutex);
          if (!shared->stopped && shared->wake) shared->wake();
        }
        if (auto answer = wait_for_reply(*state)) write_all_ipc(fd, *answer + "\n");
      }
    }
  }
  ::close(fd);
  shared->open.fetch_sub(1);
}

void accept_loop(int listen_fd, int stop_fd, std::shared_ptr<Server::Shared> shared) {
  const uid_t self = ::geteuid();
  for (;;) {
    pollfd fds[2] = {{listen_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & POLLIN) == 0) {
      if ((fds[0].revents & (POLLERR | POLLNVAL)) != 0) return;
      continue;
    }
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Another user's connection, or one whose user cannot be told, is
    // closed before a byte of it is read.
    const auto peer = shared->options.peer_uid ? shared->options.peer_uid(fd) : std::nullopt;
    if (!peer || *peer != self) {
      app_log()->warn("IPC connection of another user refused");
      close_fd(fd);
      continue;
    }
    if (shared->open.load() >= shared->options.max_connections) {
      close_fd(fd);
      continue;
    }
    const auto timeout = shared->options.read_timeout;
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    shared->open.fetch_add(1);
    try {
      std::thread(serve_connection, fd, shared).detach();
    } catch (const std::exception& e) {
      app_log()->warn("IPC connection thread could not start: {}", e.what());
      shared->open.fetch_sub(1);
      close_fd(fd);
    }
  }
}

// Holds an exclusive flock on the lock file beside the socket for the
// check, the stale-file removal and the bind.
class IpcPathLock {
 public:
  explicit IpcPathLock(const std::filesystem::path& socket_path) {
    const std::string lock_path = socket_path.native() + ".lock";
    fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        error_ = errno;
        close_fd(fd_);
        return;
      }
    }
  }
  ~IpcPathLock() { close_fd(fd_); }
  IpcPathLock(const IpcPathLock&) = delete;
  IpcPathLock& operator=(const IpcPathLock&) = delete;
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

}  // namespace

std::optional<uid_t> socket_peer_uid(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials) {
    return std::nullopt;
  }
  return credentials.uid;
}

tl::expected<void, std::string> ensure_private_folder(const std::filesystem::path& folder) {
  const std::string text = folder.string();
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return tl::unexpected(fmt::format("cannot create IPC socket folder {}: {}", text, os_error_text(errno)));
  }
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    return tl::unexpected(fmt::format("cannot inspect IPC socket folder {}: {}", text, os_error_text(errno)));
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
    return tl::unexpected(fmt::format(
        "unsafe IPC socket folder {}: it must be a folder owned by this user with no access for others", text));
  }
  return {};
}

tl::expected<std::filesystem::path, StartupError> resolve_socket_path() {
  if (const char* given = std::getenv("QUORBLE_IPC_SOCKET"); given && *given) return std::filesystem::path(given);
  std::filesystem::path folder;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && runtime[0] == '/') {
    folder = std::filesystem::path(runtime) / "quorble";
  } else {
    const auto& data = api::storage::app_paths().data_dir;
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    folder = data / "ipc";
  }
  if (auto checked = ensure_private_folder(folder); !checked) return tl::unexpected(StartupError{checked.error(), {}});
  return folder / "quorble.sock";
}

LineRead read_request_line(int fd, std::size_t max_bytes) {
  std::string line;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_PEEK);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LineUnreadable{};
    }
    if (n == 0) break;
    // Take bytes up to the first line feed only: the rest of the stream is
    // not this request's.
    const auto* end = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(n)));
    const std::size_t take = end ? static_cast<std::size_t>(end - buffer) + 1 : static_cast<std::size_t>(n);
    ssize_t got = 0;
    do {
      got = ::recv(fd, buffer, take, 0);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return LineUnreadable{};
    line.append(buffer, static_cast<std::size_t>(got));
    if (line.size() > max_bytes + 1 || (line.size() == max_bytes + 1 && line.back() != '\n')) return LineTooLong{};
    if (line.back() == '\n') break;
  }
  return line;
}

std::variant<ParsedRequest, std::string> parse_request_line(std::string_view line) {
  auto value = core::parse_json(line);
  if (!value) return error_line(value.error().text());
  ParsedRequest request{{}, nlohmann::json::object()};
  if (value->is_object()) {
    if (auto it = value->find("method"); it != value->end() && it->is_string()) request.method = it->get<std::string>();
    if (auto it = value->find("params"); it != value->end()) request.params = std::move(*it);
  }
  return request;
}

tl::expected<std::unique_ptr<Server>, StartupError> Server::start(std::function<void()> wake, ServerOptions options) {
  std::filesystem::path path;
  if (options.path) {
    path = *options.path;
  } else {
    auto resolved = resolve_socket_path();
    if (!resolved) return tl::unexpected(resolved.error());
    path = std::move(*resolved);
  }
  const std::string shown = path.string();
  sockaddr_un address{};
  if (!fill_socket_address(path, address)) {
    return tl::unexpected(StartupError{fmt::format("failed to bind IPC socket {}", shown),
                                       {fmt::format("the path must be 1 to {} bytes", kMaxSocketPathBytes)}});
  }

  std::unique_ptr<Server> server(new Server());
  server->path_ = path;
  {
    IpcPathLock lock(path);
    if (lock.error() != 0) {
      return tl::unexpected(
          StartupError{fmt::format("failed to lock IPC socket {}", shown), {os_error_text(lock.error())}});
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
      if (ipc_socket_answers(path)) {
        return tl::unexpected(StartupError{fmt::format("another Quorble instance is using {}", shown), {}});
      }
      // Only a socket of this user is taken for a leftover; anything else
      // at the path is left alone and the bind below fails.
      if (S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid() && ::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return tl::unexpected(
            StartupError{fmt::format("failed to remove stale socket {}", shown), {os_error_text(errno)}});
      }
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      return tl::unexpected(StartupError{fmt::format("failed to bind IPC socket {}", shown), {os_error_text(errno)}});
    }
    server->listen_fd_ = fd;
    const mode_t previous = ::umask(077);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bind_error = errno;
    ::umask(previous);
    if (bound != 0) {
      return tl::unexpected(StartupError{fmt::format("failed to bind IPC socket {}", shown), {os_error_text(bind_error)}});
    }
    struct stat made {};
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &made) != 0 || ::listen(fd, SOMAXCONN) != 0) {
      const int error = errno;
      (void)::unlink(path.c_str());
      return tl::unexpected(StartupError{fmt::format("failed to bind IPC socket {}", shown), {os_error_text(error)}});
    }
    server->socket_dev_ = made.st_dev;
    server->socket_ino_ = made.st_ino;
  }

  if (::pipe2(server->stop_pipe_, O_CLOEXEC) != 0) {
    return tl::unexpected(StartupError{"failed to start IPC thread", {os_error_text(errno)}});
  }
  auto shared = std::make_shared<Shared>();
  shared->wake = std::move(wake);
  shared->options = std::move(options);
  server->shared_ = shared;
  try {
    server->accept_thread_ = std::thread([fd = server->listen_fd_, stop = server->stop_pipe_[0], shared] {
      pthread_setname_np(pthread_self(), "quorble-ipc");
      accept_loop(fd, stop, shared);
    });
  } catch (const std::exception& e) {
    return tl::unexpected(StartupError{"failed to start IPC thread", {e.what()}});
  }
  app_log()->info("IPC socket listening at {}", shown);
  return server;
}

Server::~Server() {
  if (shared_) {
    {
      std::lock_guard lock(shared_->wake_mutex);
      shared_->stopped = true;
    }
    std::deque<Request> dropped;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->stopped = true;
      dropped.swap(shared_->queue);
    }
  }
  if (stop_pipe_[1] >= 0) {
    const char byte = 1;
    (void)!::write(stop_pipe_[1], &byte, 1);
  }
  if (accept_thread_.joinable()) accept_thread_.join();
  close_fd(stop_pipe_[0]);
  close_fd(stop_pipe_[1]);
  if (listen_fd_ >= 0) {
    close_fd(listen_fd_);
    // Remove the file only while it still is the socket this server made.
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0 && info.st_dev == socket_dev_ && info.st_ino == socket_ino_) {
      (void)::unlink(path_.c_str());
    }
  }
}

bool Server::has_pending() const {
  std::lock_guard lock(shared_->mutex);
  return !shared_->queue.empty();
}

std::vector<Request> Server::drain() {
  std::vector<Request> taken;
  std::lock_guard lock(shared_->mutex);
  taken.reserve(shared_->queue.size());
  for (auto& request : shared_->queue) taken.push_back(std::move(request));
  shared_->queue.clear();
  return taken;
}

std::size_t Server::open_connections() const { return shared_->open.load(); }

}  // namespace quorble::app::ipc
