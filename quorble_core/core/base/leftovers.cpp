#include "core/base/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace quorble::core {

namespace {

// Decimal digits without sign, within a long; none for anything else.
std::optional<long> decimal(std::string_view text) noexcept {
  if (text.empty() || text.size() > 18) return std::nullopt;
  long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Nested folders deeper than this are not ours to remove.
constexpr int kMaxTreeDepth = 128;

tl::expected<void, IoError> remove_tree_below(int dir_fd, const std::string& name, int depth) {
  if (::unlinkat(dir_fd, name.c_str(), 0) == 0 || errno == ENOENT) return {};
  if (errno != EISDIR && errno != EPERM) return tl::unexpected(IoError::last());
  if (depth >= kMaxTreeDepth) return tl::unexpected(IoError::custom("folder nesting is too deep", ELOOP));
  const int fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return tl::unexpected(IoError::last());
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const IoError error = IoError::last();
    ::close(fd);
    return tl::unexpected(error);
  }
  // The listing is read whole before anything in it is removed: removing
  // entries while reading may make the reader skip others.
  for (;;) {
    std::vector<std::string> names;
    ::rewinddir(dir);
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view entry_name = entry->d_name;
      if (entry_name != "." && entry_name != "..") names.emplace_back(entry_name);
    }
    if (names.empty()) break;
    for (const std::string& entry_name : names) {
      if (auto removed = remove_tree_below(::dirfd(dir), entry_name, depth + 1); !removed) {
        ::closedir(dir);
        return removed;
      }
    }
  }
  ::closedir(dir);
  if (::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
    return tl::unexpected(IoError::last());
  return {};
}

}  // namespace

bool process_exists(long pid) noexcept {
  if (pid <= 0 || pid > INT_MAX) return false;
  if (pid == static_cast<long>(::getpid())) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

std::optional<long> leftover_writer(std::string_view name, std::string_view target_name,
                                    std::string_view marker) noexcept {
  const std::size_t at = name.rfind(marker);
  if (at == std::string_view::npos || at == 0) return std::nullopt;
  if (!target_name.empty() && name.substr(0, at) != target_name) return std::nullopt;
  const std::string_view numbers = name.substr(at + marker.size());
  const std::size_t dash = numbers.find('-');
  if (dash == std::string_view::npos || !decimal(numbers.substr(dash + 1))) return std::nullopt;
  const auto pid = decimal(numbers.substr(0, dash));
  if (!pid || *pid <= 0) return std::nullopt;
  return pid;
}

std::vector<std::string> remove_stale_leftovers(const std::filesystem::path& folder,
                                                std::string_view target_name,
                                                std::span<const std::string_view> markers) {
  std::vector<std::string> removed;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return removed;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return removed;
  }
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    for (const std::string_view marker : markers) {
      const auto writer = leftover_writer(name, target_name, marker);
      if (writer && !process_exists(*writer)) {
        stale.emplace_back(name);
        break;
      }
    }
  }
  for (const std::string& name : stale) {
    struct stat st {};
    if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
    if (::unlinkat(::dirfd(dir), name.c_str(), 0) == 0) removed.push_back(name);
  }
  ::closedir(dir);
  return removed;
}

tl::expected<void, IoError> remove_tree_at(int dir_fd, const std::string& name) {
  return remove_tree_below(dir_fd, name, 0);
}

}  // namespace quorble::core
