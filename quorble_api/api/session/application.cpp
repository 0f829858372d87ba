#include "api/session/application.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "api/component_descriptors/property_paths.h"
#include "command/actions/keyframe.h"
#include "api/session/image_size.h"
#include "core/base/hash.h"
#include "core/components/content/content.h"
#include "core/components/content/precomposition.h"
#include "core/composition/composition.h"
#include "core/systems/property/expression/engine.h"

namespace quorble::api::session {

namespace {

using diagnostics::AppError;
using diagnostics::GeneralError;

[[noreturn]] void invariant_broken() {
  std::fputs("Application invariant: active composition must exist\n", stderr);
  std::abort();
}

GeneralError missing_composition(std::uint32_t id) {
  return GeneralError("composition " + std::to_string(id) + " not found");
}

command::CommandHistory fresh_history() { return command::CommandHistory{}; }

// The compositions that the composition's precomposition layers name.
std::set<std::uint32_t> nested_compositions(const core::Composition& composition) {
  std::set<std::uint32_t> ids;
  for (const auto& [layer, stack] : composition.entity_manager.store.components) {
    const core::Content* content = composition.entity_manager.get_content(layer);
    const auto* precomp = content == nullptr ? nullptr : content->get_if<core::PrecompositionContent>();
    if (precomp == nullptr) continue;
    ids.insert(precomp->composition_id.base());
    for (const auto& keyframe : precomp->composition_id.keyframes()) ids.insert(keyframe.value);
  }
  return ids;
}

// Whether `start` is reached again by following nesting from `from`.
bool nests(const core::Project& project, std::uint32_t start, const std::set<std::uint32_t>& from) {
  std::vector<std::uint32_t> pending(from.begin(), from.end());
  std::set<std::uint32_t> seen;
  while (!pending.empty()) {
    const std::uint32_t id = pending.back();
    pending.pop_back();
    if (id == start) return true;
    if (!seen.insert(id).second) continue;
    const auto it = project.compositions.find(id);
    if (it == project.compositions.end()) continue;
    for (const std::uint32_t next : nested_compositions(it->second)) pending.push_back(next);
  }
  return false;
}

}  // namespace

Application Application::create() {
  // Properties with expressions show the expression's value everywhere the
  // application reads them; the engine keeps no state, so installing it
  // again for another application changes nothing.
  core::install_expression_engine(&core::expression::expression_language_engine());
  // Image imports and relinks read the file's size through the image
  // codecs, which live above the model; installing again changes nothing.
  install_image_size_reader();
  core::Project project;
  const std::uint32_t id = project.create_composition("Untitled", core::CompositionConfig{});
  auto session = DocumentSession::new_clean(std::move(project), id);
  if (!session) {
    std::fputs("new project must form a valid document session\n", stderr);
    std::abort();
  }
  Application app(std::move(*session));
  app.playback.composition = id;
  return app;
}

core::Composition& Application::active_mut() {
  if (!session.active_composition) invariant_broken();
  const auto it = session.project.compositions.find(*session.active_composition);
  if (it == session.project.compositions.end()) invariant_broken();
  return it->second;
}

const core::Composition& Application::composition() const {
  return const_cast<Application*>(this)->active_mut();
}

tl::expected<const core::Composition*, GeneralError> Application::active_composition() const {
  if (!session.active_composition) return tl::unexpected(GeneralError("no active composition"));
  const auto it = session.project.compositions.find(*session.active_composition);
  if (it == session.project.compositions.end()) return tl::unexpected(missing_composition(*session.active_composition));
  return &it->second;
}

std::pair<core::Composition&, command::CommandHistory&> Application::composition_and_history_mut() {
  return {active_mut(), session.active_history};
}

tl::expected<void, GeneralError> Application::execute(command::CommandPtr command) {
  if (!session.active_composition) return tl::unexpected(GeneralError("no active composition"));
  const auto it = session.project.compositions.find(*session.active_composition);
  if (it == session.project.compositions.end()) return tl::unexpected(missing_composition(*session.active_composition));
  core::Composition& composition = it->second;
  const std::set<std::uint32_t> nested_before = nested_compositions(composition);
  if (auto done = session.active_history.execute(std::move(command), composition); !done) {
    return tl::unexpected(GeneralError(done.error().message));
  }
  // An edit that makes the composition contain itself (directly or through
  // the compositions it nests) would send every nested walk in circles: it
  // is taken back at once.
  const std::set<std::uint32_t> nested_after = nested_compositions(composition);
  if (!std::includes(nested_before.begin(), nested_before.end(), nested_after.begin(), nested_after.end()) &&
      nests(session.project, composition.id, nested_after)) {
    auto undone = session.active_history.undo(composition);
    session.active_history.discard_redo();
    refresh_edit_signature();
    GeneralError refused(fmt::format("composition {} would contain itself", composition.id));
    if (!undone) return tl::unexpected(std::move(refused).context(undone.error().message));
    return tl::unexpected(std::move(refused));
  }
  refresh_edit_signature();
  return {};
}

void Application::refresh_edit_signature() {
  const std::uint64_t signature = runtime_edit_activity_signature();
  if (signature != session.persistence.edit_signature) {
    session.persistence.pending_change = true;
    ++session.persistence.change_counter;
    session.persistence.edit_signature = signature;
  }
}

tl::expected<void, GeneralError> Application::select_composition(std::uint32_t id) {
  const auto it = session.project.compositions.find(id);
  if (it == session.project.compositions.end()) return tl::unexpected(missing_composition(id));
  if (session.active_composition == id) return {};
  if (session.active_composition) {
    session.composition_histories.insert_or_assign(*session.active_composition,
                                                   std::exchange(session.active_history, fresh_history()));
  }
  if (auto stored = session.composition_histories.extract(id)) {
    session.active_history = std::move(stored.mapped());
  } else {
    session.active_history = fresh_history();
  }
  session.active_composition = id;
  ++session.persistence.change_counter;
  playback.switch_composition(id, it->second.config.duration);
  it->second.current_time = playback.time;
  session.project.last_opened_composition_id = id;
  return {};
}

tl::expected<void, GeneralError> Application::add_keyframe(core::EntityId layer, std::string_view path, double time,
                                                          float value) {
  auto active = active_composition();
  if (!active) return tl::unexpected(std::move(active.error()));
  const core::Composition& composition = **active;
  if (!composition.entity_manager.store.entities.contains(layer)) {
    return tl::unexpected(GeneralError(fmt::format("layer {} not found in composition {}", layer.to_string(),
                                                   composition.id)));
  }
  auto resolved = component_descriptors::resolve_automation_property_path(composition, layer, path);
  if (!resolved) return tl::unexpected(GeneralError(resolved.error().display_text()));
  // Scripts may name a property a layer lacks and see nothing happen; code
  // building a project is told, so a misspelt path does not pass unnoticed.
  if (!composition.get_property_value_type(layer, resolved->type_path)) {
    return tl::unexpected(GeneralError(fmt::format("layer has no property '{}'", path)));
  }
  if (!std::isfinite(time) || !std::isfinite(value)) {
    return tl::unexpected(GeneralError(fmt::format("keyframe time and value of '{}' must be finite", path)));
  }
  core::Keyframe keyframe;
  keyframe.time = time;
  keyframe.value = value;
  return execute(std::make_unique<command::AddKeyframeCommand>(layer, resolved->type_path, keyframe));
}

tl::expected<std::uint64_t, GeneralError> Application::document_content_revision() {
  if (auto observed = session.observe_content_revision(); !observed) return tl::unexpected(std::move(observed.error()));
  return session.persistence.content_revision;
}

const core::Composition& Application::seek(std::uint8_t cause, double time) {
  core::Composition& composition = active_mut();
  const double target = clamp_time(time, sanitize_duration(composition.config.duration));
  playback.set_time(target, static_cast<TimeChangeReason>(cause));
  composition.current_time = playback.time;
  return composition;
}

tl::expected<void, AppError> Application::sync_after_project_step() {
  if (session.active_composition) {
    auto active = active_composition();
    if (!active) return tl::unexpected(project_error("project.session_sync_failed", "project.mutation_failed", active.error()));
    core::Composition& composition = active_mut();
    if (playback.composition != session.active_composition) {
      playback.switch_composition(*session.active_composition, composition.config.duration);
    }
    composition.current_time = playback.time;
  }
  session.persistence.edit_signature = runtime_edit_activity_signature();
  ++session.persistence.change_counter;
  return {};
}

tl::expected<ProjectMutationOutcome, AppError> Application::execute_project_mutation(
    ProjectMutationRequest request, std::optional<ProjectMutationConfirmation> confirmation) {
  auto outcome = session.execute_project_mutation(std::move(request), std::move(confirmation));
  if (!outcome || !std::holds_alternative<outcome::Applied>(*outcome)) return outcome;
  if (auto synced = sync_after_project_step(); !synced) return tl::unexpected(std::move(synced.error()));
  return outcome;
}

tl::expected<ProjectMutationSummary, AppError> Application::undo_project_mutation() {
  auto summary = session.undo_project_mutation();
  if (!summary) return summary;
  if (auto synced = sync_after_project_step(); !synced) return tl::unexpected(std::move(synced.error()));
  return summary;
}

tl::expected<ProjectMutationSummary, AppError> Application::redo_project_mutation() {
  auto summary = session.redo_project_mutation();
  if (!summary) return summary;
  if (auto synced = sync_after_project_step(); !synced) return tl::unexpected(std::move(synced.error()));
  return summary;
}

std::uint64_t Application::register_entity_id(std::uint32_t index, std::uint32_t version) {
  active_mut();
  const auto key = std::tuple{*session.active_composition, index, version};
  if (const auto it = entity_handles.find(key); it != entity_handles.end()) return it->second;
  const std::uint64_t handle = next_entity_handle++;
  entity_handles.emplace(key, handle);
  entity_keys.emplace(handle, key);
  return handle;
}

void Application::register_composition_entities() {
  entity_handles.clear();
  entity_keys.clear();
  next_entity_handle = 1;
  auto active = active_composition();
  if (!active) return;
  for (const core::EntityId entity : (*active)->all_entities()) register_entity_id(entity.index(), entity.version());
}

HistoryMap Application::take_histories() {
  HistoryMap all = std::exchange(session.composition_histories, {});
  if (session.active_composition) {
    all.insert_or_assign(*session.active_composition, std::exchange(session.active_history, fresh_history()));
  } else {
    session.active_history = fresh_history();
  }
  return all;
}

void Application::replace_histories(HistoryMap histories) {
  session.active_history = fresh_history();
  if (session.active_composition) {
    if (auto active = histories.extract(*session.active_composition)) {
      session.active_history = std::move(active.mapped());
    }
  }
  session.composition_histories = std::move(histories);
}

void Application::squash_detached_histories(std::string_view label) {
  HistoryMap all = take_histories();
  for (auto& [id, history] : all) history.squash(label);
  replace_histories(std::move(all));
}

void Application::prepend_histories(HistoryMap older) {
  for (auto& [id, current] : take_histories()) older[id].append_newer(std::move(current));
  replace_histories(std::move(older));
}

tl::expected<void, GeneralError> Application::sync_project_resume_state() {
  auto active = active_composition();
  if (!active) return tl::unexpected(std::move(active.error()));
  session.project.last_opened_composition_id = session.active_composition;
  session.project.last_opened_time = playback.time;
  return {};
}

tl::expected<void, GeneralError> Application::restore_project_resume_state() {
  std::optional<std::uint32_t> target = session.project.last_opened_composition_id;
  if (!target) target = smallest_composition_id(session.project);
  if (!target) return tl::unexpected(GeneralError("project contains no compositions"));
  const double time = session.project.last_opened_time;
  if (!std::isfinite(time) || time < 0.0) {
    return tl::unexpected(GeneralError("last opened time must be a finite non-negative number"));
  }
  if (auto selected = select_composition(*target); !selected) return selected;
  core::Composition& composition = active_mut();
  playback.set_time(clamp_time(time, sanitize_duration(composition.config.duration)), TimeChangeReason::Restored);
  playback.stop();
  composition.current_time = playback.time;
  return {};
}

std::uint64_t Application::runtime_edit_activity_signature() const { return edit_activity_signature(session); }

}  // namespace quorble::api::session
