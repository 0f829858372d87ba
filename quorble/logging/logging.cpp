#include "logging/logging.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <system_error>

#include <fmt/format.h>
#include <spdlog/sinks/sink.h>
#include <spdlog/spdlog.h>

#include "api/storage/app_paths.h"
#include "core/base/log_target.h"

namespace quorble::logging {

namespace {

std::string to_lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<Level> level_from_name(std::string_view name) {
  const std::string lower = to_lower_ascii(name);
  if (lower == "off") return Level::Off;
  if (lower == "error") return Level::Error;
  if (lower == "warn") return Level::Warn;
  if (lower == "info") return Level::Info;
  if (lower == "debug") return Level::Debug;
  if (lower == "trace") return Level::Trace;
  return std::nullopt;
}

Level level_of(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::trace: return Level::Trace;
    case spdlog::level::debug: return Level::Debug;
    case spdlog::level::info: return Level::Info;
    case spdlog::level::warn: return Level::Warn;
    case spdlog::level::err:
    case spdlog::level::critical: return Level::Error;
    default: return Level::Off;
  }
}

spdlog::level::level_enum spdlog_level(Level level) {
  switch (level) {
    case Level::Off: return spdlog::level::off;
    case Level::Error: return spdlog::level::err;
    case Level::Warn: return spdlog::level::warn;
    case Level::Info: return spdlog::level::info;
    case Level::Debug: return spdlog::level::debug;
    case Level::Trace: return spdlog::level::trace;
  }
  return spdlog::level::info;
}

// Writes all of `bytes`, continuing partial writes and retrying interrupted
// ones.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void append_escaped(std::string& out, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\b') {
      out += "\\b";
    } else if (c == '\f') {
      out += "\\f";
    } else if (c < 0x20 || c == 0x7F) {
      out += fmt::format("\\u{:04x}", c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // A valid UTF-8 sequence is copied; a broken byte becomes U+FFFD so
      // the line stays valid JSON.
      std::size_t len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
      bool valid = len != 0 && i + len <= text.size();
      for (std::size_t k = 1; valid && k < len; ++k) {
        valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
      }
      if (valid) {
        out.append(text.substr(i, len));
        i += len;
        continue;
      }
      out += "\xEF\xBF\xBD";
    }
    ++i;
  }
}

std::uint64_t now_unix_ms() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

bool on_main_thread() { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

thread_local std::optional<std::string> tls_thread_name;

// The system's name of the process's first thread: what an unnamed thread
// inherits.
std::string process_thread_name() {
  static const std::string name = [] {
    char buffer[64] = {};
    const std::string path = "/proc/" + std::to_string(::getpid()) + "/comm";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    const ssize_t n = ::read(fd, buffer, sizeof(buffer) - 1);
    ::close(fd);
    std::string out(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }();
  return name;
}

class ProductSink final : public spdlog::sinks::sink {
 public:
  explicit ProductSink(LoggerSettings settings, std::unique_ptr<RotatingLogWriter> writer)
      : settings_(std::move(settings)), writer_(std::move(writer)) {
    set_level(spdlog_level(settings_.level));
  }

  void log(const spdlog::details::log_msg& msg) override {
    const Level level = level_of(msg.level);
    if (level == Level::Off || static_cast<int>(level) > static_cast<int>(settings_.level)) return;
    const std::string_view target(msg.logger_name.data(), msg.logger_name.size());
    const std::string line = format_line(now_unix_ms(), level, target, current_thread_name(),
                                         std::string_view(msg.payload.data(), msg.payload.size()));
    {
      std::lock_guard lock(mutex_);
      if (writer_) (void)writer_->write(line);
    }
    if (settings_.cache_diagnostics && target == "quorble.cache_diag") {
      std::string echoed = line;
      echoed += '\n';
      (void)write_all(settings_.echo_fd, echoed);
    }
  }
  // Every record is written straight to the file.
  void flush() override { std::lock_guard lock(mutex_); }
  void set_pattern(const std::string&) override {}
  void set_formatter(std::unique_ptr<spdlog::formatter>) override {}

  Level level_value() const { return settings_.level; }
  std::optional<std::filesystem::path> path() const {
    if (!settings_.folder || !writer_) return std::nullopt;
    return *settings_.folder / std::string(kLogFileName);
  }

 private:
  LoggerSettings settings_;
  std::mutex mutex_;
  std::unique_ptr<RotatingLogWriter> writer_;
};

// Never destroyed: detached threads may log while the process exits.
std::atomic<ProductSink*> g_sink{nullptr};
std::mutex g_install_mutex;

const char* default_target = "quorble::app";

void terminate_handler() {
  std::string detail = "terminate called without an active exception";
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      detail = e.what();
    } catch (...) {
      detail = "unknown exception";
    }
  }
  fatal(detail);
}

}  // namespace

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Off: return "OFF";
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "INFO";
}

