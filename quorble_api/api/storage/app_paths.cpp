#include "api/storage/app_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "api/storage/atomic_write.h"

namespace quorble::api::storage {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

std::optional<fs::path> read_working_directory() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec || cwd.empty()) return std::nullopt;
  return cwd;
}

std::optional<std::string> read_user_database_home() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  if (size <= 0) size = 16384;
  std::vector<char> buffer(static_cast<std::size_t>(size));
  struct passwd entry {};
  struct passwd* found = nullptr;
  for (;;) {
    const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
    return std::string(found->pw_dir);
  }
}

// The folder is ours alone: a real folder (not a link), owned by us, with no
// permission bits for group or others.
bool is_private_folder(const fs::path& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// An XDG variable counts only when it holds an absolute path; relative values
// are invalid by the XDG rules and ignored.
std::optional<fs::path> xdg_root(const std::optional<std::string>& value) {
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return fs::path(*value);
}

}  // namespace

PathsEnvironment PathsEnvironment::current() {
  PathsEnvironment e;
  e.working_directory = read_working_directory();
  e.home_variable = env("HOME");
  e.user_database_home = read_user_database_home();
  e.xdg_config_home = env("XDG_CONFIG_HOME");
  e.xdg_data_home = env("XDG_DATA_HOME");
  e.xdg_cache_home = env("XDG_CACHE_HOME");
  e.xdg_state_home = env("XDG_STATE_HOME");
  return e;
}

std::optional<fs::path> private_temp_folder() {
  fs::path tmp = "/tmp";
  if (const auto t = env("TMPDIR"); t && !t->empty() && t->front() == '/') tmp = *t;
  const std::string uid = std::to_string(::getuid());
  const fs::path fixed = tmp / ("quorble-" + uid);
  if (::mkdir(fixed.c_str(), 0700) == 0 || errno == EEXIST) {
    if (is_private_folder(fixed)) return fixed;
  }
  std::string pattern = (tmp / ("quorble-" + uid + "-XXXXXX")).native();
  if (::mkdtemp(pattern.data()) != nullptr && is_private_folder(pattern)) return fs::path(pattern);
  return std::nullopt;
}

AppPaths AppPaths::discover() { return discover_from(PathsEnvironment::current()); }

AppPaths AppPaths::discover_from(const PathsEnvironment& e) {
  // Without a readable working directory the base is a private folder: the
  // shared temporary folder itself would let another user plant or read our
  // files. When not even that can be had, the base is a path below a device
  // file, where nothing can ever be created, for anyone.
  fs::path base;
  if (e.working_directory) {
    base = *e.working_directory;
  } else {
    const auto temp = private_temp_folder();
    base = temp ? *temp : fs::path("/dev/null/quorble");
  }

  std::optional<fs::path> home;
  if (e.home_variable && !e.home_variable->empty()) {
    home = fs::path(*e.home_variable);
  } else if (e.user_database_home && !e.user_database_home->empty()) {
    home = fs::path(*e.user_database_home);
  }

  auto root = [&](const std::optional<std::string>& xdg, const char* in_home, const char* in_base) {
    if (auto r = xdg_root(xdg)) return *r;
    return home ? *home / in_home : base / in_base;
  };
  auto absolute = [&](fs::path p) { return (p.empty() || !p.is_absolute()) ? base / p : p; };

  AppPaths paths;
  paths.config_dir = absolute(root(e.xdg_config_home, ".config", "config") / "quorble");
  paths.data_dir = absolute(root(e.xdg_data_home, ".local/share", "data") / "quorble");
  paths.cache_dir = absolute(root(e.xdg_cache_home, ".cache", "cache") / "quorble");
  paths.backups_dir = paths.data_dir / "Backups";
  // Logs are state, not data the user keeps: the XDG state folder.
  paths.logs_dir = absolute(root(e.xdg_state_home, ".local/state", "state") / "quorble" / "logs");
  paths.temp_dir = paths.cache_dir / "Temp";
  if (home) paths.legacy_folders = {*home / ".quorble", *home / ".pelkrin_engine"};
  return paths;
}

tl::expected<void, diagnostics::AppError> AppPaths::ensure_directories() const {
  for (const fs::path* folder : {&config_dir, &data_dir, &cache_dir, &backups_dir, &logs_dir, &temp_dir}) {
    std::error_code ec;
    fs::create_directories(*folder, ec);
    if (ec) return tl::unexpected(storage_io_error("settings.create_directory", *folder, core::IoError::from_errno(ec.value())));
  }
  return {};
}

std::vector<fs::path> AppPaths::hotkey_legacy_files() const {
  std::vector<fs::path> files;
  for (const fs::path& folder : legacy_folders) files.push_back(folder / "hotkeys.json");
  if (const auto cwd = read_working_directory()) files.push_back(*cwd / "hotkeys.json");
  return files;
}

const AppPaths& app_paths() {
  static const AppPaths paths = [] {
    AppPaths p = AppPaths::discover();
    (void)p.ensure_directories();
    return p;
  }();
  return paths;
}

}  // namespace quorble::api::storage
