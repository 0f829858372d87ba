#pragma once

// The open document: the project, which composition is active, one undo
// history per composition plus one for project-level changes, and the
// persistence state that says whether the document differs from what was
// last saved. It runs the project mutation protocol (preview, confirmation,
// apply on a detached copy, invariant check, install, one undo entry) and
// copies out the read-only DocumentView the panels and title bar show.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

#include "api/diagnostics/app_error.h"
#include "api/diagnostics/general_error.h"
#include "api/session/mutation_preview.h"
#include "api/session/mutation_request.h"
#include "api/session/state_transition.h"
#include "command/history.h"
#include "core/project/project.h"

namespace quorble::api::session {

// "session-<pid>-<nanoseconds since 1970>-<sequence>", each in lower-case
// hexadecimal; the process-wide sequence starts at 1.
std::string new_session_document_id();

// One recorded project mutation: both project states, the active
// composition on each side and the histories parked while their
// compositions are absent.
struct ProjectCommandEntry {
  ProjectMutationSummary summary;
  bool content_changed = true;
  core::Project before;
  core::Project after;
  std::optional<std::uint32_t> active_before;
  std::optional<std::uint32_t> active_after;
  HistoryMap first_stash;
  HistoryMap second_stash;
  std::set<std::uint32_t> changed_compositions;
  std::set<std::uint32_t> renamed_compositions;
  std::string_view label;
  // The history revision of every changed composition as it was right after
  // the entry's last transition. A project undo or redo replaces such a
  // composition whole when it exists on both sides, so the step is refused
  // once its history has moved on: the later edits would be lost and their
  // entries would name layers that no longer exist.
  std::map<std::uint32_t, std::uint64_t> history_revisions;
};

struct ProjectCommandHistory {
  static constexpr std::size_t kLimit = 64;
  std::deque<ProjectCommandEntry> undo;
  // The next entry to redo is last.
  std::vector<ProjectCommandEntry> redo;
  std::size_t limit = kLimit;
  // Raised by every recorded execute, undo and redo.
  std::uint64_t revision = 0;
};

struct DocumentPersistenceState {
  std::string document_id;
  std::optional<std::string> source_path;
  std::uint64_t content_revision = 0;
  std::uint64_t saved_revision = 0;
  std::uint64_t change_counter = 1;
  // The runtime edit activity signature last seen (edit_signature.h); a new
  // session starts with its own.
  std::uint64_t edit_signature = 0;
  bool recovered = false;
  bool pending_change = false;

  bool dirty() const noexcept { return recovered || pending_change || content_revision != saved_revision; }
  // The document was written to `path`.
  void mark_saved(const std::string& path);
};

struct CompositionSummary {
  std::string name;
  core::CompositionConfig settings;
  std::uint32_t id = 0;
};

struct DocumentView {
  std::vector<CompositionSummary> compositions;
  std::vector<core::ProjectDirectory> directories;
  std::map<core::ProjectItemRef, std::uint64_t, ProjectItemLess> item_directories;
  // The compositions each composition nests directly through its layers,
  // ascending without repeats; a composition nesting none has no key.
  std::map<std::uint32_t, std::vector<std::uint32_t>> nested_compositions;
  std::string session_id;
  std::optional<std::string> source_path;
  std::optional<std::uint32_t> active_composition;
  std::uint64_t change_counter = 0;
  std::uint64_t content_revision = 0;
  std::optional<std::string_view> undo_label;
  std::optional<std::string_view> redo_label;
  bool dirty = false;
  bool recovered = false;
};

class DocumentSession {
 public:
  // A clean session over the project; `active` must name one of its
  // compositions. Fails when it does not or the content revision cannot be
  // computed.
  static tl::expected<DocumentSession, diagnostics::GeneralError> new_clean(
      core::Project project, std::optional<std::uint32_t> active);

  std::string session_id;
  command::CommandHistory active_history;
  ProjectCommandHistory project_history;
  DocumentPersistenceState persistence;
  core::Project project;
  std::optional<std::uint32_t> active_composition;
  // Every other composition's history; never the active one's.
  HistoryMap composition_histories;

  DocumentView view() const;
  // Turns a pending change or a changed content revision into a new
  // revision and a raised change counter; answers whether it did.
  tl::expected<bool, diagnostics::GeneralError> observe_content_revision();
  tl::expected<void, diagnostics::GeneralError> mark_recovered(std::optional<std::string> path);

  tl::expected<ProjectMutationOutcome, diagnostics::AppError> execute_project_mutation(
      ProjectMutationRequest request, std::optional<ProjectMutationConfirmation> confirmation);
  tl::expected<ProjectMutationSummary, diagnostics::AppError> undo_project_mutation();
  tl::expected<ProjectMutationSummary, diagnostics::AppError> redo_project_mutation();

  // The revision counter of a composition's history (0 without one).
  std::uint64_t history_revision(std::uint32_t composition) const;

 private:
  DocumentSession() = default;
  SessionProjectParts parts() {
    return {project, active_composition, active_history, composition_histories};
  }
  void record_history_revisions(ProjectCommandEntry& entry) const;
  // Refuses a step that would replace a changed composition whose history
  // moved on since the entry's last transition; keeps the live content of a
  // changed composition the step removes.
  tl::expected<void, diagnostics::AppError> prepare_step(ProjectCommandEntry& entry, bool undoing);
  tl::expected<void, diagnostics::AppError> observe_after_step();
};

}  // namespace quorble::api::session