std::string_view level_display_name(Level level) {
  switch (level) {
    case Level::Off: return "Off";
    case Level::Error: return "Error";
    case Level::Warn: return "Warn";
    case Level::Info: return "Info";
    case Level::Debug: return "Debug";
    case Level::Trace: return "Trace";
  }
  return "Info";
}

Level parse_level_filter(std::optional<std::string_view> value) {
  if (!value) return Level::Info;
  std::string_view rest = *value;
  while (true) {
    const std::size_t comma = rest.find(',');
    std::string_view piece = rest.substr(0, comma);
    if (const std::size_t eq = piece.rfind('='); eq != std::string_view::npos) piece = piece.substr(eq + 1);
    if (const auto level = level_from_name(piece)) return *level;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return Level::Info;
}

Level configured_level() {
  const char* value = std::getenv("QUORBLE_LOG");
  if (!value) return Level::Info;
  return parse_level_filter(std::string_view(value));
}

Level startup_level(Level filtered, bool cache_diagnostics) {
  if (cache_diagnostics && static_cast<int>(filtered) < static_cast<int>(Level::Info)) return Level::Info;
  return filtered;
}

std::string_view os_name() { return "linux"; }

std::string_view architecture_name() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
  return "unknown";
#endif
}

std::filesystem::path rotated_path(const std::filesystem::path& folder, std::string_view file_name,
                                   std::uint32_t index) {
  std::string_view stem = file_name;
  if (stem.size() > 3 && stem.ends_with(".log")) stem.remove_suffix(4);
  return folder / fmt::format("{}.{}.log", stem, index);
}

tl::expected<void, std::string> rotate_files(const std::filesystem::path& folder, std::string_view file_name,
                                             std::uint32_t kept) {
  namespace fs = std::filesystem;
  const auto exists = [](const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec)) && !ec;
  };
  std::error_code ec;
  if (kept > 0) {
    const fs::path oldest = rotated_path(folder, file_name, kept);
    if (exists(oldest) && !fs::remove(oldest, ec) && ec) {
      return tl::unexpected(fmt::format("cannot remove {}: {}", oldest.string(), ec.message()));
    }
    for (std::uint32_t index = kept; index >= 2; --index) {
      const fs::path from = rotated_path(folder, file_name, index - 1);
      if (!exists(from)) continue;
      const fs::path to = rotated_path(folder, file_name, index);
      fs::rename(from, to, ec);
      if (ec) return tl::unexpected(fmt::format("cannot rename {}: {}", from.string(), ec.message()));
    }
  }
  const fs::path current = folder / std::string(file_name);
  if (exists(current)) {
    const fs::path to = rotated_path(folder, file_name, 1);
    fs::rename(current, to, ec);
    if (ec) return tl::unexpected(fmt::format("cannot rename {}: {}", current.string(), ec.message()));
  }
  return {};
}

std::string format_line(std::uint64_t timestamp_unix_ms, Level level, std::string_view target,
                        std::string_view thread, std::string_view message) {
  std::string line;
  line.reserve(128 + message.size());
  line += "{\"timestamp_unix_ms\":";
  line += std::to_string(timestamp_unix_ms);
  line += ",\"level\":\"";
  line += level_name(level);
  line += "\",\"target\":\"";
  append_escaped(line, target);
  line += "\",\"thread\":\"";
  append_escaped(line, thread);
  line += "\",\"message\":\"";
  append_escaped(line, message);
  line += "\"}";
  return line;
}

std::string_view cut_line(std::string_view line, std::size_t limit) {
  if (line.size() <= limit) return line;
  std::size_t end = limit;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  return line.substr(0, end);
}

void set_current_thread_name(std::string_view name) {
  tls_thread_name = std::string(name);
  const std::string system_name(name.substr(0, 15));
  pthread_setname_np(pthread_self(), system_name.c_str());
}

std::string current_thread_name() {
  if (tls_thread_name) return *tls_thread_name;
  if (on_main_thread()) return "main";
  char buffer[32] = {};
  if (pthread_getname_np(pthread_self(), buffer, sizeof(buffer)) != 0 || buffer[0] == '\0') return "unnamed";
  const std::string name(buffer);
  // A thread nobody named carries the process's name.
  if (name == process_thread_name()) return "unnamed";
  return name;
}

tl::expected<std::unique_ptr<RotatingLogWriter>, std::string> RotatingLogWriter::open(std::filesystem::path folder,
                                                                                      std::string file_name,
                                                                                      std::uint64_t max_bytes,
                                                                                      std::uint32_t kept) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return tl::unexpected(ec.message());
  const fs::path path = folder / file_name;
  if (const auto size = fs::file_size(path, ec); !ec && size >= max_bytes) {
    if (auto rotated = rotate_files(folder, file_name, kept); !rotated) return tl::unexpected(rotated.error());
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return tl::unexpected(std::string(std::strerror(errno)));
  std::unique_ptr<RotatingLogWriter> writer(new RotatingLogWriter());
  writer->folder_ = std::move(folder);
  writer->file_name_ = std::move(file_name);
  writer->max_bytes_ = max_bytes;
  writer->kept_ = kept;
  writer->fd_ = fd;
  const off_t end = ::lseek(fd, 0, SEEK_END);
  writer->size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  return writer;
}

