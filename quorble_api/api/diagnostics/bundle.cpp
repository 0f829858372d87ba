#include "api/diagnostics/bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <limits>
#include <system_error>

#include "api/diagnostics/redaction.h"
#include "core/base/atomic_file.h"
#include "core/base/file_read.h"
#include "core/base/json_write.h"
#include "core/base/text.h"

namespace quorble::api::diagnostics {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOlderLinesMarker = "[older diagnostic log lines truncated]\n";
constexpr std::string_view kBytesCutMarker = "\n[diagnostic log bytes truncated]\n";

AppError prepare_error(std::string_view code) { return AppError::make(code, "diagnostics.prepare_failed"); }

std::vector<std::uint8_t> to_bytes(std::string_view text) { return {text.begin(), text.end()}; }

void append_file(std::vector<PreparedDiagnosticFile>& files, std::string_view name, std::vector<std::uint8_t> contents,
                 bool truncated, std::uint64_t& remaining) {
  const std::uint64_t size = contents.size();
  remaining = remaining > size ? remaining - size : 0;
  files.push_back(PreparedDiagnosticFile{std::string(name), size, truncated, std::move(contents)});
}

nlohmann::json summary_json(const DiagnosticProjectSummary& s) {
  nlohmann::json o = nlohmann::json::object();
  o["composition_count"] = s.composition_count;
  o["layer_count"] = s.layer_count;
  o["asset_count"] = s.asset_count;
  o["active_width"] = s.active_width;
  o["active_height"] = s.active_height;
  o["active_frame_rate"] = s.active_frame_rate;
  o["active_duration_seconds"] = s.active_duration_seconds;
  return o;
}

nlohmann::json build_json(const DiagnosticBuildInfo& b) {
  nlohmann::json o = nlohmann::json::object();
  o["app_version"] = b.app_version;
  o["schema_version"] = b.schema_version;
  o["os"] = b.os;
  o["architecture"] = b.architecture;
  return o;
}

std::uint64_t saturating_double(std::uint64_t v) {
  return v > std::numeric_limits<std::uint64_t>::max() / 2 ? std::numeric_limits<std::uint64_t>::max() : v * 2;
}

// The length of `text` cut to at most `limit` bytes without splitting a
// character.
std::size_t char_boundary_at_or_below(std::string_view text, std::size_t limit) {
  if (limit >= text.size()) return text.size();
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

}  // namespace

tl::expected<std::vector<std::uint8_t>, AppError> pretty_json_bytes(const nlohmann::json& value) {
  std::string text = core::json_to_text(value, core::JsonStyle::Pretty);
  // Strings from outside need not be UTF-8; the bundle is UTF-8 text. Every
  // byte that is not part of a character lies inside a string (the structure
  // is ASCII), so replacing it keeps the document valid.
  if (!core::is_valid_utf8(text)) text = core::utf8_lossy(text);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(std::max<std::size_t>(128, text.size()));
  bytes.assign(text.begin(), text.end());
  return bytes;
}

tl::expected<void, AppError> push_json_file(std::vector<PreparedDiagnosticFile>& files, std::string_view name,
                                            const nlohmann::json& value, std::uint64_t max_file_bytes,
                                            std::uint64_t& remaining) {
  auto document = pretty_json_bytes(value);
  if (!document) return tl::unexpected(std::move(document.error()));
  const std::uint64_t limit = std::min(remaining, max_file_bytes);
  if (document->size() <= limit) {
    append_file(files, name, std::move(*document), false, remaining);
    return {};
  }
  nlohmann::json marker = nlohmann::json::object();
  marker["original_bytes"] = static_cast<std::uint64_t>(document->size());
  marker["reason"] = "diagnostic size limit";
  marker["truncated"] = true;
  auto marker_bytes = pretty_json_bytes(marker);
  if (!marker_bytes) return tl::unexpected(std::move(marker_bytes.error()));
  if (marker_bytes->size() > limit) {
    return tl::unexpected(prepare_error("diagnostics.bundle_too_large").with_context("section", name));
  }
  append_file(files, name, std::move(*marker_bytes), true, remaining);
  return {};
}

tl::expected<void, AppError> push_log_file(std::vector<PreparedDiagnosticFile>& files,
                                           const std::vector<std::string>& lines, std::uint64_t max_log_lines,
                                           std::uint64_t max_file_bytes, std::uint64_t& remaining) {
  const bool dropped = lines.size() > max_log_lines;
  const std::size_t first = dropped ? lines.size() - static_cast<std::size_t>(max_log_lines) : 0;
  std::string text;
  if (dropped) text += kOlderLinesMarker;
  for (std::size_t i = first; i < lines.size(); ++i) {
    if (i > first) text += '\n';
    text += redact_text(lines[i]);
  }
  if (!core::is_valid_utf8(text)) text = core::utf8_lossy(text);

  bool truncated = dropped;
  const std::uint64_t limit = std::min(remaining, max_file_bytes);
  if (text.size() > limit) {
    if (limit < kBytesCutMarker.size() + 1) {
      return tl::unexpected(prepare_error("diagnostics.bundle_too_large").with_context("section", "recent.log"));
    }
    const std::size_t cut = char_boundary_at_or_below(text, static_cast<std::size_t>(limit) - kBytesCutMarker.size());
    text.resize(cut);
    text += kBytesCutMarker;
    truncated = true;
  }
  append_file(files, "recent.log", to_bytes(text), truncated, remaining);
  return {};
}

tl::expected<PreparedDiagnosticBundle, AppError> PreparedDiagnosticBundle::prepare(DiagnosticBundleInput input,
                                                                                   const DiagnosticBundleLimits& limits) {
  if (limits.max_file_bytes < 256 || limits.max_total_bytes < saturating_double(limits.max_file_bytes) ||
      limits.max_log_lines == 0) {
    return tl::unexpected(prepare_error("diagnostics.invalid_limits"));
  }
  std::uint64_t remaining = limits.max_total_bytes - limits.max_file_bytes;
  std::vector<PreparedDiagnosticFile> files;

  auto push = [&](std::string_view name, nlohmann::json value) {
    return push_json_file(files, name, redact_value(std::move(value)), limits.max_file_bytes, remaining);
  };
  if (auto r = push("capabilities.json", std::move(input.capabilities)); !r) return tl::unexpected(std::move(r.error()));
  if (auto r = push("settings.json", std::move(input.settings)); !r) return tl::unexpected(std::move(r.error()));
  nlohmann::json errors = nlohmann::json::array();
  for (const AppError& e : input.errors) errors.push_back(app_error_to_json(e));
  if (auto r = push("errors.json", std::move(errors)); !r) return tl::unexpected(std::move(r.error()));
  if (auto r = push("snapshots.json", std::move(input.snapshots)); !r) return tl::unexpected(std::move(r.error()));
  if (auto r = push_log_file(files, input.recent_logs, limits.max_log_lines, limits.max_file_bytes, remaining); !r) {
    return tl::unexpected(std::move(r.error()));
  }
  bool summary_included = false;
  if (limits.include_project_summary && input.project_summary) {
    if (auto r = push("project-summary.json", summary_json(*input.project_summary)); !r) {
      return tl::unexpected(std::move(r.error()));
    }
    summary_included = true;
  }

  nlohmann::json manifest = nlohmann::json::object();
  manifest["bundle_schema_version"] = 1;
  manifest["build"] = build_json(input.build);
  nlohmann::json privacy = nlohmann::json::object();
  privacy["notice"] = std::string(kDiagnosticPrivacyNotice);
  privacy["paths"] = "sha256-prefix";
  privacy["secrets"] = "redacted";
  privacy["project_summary_opt_in"] = summary_included;
  privacy["project_or_media_payload_included"] = false;
  manifest["privacy"] = std::move(privacy);
  nlohmann::json entries = nlohmann::json::array();
  for (const PreparedDiagnosticFile& f : files) {
    nlohmann::json e = nlohmann::json::object();
    e["name"] = f.name;
    e["bytes"] = f.bytes;
    e["truncated"] = f.truncated;
    entries.push_back(std::move(e));
  }
  manifest["entries"] = std::move(entries);
  auto manifest_bytes = pretty_json_bytes(manifest);
  if (!manifest_bytes) return tl::unexpected(std::move(manifest_bytes.error()));
  if (manifest_bytes->size() > limits.max_file_bytes) {
    return tl::unexpected(
        prepare_error("diagnostics.manifest_too_large").with_context("bytes", std::to_string(manifest_bytes->size())));
  }
  const std::uint64_t manifest_size = manifest_bytes->size();
  files.insert(files.begin(), PreparedDiagnosticFile{"manifest.json", manifest_size, false, std::move(*manifest_bytes)});

  std::uint64_t total = 0;
  for (const PreparedDiagnosticFile& f : files) total += f.bytes;
  if (total > limits.max_total_bytes) {
    return tl::unexpected(prepare_error("diagnostics.bundle_too_large")
                              .with_context("bytes", std::to_string(total))
                              .with_context("limit", std::to_string(limits.max_total_bytes)));
  }

  PreparedDiagnosticBundle bundle;
  for (const PreparedDiagnosticFile& f : files) bundle.entries.push_back({f.name, f.bytes, f.truncated});
  bundle.files = std::move(files);
  bundle.total_bytes = total;
  bundle.project_summary_included = summary_included;
  return bundle;
}

std::vector<std::string> read_recent_diagnostic_logs(const fs::path& folder, std::uint64_t max_lines,
                                                     std::uint64_t max_bytes) {
  std::vector<std::string> collected;
  if (max_lines == 0 || max_bytes == 0) return collected;

  struct LogFile {
    fs::path path;
    std::int64_t mtime_ns;
  };
  std::vector<LogFile> logs;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return collected;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code type_error;
    // The entry itself, not what a link points at.
    if (it->symlink_status(type_error).type() != fs::file_type::regular || type_error) continue;
    const std::string name = it->path().filename().native();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.compare(dot + 1, std::string::npos, "log") != 0) continue;
    struct stat st {};
    std::int64_t mtime = 0;
    if (::lstat(it->path().c_str(), &st) == 0) {
      mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    }
    logs.push_back({it->path(), mtime});
  }
  std::stable_sort(logs.begin(), logs.end(), [](const LogFile& a, const LogFile& b) { return a.mtime_ns < b.mtime_ns; });

  std::uint64_t used = 0;
  for (auto log = logs.rbegin(); log != logs.rend(); ++log) {
    auto read = core::read_whole_file(log->path);
    if (!read || !core::is_valid_utf8(*read)) continue;
    const std::string text = std::move(*read);

    // Lines end at "\n" (a "\r" before it dropped); a final line break
    // does not start an empty last line.
    std::vector<std::string_view> lines;
    const std::string_view all(text);
    std::size_t pos = 0;
    while (pos < all.size()) {
      const std::size_t nl = all.find('\n', pos);
      if (nl == std::string_view::npos) {
        lines.push_back(all.substr(pos));
        break;
      }
      std::string_view line = all.substr(pos, nl - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.push_back(line);
      pos = nl + 1;
    }
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      if (collected.size() >= max_lines || used + line->size() + 1 > max_bytes) {
        std::reverse(collected.begin(), collected.end());
        return collected;
      }
      collected.emplace_back(*line);
      used += line->size() + 1;
    }
  }
  std::reverse(collected.begin(), collected.end());
  return collected;
}

