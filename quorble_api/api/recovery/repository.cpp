#include "api/recovery/repository.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "api/recovery/source_path_hash.h"
#include "api/recovery/sync_directory.h"
#include "core/base/atomic_file.h"
#include "core/base/file_read.h"
#include "core/base/json_duplicates.h"
#include "core/base/json_parse.h"
#include "core/base/json_write.h"
#include "core/base/leftovers.h"
#include "core/base/text.h"

namespace quorble::api::recovery {

namespace fs = std::filesystem;

std::string_view project_load_error_kind_name(ProjectLoadErrorKind kind) noexcept {
  switch (kind) {
    case ProjectLoadErrorKind::Io: return "io";
    case ProjectLoadErrorKind::Parse: return "parse";
    case ProjectLoadErrorKind::FutureVersion: return "future version";
    case ProjectLoadErrorKind::Schema: return "schema";
    case ProjectLoadErrorKind::Reference: return "reference";
  }
  return "io";
}

namespace {

constexpr std::string_view kMetadataSuffix = ".recovery.json";
constexpr std::string_view kProjectSuffix = ".project.json";
constexpr std::string_view kInvalidProjectName = "invalid-recovery-project-path";

tl::unexpected<RecoveryError> fail(std::string code, fs::path path, std::string message) {
  return tl::unexpected(RecoveryError{std::move(path), std::move(message), std::move(code)});
}

bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::uint64_t file_size_or_zero(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0 || st.st_size < 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

bool is_regular(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Removes a file; one that is already gone is no error.
tl::expected<void, core::IoError> remove_file(const fs::path& p) {
  if (::unlink(p.c_str()) != 0 && errno != ENOENT) return tl::unexpected(core::IoError::last());
  return {};
}

constexpr core::JsonFieldSpec kMetadataFields[] = {
    {"metadata_version", true},      {"document_id", true},          {"source_path_hash", false},
    {"source_display_name", false},  {"content_revision", true},     {"created_unix_millis", true},
    {"app_version", true},           {"project_schema_version", true}, {"project_file_name", true},
};

core::JsonResult<std::optional<std::string>> read_optional_string(const core::Json& v) {
  if (v.is_null()) return std::optional<std::string>{};
  auto s = core::read_json_string(v);
  if (!s) return tl::unexpected(std::move(s.error()));
  return std::optional<std::string>(std::move(*s));
}

template <class T>
core::JsonResult<void> repository_assign(T& out, core::JsonResult<T> in) {
  if (!in) return tl::unexpected(std::move(in.error()));
  out = std::move(*in);
  return {};
}

std::string status_text(const RecoveryCandidateStatus& status) {
  switch (status.kind) {
    case RecoveryCandidateStatusKind::Valid: return "valid";
    case RecoveryCandidateStatusKind::MissingProject: return "the project file is missing";
    case RecoveryCandidateStatusKind::UnsupportedMetadataVersion:
      return fmt::format("unsupported metadata version {}", status.found_version);
    case RecoveryCandidateStatusKind::UnsupportedProjectVersion:
      return fmt::format("unsupported project version {}", status.found_version);
    case RecoveryCandidateStatusKind::Invalid: return status.message;
  }
  return status.message;
}

}  // namespace

std::string recovery_metadata_text(const RecoveryMetadata& m) {
  core::JsonWriter w(core::JsonStyle::Pretty);
  w.begin_object();
  w.member("metadata_version", m.metadata_version);
  w.member("document_id", m.document_id);
  if (m.source_path_hash) {
    w.member("source_path_hash", *m.source_path_hash);
  } else {
    w.member_null("source_path_hash");
  }
  if (m.source_display_name) {
    w.member("source_display_name", *m.source_display_name);
  } else {
    w.member_null("source_display_name");
  }
  w.member("content_revision", m.content_revision);
  w.member("created_unix_millis", m.created_unix_millis);
  w.member("app_version", m.app_version);
  w.member("project_schema_version", m.project_schema_version);
  w.member("project_file_name", m.project_file_name);
  w.end_object();
  return std::move(w).take();
}

tl::expected<RecoveryMetadata, std::string> read_recovery_metadata(std::string_view text) {
  RecoveryMetadata m;
  auto read = core::read_json_text(text, [&](const core::Json& root) -> core::JsonResult<void> {
    return core::read_json_record(root, "RecoveryMetadata", kMetadataFields, [&](std::size_t field, const core::Json& v) {
      switch (field) {
        case 0: return repository_assign(m.metadata_version, core::read_json_u32(v));
        case 1: return repository_assign(m.document_id, core::read_json_string(v));
        case 2: return repository_assign(m.source_path_hash, read_optional_string(v));
        case 3: return repository_assign(m.source_display_name, read_optional_string(v));
        case 4: return repository_assign(m.content_revision, core::read_json_u64(v));
        case 5: return repository_assign(m.created_unix_millis, core::read_json_u64(v));
        case 6: return repository_assign(m.app_version, core::read_json_string(v));
        case 7: return repository_assign(m.project_schema_version, core::read_json_u32(v));
        default: return repository_assign(m.project_file_name, core::read_json_string(v));
      }
    });
  });
  if (!read) return tl::unexpected(read.error().text());
  // The tree keeps only the last of a repeated key; a metadata file with two
  // answers to one question is not trusted.
  if (auto duplicate = core::find_duplicate_json_key(text)) return tl::unexpected(std::move(duplicate->message));
  return m;
}

std::string recovery_snapshot_stem(std::string_view document_id, std::uint64_t created_unix_millis,
                                   std::uint64_t content_revision) {
  std::string stem = "recovery-";
  std::size_t characters = 0;
  std::size_t i = 0;
  while (i < document_id.size() && characters < 96) {
    const auto cp = core::decode_utf8(document_id, i);
    const std::size_t len = cp ? cp->length : 1;
    const unsigned char c = static_cast<unsigned char>(document_id[i]);
    const bool keep = len == 1 && c < 0x80 && (std::isalnum(c) != 0 || c == '-');
    stem.push_back(keep ? static_cast<char>(c) : '_');
    i += len;
    ++characters;
  }
  stem += fmt::format("-{}-{:016x}", created_unix_millis, content_revision);
  return stem;
}

RecoveryRepository RecoveryRepository::in(fs::path backups_dir, const ProjectFormat& format) {
  RecoveryRepository repository;
  repository.root = std::move(backups_dir);
  repository.format = &format;
  return repository;
}

RecoveryBundle RecoveryRepository::bundle_from_metadata(fs::path metadata_path, RecoveryMetadata metadata) const {
  RecoveryBundle b;
  b.project_file_name_valid = is_plain_file_name(metadata.project_file_name);
  b.project_path = root / (b.project_file_name_valid ? std::string_view(metadata.project_file_name) : kInvalidProjectName);
  b.total_bytes = saturating_add(file_size_or_zero(b.project_path), file_size_or_zero(metadata_path));
  b.metadata_path = std::move(metadata_path);
  b.metadata = std::move(metadata);
  return b;
}

RecoveryCandidate RecoveryRepository::candidate_from_metadata(fs::path metadata_path, RecoveryMetadata metadata) const {
  RecoveryBundle b = bundle_from_metadata(std::move(metadata_path), std::move(metadata));
  RecoveryCandidateStatus status;
  if (!b.project_file_name_valid) {
    status = {RecoveryCandidateStatusKind::Invalid, 0, "recovery project_file_name must be a single file name",
              ProjectLoadErrorKind::Schema};
  } else if (b.metadata.metadata_version != kRecoveryMetadataVersion) {
    status = {RecoveryCandidateStatusKind::UnsupportedMetadataVersion, b.metadata.metadata_version, {}, {}};
  } else if (!is_regular(b.project_path)) {
    status = {RecoveryCandidateStatusKind::MissingProject, 0, {}, {}};
  } else if (auto inspected = format->inspect_project(b.project_path); !inspected) {
    status = {RecoveryCandidateStatusKind::Invalid, 0, inspected.error().message, inspected.error().kind};
  } else if (inspected->version != kProjectSchemaVersion) {
    status = {RecoveryCandidateStatusKind::UnsupportedProjectVersion, inspected->version, {}, {}};
  } else if (auto read = format->read_project_revision(b.project_path); !read) {
    status = {RecoveryCandidateStatusKind::Invalid, 0, read.error().message, read.error().kind};
  }
  return RecoveryCandidate{std::move(b.metadata_path), std::move(b.project_path), std::move(b.metadata),
                           b.total_bytes, std::move(status)};
}

tl::expected<std::vector<std::pair<fs::path, RecoveryMetadata>>, RecoveryError> RecoveryRepository::read_all_metadata()
    const {
  std::vector<std::pair<fs::path, RecoveryMetadata>> out;
  std::error_code ec;
  if (!fs::exists(root, ec)) return out;
  fs::directory_iterator it(root, ec);
  if (ec) return fail("recovery.scan", root, core::os_error_text(ec.value()));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return fail("recovery.scan_entry", root, core::os_error_text(ec.value()));
    const fs::path& entry = it->path();
    const std::string name = entry.filename().native();
    if (!core::is_valid_utf8(name) || !name.ends_with(kMetadataSuffix)) continue;
    auto text = core::read_whole_file(entry);
    if (!text) continue;
    auto metadata = read_recovery_metadata(*text);
    if (!metadata) continue;
    out.emplace_back(entry, std::move(*metadata));
  }
  if (ec) return fail("recovery.scan_entry", root, core::os_error_text(ec.value()));
  return out;
}

tl::expected<RecoveryCandidate, RecoveryError> RecoveryRepository::write_snapshot(
    const RecoverySnapshotRequest& request) const {
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return fail("recovery.create_directory", root, core::os_error_text(ec.value()));

  const std::string stem =
      recovery_snapshot_stem(request.document_id, request.created_unix_millis, request.content_revision);
  const std::string project_name = stem + std::string(kProjectSuffix);
  const fs::path project_path = root / project_name;
  const fs::path metadata_path = root / (stem + std::string(kMetadataSuffix));

  if (auto saved = request.save_project(core::utf8_lossy(project_path.native())); !saved) {
    return fail("recovery.project_write", project_path, saved.error());
  }

  RecoveryMetadata m;
  m.document_id = request.document_id;
  if (request.source_path) {
    m.source_path_hash = source_path_hash(*request.source_path);
    const fs::path name = request.source_path->filename();
    if (is_plain_file_name(name.native())) m.source_display_name = core::utf8_lossy(name.native());
  }
  m.content_revision = request.content_revision;
  m.created_unix_millis = request.created_unix_millis;
  m.app_version = request.app_version;
  m.project_file_name = project_name;

  const std::string text = recovery_metadata_text(m);
  // A metadata file that is not UTF-8 would never be listed again: the
  // snapshot would be invisible yet never pruned.
  if (!core::is_valid_utf8(text)) {
    (void)remove_file(project_path);
    return fail("recovery.metadata_serialize", metadata_path, "a text value is not valid UTF-8");
  }
  if (auto written = core::atomic_write_file(metadata_path, text); !written) {
    (void)remove_file(project_path);
    const core::AtomicWriteError& e = written.error();
    return fail("recovery.metadata_write", metadata_path,
                fmt::format("project save failed during {} for {}: {}", core::atomic_write_stage_name(e.stage),
                            core::utf8_lossy(metadata_path.native()), e.io.text()));
  }

  RecoveryCandidate candidate = candidate_from_metadata(metadata_path, std::move(m));
  if (candidate.status.kind != RecoveryCandidateStatusKind::Valid) {
    return fail("recovery.snapshot_invalid", project_path, status_text(candidate.status));
  }
  if (auto pruned = apply_retention(request.created_unix_millis, metadata_path); !pruned) {
    return tl::unexpected(std::move(pruned.error()));
  }
  return candidate;
}

tl::expected<void, RecoveryError> RecoveryRepository::apply_retention(std::uint64_t now,
                                                                      const std::optional<fs::path>& keep) const {
  auto all = read_all_metadata();
  if (!all) return tl::unexpected(std::move(all.error()));
  std::vector<RecoveryBundle> bundles;
  bundles.reserve(all->size());
  for (auto& [path, metadata] : *all) bundles.push_back(bundle_from_metadata(std::move(path), std::move(metadata)));

  const std::int64_t nanos = max_age.count() < 0 ? 0 : max_age.count();
  const std::uint64_t age_limit = static_cast<std::uint64_t>(nanos / 1'000'000);
  const auto kept = [&](const RecoveryBundle& b) { return keep && b.metadata_path == *keep; };

  std::set<fs::path> doomed;
  for (const RecoveryBundle& b : bundles) {
    const std::uint64_t age = now > b.metadata.created_unix_millis ? now - b.metadata.created_unix_millis : 0;
    if (age > age_limit && !kept(b)) doomed.insert(b.metadata_path);
  }

  std::map<std::string, std::vector<const RecoveryBundle*>> groups;
  for (const RecoveryBundle& b : bundles) {
    groups[b.metadata.source_path_hash.value_or(b.metadata.document_id)].push_back(&b);
  }
  for (auto& [key, group] : groups) {
    std::stable_sort(group.begin(), group.end(), [](const RecoveryBundle* a, const RecoveryBundle* b) {
      return a->metadata.created_unix_millis > b->metadata.created_unix_millis;
    });
    for (std::size_t i = keep_per_source; i < group.size(); ++i) {
      if (!kept(*group[i])) doomed.insert(group[i]->metadata_path);
    }
  }

  std::vector<const RecoveryBundle*> survivors;
  std::uint64_t total = 0;
  for (const RecoveryBundle& b : bundles) {
    if (doomed.count(b.metadata_path) != 0) continue;
    survivors.push_back(&b);
    total = saturating_add(total, b.total_bytes);
  }
  std::stable_sort(survivors.begin(), survivors.end(), [](const RecoveryBundle* a, const RecoveryBundle* b) {
    return a->metadata.created_unix_millis < b->metadata.created_unix_millis;
  });
  // Oldest first; the snapshot just written stays even when it alone is
  // above the budget, since it is the newest state the user can get back.
  for (const RecoveryBundle* b : survivors) {
    if (total <= max_total_bytes) break;
    if (kept(*b)) continue;
    doomed.insert(b->metadata_path);
    total = total > b->total_bytes ? total - b->total_bytes : 0;
  }

  for (const fs::path& metadata_path : doomed) {
    const auto it = std::find_if(bundles.begin(), bundles.end(),
                                 [&](const RecoveryBundle& b) { return b.metadata_path == metadata_path; });
    if (auto removed = remove_file(it->project_path); !removed) {
      return fail("recovery.retention_project", it->project_path, removed.error().text());
    }
    if (auto removed = remove_file(it->metadata_path); !removed) {
      return fail("recovery.retention_metadata", it->metadata_path, removed.error().text());
    }
  }
  if (auto synced = sync_directory(root); !synced) return fail("recovery.retention_sync", root, synced.error().text());
  return {};
}

tl::expected<std::vector<RecoveryCandidate>, RecoveryError> RecoveryRepository::scan_for_source(
    const std::optional<fs::path>& source_path) const {
  std::optional<std::string> wanted;
  if (source_path) wanted = source_path_hash(*source_path);
  auto all = read_all_metadata();
  if (!all) return tl::unexpected(std::move(all.error()));
  std::vector<RecoveryCandidate> out;
  for (auto& [path, metadata] : *all) {
    if (metadata.source_path_hash != wanted) continue;
    out.push_back(candidate_from_metadata(std::move(path), std::move(metadata)));
  }
  std::stable_sort(out.begin(), out.end(), [](const RecoveryCandidate& a, const RecoveryCandidate& b) {
    return a.metadata.created_unix_millis > b.metadata.created_unix_millis;
  });
  return out;
}

tl::expected<std::optional<RecoveryCandidate>, RecoveryError> RecoveryRepository::newest_distinct_valid_for_source(
    const std::optional<fs::path>& source_path, std::optional<std::uint64_t> newer_than,
    std::optional<std::uint64_t> current_revision) const {
  auto candidates = scan_for_source(source_path);
  if (!candidates) return tl::unexpected(std::move(candidates.error()));
  for (RecoveryCandidate& c : *candidates) {
    if (c.status.kind != RecoveryCandidateStatusKind::Valid) continue;
    if (newer_than && c.metadata.created_unix_millis <= *newer_than) continue;
    if (current_revision) {
      auto revision = format->read_project_revision(c.project_path);
      if (!revision || *revision == *current_revision) continue;
    }
    return std::optional<RecoveryCandidate>(std::move(c));
  }
  return std::optional<RecoveryCandidate>{};
}

tl::expected<void, RecoveryError> RecoveryRepository::discard(const RecoveryCandidate& candidate) const {
  if (auto removed = remove_file(candidate.project_path); !removed) {
    return fail("recovery.discard_project", candidate.project_path, removed.error().text());
  }
  if (auto removed = remove_file(candidate.metadata_path); !removed) {
    return fail("recovery.discard_metadata", candidate.metadata_path, removed.error().text());
  }
  if (auto synced = sync_directory(root); !synced) return fail("recovery.discard_sync", root, synced.error().text());
  return {};
}

tl::expected<std::size_t, RecoveryError> RecoveryRepository::discard_all_for_source(
    const std::optional<fs::path>& source_path) const {
  auto candidates = scan_for_source(source_path);
  if (!candidates) return tl::unexpected(std::move(candidates.error()));
  for (const RecoveryCandidate& c : *candidates) {
    if (auto removed = remove_file(c.project_path); !removed) {
      return fail("recovery.discard_project", c.project_path, removed.error().text());
    }
    if (auto removed = remove_file(c.metadata_path); !removed) {
      return fail("recovery.discard_metadata", c.metadata_path, removed.error().text());
    }
  }
  if (auto synced = sync_directory(root); !synced) return fail("recovery.discard_sync", root, synced.error().text());
  return candidates->size();
}

std::vector<std::string> RecoveryRepository::remove_stale_temporaries() const {
  // The project file of a snapshot is saved as a project document (a
  // temporary and a copy of the previous file); its metadata through the
  // atomic writer (a temporary).
  static constexpr std::string_view kMarkers[] = {core::kAtomicTempMarker, ".quorble-rollback-"};
  return core::remove_stale_leftovers(root, "", kMarkers);
}

}  // namespace quorble::api::recovery