RotatingLogWriter::~RotatingLogWriter() {
  if (fd_ >= 0) ::close(fd_);
}

bool RotatingLogWriter::write(std::string_view line) {
  const std::size_t limit = std::max<std::size_t>(static_cast<std::size_t>(max_bytes_ / 2), 512);
  line = cut_line(line, limit);
  const std::uint64_t needed = line.size() + 1;
  const std::uint64_t after = size_ > UINT64_MAX - needed ? UINT64_MAX : size_ + needed;
  if (after > max_bytes_) {
    if (!rotate_files(folder_, file_name_, kept_)) return false;
    const std::filesystem::path path = folder_ / file_name_;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    size_ = 0;
  }
  if (fd_ < 0) return false;
  const bool ok = write_all(fd_, line) && write_all(fd_, "\n");
  size_ = size_ > UINT64_MAX - needed ? UINT64_MAX : size_ + needed;
  return ok;
}

std::shared_ptr<spdlog::sinks::sink> make_sink(const LoggerSettings& settings) {
  std::unique_ptr<RotatingLogWriter> writer;
  if (settings.folder) {
    auto opened = RotatingLogWriter::open(*settings.folder, std::string(kLogFileName), kMaxFileBytes, kKeptFiles);
    if (opened) {
      writer = std::move(*opened);
    } else if (settings.cache_diagnostics) {
      const std::string text = fmt::format("Quorble cache diagnostics: cannot open {}: {}\n",
                                           (*settings.folder / std::string(kLogFileName)).string(), opened.error());
      (void)write_all(2, text);
    }
  }
  return std::make_shared<ProductSink>(settings, std::move(writer));
}

bool install(const LoggerSettings& settings) {
  std::lock_guard lock(g_install_mutex);
  if (g_sink.load()) return false;
  // One reference that is never released keeps the sink alive past the
  // registry's own teardown at exit.
  static auto* keep = new std::shared_ptr<spdlog::sinks::sink>(make_sink(settings));
  const std::shared_ptr<spdlog::sinks::sink>& shared = *keep;
  auto* sink = static_cast<ProductSink*>(shared.get());
  g_sink.store(sink);

  const auto level = spdlog_level(settings.level);
  // Loggers that modules registered before us (their targets) write here too.
  spdlog::apply_all([&](const std::shared_ptr<spdlog::logger>& logger) {
    logger->sinks().clear();
    logger->sinks().push_back(shared);
    logger->set_level(level);
  });
  auto product = std::make_shared<spdlog::logger>(default_target, shared);
  product->set_level(level);
  product->flush_on(spdlog::level::off);
  spdlog::set_default_logger(product);
  spdlog::set_level(level);
  return true;
}

Level installed_level() {
  const ProductSink* sink = g_sink.load();
  return sink ? sink->level_value() : Level::Off;
}

std::optional<std::filesystem::path> log_file_path() {
  const ProductSink* sink = g_sink.load();
  return sink ? sink->path() : std::nullopt;
}

void init() {
  const auto& paths = api::storage::app_paths();
  LoggerSettings settings;
  settings.folder = paths.logs_dir;
  settings.cache_diagnostics = std::getenv("QUORBLE_CACHE_DIAG") != nullptr;
  settings.level = startup_level(configured_level(), settings.cache_diagnostics);
  if (!install(settings)) return;
  install_panic_hook();
  core::target_logger("quorble.startup")
      ->info("application_started version={} os={} architecture={}", kVersion, os_name(), architecture_name());
  if (settings.cache_diagnostics) {
    const auto path = log_file_path().value_or(paths.logs_dir / std::string(kLogFileName));
    core::target_logger("quorble.cache_diag")
        ->info("diagnostics_enabled log_file={} log_level={} terminal_output=cache_only", path.string(),
               level_display_name(settings.level));
  }
}

void install_panic_hook() { std::set_terminate(terminate_handler); }

std::string panic_message(std::string_view thread, std::string_view detail) {
  const char* backtrace = std::getenv("QUORBLE_BACKTRACE");
  return fmt::format("panic version={} os={} architecture={} thread={} backtrace={} detail={}", kVersion, os_name(),
                     architecture_name(), thread, backtrace ? backtrace : "disabled", detail);
}

void fatal(std::string_view detail) {
  if (installed_level() != Level::Off) {
    core::target_logger("quorble.panic")->error("{}", panic_message(current_thread_name(), detail));
  }
  std::abort();
}

}  // namespace quorble::logging
