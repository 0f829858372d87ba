#include "export/artifact/guard.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include "export/coordinator/validation.h"

namespace quorble::export_::artifact {

namespace {

ExportError os_error(int code, std::string context) {
  return ExportError(std::generic_category().message(code)).context(std::move(context));
}

ExportError fs_error(const std::error_code& ec, std::string context) {
  return ExportError(ec.message()).context(std::move(context));
}

std::string chain_text(const ExportError& e) {
  std::string out;
  for (const auto& link : e.chain()) {
    if (!out.empty()) out += ": ";
    out += link;
  }
  return out;
}

std::uint64_t now_unix_ns() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return ns.count() < 0 ? 0 : std::uint64_t(ns.count());
}

std::filesystem::path parent_or_dot(const std::filesystem::path& p) {
  const auto parent = p.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace

tl::expected<ExportArtifactGuard, ExportError> ExportArtifactGuard::create(std::uint64_t job_id,
                                                                           const std::filesystem::path& destination) {
  std::error_code ec;
  std::filesystem::create_directories(destination, ec);
  if (ec) return tl::unexpected(fs_error(ec, fmt::format("create export destination directory {}", destination.string())));
  auto root = std::filesystem::canonical(destination, ec);
  if (ec) return tl::unexpected(fs_error(ec, fmt::format("resolve export destination directory {}", destination.string())));

  ExportArtifactGuard guard;
  guard.job_id_ = job_id;
  guard.destination_root_ = root;
  guard.staging_name_ = fmt::format(".quorble-export-{}-{}.partial", job_id, now_unix_ns());
  guard.staging_root_ = root / guard.staging_name_;
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return tl::unexpected(os_error(errno, fmt::format("resolve export destination directory {}", destination.string())));
  guard.root_fd_ = fd;
  if (::mkdirat(fd, guard.staging_name_.c_str(), 0777) != 0) {
    const int err = errno;
    // Nothing was staged: the guard must not try to remove a directory
    // that is not its own.
    guard.committed_ = true;
    return tl::unexpected(os_error(err, fmt::format("create export staging root {}", guard.staging_root_.string())));
  }
  return guard;
}

ExportArtifactGuard::ExportArtifactGuard(ExportArtifactGuard&& other) noexcept
    : destination_root_(std::move(other.destination_root_)),
      staging_root_(std::move(other.staging_root_)),
      staging_name_(std::move(other.staging_name_)),
      backups_(std::move(other.backups_)),
      published_(std::move(other.published_)),
      job_id_(other.job_id_),
      committed_(other.committed_),
      root_fd_(std::exchange(other.root_fd_, -1)) {
  other.committed_ = true;
}

ExportArtifactGuard::~ExportArtifactGuard() {
  if (root_fd_ < 0) return;
  if (!committed_) {
    if (auto r = rollback(); !r)
      spdlog::error("[quorble_export::artifact] export artifact rollback failed for job {}: {}", job_id_,
                    chain_text(r.error()));
  }
  ::close(root_fd_);
}

tl::expected<std::filesystem::path, ExportError> ExportArtifactGuard::stage_path(std::string_view name) const {
  if (coordinator::is_blank(name) || !coordinator::is_plain_name_component(name))
    return tl::unexpected(ExportError("export staging name must be one filename component"));
  return staging_root_ / std::string(name);
}

tl::expected<ExportArtifact, ExportError> ExportArtifactGuard::publish_with_control(
    ExportArtifactGuard guard, std::vector<ArtifactPublishEntry> entries, std::shared_ptr<std::atomic<bool>> cancel,
    std::chrono::nanoseconds timeout) {
  return guard.run_publish(std::move(entries), PublishControl{std::move(cancel), timeout});
}

tl::expected<ExportArtifact, ExportError> ExportArtifactGuard::publish(ExportArtifactGuard guard,
                                                                       std::vector<ArtifactPublishEntry> entries) {
  return guard.run_publish(std::move(entries), std::nullopt);
}

ExportError ExportArtifactGuard::fail_after_rollback(ExportError failure, const char* rollback_context) {
  if (auto r = rollback(); !r) return std::move(r.error()).context(rollback_context);
  return failure;
}

tl::expected<ExportArtifact, ExportError> ExportArtifactGuard::run_publish(
    std::vector<ArtifactPublishEntry> entries, const std::optional<PublishControl>& control) {
  if (entries.empty()) return tl::unexpected(ExportError("export artifact manifest is empty"));
  std::uint64_t bytes = 0;
  for (const auto& entry : entries) {
    if (entry.staged.parent_path() != staging_root_ || !coordinator::is_plain_name_component(entry.staged.filename().string()))
      return tl::unexpected(ExportError(
          fmt::format("staged export artifact is outside the job staging root: {}", entry.staged.string())));
    const std::string staged_rel = staging_name_ + "/" + entry.staged.filename().string();
    struct stat st {};
    // Not following links: a staged entry must be a file the job wrote.
    if (::fstatat(root_fd_, staged_rel.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return tl::unexpected(os_error(errno, fmt::format("verify staged export artifact {}", entry.staged.string())));
    if (!S_ISREG(st.st_mode) || st.st_size < 1)
      return tl::unexpected(ExportError(fmt::format("staged export artifact is empty: {}", entry.staged.string())));
    const auto size = std::uint64_t(st.st_size);
    bytes = bytes > std::numeric_limits<std::uint64_t>::max() - size ? std::numeric_limits<std::uint64_t>::max()
                                                                      : bytes + size;
    const auto parent = parent_or_dot(entry.destination);
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return tl::unexpected(fs_error(ec, fmt::format("create artifact destination parent {}", parent.string())));
    const auto resolved = std::filesystem::canonical(parent, ec);
    if (ec) return tl::unexpected(fs_error(ec, fmt::format("resolve artifact destination parent {}", parent.string())));
    if (resolved != destination_root_ || !coordinator::is_plain_name_component(entry.destination.filename().string()) ||
        entry.destination.filename() == staging_name_)
      return tl::unexpected(ExportError(
          fmt::format("export artifact destination is outside the guarded directory: {}", entry.destination.string())));
  }

  const std::string journal = staging_name_ + "/rollback";
  if (::mkdirat(root_fd_, journal.c_str(), 0777) != 0)
    return tl::unexpected(os_error(errno, "create export rollback journal"));
  const auto start = std::chrono::steady_clock::now();

  for (std::size_t k = 0; k < entries.size(); ++k) {
    const auto& entry = entries[k];
    if (control) {
      if (control->cancel && control->cancel->load(std::memory_order_acquire))
        return tl::unexpected(fail_after_rollback(cancelled_error(), "rollback cancelled publish"));
      if (std::chrono::steady_clock::now() - start >= control->timeout)
        return tl::unexpected(
            fail_after_rollback(ExportError("export publish exceeded its stage timeout"), "rollback timed out publish"));
    }
    const std::string name = entry.destination.filename().string();
    struct stat st {};
    if (::fstatat(root_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      // A link is moved aside itself, never followed.
      if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
        const std::string backup = fmt::format("{}/{:08}.backup", journal, k);
        if (::renameat(root_fd_, name.c_str(), root_fd_, backup.c_str()) != 0)
          return tl::unexpected(fail_after_rollback(
              os_error(errno, fmt::format("protect existing export destination {}", entry.destination.string())),
              "rollback backup failure"));
        backups_.emplace_back(entry.destination, destination_root_ / backup);
      } else {
        return tl::unexpected(fail_after_rollback(
            ExportError(fmt::format("export destination is not a regular file: {}", entry.destination.string())),
            "rollback destination type conflict"));
      }
    }
    const std::string staged_rel = staging_name_ + "/" + entry.staged.filename().string();
    if (::renameat(root_fd_, staged_rel.c_str(), root_fd_, name.c_str()) != 0)
      return tl::unexpected(fail_after_rollback(
          os_error(errno, fmt::format("publish staged export artifact {}", entry.destination.string())),
          "rollback publish failure"));
    published_.push_back(entry.destination);
  }

  for (const auto& [replaced, backup] : backups_) {
    (void)replaced;
    const auto rel = backup.lexically_relative(destination_root_);
    (void)::unlinkat(root_fd_, rel.c_str(), 0);
  }
  backups_.clear();
  std::error_code ec;
  std::filesystem::remove_all(staging_root_, ec);
  committed_ = true;
  ExportArtifact artifact;
  artifact.published = std::exchange(published_, {});
  artifact.job_id = job_id_;
  artifact.byte_count = bytes;
  return artifact;
}

tl::expected<void, ExportError> ExportArtifactGuard::rollback() {
  if (root_fd_ < 0) return {};
  std::optional<ExportError> first;
  auto published = std::exchange(published_, {});
  for (auto it = published.rbegin(); it != published.rend(); ++it) {
    const std::string name = it->filename().string();
    if (::unlinkat(root_fd_, name.c_str(), 0) != 0 && errno != ENOENT) {
      if (!first) first = os_error(errno, fmt::format("remove uncommitted export artifact {}", it->string()));
      published_.insert(published_.begin(), *it);
    }
  }
  auto backups = std::exchange(backups_, {});
  for (auto it = backups.rbegin(); it != backups.rend(); ++it) {
    const std::string name = it->first.filename().string();
    const auto rel = it->second.lexically_relative(destination_root_);
    if (::renameat(root_fd_, rel.c_str(), root_fd_, name.c_str()) != 0) {
      if (!first) first = os_error(errno, fmt::format("restore export destination {}", it->first.string()));
      backups_.insert(backups_.begin(), *it);
    } else {
      std::erase(published_, it->first);
    }
  }
  if (!published_.empty() || !backups_.empty())
    return tl::unexpected(std::move(*first).context(
        fmt::format("export rollback incomplete; recovery artifacts retained at {}", staging_root_.string())));
  std::error_code ec;
  std::filesystem::remove_all(staging_root_, ec);
  if (ec && ec != std::errc::no_such_file_or_directory)
    return tl::unexpected(fs_error(ec, fmt::format("remove export staging root {}", staging_root_.string())));
  return {};
}

}  // namespace quorble::export_::artifact
