#pragma once

// A diagnostics bundle: a small folder a user can hand to support, with
// build information, device capabilities, settings, errors, runtime
// snapshots, an excerpt of the recent log and, only with the user's consent,
// a summary of the open project's structure. Every value the caller supplies
// except the build information is redacted (redaction.h); project data and
// media are never part of it. Each file and the whole bundle stay within
// byte limits, and "manifest.json" lists what the bundle holds.
//
// Preparation builds every file in memory so the dialog can show the list
// before anything is written; publishing writes the files into a hidden
// temporary sibling folder of the destination and renames it into place.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

#include "api/diagnostics/app_error.h"
#include "core/base/io_error.h"

namespace quorble::api::diagnostics {

struct DiagnosticBuildInfo {
  std::string app_version;
  std::uint32_t schema_version = 0;
  std::string os;
  std::string architecture;
};

struct DiagnosticProjectSummary {
  std::uint64_t composition_count = 0;
  std::uint64_t layer_count = 0;
  std::uint64_t asset_count = 0;
  std::uint32_t active_width = 0;
  std::uint32_t active_height = 0;
  std::uint32_t active_frame_rate = 0;
  double active_duration_seconds = 0.0;
};

struct DiagnosticBundleEntry {
  std::string name;
  std::uint64_t bytes = 0;
  bool truncated = false;
  friend bool operator==(const DiagnosticBundleEntry&, const DiagnosticBundleEntry&) = default;
};

struct PreparedDiagnosticFile {
  std::string name;
  std::uint64_t bytes = 0;
  bool truncated = false;
  std::vector<std::uint8_t> contents;

  std::string_view text() const {
    return {reinterpret_cast<const char*>(contents.data()), contents.size()};
  }
};

struct DiagnosticBundleInput {
  std::optional<DiagnosticProjectSummary> project_summary;
  DiagnosticBuildInfo build;
  // Oldest first.
  std::vector<std::string> recent_logs;
  std::vector<AppError> errors;
  nlohmann::json capabilities;
  nlohmann::json settings;
  nlohmann::json snapshots;
};

struct DiagnosticBundleLimits {
  std::uint64_t max_file_bytes = 262144;
  std::uint64_t max_total_bytes = 1048576;
  std::uint64_t max_log_lines = 2000;
  bool include_project_summary = false;
};

inline constexpr std::string_view kDiagnosticPrivacyNotice =
    "Quorble redacts secrets and hashes filesystem paths. Project structure is included only when explicitly "
    "enabled; Project data and media are never included.";

struct PreparedDiagnosticBundle {
  // The manifest first, then the files in the order they were built.
  std::vector<PreparedDiagnosticFile> files;
  std::vector<DiagnosticBundleEntry> entries;
  std::string_view privacy_notice = kDiagnosticPrivacyNotice;
  std::uint64_t total_bytes = 0;
  bool project_summary_included = false;

  static tl::expected<PreparedDiagnosticBundle, AppError> prepare(DiagnosticBundleInput input,
                                                                  const DiagnosticBundleLimits& limits);
};

// What the shell keeps of a published bundle.
struct DiagnosticBundleSummary {
  std::filesystem::path path;
  std::vector<DiagnosticBundleEntry> entries;
};

// ---- The steps of preparation ------------------------------------------------

// Pretty JSON (two-space indentation, keys in byte order, no final newline).
tl::expected<std::vector<std::uint8_t>, AppError> pretty_json_bytes(const nlohmann::json& value);

// Adds a JSON file, or its truncation marker when it does not fit
// min(remaining, max_file_bytes); `remaining` shrinks by what was stored.
tl::expected<void, AppError> push_json_file(std::vector<PreparedDiagnosticFile>& files, std::string_view name,
                                            const nlohmann::json& value, std::uint64_t max_file_bytes,
                                            std::uint64_t& remaining);

// Adds "recent.log": the last `max_log_lines` lines, each redacted, cut to
// the byte limit at a character boundary.
tl::expected<void, AppError> push_log_file(std::vector<PreparedDiagnosticFile>& files,
                                           const std::vector<std::string>& lines, std::uint64_t max_log_lines,
                                           std::uint64_t max_file_bytes, std::uint64_t& remaining);

// ---- Log lines -----------------------------------------------------------------

// The newest lines of the ".log" files in a folder, oldest first, within
// both limits. Links, other extensions and unreadable or non-UTF-8 files are
// skipped. Never fails.
std::vector<std::string> read_recent_diagnostic_logs(const std::filesystem::path& folder, std::uint64_t max_lines,
                                                     std::uint64_t max_bytes);

// ---- Publishing ----------------------------------------------------------------

// ".<name>.partial-<pid>-<nanoseconds>-<attempt>" beside the destination,
// the first of 32 attempts at which nothing exists.
tl::expected<std::filesystem::path, AppError> diagnostic_temp_path(const std::filesystem::path& destination);

// Flushes a folder to the device; "diagnostics.sync" with stage
// "open_directory" or "sync_directory".
tl::expected<void, AppError> sync_directory(const std::filesystem::path& folder);

// `code` with key "diagnostics.export_failed", context "stage" and "kind",
// and the recovery action "choose_another_destination".
AppError diagnostic_io_error(std::string_view code, std::string_view stage, const core::IoError& error);

// Writes a prepared bundle to `destination` (which must not exist) through
// a temporary sibling folder renamed into place; on failure nothing is left
// behind.
tl::expected<DiagnosticBundleSummary, AppError> publish_diagnostic_bundle(const PreparedDiagnosticBundle& bundle,
                                                                          const std::filesystem::path& destination);

}  // namespace quorble::api::diagnostics
