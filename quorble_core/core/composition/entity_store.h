#pragma once

// A composition's store of layer records, keyed by generational EntityId.
// Slot 0 is reserved and never issued, so the first layer gets index 1.
// Freed slots are reused most recent first; a slot's version is odd while it
// holds a record and advances on removal and again on reuse, so the key of
// a removed layer never names the layer that later reuses its slot.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/types/entity.h"

namespace quorble::core {

class EntityStore {
 public:
  EntityStore();

  // Takes the record over and answers its key. The null key is answered
  // only when all 4294967295 slots are in use.
  EntityId insert_entity(Entity entity);

  // The record, or nothing when the key names no stored entity.
  std::optional<Entity> remove_entity(EntityId id);

  // Puts a removed record back under the key it had, so that everything
  // still holding the key (undo history, parent links) finds it again.
  // Refused (false, nothing changed) when the slot is occupied or the key
  // was never issued.
  bool restore_entity(EntityId id, Entity entity);

  const Entity* get(EntityId id) const;
  bool contains(EntityId id) const { return get(id) != nullptr; }
  std::size_t size() const { return size_; }

  // Visits the stored records in ascending slot index order.
  template <class Fn>
  void for_each(Fn&& fn) const {
    for (std::size_t i = 1; i < slots_.size(); ++i) {
      const Slot& slot = slots_[i];
      if (slot.entity) fn(EntityId(static_cast<std::uint32_t>(i), slot.version), *slot.entity);
    }
  }
  // Mutable access to a stored record (rename), or nullptr.
  Entity* get_mut(EntityId id) { return find(id); }

  // Restores a stored identity. Keys that name no stored entity (index or
  // version differ) leave everything unchanged.
  void set_persistent_id(EntityId id, std::string persistent_id);

 private:
  struct Slot {
    std::uint32_t version = 1;
    std::optional<Entity> entity;
    // The highest version ever issued; a restore may move `version` back,
    // and new keys continue above this so no key is ever issued twice.
    std::uint32_t peak = 1;
  };
  Entity* find(EntityId id);

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;  // reused from the back
  std::size_t size_ = 0;
};

}  // namespace quorble::core
