#include "core/base/io_error.h"

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

namespace quorble::core {

std::string os_error_text(int error_number) {
  return fmt::format("{} (os error {})", std::system_category().message(error_number), error_number);
}

IoError IoError::last() { return from_errno(errno); }

IoError IoError::from_errno(int error_number) {
  return IoError{error_number, os_error_text(error_number)};
}

IoError IoError::custom(std::string message, int kind_errno) {
  return IoError{kind_errno, std::move(message)};
}

std::string_view IoError::kind_name() const noexcept {
  if (write_zero) return "WriteZero";
  switch (os_error) {
    case ENOENT: return "NotFound";
    case EACCES:
    case EPERM: return "PermissionDenied";
    case EEXIST: return "AlreadyExists";
    case EINTR: return "Interrupted";
    case EINVAL: return "InvalidInput";
    case ENOSPC: return "StorageFull";
    case EDQUOT: return "FilesystemQuotaExceeded";
    case ENOTDIR: return "NotADirectory";
    case EISDIR: return "IsADirectory";
    case ENOTEMPTY: return "DirectoryNotEmpty";
    case EROFS: return "ReadOnlyFilesystem";
    case EXDEV: return "CrossesDevices";
    case ETIMEDOUT: return "TimedOut";
    case EAGAIN: return "WouldBlock";
    case EBUSY: return "ResourceBusy";
    case EFBIG: return "FileTooLarge";
    case ENAMETOOLONG: return "InvalidFilename";
    case ELOOP: return "FilesystemLoop";
    case EMLINK: return "TooManyLinks";
    case ENOMEM: return "OutOfMemory";
    case EPIPE: return "BrokenPipe";
    case ESTALE: return "StaleNetworkFileHandle";
    case ETXTBSY: return "ExecutableFileBusy";
    case ENOSYS: return "Unsupported";
    default: return "Other";
  }
}

}  // namespace quorble::core
