#include "api/session/document_session.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "api/project/composition_records.h"
#include "api/recovery/source_path_hash.h"
#include "api/session/edit_signature.h"
#include "api/session/mutation_apply.h"
#include "api/session/project_references.h"
#include "api/session/project_revision.h"
#include "core/composition/composition.h"

namespace quorble::api::session {

namespace {

using diagnostics::AppError;
using diagnostics::GeneralError;

std::atomic<std::uint64_t> g_session_sequence{1};

std::string source_document_id(const std::string& path) { return "source-" + recovery::source_path_hash(path); }

// Whether serialized content differs (a side missing or failing counts as
// changed).
bool composition_changed(const core::Project& a, const core::Project& b, std::uint32_t id) {
  const auto ia = a.compositions.find(id);
  const auto ib = b.compositions.find(id);
  if (ia == a.compositions.end() || ib == b.compositions.end()) return true;
  auto ta = project::serialize_composition_content(ia->second);
  auto tb = project::serialize_composition_content(ib->second);
  return !ta || !tb || *ta != *tb;
}

// What an undo or redo with nothing to step over answers.
ProjectMutationSummary nothing_to_step() {
  ProjectMutationSummary summary;
  summary.content_changed = false;
  return summary;
}

bool same_preview(const ProjectMutationPreview& a, const ProjectMutationPreview& b) { return a == b; }

}  // namespace

std::string new_session_document_id() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = now.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  const std::uint64_t sequence = g_session_sequence.fetch_add(1);
  return fmt::format("session-{:x}-{:x}-{:x}", static_cast<std::uint64_t>(::getpid()),
                     static_cast<std::uint64_t>(nanos), sequence);
}

void DocumentPersistenceState::mark_saved(const std::string& path) {
  const bool changed = !source_path || *source_path != path || recovered || pending_change ||
                       content_revision != saved_revision;
  document_id = source_document_id(path);
  source_path = path;
  saved_revision = content_revision;
  recovered = false;
  if (changed) ++change_counter;
}

tl::expected<DocumentSession, GeneralError> DocumentSession::new_clean(core::Project project,
                                                                       std::optional<std::uint32_t> active) {
  if (active && !project.compositions.contains(*active)) {
    return tl::unexpected(GeneralError("composition " + std::to_string(*active) + " not found"));
  }
  auto revision = project_revision(project);
  if (!revision) return tl::unexpected(std::move(revision.error()));
  DocumentSession session;
  session.session_id = new_session_document_id();
  session.persistence.document_id = new_session_document_id();
  session.persistence.content_revision = *revision;
  session.persistence.saved_revision = *revision;
  session.project = std::move(project);
  session.active_composition = active;
  // The facade learns of recorded edits by comparing this signature with
  // the stored one: a session must start from its own, or its first edit
  // that records nothing would still count as a change.
  session.persistence.edit_signature = edit_activity_signature(session);
  return session;
}

DocumentView DocumentSession::view() const {
  DocumentView view;
  for (const auto& [id, composition] : project.compositions) {
    view.compositions.push_back({composition.name, composition.config, id});
  }
  std::stable_sort(view.compositions.begin(), view.compositions.end(),
                   [](const CompositionSummary& a, const CompositionSummary& b) { return a.id < b.id; });
  for (const auto& [id, directory] : project.directories) view.directories.push_back(directory);
  std::stable_sort(view.directories.begin(), view.directories.end(),
                   [](const core::ProjectDirectory& a, const core::ProjectDirectory& b) {
                     return a.name != b.name ? a.name < b.name : a.id < b.id;
                   });
  if (!project.directories.empty()) {
    for (const auto& [item, directory] : project.item_directory_assignments) {
      if (!project.directories.contains(directory)) continue;
      if (require_item(project, item)) view.item_directories.emplace(item, directory);
    }
  }
  for (const auto& [nested, refs] : ProjectReferenceIndex::build(project).composition_references) {
    for (const LayerReference& ref : refs) view.nested_compositions[ref.composition_id].push_back(nested);
  }
  for (auto& [holder, nested] : view.nested_compositions) {
    std::sort(nested.begin(), nested.end());
    nested.erase(std::unique(nested.begin(), nested.end()), nested.end());
  }
  view.session_id = session_id;
  view.source_path = persistence.source_path;
  view.active_composition = active_composition;
  view.change_counter = persistence.change_counter;
  view.content_revision = persistence.content_revision;
  if (!project_history.undo.empty()) view.undo_label = project_history.undo.back().label;
  if (!project_history.redo.empty()) view.redo_label = project_history.redo.back().label;
  view.dirty = persistence.dirty();
  view.recovered = persistence.recovered;
  return view;
}

