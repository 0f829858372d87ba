#include "core/base/file_read.h"

#include <cerrno>
#include <cstdio>

namespace quorble::core {

tl::expected<std::string, IoError> read_whole_file(const std::filesystem::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rbe");
  if (f == nullptr) return tl::unexpected(IoError::last());
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    bytes.append(buffer, n);
    if (n < sizeof buffer) break;
  }
  const bool failed = std::ferror(f) != 0;
  const int error_number = errno;
  std::fclose(f);
  if (failed) return tl::unexpected(IoError::from_errno(error_number));
  return bytes;
}

}  // namespace quorble::core
