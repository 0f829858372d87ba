#include "api/storage/json_store.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "api/storage/atomic_write.h"
#include "core/base/file_read.h"
#include "core/base/json_duplicates.h"
#include "core/base/json_parse.h"

namespace quorble::api::storage {

namespace fs = std::filesystem;

fs::path quarantine_path(const fs::path& path, std::uint64_t unix_seconds, unsigned suffix) {
  fs::path out = path;
  std::string extension = "corrupt-" + std::to_string(unix_seconds);
  if (suffix > 0) extension += "-" + std::to_string(suffix);
  out.replace_extension(extension + ".json");
  return out;
}

namespace store_detail {

namespace {

std::uint64_t unix_seconds_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

AppError load_failure(std::string_view code, const fs::path& path) {
  AppError error = AppError::make(code, "settings.load_failed").with_context("path", path_display(path));
  error.severity = diagnostics::ErrorSeverity::Warning;
  return error;
}

// An envelope is an object holding both members, named exactly so.
bool is_envelope(const core::Json& root) {
  return root.is_object() && root.contains("schema_version") && root.contains("value");
}

}  // namespace

bool file_exists(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::optional<fs::path> first_existing(const std::vector<fs::path>& paths) {
  for (const fs::path& p : paths) {
    if (file_exists(p)) return p;
  }
  return std::nullopt;
}

tl::expected<void, AppError> quarantine(const fs::path& path) {
  const std::uint64_t seconds = unix_seconds_now();
  // A plain rename would replace a file quarantined in the same second: the
  // user's earlier broken copy would be lost. Each name is claimed only
  // when free; a bounded number of tries keeps a full folder from spinning.
  for (unsigned suffix = 0; suffix <= kMaxQuarantineSuffix; ++suffix) {
    const fs::path aside = quarantine_path(path, seconds, suffix);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno == EINVAL) {
      // A file system without the flag: a hard link claims the name just as
      // atomically, then the broken file's own name is let go.
      if (::link(path.c_str(), aside.c_str()) == 0) {
        if (::unlink(path.c_str()) == 0) return {};
        const int unlink_errno = errno;
        (void)::unlink(aside.c_str());
        errno = unlink_errno;
        break;
      }
    }
    if (errno != EEXIST) break;
  }
  return tl::unexpected(storage_io_error("settings.quarantine", path, core::IoError::last()));
}

tl::expected<void, AppError> save_envelope(const fs::path& path, std::uint32_t schema_version,
                                           core::FunctionRef<void(core::JsonWriter&)> write_value) {
  // The root, or no path at all, has no folder to write into.
  if (!path.has_relative_path()) {
    return tl::unexpected(
        AppError::make("settings.invalid_path", "settings.save_failed").with_context("path", path_display(path)));
  }
  const fs::path parent = path.parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
      return tl::unexpected(
          storage_io_error("settings.create_directory", parent, core::IoError::from_errno(ec.value())));
    }
  }

  core::JsonWriter w(core::JsonStyle::Pretty);
  w.begin_object();
  w.member("schema_version", schema_version);
  w.key("value");
  write_value(w);
  w.end_object();
  // The writer keeps the file readable by replacing text that is not UTF-8,
  // but a setting (a path above all) must come back as it was given: such a
  // value is refused rather than stored changed.
  if (w.replaced_invalid_text()) {
    return tl::unexpected(AppError::make("settings.serialize", "settings.save_failed")
                              .with_context("path", path_display(path))
                              .with_context("error", "a text value is not valid UTF-8"));
  }
  return atomic_write(path, std::move(w).take());
}

tl::expected<void, AppError> read_envelope(const fs::path& path, std::uint32_t schema_version,
                                           core::FunctionRef<core::JsonResult<void>(const core::Json&)> decode) {
  auto bytes = core::read_whole_file(path);
  if (!bytes) return tl::unexpected(storage_io_error("settings.read", path, bytes.error()));

  std::optional<AppError> failure;
  const auto parse_error = core::parse_json_and_visit(*bytes, [&](const core::Json& root) {
    // The tree keeps only the last of a repeated key, at any depth: a file
    // giving two answers to one question is not trusted, and fails the way
    // a value that does not decode fails.
    const std::optional<core::JsonError> duplicate = core::find_duplicate_json_key(*bytes);
    if (!is_envelope(root)) {
      if (duplicate) {
        failure = load_failure("settings.legacy_parse", path).with_context("error", duplicate->text());
        return;
      }
      if (auto decoded = decode(root); !decoded) {
        failure = load_failure("settings.legacy_parse", path).with_context("error", decoded.error().text());
      }
      return;
    }
    if (duplicate) {
      failure = load_failure("settings.schema", path).with_context("error", duplicate->text());
      return;
    }
    auto version = core::read_json_u32(root.at("schema_version"));
    if (!version) {
      failure = load_failure("settings.schema", path)
                    .with_context("error", std::move(version.error()).within("schema_version").text());
      return;
    }
    if (auto decoded = decode(root.at("value")); !decoded) {
      failure = load_failure("settings.schema", path).with_context("error", decoded.error().text());
      return;
    }
    if (*version != schema_version) {
      failure = load_failure("settings.unsupported_version", path)
                    .with_context("found", std::to_string(*version))
                    .with_context("expected", std::to_string(schema_version));
    }
  });
  if (parse_error) {
    return tl::unexpected(load_failure("settings.corrupt", path)
                              .with_context("error", parse_error->text())
                              .with_recovery_action(diagnostics::kActionResetSettings));
  }
  if (failure) return tl::unexpected(std::move(*failure));
  return {};
}

}  // namespace store_detail

}  // namespace quorble::api::storage
