#include "api/storage/atomic_write.h"

#include "core/base/atomic_file.h"
#include "core/base/text.h"

namespace quorble::api::storage {

std::string path_display(const std::filesystem::path& path) { return core::utf8_lossy(path.native()); }

AppError storage_io_error(std::string_view code, const std::filesystem::path& path, const core::IoError& error) {
  AppError out = AppError::make(code, "settings.io_failed")
                     .with_context("path", path_display(path))
                     .with_context("error", error.text());
  out.retryability = diagnostics::Retryability::RetryAfterUserAction;
  return std::move(out).with_recovery_action(diagnostics::kActionOpenSettingsFolder);
}

tl::expected<void, AppError> atomic_write(const std::filesystem::path& path, std::string_view bytes) {
  auto written = core::atomic_write_file(path, bytes);
  if (written) return {};
  const core::AtomicWriteError& e = written.error();
  switch (e.stage) {
    case core::AtomicWriteStage::InvalidPath:
      return tl::unexpected(
          AppError::make("settings.invalid_path", "settings.save_failed").with_context("path", path_display(path)));
    case core::AtomicWriteStage::AllocateTemporary:
      if (e.names_exhausted) {
        return tl::unexpected(AppError::make("settings.temp_exhausted", "settings.save_failed")
                                  .with_context("path", path_display(path)));
      }
      return tl::unexpected(storage_io_error("settings.temp_create", path, e.io));
    default:
      return tl::unexpected(storage_io_error("settings.publish", path, e.io));
  }
}

}  // namespace quorble::api::storage
