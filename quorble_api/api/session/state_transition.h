#pragma once

// Switching the open document from its current project state to a recorded
// one (after a project mutation, on its undo and on its redo) while every
// composition keeps its own layer undo history: compositions the mutation
// did not change keep their live content, a composition that disappears
// parks its history in the entry and gets it back when it reappears.

#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include "command/history.h"
#include "core/project/project.h"

namespace quorble::api::session {

using HistoryMap = std::map<std::uint32_t, command::CommandHistory>;

// The parts of the document session a transition rewrites.
struct SessionProjectParts {
  core::Project& project;
  std::optional<std::uint32_t>& active_composition;
  command::CommandHistory& active_history;
  HistoryMap& composition_histories;
};

// Installs a detached copy of `target` with the live copies of compositions
// outside `changed` carried over (renamed ones taking the target's name),
// parks histories of compositions the target lacks in `park`, restores
// those of `restore` that the target has, and activates `target_active`
// (else the smallest id). Cannot fail.
void transition_project_state(const core::Project& target, std::optional<std::uint32_t> target_active,
                              HistoryMap& park, HistoryMap& restore, const std::set<std::uint32_t>& changed,
                              const std::set<std::uint32_t>& renamed, SessionProjectParts session);

// The smallest composition id of the project, if any.
std::optional<std::uint32_t> smallest_composition_id(const core::Project& project);

}  // namespace quorble::api::session
