#include "core/base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

namespace quorble::core {

namespace {

// Passed by name to a FunctionRef, which needs an object, not a function.
constexpr auto no_fault = [](AtomicWriteCall) { return 0; };

// Runs one system call unless the injector makes it fail; returns its result
// with errno set on failure.
template <class Call>
auto checked_call(FunctionRef<int(AtomicWriteCall)> fault, AtomicWriteCall which, Call&& call) -> decltype(call()) {
  if (const int injected = fault(which); injected != 0) {
    errno = injected;
    return -1;
  }
  return call();
}

int fsync_retrying(int fd, FunctionRef<int(AtomicWriteCall)> fault, AtomicWriteCall which) {
  for (;;) {
    const int rc = checked_call(fault, which, [&] { return ::fsync(fd); });
    if (rc == 0 || errno != EINTR) return rc;
  }
}

bool has_plain_file_name(const std::filesystem::path& target) {
  const std::filesystem::path name = target.filename();
  return !name.empty() && name != "." && name != "..";
}

tl::expected<void, FolderSyncError> sync_folder_with_faults(const std::filesystem::path& folder,
                                                            FunctionRef<int(AtomicWriteCall)> fault) {
  const int dir = checked_call(fault, AtomicWriteCall::OpenDirectory, [&] {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  });
  if (dir < 0) return tl::unexpected(FolderSyncError{true, IoError::last()});
  const int synced = fsync_retrying(dir, fault, AtomicWriteCall::DirectorySync);
  const IoError io = synced != 0 ? IoError::last() : IoError{};
  ::close(dir);
  if (synced != 0) return tl::unexpected(FolderSyncError{false, io});
  return {};
}

tl::unexpected<AtomicWriteError> failure(AtomicWriteStage stage, IoError io) {
  return tl::unexpected(AtomicWriteError{stage, std::move(io), false});
}

}  // namespace

std::string_view atomic_write_stage_name(AtomicWriteStage stage) noexcept {
  switch (stage) {
    case AtomicWriteStage::InvalidPath: return "validate";
    case AtomicWriteStage::AllocateTemporary: return "allocate_temporary";
    case AtomicWriteStage::Write: return "write";
    case AtomicWriteStage::FileSync: return "file_sync";
    case AtomicWriteStage::Publish: return "publish";
    case AtomicWriteStage::DirectorySync: return "directory_sync";
  }
  return "write";
}

std::filesystem::path atomic_temp_sibling(const std::filesystem::path& target, long pid, unsigned attempt) {
  std::string name = target.filename().native();
  name += kAtomicTempMarker;
  name += std::to_string(pid);
  name += '-';
  name += std::to_string(attempt);
  return target.parent_path() / name;
}

tl::expected<void, AtomicWriteError> atomic_write_file(const std::filesystem::path& target,
                                                       std::span<const std::byte> bytes) {
  return atomic_write_file_with_faults(target, bytes, no_fault);
}

tl::expected<void, AtomicWriteError> atomic_write_file(const std::filesystem::path& target, std::string_view bytes) {
  return atomic_write_file(target, std::as_bytes(std::span(bytes.data(), bytes.size())));
}

tl::expected<void, AtomicWriteError> atomic_write_file_with_faults(const std::filesystem::path& target,
                                                                   std::span<const std::byte> bytes,
                                                                   FunctionRef<int(AtomicWriteCall)> fault) {
  if (!has_plain_file_name(target)) {
    return failure(AtomicWriteStage::InvalidPath, IoError::custom("path has no file name", EINVAL));
  }
  const long pid = static_cast<long>(::getpid());

  int fd = -1;
  std::filesystem::path temp;
  for (unsigned attempt = 0; attempt < kAtomicTempAttempts; ++attempt) {
    temp = atomic_temp_sibling(target, pid, attempt);
    // O_NOFOLLOW beside O_EXCL: a link planted under the sibling's name is
    // refused rather than written through.
    fd = checked_call(fault, AtomicWriteCall::CreateTemporary, [&] {
      return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    });
    if (fd >= 0) break;
    if (errno != EEXIST) return failure(AtomicWriteStage::AllocateTemporary, IoError::last());
  }
  if (fd < 0) {
    return tl::unexpected(AtomicWriteError{AtomicWriteStage::AllocateTemporary,
                                           IoError::custom("every temporary file name is taken", EEXIST), true});
  }

  // From here on every failure removes the sibling; the target is replaced
  // only by the rename.
  auto abandon = [&](AtomicWriteStage stage, IoError io) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    return failure(stage, std::move(io));
  };

  const auto* data = reinterpret_cast<const char*>(bytes.data());
  std::size_t left = bytes.size();
  while (left > 0) {
    const std::size_t chunk = left < static_cast<std::size_t>(INT_MAX) ? left : static_cast<std::size_t>(INT_MAX);
    const ssize_t n = checked_call(fault, AtomicWriteCall::Write, [&] { return ::write(fd, data, chunk); });
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(AtomicWriteStage::Write, IoError::last());
    }
    if (n == 0) {
      IoError io = IoError::custom("failed to write whole buffer");
      io.write_zero = true;
      return abandon(AtomicWriteStage::Write, std::move(io));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (fsync_retrying(fd, fault, AtomicWriteCall::FileSync) != 0) {
    return abandon(AtomicWriteStage::FileSync, IoError::last());
  }
  const int closed = checked_call(fault, AtomicWriteCall::Close, [&] { return ::close(fd); });
  // POSIX leaves the descriptor's state unspecified after a failed close;
  // on Linux it is released either way, so it is never closed twice.
  fd = -1;
  if (closed != 0) return abandon(AtomicWriteStage::FileSync, IoError::last());
  if (checked_call(fault, AtomicWriteCall::Rename, [&] { return ::rename(temp.c_str(), target.c_str()); }) != 0) {
    return abandon(AtomicWriteStage::Publish, IoError::last());
  }

  if (target.has_parent_path()) {
    if (auto synced = sync_folder_with_faults(target.parent_path(), fault); !synced) {
      return failure(AtomicWriteStage::DirectorySync, std::move(synced.error().io));
    }
  }
  return {};
}

tl::expected<void, FolderSyncError> sync_folder(const std::filesystem::path& folder) {
  return sync_folder_with_faults(folder, no_fault);
}

}  // namespace quorble::core
