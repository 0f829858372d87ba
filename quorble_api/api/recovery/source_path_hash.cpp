#include "api/recovery/source_path_hash.h"

#include <cstdint>
#include <system_error>

#include <fmt/format.h>

#include "core/base/text.h"

namespace quorble::api::recovery {

namespace fs = std::filesystem;

std::string source_path_hash(const fs::path& path) {
  std::error_code ec;
  fs::path key = fs::canonical(path, ec);
  if (ec) {
    key = path;
    if (!path.native().starts_with('/')) {
      std::error_code cwd_error;
      const fs::path cwd = fs::current_path(cwd_error);
      // Joined as text so that no "." or ".." is touched.
      if (!cwd_error) key = fs::path(cwd.native() + (cwd.native().ends_with('/') ? "" : "/") + path.native());
    }
  }
  const std::string text = core::utf8_lossy(key.native());
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char byte : text) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  return fmt::format("{:016x}", hash);
}

}  // namespace quorble::api::recovery
