// The automation socket server on a real socket: framing, the errors it
// writes itself, the single-instance check, the files it will and will not
// remove, the permission of what it makes, the peer check and the limits.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ipc_server.h"
#include "core/base/json_parse.h"
#include "ipc_client.h"
#include "test_support.h"

namespace quorble::app {
namespace {

using testing::ipc_connect;
using testing::ipc_exchange;
using testing::ipc_read_to_end;
using testing::ipc_send_all;

// A server on a private path with a main thread stand-in that answers
// every request with {"method": ..., "params": ...}.
class EchoServer {
 public:
  explicit EchoServer(ipc::ServerOptions options = {}) {
    options.path = folder.path() / "q.sock";
    auto started = ipc::Server::start([this] { wakes.fetch_add(1); }, std::move(options));
    if (!started) {
      error = started.error().to_string();
      return;
    }
    server = std::move(*started);
    answerer = std::thread([this] {
      while (!stop.load()) {
        for (auto& request : server->drain()) {
          nlohmann::json answer = {{"method", request.method}, {"params", request.params}};
          (void)request.reply.send(answer.dump());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~EchoServer() {
    stop.store(true);
    if (answerer.joinable()) answerer.join();
  }
  std::filesystem::path path() const { return folder.path() / "q.sock"; }

  test::TempDir folder;
  std::unique_ptr<ipc::Server> server;
  std::string error;
  std::atomic<int> wakes{0};
  std::atomic<bool> stop{false};
  std::thread answerer;
};

TEST(IpcServerTest, EachLineGetsTheMainThreadsAnswerOrTheReadersError) {
  EchoServer echo;
  ASSERT_TRUE(echo.server) << echo.error;
  const struct {
    const char* sent;
    bool half_close;
    const char* answer;
  } cases[] = {
      {"{\"method\":\"m\",\"params\":{\"a\":1}}\n", false, "{\"method\":\"m\",\"params\":{\"a\":1}}\n"},
      // No final line feed: the end of the stream ends the line.
      {"{\"method\":\"m\"}", true, "{\"method\":\"m\",\"params\":{}}\n"},
      {"[1,2]\n", false, "{\"method\":\"\",\"params\":{}}\n"},
      {"{\"method\":5,\"params\":null}\n", false, "{\"method\":\"\",\"params\":null}\n"},
      // Only the first of two requests on one connection is answered.
      {"{\"method\":\"a\"}\n{\"method\":\"b\"}\n", false, "{\"method\":\"a\",\"params\":{}}\n"},
      {"", true, "{\"error\":\"EOF while parsing a value at line 1 column 0\"}\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ipc_exchange(echo.path(), c.sent, c.half_close), std::optional<std::string>(c.answer)) << c.sent;
  }
  // "{}{}": only "error", beginning "trailing characters".
  const auto twice = ipc_exchange(echo.path(), "{}{}\n");
  ASSERT_TRUE(twice);
  auto value = core::parse_json(*twice);
  ASSERT_TRUE(value);
  ASSERT_EQ(value->size(), 1u);
  EXPECT_EQ((*value)["error"].get<std::string>().rfind("trailing characters", 0), 0u) << *twice;
  // Nesting beyond 128 levels is refused before a tree is built.
  const std::string deep = std::string(200, '[') + std::string(200, ']') + "\n";
  const auto refused = ipc_exchange(echo.path(), deep);
  ASSERT_TRUE(refused);
  EXPECT_NE(refused->find("recursion limit exceeded"), std::string::npos) << *refused;
  EXPECT_GE(echo.wakes.load(), 5);
}

TEST(IpcServerTest, ASecondInstanceStopsNamingThePathAndTheFirstKeepsListening) {
  EchoServer echo;
  ASSERT_TRUE(echo.server) << echo.error;
  ipc::ServerOptions options;
  options.path = echo.path();
  auto second = ipc::Server::start([] {}, options);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "another Quorble instance is using " + echo.path().string());
  EXPECT_TRUE(ipc_exchange(echo.path(), "{\"method\":\"x\"}\n"));
}

TEST(IpcServerTest, TheSocketIsOwnerOnlyAndGoesWithTheServer) {
  test::TempDir folder;
  const auto path = folder.path() / "q.sock";
  {
    ipc::ServerOptions options;
    options.path = path;
    auto server = ipc::Server::start([] {}, options);
    ASSERT_TRUE(server) << server.error().to_string();
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));
}

// A socket file bound and left behind, as a crashed editor leaves it.
void leave_socket_file(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

TEST(IpcServerTest, OnlyALeftoverSocketOfThisUserIsRemoved) {
  test::TempDir folder;
  const auto path = folder.path() / "q.sock";
  ipc::ServerOptions options;
  options.path = path;

  leave_socket_file(path);
  {
    auto server = ipc::Server::start([] {}, options);
    ASSERT_TRUE(server) << server.error().to_string();
  }

  // A regular file at the path stays, and start-up fails.
  { std::ofstream(path) << "keep"; }
  auto over_file = ipc::Server::start([] {}, options);
  ASSERT_FALSE(over_file);
  EXPECT_EQ(over_file.error().message, "failed to bind IPC socket " + path.string());
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  std::filesystem::remove(path);

  // Another user's socket file stays too (changing its owner needs root).
  leave_socket_file(path);
  if (::geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
  ASSERT_EQ(::lchown(path.c_str(), ::geteuid() + 4242, ::getegid()), 0);
  auto over_foreign = ipc::Server::start([] {}, options);
  ASSERT_FALSE(over_foreign);
  struct stat info {};
  ASSERT_EQ(::lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_uid, ::geteuid() + 4242);
}

TEST(IpcServerTest, APathLongerThanTheSocketAddressFailsStartUp) {
  ipc::ServerOptions options;
  options.path = "/tmp/" + std::string(110, 'q');
  auto server = ipc::Server::start([] {}, options);
  ASSERT_FALSE(server);
  EXPECT_EQ(server.error().message.rfind("failed to bind IPC socket /tmp/qqq", 0), 0u);
}

TEST(IpcServerTest, TheSocketFolderMustBeAPrivateFolderOfThisUser) {
  test::TempDir root;
  const auto made = root.path() / "made";
  ASSERT_TRUE(ipc::ensure_private_folder(made));
  struct stat info {};
  ASSERT_EQ(::lstat(made.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  const auto open = root.path() / "open";
  std::filesystem::create_directory(open);
  ::chmod(open.c_str(), 0755);
  auto refused = ipc::ensure_private_folder(open);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find(open.string()), std::string::npos) << refused.error();

  const auto link = root.path() / "link";
  std::filesystem::create_directory_symlink(made, link);
  EXPECT_FALSE(ipc::ensure_private_folder(link));

  // The default path lies in such a folder under XDG_RUNTIME_DIR.
  const char* previous = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept = previous ? previous : "";
  const char* given = std::getenv("QUORBLE_IPC_SOCKET");
  const std::string kept_given = given ? given : "";
  ::unsetenv("QUORBLE_IPC_SOCKET");
  ::setenv("XDG_RUNTIME_DIR", root.path().c_str(), 1);
  auto path = ipc::resolve_socket_path();
  ::chmod((root.path() / "quorble").c_str(), 0750);
  auto loose = ipc::resolve_socket_path();
  if (previous) ::setenv("XDG_RUNTIME_DIR", kept.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
  if (given) ::setenv("QUORBLE_IPC_SOCKET", kept_given.c_str(), 1);
  ASSERT_TRUE(path) << path.error().to_string();
  EXPECT_EQ(*path, root.path() / "quorble" / "quorble.sock");
  ASSERT_FALSE(loose);
  EXPECT_NE(loose.error().message.find((root.path() / "quorble").string()), std::string::npos);
}

TEST(IpcServerTest, AConnectionOfAnotherUserIsClosedUnread) {
  ipc::ServerOptions options;
  std::atomic<int> asked{0};
  options.peer_uid = [&asked](int) -> std::optional<uid_t> {
    asked.fetch_add(1);
    return ::geteuid() + 1;
  };
  EchoServer echo(options);
  ASSERT_TRUE(echo.server) << echo.error;
  EXPECT_EQ(ipc_exchange(echo.path(), "{\"method\":\"m\"}\n"), std::optional<std::string>(""));
  EXPECT_EQ(asked.load(), 1);
  EXPECT_EQ(echo.wakes.load(), 0);
  // The real check knows this process for what it is.
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_EQ(ipc::socket_peer_uid(pair[0]), std::optional<uid_t>(::geteuid()));
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST(IpcServerTest, LongLinesSilentClientsAndTooManyConnectionsEndWithoutACrash) {
  ipc::ServerOptions options;
  options.max_line_bytes = 64;
  options.read_timeout = std::chrono::milliseconds(200);
  options.max_connections = 16;
  EchoServer echo(options);
  ASSERT_TRUE(echo.server) << echo.error;

  const auto long_line = ipc_exchange(echo.path(), "{\"method\":\"" + std::string(200, 'x') + "\"}\n");
  EXPECT_EQ(long_line, std::optional<std::string>("{\"error\":\"request line longer than 64 bytes\"}\n"));
  // Exactly the limit is still read.
  const std::string fits = "{\"method\":\"" + std::string(51, 'x') + "\"}";
  ASSERT_EQ(fits.size(), 64u);
  EXPECT_EQ(ipc_exchange(echo.path(), fits + "\n"),
            std::optional<std::string>("{\"method\":\"" + std::string(51, 'x') + "\",\"params\":{}}\n"));

  // A client that sends nothing is closed after the read time-out.
  const auto silent = ipc_exchange(echo.path(), "", false, std::chrono::seconds(5));
  EXPECT_EQ(silent, std::optional<std::string>(""));

  // Sixteen silent connections are held; the seventeenth is closed at once.
  ipc::ServerOptions patient;
  patient.read_timeout = std::chrono::seconds(5);
  EchoServer full(patient);
  ASSERT_TRUE(full.server) << full.error;
  std::vector<int> held;
  for (int i = 0; i < 16; ++i) held.push_back(ipc_connect(full.path()));
  for (int tries = 0; tries < 500 && full.server->open_connections() < 16; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(full.server->open_connections(), 16u);
  const auto refused = ipc_exchange(full.path(), "{\"method\":\"m\"}\n", false, std::chrono::seconds(2));
  EXPECT_EQ(refused, std::optional<std::string>(""));
  for (int fd : held) ::close(fd);
  // Once they went, requests are served again.
  for (int tries = 0; tries < 500 && full.server->open_connections() > 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(ipc_exchange(full.path(), "{\"method\":\"m\"}\n"),
            std::optional<std::string>("{\"method\":\"m\",\"params\":{}}\n"));
}

TEST(IpcServerTest, FuzzedLinesGiveARequestOrAnErrorObject) {
  std::mt19937 random(57);
  const std::string alphabet = "{}[]\":,0123456789.eE-+truefalsnul \t\r\n\\u\x01\xc3\xa9\xff";
  for (int round = 0; round < 3000; ++round) {
    std::string line;
    const int length = static_cast<int>(random() % 64);
    for (int i = 0; i < length; ++i) line.push_back(alphabet[random() % alphabet.size()]);
    if (round % 3 == 0) line = "{\"method\":\"m\",\"params\":" + line;
    auto parsed = ipc::parse_request_line(line);
    if (auto* error = std::get_if<std::string>(&parsed)) {
      auto value = core::parse_json(*error);
      ASSERT_TRUE(value) << line;
      ASSERT_EQ(value->size(), 1u);
      ASSERT_TRUE((*value)["error"].is_string());
      ASSERT_EQ(error->back(), '\n');
    }
  }
  // The reader over a socket pair: any bytes, any split, never more than
  // one line and never past the limit.
  for (int round = 0; round < 300; ++round) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::string bytes;
    const int length = static_cast<int>(random() % 300);
    for (int i = 0; i < length; ++i) bytes.push_back(static_cast<char>(random() % 256));
    ipc_send_all(pair[1], bytes);
    ::shutdown(pair[1], SHUT_WR);
    const auto read = ipc::read_request_line(pair[0], 128);
    const auto newline = bytes.find('\n');
    const std::string expected = newline == std::string::npos ? bytes : bytes.substr(0, newline + 1);
    if (expected.size() > 128 && !(expected.size() == 129 && expected.back() == '\n')) {
      EXPECT_TRUE(std::holds_alternative<ipc::LineTooLong>(read));
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(read));
      EXPECT_EQ(std::get<std::string>(read), expected);
    }
    ::close(pair[0]);
    ::close(pair[1]);
  }
}

}  // namespace
}  // namespace quorble::app