tl::expected<bool, GeneralError> DocumentSession::observe_content_revision() {
  auto revision = project_revision(project);
  if (!revision) return tl::unexpected(std::move(revision.error()));
  const bool changed = *revision != persistence.content_revision || persistence.pending_change;
  if (changed) {
    persistence.content_revision = *revision;
    persistence.pending_change = false;
    ++persistence.change_counter;
  }
  return changed;
}

tl::expected<void, GeneralError> DocumentSession::mark_recovered(std::optional<std::string> path) {
  if (auto observed = observe_content_revision(); !observed) return tl::unexpected(std::move(observed.error()));
  if (path) persistence.document_id = source_document_id(*path);
  persistence.source_path = std::move(path);
  persistence.recovered = true;
  ++persistence.change_counter;
  return {};
}

std::uint64_t DocumentSession::history_revision(std::uint32_t composition) const {
  if (active_composition == composition) return active_history.revision();
  const auto it = composition_histories.find(composition);
  return it == composition_histories.end() ? 0 : it->second.revision();
}

void DocumentSession::record_history_revisions(ProjectCommandEntry& entry) const {
  entry.history_revisions.clear();
  for (const std::uint32_t id : entry.changed_compositions) {
    if (project.compositions.contains(id)) entry.history_revisions.emplace(id, history_revision(id));
  }
}

tl::expected<void, AppError> DocumentSession::prepare_step(ProjectCommandEntry& entry, bool undoing) {
  const core::Project& target = undoing ? entry.before : entry.after;
  core::Project& leaving = undoing ? entry.after : entry.before;
  for (const auto& [id, revision] : entry.history_revisions) {
    if (!project.compositions.contains(id) || !target.compositions.contains(id)) continue;
    if (history_revision(id) == revision) continue;
    return tl::unexpected(project_error(
        "project.history_conflict", "project.history_conflict",
        GeneralError(fmt::format("composition {} was edited after this project change; stepping over the change "
                                 "would discard those edits",
                                 id))));
  }
  // A changed composition that the step removes takes its edits along into
  // the snapshot it leaves, so stepping back restores it together with the
  // history parked beside it.
  for (const std::uint32_t id : entry.changed_compositions) {
    const auto live = project.compositions.find(id);
    if (live == project.compositions.end() || target.compositions.contains(id)) continue;
    leaving.compositions.insert_or_assign(id, live->second);
    leaving.compositions.at(id).asset_manager = leaving.assets;
  }
  return {};
}

tl::expected<void, AppError> DocumentSession::observe_after_step() {
  if (auto observed = observe_content_revision(); !observed) {
    return tl::unexpected(project_error("project.revision_failed", "project.mutation_failed", observed.error()));
  }
  return {};
}