AppError diagnostic_io_error(std::string_view code, std::string_view stage, const core::IoError& error) {
  return AppError::make(code, "diagnostics.export_failed")
      .with_context("stage", stage)
      .with_context("kind", error.kind_name())
      .with_recovery_action(kActionChooseAnotherDestination);
}

tl::expected<fs::path, AppError> diagnostic_temp_path(const fs::path& destination) {
  const fs::path name = destination.filename();
  const bool normal = !name.empty() && name != "." && name != ".." && core::is_valid_utf8(name.native());
  // A bare name lies in the working directory; only the root has no parent.
  if (!normal || destination == destination.root_path()) {
    return tl::unexpected(AppError::make("diagnostics.invalid_destination", "diagnostics.export_failed"));
  }
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos_signed = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  const std::uint64_t nanos = nanos_signed < 0 ? 0 : static_cast<std::uint64_t>(nanos_signed);
  const long pid = static_cast<long>(::getpid());
  for (unsigned attempt = 0; attempt < 32; ++attempt) {
    const fs::path candidate = destination.parent_path() / ("." + name.native() + ".partial-" + std::to_string(pid) +
                                                            "-" + std::to_string(nanos) + "-" + std::to_string(attempt));
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) != 0) return candidate;
  }
  return tl::unexpected(AppError::make("diagnostics.temp_exhausted", "diagnostics.export_failed"));
}

