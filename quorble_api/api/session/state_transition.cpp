#include "api/session/state_transition.h"

#include <utility>
#include <vector>

#include "core/composition/composition.h"

namespace quorble::api::session {

std::optional<std::uint32_t> smallest_composition_id(const core::Project& project) {
  std::optional<std::uint32_t> smallest;
  for (const auto& [id, composition] : project.compositions) {
    if (!smallest || id < *smallest) smallest = id;
  }
  return smallest;
}

void transition_project_state(const core::Project& target, std::optional<std::uint32_t> target_active,
                              HistoryMap& park, HistoryMap& restore, const std::set<std::uint32_t>& changed,
                              const std::set<std::uint32_t>& renamed, SessionProjectParts session) {
  // Live compositions the mutation did not touch keep edits made since the
  // entry was recorded; they are moved out of the outgoing project.
  std::vector<std::pair<std::uint32_t, core::Composition>> carried;
  for (auto& [id, composition] : session.project.compositions) {
    if (target.compositions.contains(id) && !changed.contains(id)) {
      carried.emplace_back(id, std::move(composition));
    }
  }

  HistoryMap taken = std::exchange(session.composition_histories, {});
  if (session.active_composition) {
    taken.insert_or_assign(*session.active_composition,
                           std::exchange(session.active_history, command::CommandHistory{}));
  }
  for (auto it = taken.begin(); it != taken.end();) {
    if (target.compositions.contains(it->first)) {
      ++it;
      continue;
    }
    park.insert_or_assign(it->first, std::move(it->second));
    it = taken.erase(it);
  }
  for (auto& [id, history] : restore) {
    if (target.compositions.contains(id)) taken.insert_or_assign(id, std::move(history));
  }
  restore.clear();

  session.project = target.detached_clone();
  for (auto& [id, composition] : carried) {
    if (renamed.contains(id)) composition.name = target.compositions.at(id).name;
    session.project.compositions.insert_or_assign(id, std::move(composition));
  }
  for (auto& [id, composition] : session.project.compositions) {
    composition.asset_manager = session.project.assets;
  }

  std::optional<std::uint32_t> active;
  if (target_active && session.project.compositions.contains(*target_active)) {
    active = target_active;
  } else {
    active = smallest_composition_id(session.project);
  }
  session.active_composition = active;
  session.active_history = command::CommandHistory{};
  if (active) {
    if (const auto it = taken.find(*active); it != taken.end()) {
      session.active_history = std::move(it->second);
      taken.erase(it);
    }
  }
  for (auto it = taken.begin(); it != taken.end();) {
    it = session.project.compositions.contains(it->first) ? std::next(it) : taken.erase(it);
  }
  session.composition_histories = std::move(taken);
}

}  // namespace quorble::api::session
