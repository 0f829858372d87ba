#include "api/project/save_error.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <fmt/format.h>
#include <optional>
#include <system_error>

#include "api/diagnostics/general_error.h"
#include "core/base/disk_step.h"
#include "core/base/json_read.h"
#include "core/base/leftovers.h"

namespace quorble::api::project {

namespace fs = std::filesystem;

std::string_view project_save_stage_text(ProjectSaveStage stage) noexcept {
  switch (stage) {
    case ProjectSaveStage::Validate: return "validate";
    case ProjectSaveStage::AllocateTemporary: return "allocate_temporary";
    case ProjectSaveStage::Write: return "write";
    case ProjectSaveStage::FileSync: return "file_sync";
    case ProjectSaveStage::PreserveOriginal: return "preserve_original";
    case ProjectSaveStage::Publish: return "publish";
    case ProjectSaveStage::DirectorySync: return "directory_sync";
  }
  return "validate";
}

std::string_view project_save_stage_debug(ProjectSaveStage stage) noexcept {
  switch (stage) {
    case ProjectSaveStage::Validate: return "Validate";
    case ProjectSaveStage::AllocateTemporary: return "AllocateTemporary";
    case ProjectSaveStage::Write: return "Write";
    case ProjectSaveStage::FileSync: return "FileSync";
    case ProjectSaveStage::PreserveOriginal: return "PreserveOriginal";
    case ProjectSaveStage::Publish: return "Publish";
    case ProjectSaveStage::DirectorySync: return "DirectorySync";
  }
  return "Validate";
}

ProjectSaveError ProjectSaveError::make(ProjectSaveStage stage, const fs::path& path, std::string diagnostic) {
  return ProjectSaveError{stage, path, std::move(diagnostic)};
}

ProjectSaveError ProjectSaveError::from_io(ProjectSaveStage stage, const fs::path& path,
                                           const core::IoError& error) {
  return make(stage, path, error.text());
}

ProjectSaveError ProjectSaveError::from_json(const fs::path& path, const core::JsonError& error) {
  return make(ProjectSaveStage::Validate, path, error.text());
}

ProjectSaveError ProjectSaveError::from_general(ProjectSaveStage stage, const fs::path& path,
                                                const diagnostics::GeneralError& error) {
  return make(stage, path, error.text());
}

std::string ProjectSaveError::display_text() const {
  return fmt::format("project save failed during {} for {}: {}", project_save_stage_text(stage), path.string(),
                     diagnostic);
}

std::string ProjectSaveError::debug_text() const {
  return fmt::format("ProjectSaveError {{ stage: {}, path: \"{}\", diagnostic: \"{}\" }}",
                     project_save_stage_debug(stage), path.string(), diagnostic);
}

namespace {

bool is_plain_name(const fs::path& name) { return !name.empty() && name != "." && name != ".."; }

}  // namespace

tl::expected<fs::path, ProjectSaveError> sibling_path(const fs::path& path, std::string_view label,
                                                      std::uint32_t counter) {
  const fs::path name = path.filename();
  if (!is_plain_name(name)) {
    return tl::unexpected(
        ProjectSaveError::make(ProjectSaveStage::AllocateTemporary, path, std::string(kProjectPathWithoutName)));
  }
  fs::path out = path;
  out.replace_filename(fmt::format("{}.quorble-{}-{}-{}", name.string(), label, static_cast<long>(::getpid()),
                                   counter));
  return out;
}

tl::expected<void, core::IoError> write_all_to_fd(int fd, std::span<const std::byte> bytes) {
  const std::byte* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const std::size_t chunk = left < static_cast<std::size_t>(INT_MAX) ? left : static_cast<std::size_t>(INT_MAX);
    const ssize_t n = ::write(fd, data, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return tl::unexpected(core::IoError::last());
    }
    if (n == 0) {
      core::IoError error = core::IoError::custom("failed to write whole buffer");
      error.write_zero = true;
      return tl::unexpected(std::move(error));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

tl::expected<void, core::IoError> write_all_to_fd(int fd, std::string_view bytes) {
  return write_all_to_fd(fd, std::as_bytes(std::span(bytes.data(), bytes.size())));
}

tl::expected<void, core::IoError> flush_fd(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return tl::unexpected(core::IoError::last());
  }
  return {};
}

tl::expected<void, core::IoError> remove_file_or_directory(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || !fs::exists(status)) {
    if (ec && ec != std::errc::no_such_file_or_directory) return tl::unexpected(core::IoError::from_errno(ec.value()));
    return {};
  }
  if (fs::is_directory(status)) {
    fs::remove_all(path, ec);
  } else {
    fs::remove(path, ec);
  }
  if (ec) return tl::unexpected(core::IoError::from_errno(ec.value()));
  return {};
}

namespace {

// Runs a system call through the fault seam: the injected errno when there
// is one, else the call's own result.
template <class Call>
int faulted(core::FunctionRef<int(ProjectWriteCall)> fault, ProjectWriteCall which, Call&& call) {
  if (const int injected = fault(which); injected != 0) {
    errno = injected;
    return -1;
  }
  return call();
}

// Creates "<target>.quorble-<label>-<pid>-<n>" exclusively for n = 0..99.
struct CreatedSibling {
  int fd = -1;
  fs::path path;
};

enum class CreateOutcome : std::uint8_t { Created, Exhausted, Failed };

tl::expected<CreatedSibling, ProjectSaveError> create_sibling(const fs::path& target, std::string_view label,
                                                              ProjectSaveStage stage, std::string_view exhausted,
                                                              core::FunctionRef<int(ProjectWriteCall)> fault,
                                                              ProjectWriteCall call) {
  for (std::uint32_t counter = 0; counter < 100; ++counter) {
    auto candidate = sibling_path(target, label, counter);
    if (!candidate) return tl::unexpected(std::move(candidate.error()));
    const int fd = faulted(fault, call, [&] {
      return ::open(candidate->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    });
    if (fd >= 0) return CreatedSibling{fd, std::move(*candidate)};
    if (errno == EINTR) {
      --counter;
      continue;
    }
    if (errno != EEXIST) return tl::unexpected(ProjectSaveError::from_io(stage, target, core::IoError::last()));
  }
  return tl::unexpected(ProjectSaveError::make(stage, target, std::string(exhausted)));
}

void remove_quietly(const fs::path& path) { ::unlink(path.c_str()); }

tl::expected<void, core::IoError> sync_directory_fd(const fs::path& dir,
                                                    core::FunctionRef<int(ProjectWriteCall)> fault) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return tl::unexpected(core::IoError::last());
  int rc = 0;
  while ((rc = faulted(fault, ProjectWriteCall::DirectorySync, [&] { return ::fsync(fd); })) != 0 && errno == EINTR) {
  }
  const core::IoError error = rc != 0 ? core::IoError::last() : core::IoError{};
  ::close(fd);
  if (rc != 0) return tl::unexpected(error);
  return {};
}

// Copies the target into the open rollback file and flushes it.
tl::expected<void, core::IoError> copy_into(const fs::path& source, int out_fd) {
  const int in_fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in_fd < 0) return tl::unexpected(core::IoError::last());
  std::array<std::byte, 65536> buffer{};
  for (;;) {
    const ssize_t n = ::read(in_fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const core::IoError error = core::IoError::last();
      ::close(in_fd);
      return tl::unexpected(error);
    }
    if (n == 0) break;
    if (auto written = write_all_to_fd(out_fd, std::span(buffer.data(), static_cast<std::size_t>(n))); !written) {
      ::close(in_fd);
      return written;
    }
  }
  ::close(in_fd);
  return flush_fd(out_fd);
}

constexpr auto no_fault = [](ProjectWriteCall) { return 0; };

// Temporaries and previous-version copies that earlier saves of this file
// left when their process died. The file itself is replaced in one rename,
// so it holds a whole version whatever such a save left beside it.
void remove_stale_project_file_leftovers(const fs::path& path) {
  fs::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  static constexpr std::string_view kMarkers[] = {kProjectTemporaryMarker, kProjectRollbackMarker};
  (void)core::remove_stale_leftovers(dir, path.filename().string(), kMarkers);
}

}  // namespace

