#pragma once

// The product log: every record of the process (any `core::target_logger`,
// any thread) becomes one JSON object per line in "quorble.log" in the
// per-user log folder, rotated by size into quorble.1.log .. quorble.3.log.
// The sink is our own rather than spdlog's rotating file sink because the
// line format, the cut of over-long lines and the rotation order are fixed
// by what support tools read back. `init` also installs the panic hook:
// an unrecoverable error becomes one "quorble.panic" record before the
// process aborts.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

namespace spdlog::sinks {
class sink;
}

namespace quorble::logging {

enum class Level : std::uint8_t { Off = 0, Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

inline constexpr std::string_view kVersion = "0.1.0";
inline constexpr std::string_view kLogFileName = "quorble.log";
inline constexpr std::uint64_t kMaxFileBytes = 1'048'576;
inline constexpr std::uint32_t kKeptFiles = 3;

// "ERROR", "WARN", ...; "OFF" for Off.
std::string_view level_name(Level level);
// The level as the facade spells it in the diagnostics line: "Info", ...
std::string_view level_display_name(Level level);

// The level a filter value asks for: the first comma-separated piece whose
// text after its last "=" names a level (any letter case); info when none
// does or the value is absent. Per-module filters are not supported.
Level parse_level_filter(std::optional<std::string_view> value);
// From QUORBLE_LOG.
Level configured_level();
// The level the product logger writes: the filter's, raised to info while
// cache diagnostics are on.
Level startup_level(Level filtered, bool cache_diagnostics);

// "linux", and the processor architecture the program was built for.
std::string_view os_name();
std::string_view architecture_name();

// Removes the oldest kept file, shifts the others up by one and moves the
// current file to index 1. Missing files are skipped.
tl::expected<void, std::string> rotate_files(const std::filesystem::path& folder, std::string_view file_name,
                                             std::uint32_t kept);
std::filesystem::path rotated_path(const std::filesystem::path& folder, std::string_view file_name,
                                   std::uint32_t index);

// The record as one line without its line break: the keys
// timestamp_unix_ms, level, target, thread and message in this order.
std::string format_line(std::uint64_t timestamp_unix_ms, Level level, std::string_view target,
                        std::string_view thread, std::string_view message);
// The longest prefix of at most `limit` bytes that ends on a character
// boundary.
std::string_view cut_line(std::string_view line, std::size_t limit);
inline constexpr std::size_t kLineLimit = kMaxFileBytes / 2 > 512 ? kMaxFileBytes / 2 : 512;

// Names the calling thread: the whole name for the log, the first 15 bytes
// for the system (its limit).
void set_current_thread_name(std::string_view name);
// The name the log shows: the name given above, else the system's name;
// "main" for the unnamed main thread, "unnamed" for other unnamed threads.
std::string current_thread_name();

// Appends lines to the current file and rotates it when the next line would
// pass the maximum size. Any thread.
class RotatingLogWriter {
 public:
  // Creates the folder, rotates a file already at the maximum size and opens
  // the current file for appending.
  static tl::expected<std::unique_ptr<RotatingLogWriter>, std::string> open(std::filesystem::path folder,
                                                                            std::string file_name,
                                                                            std::uint64_t max_bytes,
                                                                            std::uint32_t kept);
  ~RotatingLogWriter();
  // Writes the line (cut to the limit) and a line break; false when the
  // record was lost.
  bool write(std::string_view line);
  std::uint64_t size() const { return size_; }

 private:
  RotatingLogWriter() = default;
  std::filesystem::path folder_;
  std::string file_name_;
  std::uint64_t max_bytes_ = kMaxFileBytes;
  std::uint32_t kept_ = kKeptFiles;
  std::uint64_t size_ = 0;
  int fd_ = -1;
};

struct LoggerSettings {
  // No folder: records go nowhere (a failed log folder).
  std::optional<std::filesystem::path> folder;
  Level level = Level::Info;
  bool cache_diagnostics = false;
  // Where cache diagnostics are echoed (standard error by default).
  int echo_fd = 2;
};

// The product logger's sink on its own (the log file opened in the folder,
// when there is one): what `install` puts under every logger.
std::shared_ptr<spdlog::sinks::sink> make_sink(const LoggerSettings& settings);

// Installs the product logger as spdlog's default logger and every
// registered logger's sink, and sets the level everywhere. Returns false
// (changing nothing) when one was installed already.
bool install(const LoggerSettings& settings);
// Called once at process start: folders from the per-user paths, level from
// QUORBLE_LOG, cache diagnostics from QUORBLE_CACHE_DIAG, the panic hook,
// and the start-up records.
void init();
// The level the installed logger writes (Off before `install`).
Level installed_level();
// The current log file, when one is open.
std::optional<std::filesystem::path> log_file_path();

// Makes std::terminate (an escaped exception, a broken noexcept) log one
// "quorble.panic" record before the process aborts; `init` calls it.
void install_panic_hook();
// Logs one "quorble.panic" record with `detail` and aborts. Never returns.
[[noreturn]] void fatal(std::string_view detail);
// The panic record's message (without logging it).
std::string panic_message(std::string_view thread, std::string_view detail);

}  // namespace quorble::logging
