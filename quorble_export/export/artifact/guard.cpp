#include "export/artifact/guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "api/storage/app_paths.h"
#include "core/base/atomic_file.h"
#include "core/base/disk_step.h"
#include "core/base/file_read.h"
#include "core/base/leftovers.h"
#include "export/coordinator/validation.h"

namespace quorble::export_::artifact {

namespace {

constexpr const char* kLog = "[quorble_export::artifact]";
constexpr std::string_view kStagingPrefix = ".quorble-export-";
constexpr std::string_view kStagingSuffix = ".partial";
constexpr const char* kJournal = "journal";
constexpr const char* kJournalTemporary = "journal.partial";
constexpr const char* kBackupFolder = "rollback";
constexpr std::string_view kJournalHeader = "quorble-export-journal 1\n";
// A journal names at most this many bytes of entries.
constexpr std::size_t kMaxJournalBytes = std::size_t{256} << 20;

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

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ".quorble-export-<digits>-<digits>.partial".
bool is_staging_name(std::string_view name) {
  if (!name.starts_with(kStagingPrefix) || !name.ends_with(kStagingSuffix)) return false;
  const std::string_view numbers =
      name.substr(kStagingPrefix.size(), name.size() - kStagingPrefix.size() - kStagingSuffix.size());
  const std::size_t dash = numbers.find('-');
  return dash != std::string_view::npos && all_digits(numbers.substr(0, dash)) &&
         all_digits(numbers.substr(dash + 1));
}

std::string backup_name(std::size_t index) { return fmt::format("{}/{:08}.backup", kBackupFolder, index); }

std::optional<FileIdentity> identity_at(int dir, const std::string& name) {
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

int fsync_retrying(int fd) {
  int rc = 0;
  while ((rc = ::fsync(fd)) != 0 && errno == EINTR) {
  }
  return rc;
}

// Puts back what each destination held before the publish, from the last
// entry to the first, deciding by file identity alone: whatever point a
// publish, an earlier rollback or a crash stopped at, running it again
// gives the same result. The first failure is returned; the caller keeps
// the staging root (and its journal) then, so a later recovery retries.
tl::expected<void, ExportError> undo_entries(int root_fd, int staging_fd,
                                             const std::vector<PublishJournalEntry>& entries,
                                             const std::filesystem::path& destination_root) {
  std::optional<ExportError> first;
  for (std::size_t k = entries.size(); k-- > 0;) {
    const PublishJournalEntry& entry = entries[k];
    const std::string& name = entry.destination;
    const auto shown = identity_at(root_fd, name);
    const bool holds_new = shown && *shown == entry.staged_file;
    if (!holds_new && shown) continue;
    if (entry.replaced) {
      const std::string backup = backup_name(k);
      if (identity_at(staging_fd, backup) != entry.replaced) {
        if (holds_new && !first)
          first = ExportError("the replaced file is missing from the staging root")
                      .context(fmt::format("restore export destination {}", (destination_root / name).string()));
        continue;
      }
      // One rename puts the previous file back over the new one.
      if (::renameat(staging_fd, backup.c_str(), root_fd, name.c_str()) != 0 && !first)
        first = os_error(errno, fmt::format("restore export destination {}", (destination_root / name).string()));
    } else if (holds_new) {
      if (::unlinkat(root_fd, name.c_str(), 0) != 0 && errno != ENOENT && !first)
        first = os_error(errno, fmt::format("remove uncommitted export artifact {}", (destination_root / name).string()));
    }
  }
  (void)fsync_retrying(root_fd);
  if (first) return tl::unexpected(std::move(*first));
  return {};
}

tl::expected<std::string, int> read_file_at(int dir, const char* name, std::size_t limit) {
  const int fd = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return tl::unexpected(errno);
  std::string out;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return tl::unexpected(error);
    }
    if (n == 0) break;
    out.append(buffer, std::size_t(n));
    if (out.size() > limit) {
      ::close(fd);
      return tl::unexpected(EFBIG);
    }
  }
  ::close(fd);
  return out;
}

enum class Recovery : std::uint8_t { Removed, Busy, Kept };

// Recovers one staging root of a job that is gone (see
// recover_abandoned_staging).
Recovery recover_staging_root(int root_fd, const std::string& name, const std::filesystem::path& destination_root) {
  const int fd = ::openat(root_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Recovery::Removed : Recovery::Kept;
  // The lock is held by the job for its whole life and released by the
  // system when its process ends, however it ends.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return Recovery::Busy;
  }
  const auto staging_root = destination_root / name;
  const auto journal = read_file_at(fd, kJournal, kMaxJournalBytes);
  if (journal) {
    const auto entries = read_publish_journal(*journal);
    if (!entries) {
      spdlog::error("{} unreadable export journal kept at {}", kLog, staging_root.string());
      ::close(fd);
      return Recovery::Kept;
    }
    if (auto undone = undo_entries(root_fd, fd, *entries, destination_root); !undone) {
      spdlog::error("{} interrupted export publish at {} could not be rolled back: {}", kLog, staging_root.string(),
                    chain_text(undone.error()));
      ::close(fd);
      return Recovery::Kept;
    }
    spdlog::warn("{} rolled back an export publish interrupted at {}", kLog, staging_root.string());
  } else if (journal.error() != ENOENT) {
    ::close(fd);
    return Recovery::Kept;
  }
  const auto removed = core::remove_tree_at(root_fd, name);
  ::close(fd);
  if (!removed) {
    spdlog::warn("{} abandoned export staging {} could not be removed: {}", kLog, staging_root.string(),
                 removed.error().text());
    return Recovery::Kept;
  }
  return Recovery::Removed;
}

// The note of a staging root in the pending folder: its name without the
// leading dot, holding the staging root's path.
std::filesystem::path pending_note_path(const std::filesystem::path& pending_folder, const std::string& staging_name) {
  return pending_folder / staging_name.substr(1);
}

void drop_note_of(const std::filesystem::path& pending_folder, const std::filesystem::path& staging_root) {
  const auto note = pending_note_path(pending_folder, staging_root.filename().string());
  const auto text = core::read_whole_file(note);
  std::error_code ec;
  if (text && *text == staging_root.native()) std::filesystem::remove(note, ec);
}

std::vector<std::string> recover_staging_in(int root_fd, const std::filesystem::path& destination_root,
                                            const std::filesystem::path& pending_folder) {
  std::vector<std::string> names;
  const int listing = ::openat(root_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return {};
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return {};
  }
  while (const dirent* entry = ::readdir(dir))
    if (is_staging_name(entry->d_name)) names.emplace_back(entry->d_name);
  ::closedir(dir);
  std::vector<std::string> removed;
  for (const std::string& name : names) {
    if (recover_staging_root(root_fd, name, destination_root) != Recovery::Removed) continue;
    drop_note_of(pending_folder, destination_root / name);
    removed.push_back(name);
  }
  return removed;
}

}  // namespace

