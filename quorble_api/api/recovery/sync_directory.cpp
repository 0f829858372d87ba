#include "api/recovery/sync_directory.h"

#include <sys/stat.h>

#include "api/recovery/project_format.h"
#include "api/recovery/recovery_error.h"
#include "api/storage/atomic_write.h"
#include "core/base/atomic_file.h"

namespace quorble::api::recovery {

tl::expected<void, core::IoError> sync_directory(const std::filesystem::path& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return {};
  if (auto synced = core::sync_folder(folder); !synced) return tl::unexpected(std::move(synced.error().io));
  return {};
}

std::string RecoveryError::display_text() const {
  return code + " for " + storage::path_display(path) + ": " + message;
}

}  // namespace quorble::api::recovery
