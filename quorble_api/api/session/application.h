#pragma once

// The one road by which every front end (the editor's panels, Lua scripts,
// the automation socket, tests) reads and edits the open project. It owns
// the document session and the playhead, runs undoable commands on the
// active composition's history, forwards project mutations to the session,
// keeps playback on the active composition, hands scripts stable layer
// handles, and turns any edit activity into a change counter the shell
// watches. A script runs on detached histories; what it did is folded into
// one undo step per composition afterwards.

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include <tl/expected.hpp>

#include "api/automation/automation_error.h"
#include "api/diagnostics/app_error.h"
#include "api/diagnostics/general_error.h"
#include "api/session/control_request.h"
#include "api/session/document_session.h"
#include "api/session/edit_signature.h"
#include "api/session/mutation_preview.h"
#include "api/session/mutation_request.h"
#include "api/session/playback.h"
#include "command/history.h"

namespace quorble::api::session {

class Application {
 public:
  // An untitled project with one default composition, a clean session and
  // playback on that composition.
  static Application create();

  PlaybackSession playback;
  DocumentSession session;
  // (composition id, entity index, entity version) <-> handle.
  std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::uint64_t> entity_handles;
  std::map<std::uint64_t, std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> entity_keys;
  std::uint64_t next_entity_handle = 1;
  // What the running script may do; empty outside a script run.
  automation::CapabilitySet capabilities;
  // What the running script asked the shell to do after its step, in the
  // order asked; the shell takes the whole list after each step.
  std::vector<ControlRequest> control_requests;

  // The active composition; stops the program when the session has none
  // (the facade keeps one at all times).
  const core::Composition& composition() const;
  tl::expected<const core::Composition*, diagnostics::GeneralError> active_composition() const;
  std::pair<core::Composition&, command::CommandHistory&> composition_and_history_mut();

  // Runs the command on the active composition's history; a recorded edit
  // marks the document changed. An edit that would make the composition
  // nest itself is taken back and refused.
  tl::expected<void, diagnostics::GeneralError> execute(command::CommandPtr command);
  tl::expected<void, diagnostics::GeneralError> select_composition(std::uint32_t id);

  // Keys a property of a layer of the active composition through the
  // undoable keyframe command, as scripts do: `path` in the forms scripts
  // use ("opacity", "LayerTransform.position_x", "rotation", "Blur[0].radius",
  // "Content.width"), `time` in seconds (snapped to the frame grid), `value`
  // in the property's own unit (degrees for rotation). A keyframe already
  // at the time takes the value and keeps its easing. Refused, nothing
  // changed, for a layer the active composition lacks, a path that names no
  // property of the layer, or a time or value that is not finite.
  tl::expected<void, diagnostics::GeneralError> add_keyframe(core::EntityId layer, std::string_view path,
                                                             double time, float value);
  // The document's content revision as it stands: what an export request
  // must carry, since the export refuses a document that changed since the
  // request was made. Observes the document on the way, so its dirty flag
  // and change counter follow any change found.
  tl::expected<std::uint64_t, diagnostics::GeneralError> document_content_revision();
  // Clamps the time into the active composition and moves the playhead
  // there, recording the cause.
  const core::Composition& seek(std::uint8_t cause, double time);

  tl::expected<ProjectMutationOutcome, diagnostics::AppError> execute_project_mutation(
      ProjectMutationRequest request, std::optional<ProjectMutationConfirmation> confirmation = std::nullopt);
  tl::expected<ProjectMutationSummary, diagnostics::AppError> undo_project_mutation();
  tl::expected<ProjectMutationSummary, diagnostics::AppError> redo_project_mutation();

  std::uint64_t register_entity_id(std::uint32_t index, std::uint32_t version);
  // Handles 1, 2, 3, ... for the active composition's layers in order.
  void register_composition_entities();

  // Every per-composition history, the active one included; the
  // application keeps fresh ones.
  HistoryMap take_histories();
  void replace_histories(HistoryMap histories);
  // Puts the older histories in front of the current ones.
  void prepend_histories(HistoryMap older);
  // Folds each history's entries into one step named `label`.
  void squash_detached_histories(std::string_view label);

  tl::expected<void, diagnostics::GeneralError> sync_project_resume_state();
  tl::expected<void, diagnostics::GeneralError> restore_project_resume_state();

  // Any change of the histories, the work areas, the folders, placements
  // and asset counters moves it; only compared with its previous value.
  std::uint64_t runtime_edit_activity_signature() const;

 private:
  explicit Application(DocumentSession session) : session(std::move(session)) {}
  core::Composition& active_mut();
  // A recorded edit marks the document changed.
  void refresh_edit_signature();
  tl::expected<void, diagnostics::AppError> sync_after_project_step();
};

}  // namespace quorble::api::session