tl::expected<void, ProjectSaveError> atomic_write_with_faults(const fs::path& path, ProjectWriteHook write,
                                                              core::FunctionRef<int(ProjectWriteCall)> fault) {
  fs::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  remove_stale_project_file_leftovers(path);

  core::disk_step("document: create temporary");
  auto temp = create_sibling(path, "tmp", ProjectSaveStage::AllocateTemporary, kNoTemporaryProjectFile, fault,
                             ProjectWriteCall::CreateTemporary);
  if (!temp) return tl::unexpected(std::move(temp.error()));

  auto fail_temp = [&](ProjectSaveStage stage, const core::IoError& error) {
    ::close(temp->fd);
    remove_quietly(temp->path);
    return tl::unexpected(ProjectSaveError::from_io(stage, path, error));
  };
  core::disk_step("document: write");
  if (auto written = write(temp->fd); !written) return fail_temp(ProjectSaveStage::Write, written.error());
  core::disk_step("document: flush");
  {
    int rc = 0;
    while ((rc = faulted(fault, ProjectWriteCall::FileSync, [&] { return ::fsync(temp->fd); })) != 0 &&
           errno == EINTR) {
    }
    if (rc != 0) return fail_temp(ProjectSaveStage::FileSync, core::IoError::last());
  }
  ::close(temp->fd);

  // Keep a flushed copy of the previous file until the new one is in place.
  std::optional<fs::path> rollback;
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    core::disk_step("document: copy previous");
    auto created = create_sibling(path, "rollback", ProjectSaveStage::PreserveOriginal, kNoRollbackProjectFile,
                                  fault, ProjectWriteCall::CreateRollback);
    if (!created) {
      remove_quietly(temp->path);
      return tl::unexpected(std::move(created.error()));
    }
    auto copied = copy_into(path, created->fd);
    ::close(created->fd);
    if (!copied) {
      remove_quietly(created->path);
      remove_quietly(temp->path);
      return tl::unexpected(ProjectSaveError::from_io(ProjectSaveStage::PreserveOriginal, path, copied.error()));
    }
    rollback = std::move(created->path);
  }

  std::optional<ProjectSaveError> failure;
  core::disk_step("document: publish");
  if (faulted(fault, ProjectWriteCall::Publish, [&] { return ::rename(temp->path.c_str(), path.c_str()); }) != 0) {
    failure = ProjectSaveError::from_io(ProjectSaveStage::Publish, path, core::IoError::last());
  } else {
    core::disk_step("document: sync folder");
    if (auto synced = sync_directory_fd(dir, fault); !synced)
      failure = ProjectSaveError::from_io(ProjectSaveStage::DirectorySync, path, synced.error());
  }

  if (!failure) {
    if (rollback) {
      core::disk_step("document: remove previous copy");
      remove_quietly(*rollback);
    }
    return {};
  }

  std::error_code ec;
  if (rollback) {
    ::rename(rollback->c_str(), path.c_str());
  } else if (fs::exists(fs::symlink_status(path, ec)) && !fs::exists(fs::symlink_status(temp->path, ec))) {
    // The new file was published under a new name: take it away again.
    remove_quietly(path);
  }
  (void)sync_directory_fd(dir, no_fault);
  remove_quietly(temp->path);
  return tl::unexpected(std::move(*failure));
}

tl::expected<void, ProjectSaveError> atomic_write_with_hook(const fs::path& path, ProjectWriteHook write) {
  return atomic_write_with_faults(path, write, no_fault);
}

tl::expected<void, ProjectSaveError> atomic_write_bytes(const fs::path& path, std::span<const std::byte> bytes) {
  return atomic_write_with_hook(path, [bytes](int fd) { return write_all_to_fd(fd, bytes); });
}

tl::expected<void, ProjectSaveError> atomic_write_bytes(const fs::path& path, std::string_view bytes) {
  return atomic_write_bytes(path, std::as_bytes(std::span(bytes.data(), bytes.size())));
}

}  // namespace quorble::api::project
