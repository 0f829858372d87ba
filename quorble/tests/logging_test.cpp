// The product log: its line format, level filter, rotation, cut of long
// lines and the cache-diagnostics echo.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <stdexcept>
#include <thread>

#include <spdlog/spdlog.h>

#include "logging/logging.h"
#include "test_support.h"

namespace quorble::logging {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(LogLineTest, QuotesBackslashesAndControlCharactersGiveOneValidJsonLineWithKeysInOrder) {
  const std::string message = "say \"hi\" \\ path\nnext\tcol\x01 end \xE6\x97\xA5";
  const std::string line = format_line(1234, Level::Warn, "quorble.test", "main", message);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  const auto parsed = nlohmann::json::parse(line, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded()) << line;
  EXPECT_EQ(parsed["message"], message);
  EXPECT_EQ(parsed["level"], "WARN");
  EXPECT_EQ(parsed["timestamp_unix_ms"], 1234);
  // The key order is part of the format, so it is checked on the text.
  EXPECT_EQ(line.rfind("{\"timestamp_unix_ms\":1234,\"level\":\"WARN\",\"target\":\"quorble.test\",\"thread\":\"main\","
                       "\"message\":\"",
                       0),
            0u)
      << line;
}

TEST(LogLineTest, BrokenUtf8StaysValidJson) {
  const std::string line = format_line(0, Level::Info, "t", "main", std::string("bad \xFF\xC3 end"));
  EXPECT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded()) << line;
}

TEST(LogLineTest, TheMainThreadIsMainAndAnUnnamedThreadIsUnnamed) {
  EXPECT_EQ(current_thread_name(), "main");
  std::string other;
  std::thread([&] { other = current_thread_name(); }).join();
  EXPECT_EQ(other, "unnamed");
  std::string named;
  std::thread([&] {
    set_current_thread_name("automatic-prerender");
    named = current_thread_name();
  }).join();
  // The full name for the log, although the system keeps only 15 bytes.
  EXPECT_EQ(named, "automatic-prerender");
}

TEST(LogLevelTest, TheFirstPieceThatNamesALevelWins) {
  const struct {
    std::optional<std::string_view> value;
    Level level;
  } cases[] = {
      {std::nullopt, Level::Info},        {"info,quorble=trace", Level::Info},
      {"quorble_render=debug,warn", Level::Debug}, {"nonsense", Level::Info},
      {"ERROR", Level::Error},           {"a=b,TrAcE", Level::Trace},
      {"off", Level::Off},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_level_filter(c.value), c.level) << c.value.value_or("<unset>");
  EXPECT_EQ(startup_level(Level::Error, true), Level::Info);
  EXPECT_EQ(startup_level(Level::Debug, true), Level::Debug);
  EXPECT_EQ(startup_level(Level::Error, false), Level::Error);
}

TEST(LogRotationTest, RotationShiftsTheNumberedFilesAndDropsTheOldest) {
  const test::TempDir dir;
  for (const auto& [name, text] : {std::pair{"quorble.log", "current"}, {"quorble.1.log", "one"},
                                   {"quorble.2.log", "two"}, {"quorble.3.log", "three"}}) {
    std::ofstream(dir.path() / name) << text;
  }
  ASSERT_TRUE(rotate_files(dir.path(), "quorble.log", 3));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "quorble.log"));
  EXPECT_EQ(read_file(dir.path() / "quorble.1.log"), "current");
  EXPECT_EQ(read_file(dir.path() / "quorble.2.log"), "one");
  EXPECT_EQ(read_file(dir.path() / "quorble.3.log"), "two");
  EXPECT_EQ(rotated_path("/x", "quorble.log", 2), std::filesystem::path("/x/quorble.2.log"));
  EXPECT_EQ(rotated_path("/x", ".log", 1), std::filesystem::path("/x/.1.log"));
  EXPECT_EQ(rotated_path("/x", "app.txt", 3), std::filesystem::path("/x/app.txt.3.log"));
}

TEST(LogRotationTest, AFileAtTheLimitIsRotatedAtOpenAndOneByteLessIsAppendedTo) {
  for (const std::uint64_t size : {kMaxFileBytes, kMaxFileBytes - 1}) {
    const test::TempDir dir;
    std::ofstream(dir.path() / "quorble.log") << std::string(size, 'x');
    auto writer = RotatingLogWriter::open(dir.path(), "quorble.log", kMaxFileBytes, kKeptFiles);
    ASSERT_TRUE(writer);
    const bool rotated = size == kMaxFileBytes;
    EXPECT_EQ(std::filesystem::exists(dir.path() / "quorble.1.log"), rotated) << size;
    EXPECT_EQ((*writer)->size(), rotated ? 0u : size);
  }
}