tl::expected<void, AppError> sync_directory(const fs::path& folder) {
  auto synced = core::sync_folder(folder);
  if (synced) return {};
  return tl::unexpected(diagnostic_io_error("diagnostics.sync", synced.error().at_open ? "open_directory" : "sync_directory",
                                            synced.error().io));
}

tl::expected<DiagnosticBundleSummary, AppError> publish_diagnostic_bundle(const PreparedDiagnosticBundle& bundle,
                                                                          const fs::path& destination) {
  struct stat st {};
  if (::lstat(destination.c_str(), &st) == 0) {
    return tl::unexpected(AppError::make("diagnostics.destination_exists", "diagnostics.export_failed")
                              .with_recovery_action(kActionChooseAnotherDestination));
  }
  if (!destination.has_parent_path()) {
    return tl::unexpected(AppError::make("diagnostics.invalid_destination", "diagnostics.export_failed"));
  }
  std::error_code ec;
  fs::create_directories(destination.parent_path(), ec);
  if (ec) {
    return tl::unexpected(
        diagnostic_io_error("diagnostics.create_parent", "create_parent", core::IoError::from_errno(ec.value())));
  }
  auto temp = diagnostic_temp_path(destination);
  if (!temp) return tl::unexpected(std::move(temp.error()));
  if (::mkdir(temp->c_str(), 0777) != 0) {
    return tl::unexpected(diagnostic_io_error("diagnostics.create_temp", "create_temp", core::IoError::last()));
  }
  auto abandon = [&](AppError error) {
    std::error_code ignored;
    fs::remove_all(*temp, ignored);
    return tl::unexpected(std::move(error));
  };
  for (const PreparedDiagnosticFile& f : bundle.files) {
    const fs::path file = *temp / f.name;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return abandon(diagnostic_io_error("diagnostics.write", f.name, core::IoError::last()));
    const auto* data = reinterpret_cast<const char*>(f.contents.data());
    std::size_t left = f.contents.size();
    while (left > 0) {
      const ssize_t n = ::write(fd, data, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        core::IoError io = n < 0 ? core::IoError::last() : core::IoError::custom("failed to write whole buffer");
        if (n == 0) io.write_zero = true;
        ::close(fd);
        return abandon(diagnostic_io_error("diagnostics.write", f.name, io));
      }
      data += n;
      left -= static_cast<std::size_t>(n);
    }
    int rc;
    do {
      rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    const core::IoError io = rc != 0 ? core::IoError::last() : core::IoError{};
    if (::close(fd) != 0 && rc == 0) return abandon(diagnostic_io_error("diagnostics.write", f.name, core::IoError::last()));
    if (rc != 0) return abandon(diagnostic_io_error("diagnostics.sync", f.name, io));
  }
  if (auto synced = sync_directory(*temp); !synced) return abandon(std::move(synced.error()));
  // Never over something that appeared meanwhile: a plain rename would
  // silently replace an empty folder of the same name.
  if (::renameat2(AT_FDCWD, temp->c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0) {
    return abandon(diagnostic_io_error("diagnostics.publish", "publish", core::IoError::last()));
  }
  const fs::path parent = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
  if (auto synced = sync_directory(parent); !synced) return tl::unexpected(std::move(synced.error()));
  return DiagnosticBundleSummary{destination, bundle.entries};
}

}  // namespace quorble::api::diagnostics