tl::expected<ProjectMutationOutcome, AppError> DocumentSession::execute_project_mutation(
    ProjectMutationRequest request, std::optional<ProjectMutationConfirmation> confirmation) {
  if (!confirmation) {
    auto asked = ProjectUseCases::confirmation(project, request);
    if (!asked) return tl::unexpected(std::move(asked.error()));
    if (*asked) return std::move(**asked);
  }
  auto preview = ProjectUseCases::preview(project, request);
  if (!preview) return tl::unexpected(std::move(preview.error()));
  if (preview->requires_confirmation) {
    if (!confirmation) return tl::unexpected(AppError::make("project.confirmation_required", "project.confirmation_required"));
    auto revision = project_revision(project);
    if (!revision) {
      return tl::unexpected(project_error("project.preview_failed", "project.mutation_invalid", revision.error()));
    }
    const bool fresh = confirmation->fingerprint == request.fingerprint() &&
                       confirmation->content_revision == *revision &&
                       confirmation->preview.requires_confirmation && same_preview(confirmation->preview, *preview);
    if (!fresh) return tl::unexpected(AppError::make("project.confirmation_stale", "project.confirmation_stale"));
  }

  core::Project copy = project.detached_clone();
  const ProjectReferenceIndex live_index = ProjectReferenceIndex::build(project);
  ProjectMutationSummary summary;
  if (auto applied = apply_request(request, copy, live_index, summary); !applied) {
    return tl::unexpected(project_error("project.mutation_failed", "project.mutation_failed", applied.error()));
  }
  if (auto valid = validate_project_invariants(copy); !valid) return tl::unexpected(std::move(valid.error()));
  if (!summary.content_changed) return outcome::Applied{summary};

  ProjectCommandEntry entry;
  // Each composition on either side is compared once.
  std::set<std::uint32_t> ids;
  for (const auto& [id, composition] : project.compositions) ids.insert(id);
  for (const auto& [id, composition] : copy.compositions) ids.insert(id);
  for (const std::uint32_t id : ids) {
    if (composition_changed(project, copy, id)) entry.changed_compositions.insert(id);
  }
  if (const auto* rename = request.get_if<mutation::RenameComposition>()) {
    entry.changed_compositions.erase(rename->composition_id);
    entry.renamed_compositions.insert(rename->composition_id);
  }
  std::optional<std::uint32_t> chosen = summary.active_composition;
  if (!chosen && active_composition && copy.compositions.contains(*active_composition)) chosen = active_composition;
  if (!chosen) chosen = smallest_composition_id(copy);

  summary.active_composition = chosen;
  summary.content_changed = true;
  entry.summary = summary;
  entry.before = project.detached_clone();
  entry.after = std::move(copy);
  entry.active_before = active_composition;
  entry.active_after = chosen;
  entry.label = history_label(request);
  transition_project_state(entry.after, chosen, entry.first_stash, entry.second_stash, entry.changed_compositions,
                           entry.renamed_compositions, parts());
  record_history_revisions(entry);

  project_history.undo.push_back(std::move(entry));
  while (project_history.undo.size() > project_history.limit) project_history.undo.pop_front();
  project_history.redo.clear();
  ++project_history.revision;

  if (auto observed = observe_after_step(); !observed) return tl::unexpected(std::move(observed.error()));
  return outcome::Applied{summary};
}

tl::expected<ProjectMutationSummary, AppError> DocumentSession::undo_project_mutation() {
  if (project_history.undo.empty()) return nothing_to_step();
  if (auto safe = prepare_step(project_history.undo.back(), true); !safe) {
    return tl::unexpected(std::move(safe.error()));
  }
  ProjectCommandEntry entry = std::move(project_history.undo.back());
  project_history.undo.pop_back();
  transition_project_state(entry.before, entry.active_before, entry.second_stash, entry.first_stash,
                           entry.changed_compositions, entry.renamed_compositions, parts());
  record_history_revisions(entry);
  project_history.redo.push_back(std::move(entry));
  ++project_history.revision;
  ProjectMutationSummary summary;
  summary.active_composition = active_composition;
  if (auto observed = observe_after_step(); !observed) return tl::unexpected(std::move(observed.error()));
  return summary;
}

tl::expected<ProjectMutationSummary, AppError> DocumentSession::redo_project_mutation() {
  if (project_history.redo.empty()) return nothing_to_step();
  if (auto safe = prepare_step(project_history.redo.back(), false); !safe) {
    return tl::unexpected(std::move(safe.error()));
  }
  ProjectCommandEntry entry = std::move(project_history.redo.back());
  project_history.redo.pop_back();
  transition_project_state(entry.after, entry.active_after, entry.first_stash, entry.second_stash,
                           entry.changed_compositions, entry.renamed_compositions, parts());
  record_history_revisions(entry);
  const ProjectMutationSummary summary = entry.summary;
  project_history.undo.push_back(std::move(entry));
  ++project_history.revision;
  if (auto observed = observe_after_step(); !observed) return tl::unexpected(std::move(observed.error()));
  return summary;
}

}  // namespace quorble::api::session