TEST(LogRotationTest, ALineThatWouldPassTheLimitStartsANewFile) {
  const test::TempDir dir;
  auto writer = RotatingLogWriter::open(dir.path(), "quorble.log", 100, 3);
  ASSERT_TRUE(writer);
  EXPECT_TRUE((*writer)->write(std::string(60, 'a')));
  EXPECT_TRUE((*writer)->write(std::string(60, 'b')));
  EXPECT_EQ(read_file(dir.path() / "quorble.1.log"), std::string(60, 'a') + "\n");
  EXPECT_EQ(read_file(dir.path() / "quorble.log"), std::string(60, 'b') + "\n");
}

TEST(LogCutTest, AnOverlongRecordIsCutBeforeTheCharacterAcrossTheLimit) {
  EXPECT_EQ(kLineLimit, 524'288u);
  std::string line(kLineLimit - 1, 'a');
  line += "\xE6\x97\xA5";  // three bytes across the limit
  line += std::string(600'000 - line.size(), 'b');
  const auto cut = cut_line(line, kLineLimit);
  EXPECT_EQ(cut.size(), kLineLimit - 1);
  EXPECT_EQ(cut_line("short", kLineLimit), "short");
}

TEST(LogSinkTest, WithCacheDiagnosticsOnlyCacheDiagRecordsAlsoReachTheEcho) {
  const test::TempDir dir;
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  LoggerSettings settings;
  settings.folder = dir.path();
  settings.cache_diagnostics = true;
  settings.level = startup_level(parse_level_filter("error"), true);
  settings.echo_fd = fds[1];
  auto sink = make_sink(settings);
  spdlog::logger diag("quorble.cache_diag", sink);
  spdlog::logger other("quorble.render", sink);
  diag.set_level(spdlog::level::trace);
  other.set_level(spdlog::level::trace);
  diag.info("diag record");
  other.info("render record");
  other.debug("below the level");
  char buffer[4096] = {};
  const ssize_t n = read(fds[0], buffer, sizeof(buffer) - 1);
  close(fds[0]);
  close(fds[1]);
  ASSERT_GT(n, 0);
  const std::string echoed(buffer, static_cast<std::size_t>(n));
  EXPECT_NE(echoed.find("diag record"), std::string::npos);
  EXPECT_EQ(echoed.find("render record"), std::string::npos);
  const std::string file = read_file(dir.path() / "quorble.log");
  EXPECT_NE(file.find("\"target\":\"quorble.cache_diag\""), std::string::npos);
  EXPECT_NE(file.find("render record"), std::string::npos);
  EXPECT_EQ(file.find("below the level"), std::string::npos);
  EXPECT_NE(file.find("\"level\":\"INFO\""), std::string::npos);
}

TEST(LogPanicTest, ThePanicRecordNamesVersionPlatformThreadBacktraceSwitchAndDetail) {
  unsetenv("QUORBLE_BACKTRACE");
  const std::string message = panic_message("main", "boom at x.cpp:3");
  EXPECT_EQ(message, std::string("panic version=0.1.0 os=linux architecture=") + std::string(architecture_name()) +
                         " thread=main backtrace=disabled detail=boom at x.cpp:3");
}

void do_throw() { throw std::runtime_error("boom in the frame loop"); }
void (*volatile thrower)() = do_throw;
void throw_through_noexcept() noexcept { thrower(); }

TEST(LogPanicDeathTest, AnEscapedErrorLeavesOnePanicRecordAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The dying child runs this test again from the start: it finds the
  // parent's folder in the environment instead of making its own.
  std::optional<test::TempDir> own;
  std::filesystem::path dir;
  if (const char* inherited = std::getenv("QUORBLE_PANIC_TEST_DIR")) {
    dir = inherited;
  } else {
    own.emplace();
    dir = own->path();
    setenv("QUORBLE_PANIC_TEST_DIR", dir.c_str(), 1);
  }
  EXPECT_DEATH(
      {
        LoggerSettings settings;
        settings.folder = dir;
        install(settings);
        install_panic_hook();
        throw_through_noexcept();
      },
      "");
  unsetenv("QUORBLE_PANIC_TEST_DIR");
  const std::string file = read_file(dir / "quorble.log");
  EXPECT_NE(file.find("\"level\":\"ERROR\",\"target\":\"quorble.panic\",\"thread\":\"main\",\"message\":\"panic "
                      "version=0.1.0 os=linux"),
            std::string::npos)
      << file;
  EXPECT_NE(file.find("detail=boom in the frame loop"), std::string::npos);
}

}  // namespace
}  // namespace quorble::logging