std::string publish_journal_text(const std::vector<PublishJournalEntry>& entries) {
  // Names may hold any byte but NUL: every field ends with one.
  std::string out(kJournalHeader);
  const auto field = [&out](std::string_view text) {
    out += text;
    out += '\0';
  };
  for (const PublishJournalEntry& e : entries) {
    field(e.staged);
    field(e.destination);
    field(fmt::format("{}:{}", e.staged_file.device, e.staged_file.inode));
    field(e.replaced ? fmt::format("{}:{}", e.replaced->device, e.replaced->inode) : std::string("-"));
  }
  return out;
}

std::optional<std::vector<PublishJournalEntry>> read_publish_journal(std::string_view text) {
  if (!text.starts_with(kJournalHeader)) return std::nullopt;
  text.remove_prefix(kJournalHeader.size());
  std::vector<std::string_view> fields;
  while (!text.empty()) {
    const std::size_t end = text.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    fields.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (fields.empty() || fields.size() % 4 != 0) return std::nullopt;
  const auto identity = [](std::string_view field) -> std::optional<FileIdentity> {
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    FileIdentity id;
    const auto a = std::from_chars(field.data(), field.data() + colon, id.device);
    const auto b = std::from_chars(field.data() + colon + 1, field.data() + field.size(), id.inode);
    if (a.ec != std::errc() || a.ptr != field.data() + colon || b.ec != std::errc() ||
        b.ptr != field.data() + field.size())
      return std::nullopt;
    return id;
  };
  std::vector<PublishJournalEntry> entries;
  for (std::size_t i = 0; i < fields.size(); i += 4) {
    PublishJournalEntry e;
    e.staged = std::string(fields[i]);
    e.destination = std::string(fields[i + 1]);
    if (!coordinator::is_plain_name_component(e.staged) || !coordinator::is_plain_name_component(e.destination))
      return std::nullopt;
    const auto staged = identity(fields[i + 2]);
    if (!staged) return std::nullopt;
    e.staged_file = *staged;
    if (fields[i + 3] != "-") {
      e.replaced = identity(fields[i + 3]);
      if (!e.replaced) return std::nullopt;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

std::filesystem::path pending_publish_folder() { return api::storage::app_paths().data_dir / "PendingExports"; }

std::vector<std::string> recover_abandoned_staging(const std::filesystem::path& destination,
                                                   const std::filesystem::path& pending_folder) {
  std::error_code ec;
  const auto root = std::filesystem::canonical(destination, ec);
  if (ec) return {};
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  auto removed = recover_staging_in(fd, root, pending_folder);
  ::close(fd);
  return removed;
}

void recover_interrupted_publishes(const std::filesystem::path& pending_folder) {
  static constexpr std::string_view kTemporary[] = {core::kAtomicTempMarker};
  (void)core::remove_stale_leftovers(pending_folder, "", kTemporary);
  std::error_code ec;
  std::vector<std::filesystem::path> notes;
  for (std::filesystem::directory_iterator it(pending_folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (is_staging_name("." + it->path().filename().string())) notes.push_back(it->path());
  }
  for (const auto& note : notes) {
    auto text = core::read_whole_file(note);
    if (!text) continue;
    const std::filesystem::path staging_root(*text);
    const std::string name = staging_root.filename().string();
    bool done = !staging_root.is_absolute() || !is_staging_name(name);
    if (!done) {
      const auto parent = staging_root.parent_path();
      const int fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) {
        done = errno == ENOENT;
      } else {
        done = recover_staging_root(fd, name, parent) == Recovery::Removed;
        ::close(fd);
      }
    }
    if (done) std::filesystem::remove(note, ec);
  }
}

tl::expected<ExportArtifactGuard, ExportError> ExportArtifactGuard::create(std::uint64_t job_id,
                                                                           const std::filesystem::path& destination) {
  return create(job_id, destination, pending_publish_folder());
}

tl::expected<ExportArtifactGuard, ExportError> ExportArtifactGuard::create(std::uint64_t job_id,
                                                                           const std::filesystem::path& destination,
                                                                           std::filesystem::path pending_folder) {
  std::error_code ec;
  std::filesystem::create_directories(destination, ec);
  if (ec) return tl::unexpected(fs_error(ec, fmt::format("create export destination directory {}", destination.string())));
  auto root = std::filesystem::canonical(destination, ec);
  if (ec) return tl::unexpected(fs_error(ec, fmt::format("resolve export destination directory {}", destination.string())));

  ExportArtifactGuard guard;
  guard.job_id_ = job_id;
  guard.destination_root_ = root;
  guard.pending_folder_ = std::move(pending_folder);
  // Nothing is staged yet: until the staging root is ours, the guard must
  // not try to remove a directory of that name.
  guard.committed_ = true;
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return tl::unexpected(os_error(errno, fmt::format("resolve export destination directory {}", destination.string())));
  guard.root_fd_ = fd;

  // What earlier jobs left here is settled before this job touches the
  // destination: an interrupted publish is rolled back, staging files of
  // jobs that are gone are removed.
  (void)recover_staging_in(fd, root, guard.pending_folder_);

  for (int attempt = 0;; ++attempt) {
    guard.staging_name_ = fmt::format(".quorble-export-{}-{}.partial", job_id, now_unix_ns());
    guard.staging_root_ = root / guard.staging_name_;
    if (::mkdirat(fd, guard.staging_name_.c_str(), 0777) != 0)
      return tl::unexpected(
          os_error(errno, fmt::format("create export staging root {}", guard.staging_root_.string())));
    const int staging = ::openat(fd, guard.staging_name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (staging < 0)
      return tl::unexpected(
          os_error(errno, fmt::format("create export staging root {}", guard.staging_root_.string())));
    while (::flock(staging, LOCK_EX) != 0 && errno == EINTR) {
    }
    // Another job's recovery may have taken the root for abandoned between
    // its creation and the lock; it is then gone, and a new name is tried.
    struct stat held {}, named {};
    if (::fstat(staging, &held) == 0 && ::fstatat(fd, guard.staging_name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      guard.staging_fd_ = staging;
      break;
    }
    ::close(staging);
    if (attempt == 2)
      return tl::unexpected(ExportError("the staging root was removed while it was being created")
                                .context(fmt::format("create export staging root {}", guard.staging_root_.string())));
  }
  guard.committed_ = false;
  guard.write_pending_note();
  return guard;
}

ExportArtifactGuard::ExportArtifactGuard(ExportArtifactGuard&& other) noexcept
    : destination_root_(std::move(other.destination_root_)),
      staging_root_(std::move(other.staging_root_)),
      staging_name_(std::move(other.staging_name_)),
      pending_folder_(std::move(other.pending_folder_)),
      pending_note_(std::exchange(other.pending_note_, std::nullopt)),
      journal_(std::move(other.journal_)),
      published_(std::move(other.published_)),
      job_id_(other.job_id_),
      committed_(other.committed_),
      root_fd_(std::exchange(other.root_fd_, -1)),
      staging_fd_(std::exchange(other.staging_fd_, -1)) {
  other.committed_ = true;
}

ExportArtifactGuard::~ExportArtifactGuard() {
  if (root_fd_ < 0) return;
  if (!committed_) {
    if (auto r = rollback(); !r)
      spdlog::error("{} export artifact rollback failed for job {}: {}", kLog, job_id_, chain_text(r.error()));
  }
  // Closing releases the staging root's lock.
  if (staging_fd_ >= 0) ::close(staging_fd_);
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

tl::expected<void, ExportError> ExportArtifactGuard::write_journal() {
  // Written whole and flushed under another name, then renamed: a journal
  // is complete or absent.
  core::disk_step("export: write journal");
  const std::string text = publish_journal_text(journal_);
  const auto failed = [this](int error) {
    ::unlinkat(staging_fd_, kJournalTemporary, 0);
    return tl::unexpected(os_error(error, "write export publish journal"));
  };
  const int fd = ::openat(staging_fd_, kJournalTemporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return failed(errno);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(fd);
      return failed(error);
    }
    done += std::size_t(n);
  }
  if (fsync_retrying(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return failed(error);
  }
  ::close(fd);
  if (::renameat(staging_fd_, kJournalTemporary, staging_fd_, kJournal) != 0) return failed(errno);
  if (fsync_retrying(staging_fd_) != 0) return failed(errno);
  return {};
}

void ExportArtifactGuard::write_pending_note() {
  // Lets start-up find this destination if the job dies; without it the
  // next export here still recovers, so failing to write it is no failure.
  const auto note = pending_note_path(pending_folder_, staging_name_);
  std::error_code ec;
  std::filesystem::create_directories(pending_folder_, ec);
  if (auto written = core::atomic_write_file(note, std::string_view(staging_root_.native())); written) {
    pending_note_ = note;
  } else {
    spdlog::warn("{} export job {} is not noted for start-up: {}", kLog, job_id_, written.error().io.text());
  }
}

void ExportArtifactGuard::drop_pending_note() noexcept {
  if (!pending_note_) return;
  std::error_code ec;
  std::filesystem::remove(*pending_note_, ec);
  pending_note_.reset();
}

tl::expected<ExportArtifact, ExportError> ExportArtifactGuard::run_publish(
    std::vector<ArtifactPublishEntry> entries, const std::optional<PublishControl>& control) {
  if (entries.empty()) return tl::unexpected(ExportError("export artifact manifest is empty"));
  std::uint64_t bytes = 0;
  for (const auto& entry : entries) {
    if (entry.staged.parent_path() != staging_root_ || !coordinator::is_plain_name_component(entry.staged.filename().string()))
      return tl::unexpected(ExportError(
          fmt::format("staged export artifact is outside the job staging root: {}", entry.staged.string())));
    struct stat st {};
    // Not following links: a staged entry must be a file the job wrote.
    if (::fstatat(staging_fd_, entry.staged.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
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
    const std::string name = entry.destination.filename().string();
    if (resolved != destination_root_ || !coordinator::is_plain_name_component(name) || is_staging_name(name))
      return tl::unexpected(ExportError(
          fmt::format("export artifact destination is outside the guarded directory: {}", entry.destination.string())));
  }

  // The journal: every entry's new file, and what its destination holds
  // now. A link is replaced itself, never followed; anything else than a
  // file or a link is refused before anything moves.
  std::vector<PublishJournalEntry> planned;
  for (const auto& entry : entries) {
    PublishJournalEntry e;
    e.staged = entry.staged.filename().string();
    e.destination = entry.destination.filename().string();
    const auto staged = identity_at(staging_fd_, e.staged);
    if (!staged)
      return tl::unexpected(os_error(errno, fmt::format("verify staged export artifact {}", entry.staged.string())));
    e.staged_file = *staged;
    struct stat st {};
    if (::fstatat(root_fd_, e.destination.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return tl::unexpected(
            ExportError(fmt::format("export destination is not a regular file: {}", entry.destination.string())));
      e.replaced = FileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
    }
    planned.push_back(std::move(e));
  }

  if (::mkdirat(staging_fd_, kBackupFolder, 0777) != 0)
    return tl::unexpected(os_error(errno, "create export rollback journal"));

  // A power loss after the renames must not find a renamed file without
  // its data.
  core::disk_step("export: flush staged files");
  for (const auto& e : planned) {
    const int fd = ::openat(staging_fd_, e.staged.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || fsync_retrying(fd) != 0) {
      const int error = errno;
      if (fd >= 0) ::close(fd);
      return tl::unexpected(os_error(error, fmt::format("flush staged export artifact {}", (staging_root_ / e.staged).string())));
    }
    ::close(fd);
  }

  journal_ = std::move(planned);
  if (auto written = write_journal(); !written) {
    journal_.clear();
    return tl::unexpected(std::move(written.error()));
  }
  const auto start = std::chrono::steady_clock::now();

  for (std::size_t k = 0; k < entries.size(); ++k) {
    const auto& entry = entries[k];
    const PublishJournalEntry& e = journal_[k];
    if (control) {
      if (control->cancel && control->cancel->load(std::memory_order_acquire))
        return tl::unexpected(fail_after_rollback(cancelled_error(), "rollback cancelled publish"));
      if (std::chrono::steady_clock::now() - start >= control->timeout)
        return tl::unexpected(
            fail_after_rollback(ExportError("export publish exceeded its stage timeout"), "rollback timed out publish"));
    }
    if (e.replaced) {
      // A second name for the file being replaced: the rename below swaps
      // the destination in one step and the rollback can swap it back.
      core::disk_step("export: keep replaced file");
      const std::string backup = backup_name(k);
      if (::linkat(root_fd_, e.destination.c_str(), staging_fd_, backup.c_str(), 0) != 0) {
        const int error = errno;
        // A file system without hard links: the file is moved aside
        // instead, and the destination is missing until the next rename.
        const bool no_links = error == EPERM || error == EXDEV || error == ENOTSUP || error == EMLINK ||
                              error == ENOSYS;
        if (!no_links || ::renameat(root_fd_, e.destination.c_str(), staging_fd_, backup.c_str()) != 0)
          return tl::unexpected(fail_after_rollback(
              os_error(no_links ? errno : error,
                       fmt::format("protect existing export destination {}", entry.destination.string())),
              "rollback backup failure"));
      }
    }
    core::disk_step("export: publish file");
    if (::renameat(staging_fd_, e.staged.c_str(), root_fd_, e.destination.c_str()) != 0)
      return tl::unexpected(fail_after_rollback(
          os_error(errno, fmt::format("publish staged export artifact {}", entry.destination.string())),
          "rollback publish failure"));
    published_.push_back(entry.destination);
  }

  core::disk_step("export: sync destination");
  if (fsync_retrying(root_fd_) != 0)
    return tl::unexpected(fail_after_rollback(
        os_error(errno, fmt::format("flush export destination {}", destination_root_.string())),
        "rollback publish failure"));

  // The commit: without its journal, the staging root holds nothing that
  // a recovery would put back.
  core::disk_step("export: commit");
  if (::unlinkat(staging_fd_, kJournal, 0) != 0 || fsync_retrying(staging_fd_) != 0)
    return tl::unexpected(fail_after_rollback(os_error(errno, "commit export publish journal"),
                                              "rollback publish failure"));
  journal_.clear();
  committed_ = true;
  core::disk_step("export: remove staging");
  (void)core::remove_tree_at(root_fd_, staging_name_);
  drop_pending_note();
  ExportArtifact artifact;
  artifact.published = std::exchange(published_, {});
  artifact.job_id = job_id_;
  artifact.byte_count = bytes;
  return artifact;
}

tl::expected<void, ExportError> ExportArtifactGuard::rollback() {
  if (root_fd_ < 0 || staging_fd_ < 0) return {};
  if (!journal_.empty()) {
    if (auto undone = undo_entries(root_fd_, staging_fd_, journal_, destination_root_); !undone)
      return tl::unexpected(std::move(undone.error())
                                .context(fmt::format("export rollback incomplete; recovery artifacts retained at {}",
                                                     staging_root_.string())));
    journal_.clear();
  }
  published_.clear();
  const auto removed = core::remove_tree_at(root_fd_, staging_name_);
  if (!removed)
    return tl::unexpected(ExportError(removed.error().text())
                              .context(fmt::format("remove export staging root {}", staging_root_.string())));
  drop_pending_note();
  return {};
}

}  // namespace quorble::export_::artifact
